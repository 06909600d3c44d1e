#include "lib/expansion/set_iterator.h"

#include <algorithm>

namespace vorelane::expansion {
namespace {

// std heap functions build a max-heap: "greater" puts the earliest instant, then the lowest
// stream, on top.
bool later(const auto& a, const auto& b) {
  return a.instant != b.instant ? a.instant > b.instant : a.stream > b.stream;
}

// Steps an EXRULE takes one by one before it jumps by seek instead.
constexpr int kStepsBeforeSeek = 8;

}  // namespace

SetIterator::SetIterator(const ZonedDateTime& start, const std::vector<EngineRule>& rules,
                         const std::vector<EngineRule>& exrules, std::vector<ZonedDateTime> rdates,
                         std::vector<ZonedDateTime> exdates)
    : zone_(start.zone), rdates_(std::move(rdates)) {
  rules_.reserve(rules.size());
  for (const EngineRule& r : rules) rules_.emplace_back(r);
  rule_heads_.resize(rules_.size(), Occurrence{0, 0});
  excluded_runs_.resize(rules_.size(), 0);
  cut_.resize(rules_.size(), false);
  exrules_.reserve(exrules.size());
  for (const EngineRule& r : exrules) exrules_.emplace_back(r);
  exrule_heads_.resize(exrules_.size());
  std::stable_sort(
      rdates_.begin(), rdates_.end(),
      [](const ZonedDateTime& a, const ZonedDateTime& b) { return a.instant < b.instant; });
  exdates_.reserve(exdates.size());
  for (const ZonedDateTime& e : exdates) exdates_.push_back(e.instant);
  std::sort(exdates_.begin(), exdates_.end());
  heap_.reserve(rules_.size() + 1);
}

void SetIterator::seek(int64_t instant) {
  if (instant <= min_instant_) return;
  min_instant_ = instant;
  for (RuleIterator& r : rules_) r.seek(instant);
  for (RuleIterator& r : exrules_) r.seek(instant);
  if (!started_) {
    rdate_pos_ = static_cast<size_t>(
        std::lower_bound(rdates_.begin(), rdates_.end(), instant,
                         [](const ZonedDateTime& a, int64_t t) { return a.instant < t; }) -
        rdates_.begin());
  }
}

std::size_t SetIterator::memory_bytes() const {
  std::size_t bytes = sizeof(*this);
  for (const RuleIterator& r : rules_) bytes += r.memory_bytes();
  for (const RuleIterator& r : exrules_) bytes += r.memory_bytes();
  bytes += rule_heads_.capacity() * sizeof(Occurrence) +
           excluded_runs_.capacity() * sizeof(uint64_t) + cut_.capacity() / 8 +
           exrule_heads_.capacity() * sizeof(std::optional<Occurrence>) +
           rdates_.capacity() * sizeof(ZonedDateTime) + exdates_.capacity() * sizeof(int64_t) +
           heap_.capacity() * sizeof(Head);
  return bytes;
}

void SetIterator::push_head(uint32_t stream) {
  if (stream < rules_.size()) {
    if (cut_[stream]) return;
    const std::optional<Occurrence> o = rules_[stream].next();
    if (!o) return;
    rule_heads_[stream] = *o;
    heap_.push_back(Head{o->instant, stream});
  } else {
    if (rdate_pos_ >= rdates_.size()) return;
    heap_.push_back(Head{rdates_[rdate_pos_].instant, stream});
  }
  std::push_heap(heap_.begin(), heap_.end(),
                 [](const Head& a, const Head& b) { return later(a, b); });
}

bool SetIterator::excluded(int64_t instant) {
  while (exdate_pos_ < exdates_.size() && exdates_[exdate_pos_] < instant) ++exdate_pos_;
  if (exdate_pos_ < exdates_.size() && exdates_[exdate_pos_] == instant) return true;
  bool hit = false;
  for (size_t j = 0; j < exrules_.size(); ++j) {
    std::optional<Occurrence>& head = exrule_heads_[j];
    int steps = 0;
    while (head && head->instant < instant) {
      if (++steps > kStepsBeforeSeek && !exrules_[j].has_count()) exrules_[j].seek(instant);
      head = exrules_[j].next();
    }
    hit = hit || (head && head->instant == instant);
  }
  return hit;
}

std::optional<ZonedDateTime> SetIterator::next() {
  if (ended_) return std::nullopt;
  const auto cmp = [](const Head& a, const Head& b) { return later(a, b); };
  if (!started_) {
    started_ = true;
    for (uint32_t i = 0; i <= rules_.size(); ++i) push_head(i);
    for (size_t j = 0; j < exrules_.size(); ++j) exrule_heads_[j] = exrules_[j].next();
  }
  const uint32_t rdate_stream = static_cast<uint32_t>(rules_.size());
  while (!heap_.empty()) {
    std::pop_heap(heap_.begin(), heap_.end(), cmp);
    const Head top = heap_.back();
    heap_.pop_back();
    ZonedDateTime value{top.instant, zone_, 0};
    if (top.stream == rdate_stream) {
      value = rdates_[rdate_pos_++];
    } else {
      value.offset = rule_heads_[top.stream].offset;
    }
    push_head(top.stream);
    // The same instant from other streams is the same occurrence.
    while (!heap_.empty() && heap_.front().instant == top.instant) {
      std::pop_heap(heap_.begin(), heap_.end(), cmp);
      const uint32_t stream = heap_.back().stream;
      heap_.pop_back();
      if (stream == rdate_stream) ++rdate_pos_;
      push_head(stream);
    }
    if (top.instant < min_instant_) continue;
    const bool from_rule = top.stream != rdate_stream;
    if (excluded(top.instant)) {
      if (from_rule &&
          ++excluded_runs_[top.stream] >=
              (rules_[top.stream].unbounded() ? kExcludedBudget : kExcludedBoundedBudget)) {
        cut_[top.stream] = true;
        heap_.erase(std::remove_if(heap_.begin(), heap_.end(),
                                   [&](const Head& h) { return h.stream == top.stream; }),
                    heap_.end());
        std::make_heap(heap_.begin(), heap_.end(), cmp);
      }
      continue;
    }
    if (from_rule) excluded_runs_[top.stream] = 0;
    return value;
  }
  ended_ = true;
  return std::nullopt;
}

}  // namespace vorelane::expansion
