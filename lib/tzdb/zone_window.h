// ZoneWindow: a zone's history over a stretch of instants, copied out so that many questions
// about nearby times cost a search in a short list instead of a walk of the zone data (which,
// past a zone's last listed transition, works out the rule's dates on every call).
//
// Answers exactly as Zone does, always: a question whose answer depends on instants outside
// the loaded stretch goes to the zone. Loading is the owner's choice (`load`), and is worth it
// when many questions will fall in the stretch. Not thread-safe; one owner.
//
//   ZoneWindow w(berlin);
//   w.load(UtcSeconds{t}, UtcSeconds{t + 4 * 365 * 86400});   // about 8 transitions
//   w.lookup_local(...)                                        // no zone data read
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/tzdb/tzdb.h"

namespace vorelane::tzdb {

class ZoneWindow {
 public:
  explicit ZoneWindow(Zone zone) : zone_(zone) {}
  const Zone& zone() const { return zone_; }

  int32_t offset_at(UtcSeconds utc) const;
  LocalInfo lookup_local(LocalSeconds local) const;
  void transitions_between(UtcSeconds from, UtcSeconds to, std::vector<Transition>& out) const;

  // Replaces the stretch with [from, to); from < to.
  void load(UtcSeconds from, UtcSeconds to);
  // Whether the instants of [from, to] are all in the stretch.
  bool holds(int64_t from, int64_t to) const { return from_ <= from && to < to_; }

  std::size_t memory_bytes() const { return transitions_.capacity() * sizeof(Transition); }

 private:
  Zone zone_;
  int64_t from_ = 1;  // the stretch [from_, to_); empty at first
  int64_t to_ = 0;
  int32_t first_offset_ = 0;  // the type in force from from_ to the first transition
  bool first_dst_ = false;
  std::vector<Transition> transitions_;  // every one in [from_, to_), ascending
};

}  // namespace vorelane::tzdb
