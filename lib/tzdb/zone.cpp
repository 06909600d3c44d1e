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

namespace {

int64_t saturating_sub(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) return b > 0 ? kMinTime : kMaxTime;
  return out;
}

}  // namespace

Span ZoneData::span_at(int64_t utc) const {
  const std::size_t n = at.size();
  if (n == 0) return footer ? posix_span_at(*footer, utc) : Span{kMinTime, kMaxTime, initial};
  const auto i = static_cast<std::size_t>(std::upper_bound(at.begin(), at.end(), utc) - at.begin());
  if (i == 0) return Span{kMinTime, at[0], initial};
  if (i < n) return Span{at[i - 1], at[i], local[i - 1]};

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
  const auto i = static_cast<std::size_t>(std::upper_bound(at.begin(), at.end(), utc) - at.begin());
  if (i == 0) return initial.offset;
  if (i < n || utc == at[n - 1] || !footer) return local[i - 1].offset;
  return posix_span_at(*footer, utc).local.offset;
}

// The instants that read as `local` are u = local - o for the offsets o the zone takes, with
// offset_at(u) == o; they all lie in [local - max_offset, local - min_offset]. The spans that
// meet that window are walked in order: each holds at most one such instant. None: a gap, at
// the boundary the wall time falls into; two or more: a repeat, the first and the last.
LocalInfo lookup_local(const ZoneData& zone, int64_t local) {
  const int64_t window_begin = saturating_sub(local, zone.max_offset);
  const int64_t window_end = saturating_sub(local, zone.min_offset);

  std::size_t found = 0;
  int32_t first = 0;
  int32_t last = 0;
  int64_t repeat_at = 0;
  bool repeat_known = false;
  bool gap_known = false;
  LocalInfo gap{LocalKind::gap, 0, 0, 0};

  Span span = zone.span_at(window_begin);
  for (int step = 0; step < 64; ++step) {
    int64_t instant = 0;
    if (!__builtin_sub_overflow(local, span.local.offset, &instant) && span.start <= instant &&
        instant < span.end) {
      if (found == 0) first = span.local.offset;
      last = span.local.offset;
      ++found;
    }
    if (span.end == kMaxTime || span.end > window_end) break;
    const Span next = zone.span_at(span.end);
    const int32_t before = span.local.offset;
    const int32_t after = next.local.offset;
    if (found > 0 && !repeat_known && after != before) {
      repeat_at = span.end;
      repeat_known = true;
    }
    // The boundary's wall times run from end + before to end + after: a gap when forward.
    if (!gap_known && after > before && saturating_add(span.end, before) <= local &&
        local < saturating_add(span.end, after)) {
      gap = LocalInfo{LocalKind::gap, before, after, UtcSeconds{span.end}};
      gap_known = true;
    }
    span = next;
  }

  if (found == 1) return LocalInfo{LocalKind::unique, first, first, UtcSeconds{0}};
  if (found >= 2) return LocalInfo{LocalKind::repeated, first, last, UtcSeconds{repeat_at}};
  if (gap_known) return gap;
  // Only at the far ends of int64, where no instant reads as `local`.
  const int32_t offset = zone.offset_at(window_begin);
  return LocalInfo{LocalKind::unique, offset, offset, UtcSeconds{0}};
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
  while (span.end < to) {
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
