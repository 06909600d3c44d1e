#include "lib/tzdb/zone_window.h"

#include <algorithm>

#include "lib/tzdb/internal.h"

namespace vorelane::tzdb {

namespace {

// Spans built from a window's list. Their ends outside the stretch are stand-ins (the ends of
// time): the callers below only ask about instants inside it, where the spans are exact.
detail::Span span_in(const std::vector<Transition>& list, detail::Local first, int64_t utc) {
  const auto it = std::upper_bound(list.begin(), list.end(), utc,
                                   [](int64_t u, const Transition& t) { return u < t.at.value; });
  const int64_t end = it == list.end() ? detail::kMaxTime : it->at.value;
  if (it == list.begin()) return detail::Span{detail::kMinTime, end, first};
  const Transition& t = *(it - 1);
  return detail::Span{t.at.value, end, detail::Local{t.offset, t.is_dst}};
}

}  // namespace

void ZoneWindow::load(UtcSeconds from, UtcSeconds to) {
  transitions_.clear();
  // Read only for instants in [from, first transition): the type at `from` itself.
  const detail::Span at_from = zone_.entry().data->span_at(from.value);
  first_offset_ = at_from.local.offset;
  first_dst_ = at_from.local.is_dst;
  zone_.transitions_between(from, to, transitions_);
  from_ = from.value;
  to_ = to.value;
}

int32_t ZoneWindow::offset_at(UtcSeconds utc) const {
  if (!holds(utc.value, utc.value)) return zone_.offset_at(utc);
  const auto it = std::upper_bound(transitions_.begin(), transitions_.end(), utc,
                                   [](UtcSeconds u, const Transition& t) { return u < t.at; });
  return it == transitions_.begin() ? first_offset_ : (it - 1)->offset;
}

LocalInfo ZoneWindow::lookup_local(LocalSeconds local) const {
  // classify_local reads the spans of [local - max, local - min] and the next span's type at
  // each end met there: the whole window must be in the stretch.
  const int64_t first = detail::saturating_sub(local.value, zone_.max_offset());
  const int64_t last = detail::saturating_sub(local.value, zone_.min_offset());
  if (!holds(first, last)) return zone_.lookup_local(local);
  const detail::Local first_type{first_offset_, first_dst_};
  return detail::classify_local(
      local.value, zone_.min_offset(), zone_.max_offset(),
      [&](int64_t utc) { return span_in(transitions_, first_type, utc); });
}

void ZoneWindow::transitions_between(UtcSeconds from, UtcSeconds to,
                                     std::vector<Transition>& out) const {
  if (from >= to) return;
  if (!holds(from.value, to.value - 1)) {
    zone_.transitions_between(from, to, out);
    return;
  }
  for (const Transition& t : transitions_) {
    if (t.at >= to) break;
    if (t.at >= from) out.push_back(t);
  }
}

}  // namespace vorelane::tzdb
