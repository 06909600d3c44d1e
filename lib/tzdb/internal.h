// Internals of the zone database, shared by its sources and its tests; not part of the
// interface (lib/tzdb/tzdb.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/tzdb/tzdb.h"

namespace vorelane::tzdb::detail {

inline constexpr int64_t kMinTime = std::numeric_limits<int64_t>::min();
inline constexpr int64_t kMaxTime = std::numeric_limits<int64_t>::max();

// a + b, or the end of time on that side when it overflows.
inline int64_t saturating_add(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMaxTime : kMinTime;
  return sum;
}
// Largest |UTC offset| the reader accepts, in seconds (25:59:59; RFC 8536 suggests it).
inline constexpr int32_t kMaxOffset = 93599;

// A local time type: total offset and DST flag.
struct Local {
  int32_t offset = 0;
  bool is_dst = false;
  bool operator==(const Local&) const = default;
};

// One date of a POSIX TZ rule ("Jn", "n" or "Mm.w.d") with its time of day ("/time", local
// time in force before the change, -167..167 hours).
struct RuleDate {
  enum class Kind : uint8_t { julian, zero_based, month_week_day };
  Kind kind = Kind::month_week_day;
  uint16_t day = 0;     // Jn: 1..365; n: 0..365; Mm.w.d: d (0 = Sunday .. 6)
  uint8_t month = 0;    // Mm.w.d: 1..12
  uint8_t week = 0;     // Mm.w.d: 1..5 (5 = last)
  int32_t time = 7200;  // seconds
  // Days from 1 January to the date, by kind of year: leap * 7 + weekday of 1 January
  // (Monday = 0). Filled by parse_posix_tz.
  std::array<int16_t, 14> days{};

  // The day of the year (0 = 1 January; 365 for "365" in a common year) of the rule.
  int32_t day_of_year(bool leap, uint32_t january_first_weekday) const;
  void fill_days();
  // The local wall time (seconds from 1970, in the offset in force before the change) at which
  // this date's change happens in `year`. Exact for |year| < 2^32.
  int64_t local_time(int64_t year) const;
};

// The TZif footer: a POSIX TZ string such as "CET-1CEST,M3.5.0,M10.5.0/3".
struct PosixTz {
  Local standard;                 // is_dst false
  std::optional<Local> daylight;  // is_dst true; absent: standard time all year
  RuleDate start;                 // to daylight, in standard local time
  RuleDate end;                   // to standard, in daylight local time
};

// Reads a TZ string; nothing for text that is not one (or has offsets beyond kMaxOffset).
std::optional<PosixTz> parse_posix_tz(std::string_view text);

// A maximal run of time with one local type: [start, end), either end possibly unbounded
// (kMinTime / kMaxTime). Adjacent spans may have equal types (a change of abbreviation only).
struct Span {
  int64_t start;
  int64_t end;
  Local local;
};

// The span of the footer rule that holds `utc`, for any int64 instant.
Span posix_span_at(const PosixTz& tz, int64_t utc);
// Appends the footer rule's changes with from <= at < to, ascending, as span_at walks would
// find them: a change to the type already in force (`current` at `from`) is left out. Year
// by year, for |from|, |to| < 2^55.
void posix_transitions(const PosixTz& tz, Local current, int64_t from, int64_t to,
                       std::vector<Transition>& out);

struct ZoneData {
  Local initial;                  // before the first transition
  std::vector<int64_t> at;        // transition instants, strictly ascending
  std::vector<Local> local;       // the type from at[i] on
  std::optional<PosixTz> footer;  // after at.back(); absent: the last type goes on
  int32_t min_offset = 0;         // over every type the zone can take
  int32_t max_offset = 0;

  Span span_at(int64_t utc) const;
  int32_t offset_at(int64_t utc) const;
};

// a - b, or the end of time on that side when it overflows.
inline int64_t saturating_sub(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) return b > 0 ? kMinTime : kMaxTime;
  return out;
}

// How `local` reads in a zone whose offsets lie in [min_offset, max_offset] and whose spans
// `span_at` gives (exactly for the instants of [local - max_offset, local - min_offset] and the
// ends of the spans that meet it). The instants that read as `local` are u = local - o for the
// offsets o the zone takes, with offset_at(u) == o; they all lie in that window. The spans that
// meet that window are walked in order: each holds at most one such instant. None: a gap, at
// the boundary the wall time falls into; two or more: a repeat, the first and the last.
template <class SpanAt>
LocalInfo classify_local(int64_t local, int32_t min_offset, int32_t max_offset,
                         const SpanAt& span_at) {
  const int64_t window_begin = saturating_sub(local, max_offset);
  const int64_t window_end = saturating_sub(local, min_offset);

  std::size_t found = 0;
  int32_t first = 0;
  int32_t last = 0;
  int64_t repeat_at = 0;
  bool repeat_known = false;
  bool gap_known = false;
  LocalInfo gap{LocalKind::gap, 0, 0, 0};

  Span span = span_at(window_begin);
  for (int step = 0; step < 64; ++step) {
    int64_t instant = 0;
    if (!__builtin_sub_overflow(local, span.local.offset, &instant) && span.start <= instant &&
        instant < span.end) {
      if (found == 0) first = span.local.offset;
      last = span.local.offset;
      ++found;
    }
    if (span.end == kMaxTime || span.end > window_end) break;
    const Span next = span_at(span.end);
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
  const int32_t offset = span_at(window_begin).local.offset;
  return LocalInfo{LocalKind::unique, offset, offset, UtcSeconds{0}};
}

// Zone::lookup_local and Zone::transitions_between of a zone's data.
LocalInfo lookup_local(const ZoneData& zone, int64_t local);
void transitions_between(const ZoneData& zone, int64_t from, int64_t to,
                         std::vector<Transition>& out);

struct NameEntry {
  std::string_view name;
  const ZoneData* data;
};

struct Database {
  std::string_view version;
  std::vector<ZoneData> zones;
  std::vector<NameEntry> names;  // sorted bytewise
};

// Decodes a blob as written by tools/tzdb/gen_blob.py; nothing if it is malformed in any way.
// Names and version point into `bytes`, which must outlive the result.
std::optional<Database> decode_database(const unsigned char* bytes, std::size_t size);

// The blob built into the library (generated from lib/tzdb/data/tzdb.bin).
extern const unsigned char kEmbeddedBlob[];
extern const std::size_t kEmbeddedBlobSize;

}  // namespace vorelane::tzdb::detail
