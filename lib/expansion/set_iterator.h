// SetIterator: the occurrences of a recurrence set, one at a time, ascending.
//
// The include streams (each rule's RuleIterator and the RDATE instants, sorted) are merged
// through a heap; an instant produced by several streams is delivered once, in the zone of
// the first stream holding it (rules in their order, then RDATEs; a rule's occurrences are
// shown in the start's zone, an RDATE in its own). An instant that is an EXDATE or an
// occurrence of an EXRULE is dropped; instants compare to the second. EXRULE streams advance
// in step with the merge (by seek when far behind), never ahead of it.
//
// Long runs of excluded occurrences. Where an EXRULE provably covers a rule (exclusion.h),
// the rule skips the covered run by period arithmetic, or stops when nothing else is left:
// MINUTELY minus the same MINUTELY is empty at once, DAILY minus FREQ=SECONDLY too, and a
// rule minus the same rule with an UNTIL resumes right after that UNTIL. Any other run is
// scanned, up to kExclusionBudget candidates excluded by EXRULEs (and EXRULE steps taken to
// keep up) in a row; past that the iteration fails (failure()) instead of guessing that
// nothing follows. A stream is never ended early: the set ends when its include streams do.
//
// For between(), stop_after(t) ends the set as soon as every include stream's next
// candidate lies after t, excluded or not.
//
//   start 2024-01-01T09:00Z, RRULE FREQ=DAILY;COUNT=3, EXDATE 2024-01-02T09:00Z,
//   RDATE 2023-12-25T09:00Z  ->  12-25, 01-01, 01-03 (09:00Z), then nothing
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/expansion/engine_rule.h"
#include "lib/expansion/rule_iterator.h"

namespace vorelane::expansion {

// Candidates excluded by EXRULEs, and steps of EXRULEs catching up, that one call of next()
// may take without delivering anything before it fails. About a second of work; runs that
// long arise only from EXRULEs that remove most of a rule over decades of minutes or months
// of seconds without matching its pattern, and each such call fails with failure() set.
inline constexpr uint64_t kExclusionBudget = uint64_t{1} << 23;

class SetIterator {
 public:
  SetIterator(const ZonedDateTime& start, const std::vector<EngineRule>& rules,
              const std::vector<EngineRule>& exrules, std::vector<ZonedDateTime> rdates,
              std::vector<ZonedDateTime> exdates);

  // Nothing once the set has ended or failed, and on every later call.
  std::optional<ZonedDateTime> next();

  // Why next() gave nothing although occurrences may remain; empty when it simply ended.
  const std::string& failure() const { return failure_; }

  // Late start: from now on only occurrences at or after `instant` are delivered, and the
  // streams jump there by period arithmetic where they can (see RuleIterator::seek).
  void seek(UtcSeconds instant);

  // Passes over the next `n` occurrences; false when fewer are left (or failure() is set). A
  // set of one rule and nothing else counts them (RuleIterator::skip); any other set takes
  // them one by one, its streams overlapping and excluding each other.
  bool skip(uint64_t n);

  // The set ends once the next candidate of every include stream lies after `instant`.
  void stop_after(UtcSeconds instant) { stop_after_ = instant; }

  // Bytes this iteration holds, its rule streams and lists included (capacities, not
  // sizes): what a script object owning it reports to the garbage collector.
  std::size_t memory_bytes() const;

 private:
  struct Head {
    UtcSeconds instant;
    uint32_t stream;  // rules by index, then rules_.size() for the RDATEs
  };
  bool push_head(uint32_t stream);
  bool excluded(UtcSeconds instant, uint64_t& work);
  std::optional<ZonedDateTime> fail(std::string message);

  Zone zone_;  // the start's: rule occurrences are shown in it
  std::vector<RuleIterator> rules_;
  std::vector<Occurrence> rule_heads_;  // the pending occurrence of each rule stream
  std::vector<RuleIterator> exrules_;
  // The pending occurrence of each EXRULE that has not ended, as a min-heap on instant: only
  // EXRULEs behind the candidate are advanced, so a candidate costs O(log EXRULEs).
  std::vector<Head> exrule_heap_;
  std::vector<ZonedDateTime> rdates_;  // ascending by instant
  size_t rdate_pos_ = 0;
  std::vector<UtcSeconds> exdates_;  // ascending
  size_t exdate_pos_ = 0;
  std::vector<Head> heap_;  // min-heap on (instant, stream)
  bool started_ = false;
  bool ended_ = false;
  bool single_ = false;  // one rule and nothing else: its occurrences are the set's
  UtcSeconds min_instant_{INT64_MIN};
  UtcSeconds stop_after_{INT64_MAX};
  std::string failure_;
};

}  // namespace vorelane::expansion
