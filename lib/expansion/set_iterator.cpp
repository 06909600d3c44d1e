/*
 * Merges rule and RDATE streams through one heap and tests each surviving instant against EXDATEs
 * and a second heap of EXRULE heads. The constructor only builds and sorts; the first next() pulls
 * one head per stream. After that next() pops the earliest head, refills its stream, swallows
 * equal instants from the others and then asks excluded(). Because candidates ascend, the EXDATE
 * cursor and EXRULE heads only move forward. Helpers report a search that gave up apart from a
 * plain end, and fail() turns it into a final state with a message.
 */
#include "lib/expansion/set_iterator.h"

#include <algorithm>

#include "lib/expansion/exclusion.h"

namespace vorelane::expansion {
namespace {

// std heap functions build a max-heap: "greater" puts the earliest instant, then the lowest
// stream, on top.
bool later(const auto& a, const auto& b) {
  // The tie on stream decides whose value is delivered: at equal instants rule 0 beats rule 2, and
  // any rule beats the RDATEs, whose stream number is the highest.
  return a.instant != b.instant ? a.instant > b.instant : a.stream > b.stream;
}

// Steps an EXRULE takes one by one before it jumps by seek instead: soon without COUNT, later
// with one, whose seek first counts what it passes over (a few periods' work, not a step's).
constexpr int kStepsBeforeSeek = 8;
constexpr int kStepsBeforeCountedSeek = 4096;

// Every give-up of the iteration is worded here.
std::string exclusion_budget_message() {
  return "Gave up: more than " + std::to_string(kExclusionBudget) +
         " candidates in a row were excluded by EXRULEs, so whether any occurrence follows is "
         "unknown";
}
std::string search_budget_message() {
  return "Gave up: the search for a rule's next occurrence examined more than " +
         std::to_string(kSearchBudget) + " positions";
}

}  // namespace

SetIterator::SetIterator(const ZonedDateTime& start, const std::vector<EngineRule>& rules,
                         const std::vector<EngineRule>& exrules, std::vector<ZonedDateTime> rdates,
                         std::vector<ZonedDateTime> exdates)
    : zone_(start.zone), rdates_(std::move(rdates)) {
  rules_.reserve(rules.size());
  const std::vector<std::optional<Coverage>> covered = coverages(rules, exrules);
  for (size_t i = 0; i < rules.size(); ++i) {
    rules_.emplace_back(rules[i]);
    if (covered[i]) rules_.back().cover(covered[i]->from_wall, covered[i]->through_instant);
  }
  // A heap entry carries only instant and stream, so the offset of each rule's pending occurrence
  // is kept here, by the same index.
  rule_heads_.resize(rules_.size(), Occurrence{0, 0});
  exrules_.reserve(exrules.size());
  for (const EngineRule& r : exrules) exrules_.emplace_back(r);
  exrule_heap_.reserve(exrules_.size());
  // Stable, so that of several RDATEs at one instant the first one given supplies the zone shown.
  std::stable_sort(
      rdates_.begin(), rdates_.end(),
      [](const ZonedDateTime& a, const ZonedDateTime& b) { return a.instant < b.instant; });
  exdates_.reserve(exdates.size());
  for (const ZonedDateTime& e : exdates) exdates_.push_back(e.instant);
  std::sort(exdates_.begin(), exdates_.end());
  // Each stream has at most one head in the heap, the extra one being the RDATE stream's.
  heap_.reserve(rules_.size() + 1);
  single_ = rules_.size() == 1 && exrules_.empty() && rdates_.empty() && exdates_.empty();
}

std::size_t SetIterator::memory_bytes() const {
  std::size_t bytes = sizeof(*this);
  for (const RuleIterator& r : rules_) bytes += r.memory_bytes();
  for (const RuleIterator& r : exrules_) bytes += r.memory_bytes();
  bytes += rule_heads_.capacity() * sizeof(Occurrence) + exrule_heap_.capacity() * sizeof(Head) +
           rdates_.capacity() * sizeof(ZonedDateTime) + exdates_.capacity() * sizeof(int64_t) +
           heap_.capacity() * sizeof(Head) + failure_.capacity();
  return bytes;
}

void SetIterator::seek(UtcSeconds instant) {
  // Seeking only moves forward; an earlier or equal instant changes nothing.
  if (instant <= min_instant_) return;
  min_instant_ = instant;
  for (RuleIterator& r : rules_) r.seek(instant);
  for (RuleIterator& r : exrules_) r.seek(instant);
  // Once started, the heap may hold a head that stands for rdates_[rdate_pos_], so moving the
  // cursor would pair that head with another RDATE. Late heads are then dropped by the
  // min_instant_ test in next().
  if (!started_) {
    rdate_pos_ = static_cast<size_t>(
        std::lower_bound(rdates_.begin(), rdates_.end(), instant,
                         [](const ZonedDateTime& a, UtcSeconds t) { return a.instant < t; }) -
        rdates_.begin());
  }
}

// False when the stream failed rather than ended.
bool SetIterator::push_head(uint32_t stream) {
  if (stream < rules_.size()) {
    const std::optional<Occurrence> o = rules_[stream].next();
    // A rule that has ended pushes nothing and simply leaves the merge, which counts as success.
    if (!o) return !rules_[stream].failed();
    rule_heads_[stream] = *o;
    heap_.push_back(Head{o->instant, stream});
  } else {
    // The cursor stays on the pending RDATE; next() advances it when that head is popped.
    if (rdate_pos_ >= rdates_.size()) return true;
    heap_.push_back(Head{rdates_[rdate_pos_].instant, stream});
  }
  std::push_heap(heap_.begin(), heap_.end(),
                 [](const Head& a, const Head& b) { return later(a, b); });
  return true;
}

// Whether `instant` is excluded; EXRULE steps taken to reach it are added to `work`. An EXRULE
// that fails, or steps past the budget, leaves failure_ set.
bool SetIterator::excluded(UtcSeconds instant, uint64_t& work) {
  while (exdate_pos_ < exdates_.size() && exdates_[exdate_pos_] < instant) ++exdate_pos_;
  if (exdate_pos_ < exdates_.size() && exdates_[exdate_pos_] == instant) return true;
  const auto cmp = [](const Head& a, const Head& b) { return later(a, b); };
  while (!exrule_heap_.empty() && exrule_heap_.front().instant < instant) {
    std::pop_heap(exrule_heap_.begin(), exrule_heap_.end(), cmp);
    const uint32_t j = exrule_heap_.back().stream;
    exrule_heap_.pop_back();
    RuleIterator& exrule = exrules_[j];
    std::optional<Occurrence> head;
    for (int steps = 1;; ++steps) {
      // Equality makes the seek happen once per catch-up: without COUNT, eight next() calls come
      // first and the seek precedes the ninth, which then lands at or after the instant.
      if (steps == (exrule.has_count() ? kStepsBeforeCountedSeek : kStepsBeforeSeek) + 1)
        exrule.seek(instant);
      head = exrule.next();
      if (++work > kExclusionBudget) {
        failure_ = exclusion_budget_message();
        // This false does not mean "not excluded": the caller has to look at failure_ before using
        // the result.
        return false;
      }
      if (!head || head->instant >= instant) break;
    }
    if (!head) {
      if (exrule.failed()) {
        failure_ = search_budget_message();
        return false;
      }
      continue;  // ended: excludes nothing more
    }
    exrule_heap_.push_back(Head{head->instant, j});
    std::push_heap(exrule_heap_.begin(), exrule_heap_.end(), cmp);
  }
  // Every head left is at or after the instant, so comparing the earliest one settles it. A
  // matching head stays in place until a later candidate passes it.
  return !exrule_heap_.empty() && exrule_heap_.front().instant == instant;
}

bool SetIterator::skip(uint64_t n) {
  // Skipping zero occurrences succeeds even after the end.
  if (ended_) return n == 0;
  if (single_) {
    if (rules_[0].skip(n)) return true;
    if (rules_[0].failed()) fail(search_budget_message());
    ended_ = true;
    return false;
  }
  for (; n > 0; --n)
    if (!next()) return false;
  return true;
}

// The message is taken by value, so next() can pass failure_ itself.
std::optional<ZonedDateTime> SetIterator::fail(std::string message) {
  failure_ = std::move(message);
  ended_ = true;
  heap_.clear();
  return std::nullopt;
}

std::optional<ZonedDateTime> SetIterator::next() {
  if (ended_) return std::nullopt;
  if (single_) {
    // Nothing to merge or exclude; the rule's own seek keeps what precedes min_instant_ out.
    const std::optional<Occurrence> o = rules_[0].next();
    if (!o || o->instant > stop_after_) {
      if (!o && rules_[0].failed()) return fail(search_budget_message());
      ended_ = true;
      return std::nullopt;
    }
    return ZonedDateTime{o->instant, zone_, o->offset};
  }
  const auto cmp = [](const Head& a, const Head& b) { return later(a, b); };
  if (!started_) {
    started_ = true;
    // The bound is inclusive because index rules_.size() is the RDATE stream.
    for (uint32_t i = 0; i <= rules_.size(); ++i)
      if (!push_head(i)) return fail(search_budget_message());
    for (uint32_t j = 0; j < exrules_.size(); ++j) {
      const std::optional<Occurrence> head = exrules_[j].next();
      if (head) {
        exrule_heap_.push_back(Head{head->instant, j});
      } else if (exrules_[j].failed()) {
        return fail(search_budget_message());
      }
    }
    std::make_heap(exrule_heap_.begin(), exrule_heap_.end(), cmp);
  }
  const uint32_t rdate_stream = static_cast<uint32_t>(rules_.size());
  uint64_t work = 0;  // excluded candidates and EXRULE steps since the last delivery
  while (!heap_.empty()) {
    // The top is the earliest head of all streams, so this one comparison covers them all.
    if (heap_.front().instant > stop_after_) break;
    std::pop_heap(heap_.begin(), heap_.end(), cmp);
    const Head top = heap_.back();
    heap_.pop_back();
    ZonedDateTime value{top.instant, zone_, 0};
    if (top.stream == rdate_stream) {
      value = rdates_[rdate_pos_++];
    } else {
      // Read before push_head() below, which overwrites this slot with the rule's next occurrence.
      value.offset = rule_heads_[top.stream].offset;
    }
    if (!push_head(top.stream)) return fail(search_budget_message());
    // The same instant from other streams is the same occurrence.
    while (!heap_.empty() && heap_.front().instant == top.instant) {
      std::pop_heap(heap_.begin(), heap_.end(), cmp);
      const uint32_t stream = heap_.back().stream;
      heap_.pop_back();
      if (stream == rdate_stream) ++rdate_pos_;
      // The refilled head is examined by the same loop, so an RDATE listed twice at one instant
      // also collapses into one occurrence.
      if (!push_head(stream)) return fail(search_budget_message());
    }
    // Heads pulled before a seek() can still lie below the limit; they are dropped here without
    // spending budget.
    if (top.instant < min_instant_) continue;
    const bool is_excluded = excluded(top.instant, work);
    if (!failure_.empty()) return fail(failure_);
    // An excluded rule candidate costs one unit on top of the EXRULE steps that reached it. With
    // one EXRULE matching step for step that is two per candidate, so the budget of 8388608 lasts
    // for about 4.19 million of them in a row.
    if (is_excluded) {
      // EXDATEs and RDATEs are bounded by the input; only rule candidates spend the budget.
      if (top.stream != rdate_stream && ++work > kExclusionBudget)
        return fail(exclusion_budget_message());
      continue;
    }
    return value;
  }
  ended_ = true;
  return std::nullopt;
}

}  // namespace vorelane::expansion
