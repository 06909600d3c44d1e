// SetIterator: the occurrences of a recurrence set, one at a time, ascending.
//
// The include streams (each rule's RuleIterator and the RDATE instants, sorted) are merged
// through a heap; an instant produced by several streams is delivered once, in the zone of
// the first stream holding it (rules in their order, then RDATEs; a rule's occurrences are
// shown in the start's zone, an RDATE in its own). An instant that is an EXDATE or an
// occurrence of an EXRULE is dropped; instants compare to the second. EXRULE streams advance
// in step with the merge (by seek when far behind), never ahead of it.
//
// Termination: once the include streams end, so does the set. A rule without COUNT and
// UNTIL whose last kExcludedBudget candidates in a row were all excluded is ended on its
// own (MINUTELY minus the same MINUTELY EXRULE would otherwise search for ever); the other
// rules and the RDATEs go on. A rule with COUNT or UNTIL would end by itself, but possibly
// only after billions of excluded seconds (SECONDLY until the year 9999 minus itself), so
// it gets the larger kExcludedBoundedBudget. Real calendars exclude a few thousand instants
// of one rule in a row at most. Once next() gives nothing, it always does.
//
//   start 2024-01-01T09:00Z, RRULE FREQ=DAILY;COUNT=3, EXDATE 2024-01-02T09:00Z,
//   RDATE 2023-12-25T09:00Z  ->  12-25, 01-01, 01-03 (09:00Z), then nothing
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "lib/expansion/engine_rule.h"
#include "lib/expansion/rule_iterator.h"

namespace vorelane::expansion {

inline constexpr uint64_t kExcludedBudget = uint64_t{1} << 20;
inline constexpr uint64_t kExcludedBoundedBudget = uint64_t{1} << 23;

class SetIterator {
 public:
  SetIterator(const ZonedDateTime& start, const std::vector<EngineRule>& rules,
              const std::vector<EngineRule>& exrules, std::vector<ZonedDateTime> rdates,
              std::vector<ZonedDateTime> exdates);

  std::optional<ZonedDateTime> next();

  // Late start: from now on only occurrences at or after `instant` are delivered, and the
  // streams jump there by period arithmetic where they can (see RuleIterator::seek).
  void seek(int64_t instant);

  // Bytes this iteration holds, its rule streams and lists included (capacities, not
  // sizes): what a script object owning it reports to the garbage collector.
  std::size_t memory_bytes() const;

 private:
  struct Head {
    int64_t instant;
    uint32_t stream;  // rules by index, then rules_.size() for the RDATEs
  };
  void push_head(uint32_t stream);
  bool excluded(int64_t instant);

  Zone zone_;  // the start's: rule occurrences are shown in it
  std::vector<RuleIterator> rules_;
  std::vector<Occurrence> rule_heads_;   // the pending occurrence of each rule stream
  std::vector<uint64_t> excluded_runs_;  // per rule: its candidates excluded in a row
  std::vector<bool> cut_;                // per rule: ended for being excluded for ever
  std::vector<RuleIterator> exrules_;
  std::vector<std::optional<Occurrence>> exrule_heads_;
  std::vector<ZonedDateTime> rdates_;  // ascending by instant
  size_t rdate_pos_ = 0;
  std::vector<int64_t> exdates_;  // ascending
  size_t exdate_pos_ = 0;
  std::vector<Head> heap_;  // min-heap on (instant, stream)
  bool started_ = false;
  bool ended_ = false;
  int64_t min_instant_ = INT64_MIN;
};

}  // namespace vorelane::expansion
