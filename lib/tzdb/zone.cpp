// Offsets, local-time classification and offset history of one zone.
//
// A zone's history is its explicit transitions (from zic -b fat) followed, after the last of
// them, by the changes of its footer rule. As in Python's zoneinfo (the reference), the type of
// the last explicit transition holds at that transition's instant and the footer rule decides
// from the next second on; before the first transition the initial type holds.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/tzdb/inspect.h"
#include "lib/tzdb/internal.h"
#include "lib/tzdb/tzdb.h"

namespace vorelane::tzdb {

namespace detail {

Span ZoneData::span_at(int64_t utc) const {
  const std::size_t n = at.size();
  if (n == 0) return footer ? posix_span_at(*footer, utc) : Span{kMinTime, kMaxTime, initial};
  // Past the list (most far-future questions), no search.
  if (utc < at[n - 1]) {
    const auto i =
        static_cast<std::size_t>(std::upper_bound(at.begin(), at.end(), utc) - at.begin());
    if (i == 0) return Span{kMinTime, at[0], initial};
    return Span{at[i - 1], at[i], local[i - 1]};
  }

  const int64_t last = at[n - 1];  // |last| <= 2^62: last + 1 cannot overflow
  if (!footer) return Span{last, kMaxTime, local[n - 1]};
  if (utc == last) {
    const Span after = posix_span_at(*footer, last + 1);
    return after.local == local[n - 1] ? Span{last, after.end, local[n - 1]}
                                       : Span{last, last + 1, local[n - 1]};
  }
  Span span = posix_span_at(*footer, utc);
  if (span.start <= last) {
    span.start = span.local == local[n - 1] ? last : last + 1;
  }
  return span;
}

int32_t ZoneData::offset_at(int64_t utc) const {
  const std::size_t n = at.size();
  if (n == 0) return footer ? posix_span_at(*footer, utc).local.offset : initial.offset;
  if (utc >= at[n - 1]) {
    return utc == at[n - 1] || !footer ? local[n - 1].offset
                                       : posix_span_at(*footer, utc).local.offset;
  }
  const auto i = static_cast<std::size_t>(std::upper_bound(at.begin(), at.end(), utc) - at.begin());
  return i == 0 ? initial.offset : local[i - 1].offset;
}

LocalInfo lookup_local(const ZoneData& zone, int64_t local) {
  return classify_local(local, zone.min_offset, zone.max_offset,
                        [&zone](int64_t utc) { return zone.span_at(utc); });
}

void transitions_between(const ZoneData& zone, int64_t from, int64_t to,
                         std::vector<Transition>& out) {
  if (from >= to) return;
  Span span = zone.span_at(from);
  if (span.start == from && from != kMinTime) {
    const Local before = zone.span_at(from - 1).local;
    if (before != span.local)
      out.push_back(Transition{UtcSeconds{from}, span.local.offset, span.local.is_dst});
  }
  // Past the list the footer rule alone decides, and its changes come a year at a time.
  constexpr int64_t kGenerated = int64_t{1} << 55;
  const bool footer_changes = zone.footer && zone.footer->daylight && to < kGenerated;
  while (span.end < to) {
    if (footer_changes && (zone.at.empty() || span.end > zone.at.back() + 1) &&
        span.end > -kGenerated) {
      posix_transitions(*zone.footer, span.local, span.end, to, out);
      return;
    }
    const Span next = zone.span_at(span.end);
    if (next.local != span.local) {
      out.push_back(Transition{UtcSeconds{span.end}, next.local.offset, next.local.is_dst});
    }
    span = next;
  }
}

}  // namespace detail

std::string_view Zone::name() const {
  return entry_->name;
}

int32_t Zone::offset_at(UtcSeconds utc) const {
  return entry_->data->offset_at(utc.value);
}

LocalInfo Zone::lookup_local(LocalSeconds local) const {
  return detail::lookup_local(*entry_->data, local.value);
}

void Zone::transitions_between(UtcSeconds from, UtcSeconds to, std::vector<Transition>& out) const {
  detail::transitions_between(*entry_->data, from.value, to.value, out);
}

int32_t Zone::max_offset() const {
  return entry_->data->max_offset;
}

int32_t Zone::min_offset() const {
  return entry_->data->min_offset;
}

UtcSeconds Zone::periodic_from() const {
  const detail::ZoneData& data = *entry_->data;
  return UtcSeconds{data.at.empty() ? detail::kMinTime : data.at.back()};
}

int32_t initial_offset(const Zone& zone) {
  return zone.entry().data->span_at(detail::kMinTime).local.offset;
}

int32_t ZoneCursor::offset_at(UtcSeconds instant) {
  const int64_t utc = instant.value;
  if (start_ <= utc && utc < end_) return offset_;
  const detail::Span span = zone_.entry().data->span_at(utc);
  start_ = span.start;
  end_ = span.end;
  offset_ = span.local.offset;
  return offset_;
}

}  // namespace vorelane::tzdb
