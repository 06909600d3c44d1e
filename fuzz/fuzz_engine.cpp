// The expansion engine and the occurrence queries, on rule sets drawn from the input.
//
// An input whose first byte is below 0x80 is a rule-set document (read by parse_calendar and
// rrule_set_from_calendar); any other input is decoded into a set (see decode_set) over every
// frequency, BY list, COUNT or UNTIL, EXRULE, RDATE and EXDATE, with a DATE, floating or UTC
// start in a zone with a hard history. The queries must agree with one stream of the set:
//   - the stream strictly ascends, and once it has ended it stays ended;
//   - all(limit) is its prefix, all() is the whole stream of a bounded set and refused for an
//     unbounded one;
//   - an iteration with skip k is the stream after k steps, then ended for good;
//   - between, with UTC, floating or DATE bounds, is the stream filtered by the bounds read
//     in the evaluation zone, inclusive or not, and finds nothing past an ended stream;
//   - the stream is the union of each rule's own occurrences and the RDATEs, less EXDATEs and
//     EXRULE occurrences, each instant once and shown in the zone of its first source, as far
//     as that reference is known from single-rule iterations (each bounded);
//   - each RRULE of a start in a zone is the same rule expanded in UTC from the written wall
//     time, its wall times read in the zone by the engine's rule for gaps and repeats
//     (check_zone_model), and every occurrence carries the offset in force.
// A broken property names itself on stderr and traps. Work per input is bounded: at most
// kTake occurrences of the stream, windows inside what the stream has shown, and the
// engine's own search budgets. VORELANE_FUZZ_SHOW=1 prints each set as a document.
//
// Sets that exclude every one of some rule's first occurrences may spend the engine's whole
// exclusion budget in each query: by default they get only the stream, reference and zone
// model checks (VORELANE_FUZZ_SLOW=1 gives them all).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/common/civil.h"
#include "lib/evaluation/occurrences.h"
#include "lib/evaluation/tuple.h"
#include "lib/expansion/engine_rule.h"
#include "lib/expansion/rule_iterator.h"
#include "lib/rrule/calendar.h"
#include "lib/rrule/datetime.h"
#include "lib/rrule/rrule.h"
#include "lib/rrule/rrule_set.h"
#include "lib/rrule/rrule_text.h"
#include "lib/serialization/properties.h"
#include "lib/serialization/property.h"

namespace {

using namespace vorelane;

// Occurrences taken from the stream; one more tells whether it ended within them.
constexpr std::size_t kTake = 256;
// Occurrences of each RRULE taken for the reference, and of each EXRULE at most.
constexpr std::size_t kReferencePerRule = 300;
constexpr std::size_t kReferencePerExrule = 20000;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

bool env_flag(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && *v != '0';
}
const bool kCheckSlow = env_flag("VORELANE_FUZZ_SLOW");
// VORELANE_FUZZ_SHOW=1 prints each input's set as a document and how much of its stream was
// taken: the way to read a crash input.
const bool kShow = env_flag("VORELANE_FUZZ_SHOW");

[[noreturn]] void broken(const char* property) {
  std::fprintf(stderr, "fuzz_engine: property broken: %s\n", property);
  __builtin_trap();
}

void require(bool holds, const char* property) {
  if (!holds) broken(property);
}

// Input bytes read front to back; zeros once they run out.
class Bytes {
 public:
  Bytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(u8() << 8 | u8()); }
  uint32_t below(uint32_t bound) { return u8() % bound; }  // bound <= 256
  uint32_t below16(uint32_t bound) { return u16() % bound; }
  std::size_t rest() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Zones whose histories hold gaps and repeats of unusual lengths and times: a skipped day
// (Apia), a two-hour step (Troll), half-hour steps (Lord Howe), a half-hour offset with
// DST at local midnight in the past (St Johns), a yearly Ramadan pause (Casablanca), double
// summer time (Berlin, 1945-49), DST at midnight (Santiago).
constexpr std::string_view kZones[] = {"UTC",
                                       "Pacific/Apia",
                                       "Antarctica/Troll",
                                       "Australia/Lord_Howe",
                                       "America/St_Johns",
                                       "Africa/Casablanca",
                                       "Europe/Berlin",
                                       "America/Santiago"};
constexpr std::size_t kZoneCount = sizeof kZones / sizeof kZones[0];

Zone zone_number(std::size_t i) {
  return *find_zone(kZones[i % kZoneCount]);
}

// Local seconds to a value of the given kind: a DATE, a floating or a UTC date-time.
enum class Kind : uint8_t { date, floating, utc };

DateTime value_at(int64_t local, Kind kind) {
  const int64_t day = civil::floor_div(local, civil::kSecondsPerDay);
  const int64_t tod = local - day * civil::kSecondsPerDay;
  const civil::Date d = civil::civil_from_days(day);
  DateTime v;
  v.year = static_cast<int32_t>(d.year);
  v.month = d.month;
  v.day = d.day;
  if (kind == Kind::date) return v;
  TimeOfDay t;
  t.hour = static_cast<uint32_t>(tod / 3600);
  t.minute = static_cast<uint32_t>(tod / 60 % 60);
  t.second = static_cast<uint32_t>(tod % 60);
  if (kind == Kind::utc) t.offset = 0;
  v.time = t;
  return v;
}

// ---------------------------------------------------------------------------------------
// Decoding a set from bytes.

int32_t decode_year(Bytes& in) {
  const uint8_t b = in.u8();
  if (b < 200) return 1900 + b;  // the years of the interesting zone histories
  if (b < 240) return 2100 + (b - 200) * 25;
  static constexpr int32_t kFar[] = {0,      1,      1582,   1583, 9999, 10000, 65535,   100000,
                                     262100, 262141, 262142, -1,   -400, -4713, -262142, -262143};
  return kFar[(b - 240) % 16];
}

// Seconds: a count of one of eight units; negative for one of 2^k values of the first byte
// (k = 0: never negative).
int64_t decode_delta(Bytes& in, int negative_bits) {
  static constexpr int64_t kUnits[] = {1,         60,         3600,        86400,
                                       7 * 86400, 30 * 86400, 365 * 86400, int64_t{36524} * 86400};
  const uint8_t b = in.u8();
  const int64_t amount = in.u8();
  const unsigned top = negative_bits ? b >> (8 - negative_bits) : 0;
  const int64_t sign = negative_bits && top == (1u << negative_bits) - 1 ? -1 : 1;
  return sign * amount * kUnits[b & 7];
}

uint16_t decode_interval(Bytes& in) {
  static constexpr uint16_t kOdd[] = {
      0,   0,   9,   10,  12,   13,   15,   16,   24,   30,    31,    52,    53, 60, 100, 120,
      365, 366, 400, 500, 1000, 1440, 3600, 4096, 7919, 10000, 30000, 65535, 2,  3,  7,   11};
  const uint8_t b = in.u8();
  return b < 224 ? static_cast<uint16_t>(1 + b % 8) : kOdd[b - 224];
}

uint32_t decode_count(Bytes& in) {
  static constexpr uint32_t kOdd[] = {0,        1,        2,           255,        256,   257,
                                      258,      500,      1000,        4096,       65535, 65536,
                                      1u << 20, 1u << 24, 0xFFFFFFFEu, 0xFFFFFFFFu};
  const uint8_t b = in.u8();
  return b < 240 ? b % 120 : kOdd[b - 240];
}

int32_t set_position_limit(Frequency f) {
  static constexpr int32_t kLimit[] = {366, 31, 53, 366, 24, 60, 60};
  return kLimit[static_cast<std::size_t>(f)];
}

std::pair<int16_t, int16_t> ordinal_range(Frequency f) {
  static constexpr std::pair<int16_t, int16_t> kRange[] = {{-52, 53}, {-4, 5}, {-7, 8}, {-52, 53},
                                                           {-3, 4},   {-8, 9}, {-8, 9}};
  return kRange[static_cast<std::size_t>(f)];
}

// A signed value in [-limit, -1] or [1, limit], mostly small ones.
int32_t signed_nonzero(Bytes& in, int32_t limit) {
  const uint16_t v = in.u16();
  const int32_t magnitude = (v & 0x8000) ? 1 + (v & 3) : 1 + static_cast<int32_t>(v % limit);
  const int32_t m = std::min(magnitude, limit);
  return (v & 0x4000) ? -m : m;
}

// The length of a BY list (1 to 6), and whether its values are raw bytes rather than valid
// values (a sixteenth of the lists: the engine's checks must refuse them without harm).
struct ListShape {
  uint32_t size;
  bool raw;
};
ListShape list_shape(Bytes& in) {
  const uint8_t b = in.u8();
  return {1 + b % 6u, (b & 0xF0) == 0xF0};
}

RRule decode_rule(Bytes& in, int64_t start_local, Kind start_kind) {
  RRule r;
  r.frequency = static_cast<Frequency>(in.below(7));
  const uint16_t parts = in.u16();
  const auto has = [&](int bit) { return (parts >> bit & 1) != 0; };
  // Parts the checks refuse for the frequency, only when bit 15 asks for mistakes.
  const bool mistakes = has(15);
  const Frequency f = r.frequency;
  const bool month_days_fit = mistakes || f != Frequency::Weekly;
  const bool year_days_fit =
      mistakes || (f != Frequency::Monthly && f != Frequency::Weekly && f != Frequency::Daily);
  const bool week_numbers_fit = mistakes || f == Frequency::Yearly;
  if (has(0)) r.interval = decode_interval(in);
  if (has(1)) r.count = decode_count(in);
  if (has(2)) {
    // Mostly after the start: an UNTIL before it is refused by the checks.
    const int64_t until = start_local + decode_delta(in, 3);
    Kind kind = start_kind;
    if (kind != Kind::date) kind = (in.u8() & 1) ? Kind::utc : Kind::floating;
    r.until = value_at(until, kind);
  }
  if (has(3)) r.weekstart = static_cast<Weekday>(in.below(7));
  if (has(4)) {
    const ListShape s = list_shape(in);
    for (uint32_t i = 0; i < s.size; ++i)
      r.byMonth.push_back(static_cast<Month>(s.raw ? in.u8() : in.below(12)));
  }
  if (has(5) && month_days_fit) {
    const ListShape s = list_shape(in);
    for (uint32_t i = 0; i < s.size; ++i)
      r.byMonthday.push_back(static_cast<int8_t>(s.raw ? in.u8() : signed_nonzero(in, 31)));
  }
  if (has(6) && year_days_fit) {
    const ListShape s = list_shape(in);
    for (uint32_t i = 0; i < s.size; ++i)
      r.byYearday.push_back(static_cast<int16_t>(s.raw ? in.u16() : signed_nonzero(in, 366)));
  }
  if (has(7) && week_numbers_fit) {
    const ListShape s = list_shape(in);
    for (uint32_t i = 0; i < s.size; ++i)
      r.byWeekno.push_back(static_cast<int8_t>(s.raw ? in.u8() : signed_nonzero(in, 53)));
  }
  if (has(8)) {
    const ListShape s = list_shape(in);
    const auto [low, high] = ordinal_range(r.frequency);
    for (uint32_t i = 0; i < s.size + 1; ++i) {
      NWeekday entry{static_cast<Weekday>(in.below(7)), std::nullopt};
      const uint8_t b = in.u8();
      if (s.raw) {
        entry.n = static_cast<int16_t>(static_cast<int8_t>(b));
      } else if (b >= 128) {
        static constexpr int16_t kSmall[] = {1, -1, 2, -2, 3, -3, 4, -4, 5, 0, 53, -52, 20, -20};
        int16_t n = kSmall[b % 14];
        if (b >= 240)
          n = static_cast<int16_t>(low + static_cast<int16_t>(in.u8() % (high - low + 1)));
        entry.n = (n < low || n > high) ? int16_t{1} : n;
      }
      r.byWeekday.push_back(entry);
    }
  }
  if (has(9)) {
    const ListShape s = list_shape(in);
    for (uint32_t i = 0; i < s.size; ++i)
      r.byHour.push_back(static_cast<uint8_t>(s.raw ? in.u8() : in.below(24)));
  }
  if (has(10)) {
    const ListShape s = list_shape(in);
    for (uint32_t i = 0; i < s.size; ++i)
      r.byMinute.push_back(static_cast<uint8_t>(s.raw ? in.u8() : in.below(60)));
  }
  if (has(11)) {
    const ListShape s = list_shape(in);
    for (uint32_t i = 0; i < s.size; ++i)
      r.bySecond.push_back(static_cast<uint8_t>(s.raw ? in.u8() : in.below(60)));
  }
  if (has(12)) {
    const ListShape s = list_shape(in);
    const int32_t limit = set_position_limit(r.frequency);
    for (uint32_t i = 0; i < s.size; ++i)
      r.bySetpos.push_back(s.raw ? static_cast<int16_t>(in.u16()) : signed_nonzero(in, limit));
  }
  return r;
}

// An RDATE or EXDATE value near the start (before or after it), of the start's kind.
DateTime decode_entry_value(Bytes& in, int64_t start_local, Kind start_kind) {
  const int64_t local = start_local + decode_delta(in, 1);
  Kind kind = start_kind;
  if (kind != Kind::date) kind = (in.u8() & 1) ? Kind::utc : Kind::floating;
  return value_at(local, kind);
}

template <typename Entry>
std::vector<Entry> decode_entries(Bytes& in, int64_t start_local, Kind start_kind,
                                  const std::vector<DateTime>& copies) {
  std::vector<Entry> entries(in.below(4));
  for (Entry& e : entries) {
    const uint8_t b = in.u8();
    if (b % 4 == 0) e.tzid = zone_number(b >> 2);  // read in a zone of its own
    const uint32_t n = 1 + in.below(3);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t c = in.u8();
      if (c % 4 == 0 && !copies.empty()) {
        e.values.push_back(copies[(c >> 2) % copies.size()]);  // an RDATE value again
      } else {
        e.values.push_back(decode_entry_value(in, start_local, start_kind));
      }
    }
  }
  return entries;
}

// A wall time close to one of the zone's changes of offset in the century from `local`: in
// quarter hours within two hours of it (so in its gap or repeat often), or anywhere within
// two days. `local` itself when the zone has no change there.
int64_t near_a_change(Bytes& in, const Zone& zone, int64_t local) {
  std::vector<tzdb::Transition> changes;
  zone.transitions_between(UtcSeconds{local}, UtcSeconds{local + 100 * 366 * civil::kSecondsPerDay},
                           changes);
  if (changes.empty()) return local;
  const tzdb::Transition& change = changes[in.below16(static_cast<uint32_t>(changes.size()))];
  const uint16_t v = in.u16();
  constexpr int64_t kTwoDays = 2 * civil::kSecondsPerDay;
  const int64_t delta = (v & 1) ? (static_cast<int64_t>(v >> 1) % 17 - 8) * 900
                                : static_cast<int64_t>(v >> 1) % (2 * kTwoDays) - kTwoDays;
  // The change's wall time in the old offset: a gap or repeat starts there.
  return to_local(change.at, zone.offset_at(change.at - 1)).value + delta;
}

std::optional<RRuleSet> decode_set(Bytes& in) {
  const Zone zone = zone_number(in.u8());
  const uint8_t kind_byte = in.u8();
  // A quarter DATE, an eighth UTC (in the set's zone or without one), the rest floating.
  const Kind kind = kind_byte % 8 < 2    ? Kind::date
                    : kind_byte % 8 == 2 ? Kind::utc
                                         : Kind::floating;
  const int32_t year = decode_year(in);
  const uint32_t month = 1 + in.below(12);
  const uint32_t day = 1 + in.below(civil::days_in_month(year, month));
  const uint32_t hour = in.below(24);
  const uint8_t mb = in.u8();
  const uint32_t minute = mb < 128 ? mb % 60u : (mb % 4) * 15u;
  const uint8_t sb = in.u8();
  const uint32_t second = sb < 64 ? sb % 60u : 0u;
  int64_t start_local = civil::seconds_from_civil(year, month, day, hour, minute, second);
  if (kind_byte & 0x20) start_local = near_a_change(in, zone, start_local);

  RRuleSet set;
  set.dtstart = value_at(start_local, kind);
  if (kind != Kind::utc || (kind_byte & 0x80)) set.tzid = zone;
  if (kind_byte & 0x40)
    set.dtstartValueType = kind == Kind::date ? ValueType::Date : ValueType::DateTime;

  const uint8_t counts = in.u8();
  set.rrules.resize(counts % 4);
  set.exrules.resize((counts >> 2) % 3);
  for (RRule& r : set.rrules) r = decode_rule(in, start_local, kind);
  for (RRule& r : set.exrules) r = decode_rule(in, start_local, kind);
  set.rdates = decode_entries<RDate>(in, start_local, kind, {});
  std::vector<DateTime> rdate_values;
  for (const RDate& e : set.rdates)
    rdate_values.insert(rdate_values.end(), e.values.begin(), e.values.end());
  set.exdates = decode_entries<ExDate>(in, start_local, kind, rdate_values);

  // Through the constructor's checks, as a script would build the set.
  std::optional<std::string_view> tzid;
  if (set.tzid) tzid = zone_name(*set.tzid);
  std::optional<std::string_view> value_type;
  if (set.dtstartValueType) value_type = value_type_name(*set.dtstartValueType);
  Result<RRuleSet> built = build_rrule_set(set.dtstart, tzid, value_type, set.rrules, set.exrules,
                                           set.exdates, set.rdates);
  if (!built) return std::nullopt;
  return std::move(built).value();
}

std::optional<RRuleSet> read_document(std::string_view text) {
  const Result<Calendar> calendar = parse_calendar(text);
  if (!calendar) return std::nullopt;
  Result<RRuleSet> set = rrule_set_from_calendar(*calendar);
  if (!set) return std::nullopt;
  return std::move(set).value();
}

// ---------------------------------------------------------------------------------------
// The properties.

bool same_occurrence(const ZonedDateTime& a, const ZonedDateTime& b) {
  return a.instant == b.instant && a.offset == b.offset && a.zone == b.zone;
}

// The stream of the set, as far as it is taken.
struct Stream {
  std::vector<ZonedDateTime> occurrences;
  std::vector<DateTime> values;
  bool ended = false;   // the stream gave nothing within kTake + 1 calls
  bool failed = false;  // it gave up instead (a budget ran out): nothing is known beyond
  // Every occurrence at or before this instant is in `occurrences`.
  int64_t known_to() const {
    if (ended) return kNever;
    return occurrences.empty() ? std::numeric_limits<int64_t>::min()
                               : occurrences.back().instant.value;
  }
};

Stream take_stream(OccurrenceStream& stream) {
  Stream s;
  while (s.occurrences.size() <= kTake) {
    const std::optional<ZonedDateTime> o = next_occurrence(stream);
    if (!o) {
      (stream_failure(stream).empty() ? s.ended : s.failed) = true;
      break;
    }
    if (!s.occurrences.empty())
      require(o->instant > s.occurrences.back().instant, "the stream strictly ascends");
    s.occurrences.push_back(*o);
    s.values.push_back(occurrence_value(stream, *o));
  }
  if (s.ended || s.failed) {
    for (int i = 0; i < 3; ++i)
      require(!next_occurrence(stream), "an ended stream gives nothing on later calls");
  }
  if (s.failed) require(!stream_failure(stream).empty(), "a stream that gave up stays so");
  return s;
}

std::vector<int32_t> tuples_of(const std::vector<DateTime>& values, std::size_t from,
                               std::size_t to) {
  std::vector<int32_t> out;
  for (std::size_t i = from; i < to && i < values.size(); ++i) append_tuple(values[i], out);
  return out;
}

// The first tuple where two lists differ, for VORELANE_FUZZ_SHOW.
void show_difference(const std::vector<int32_t>& got, const std::vector<int32_t>& expected) {
  std::size_t i = 0;
  while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
  const std::size_t at = i / kTupleSize * kTupleSize;
  const auto show = [&](const char* name, const std::vector<int32_t>& v) {
    std::fprintf(stderr, "%s (%zu values), at value %zu:", name, v.size() / kTupleSize,
                 at / kTupleSize);
    for (std::size_t j = at; j < at + kTupleSize && j < v.size(); ++j)
      std::fprintf(stderr, " %d", v[j]);
    std::fprintf(stderr, "\n");
  };
  show("got", got);
  show("expected", expected);
}

bool unbounded(const RRuleSet& set) {
  return std::any_of(set.rrules.begin(), set.rrules.end(), [](const RRule& r) {
    return !r.count && !r.until && r.interval.value_or(1) != 0;
  });
}

void check_all(const RRuleSet& set, const Stream& s, Bytes& in) {
  const std::size_t n = s.occurrences.size();
  // Beyond n only for an ended stream: what lies past the taken ones is unknown otherwise.
  const std::size_t some = in.below16(static_cast<uint32_t>(n + 2));
  const std::size_t limits[] = {0, s.ended ? some : std::min(some, n), n,
                                s.ended ? std::size_t{1} << 30 : n};
  for (const std::size_t limit : limits) {
    std::vector<int32_t> out = {42};  // appended to, never replaced
    require(bool(all_occurrences(set, static_cast<int32_t>(limit), out)), "all(limit) succeeds");
    require(out.front() == 42, "all(limit) appends");
    out.erase(out.begin());
    const std::vector<int32_t> expected = tuples_of(s.values, 0, limit);
    if (kShow && out != expected) show_difference(out, expected);
    require(out == expected, "all(limit) is a prefix of the stream");
  }
  if (s.failed) {
    std::vector<int32_t> out;
    const Result<void> more = all_occurrences(set, static_cast<int32_t>(n + 1), out);
    require(!more && more.error().rfind("Gave up: ", 0) == 0,
            "all(limit) past where the stream gave up fails, never a short list");
    return;
  }
  if (!s.ended && !unbounded(set)) return;  // all() could run for billions of occurrences
  std::vector<int32_t> out;
  const Result<void> everything = all_occurrences(set, std::nullopt, out);
  if (unbounded(set)) {
    require(!everything && everything.error() == kUnboundedAllMessage,
            "all() is refused for an unbounded set");
  } else {
    require(everything && out == tuples_of(s.values, 0, n), "all() is the whole stream");
  }
}

void check_iteration(const RRuleSet& set, const Stream& s, Bytes& in) {
  const std::size_t n = s.occurrences.size();
  for (int round = 0; round < 2; ++round) {
    std::size_t skip = in.below16(static_cast<uint32_t>(n + 1));
    if (s.ended && round == 1 && (in.u8() & 1)) skip = (in.u8() & 1) ? n + in.u8() : INT32_MAX;
    Result<IterationState> state = start_iteration(set, static_cast<int32_t>(skip));
    require(bool(state), "an iteration starts");
    for (std::size_t i = skip; i < n; ++i) {
      const Result<std::optional<DateTime>> v = next_value(*state);
      require(v && *v && **v == s.values[i], "iterator(k) is the stream after k steps");
    }
    if (s.ended) {
      for (int i = 0; i < 3; ++i) {
        const Result<std::optional<DateTime>> v = next_value(*state);
        require(v && !*v, "iterator(k) ends with the stream, for good");
      }
    }
    if (s.failed && skip <= n) {
      for (int i = 0; i < 2; ++i)
        require(!next_value(*state), "iterator(k) gives up where the stream does, for good");
    }
  }
}

// A bound for between: near an occurrence of the stream, far before the start, or (for an
// ended stream) far beyond its end; written as a UTC, floating or DATE value.
DateTime decode_bound(Bytes& in, const Stream& s, const Zone& zone) {
  const uint8_t b = in.u8();
  int64_t instant;
  const std::size_t n = s.occurrences.size();
  const int64_t first = n ? s.occurrences.front().instant.value : 0;
  switch (b & 3) {
    case 0:
      instant = first - decode_delta(in, 0) - 1;
      break;
    case 1:
    case 2: {
      instant = n ? s.occurrences[in.below16(static_cast<uint32_t>(n))].instant.value : 0;
      static constexpr int64_t kNudge[] = {0, 0, -1, 1, -3600, 3600, -86400, 86400};
      instant += kNudge[in.below(8)];
      break;
    }
    default:
      instant = (n ? s.occurrences.back().instant.value : first) + decode_delta(in, 0);
      break;
  }
  switch ((b >> 2) % 4) {
    case 0:
      return value_at(instant + zone.offset_at(UtcSeconds{instant}), Kind::floating);
    case 1:
      return value_at(instant + zone.offset_at(UtcSeconds{instant}), Kind::date);
    default:
      return value_at(instant, Kind::utc);
  }
}

void check_between(const RRuleSet& set, const Stream& s, Bytes& in) {
  const Zone zone = set.tzid.value_or(tzdb::utc_zone());
  for (int round = 0; round < 3; ++round) {
    const DateTime after = decode_bound(in, s, zone);
    const DateTime before = decode_bound(in, s, zone);
    const bool inclusive = in.u8() & 1;
    const Result<ZonedDateTime> lower = to_zoned(after, zone);
    const Result<ZonedDateTime> upper = to_zoned(before, zone);
    if (!lower || !upper) continue;  // a bound beyond the supported years
    // Unknown ground: the stream was not taken that far.
    if (upper->instant.value > s.known_to()) continue;
    std::vector<DateTime> expected;
    for (std::size_t i = 0; i < s.occurrences.size(); ++i) {
      const UtcSeconds t = s.occurrences[i].instant;
      const bool inside = inclusive ? lower->instant <= t && t <= upper->instant
                                    : lower->instant < t && t < upper->instant;
      if (inside) expected.push_back(s.values[i]);
    }
    std::vector<int32_t> out;
    const Result<void> found = occurrences_between(set, after, before, inclusive, out);
    // A window may start inside a long run of excluded candidates the stream went through
    // before it: giving up there is a loud answer, never a short one.
    if (!found && found.error().rfind("Gave up: ", 0) == 0) continue;
    require(bool(found), "between succeeds");
    if (kShow && out != tuples_of(expected, 0, expected.size())) {
      std::fprintf(stderr, "between(%s, %s, %s)\n", format_datetime(after).c_str(),
                   format_datetime(before).c_str(), inclusive ? "inclusive" : "exclusive");
      show_difference(out, tuples_of(expected, 0, expected.size()));
    }
    require(out == tuples_of(expected, 0, expected.size()),
            "between is the stream filtered by its bounds");
  }
}

// The set from single-rule iterations: each RRULE's first kReferencePerRule occurrences, the
// RDATEs, less the EXDATEs and the EXRULE occurrences, each instant once, in the zone of its
// first source. Exact up to the returned horizon (inclusive).
struct Reference {
  std::vector<ZonedDateTime> occurrences;
  int64_t horizon = kNever;
  // Some RRULE had all of its first kReferencePerRule occurrences excluded: the set may spend
  // the engine's whole exclusion budget (a million candidates or more) in every query.
  bool excluded_run = false;
};

// The engine rule of one of the set's rules, built as the occurrence queries build it.
Result<expansion::EngineRule> engine_rule(const RRule& rule, const RRuleSet& set,
                                          const ZonedDateTime& start, const Zone& zone) {
  std::optional<UtcSeconds> until;
  if (rule.until) {
    const Result<ZonedDateTime> at = to_zoned(*rule.until, zone);
    if (!at) return unexpected(at.error());
    until = at->instant;
  }
  return expansion::build_engine_rule(rule, start, wall_seconds(set.dtstart), until);
}

std::optional<Reference> reference_of(const RRuleSet& set) {
  const Zone zone = set.tzid.value_or(tzdb::utc_zone());
  const Result<ZonedDateTime> start = to_zoned(set.dtstart, zone);
  if (!start) return std::nullopt;
  Reference ref;
  struct Source {
    ZonedDateTime at;
    std::size_t order;  // rules in their order, then the RDATE values in theirs
  };
  std::vector<Source> sources;
  std::vector<std::pair<std::size_t, std::size_t>> full_rules;  // [from, to) in sources
  std::size_t order = 0;
  for (const RRule& rule : set.rrules) {
    Result<expansion::EngineRule> built = engine_rule(rule, set, *start, zone);
    if (!built) return std::nullopt;
    expansion::RuleIterator it(*built);
    std::size_t taken = 0;
    for (; taken < kReferencePerRule; ++taken) {
      const std::optional<expansion::Occurrence> o = it.next();
      if (!o) break;
      sources.push_back({ZonedDateTime{o->instant, start->zone, o->offset}, order});
    }
    if (taken == kReferencePerRule) {
      ref.horizon = std::min(ref.horizon, sources.back().at.instant.value);
      full_rules.emplace_back(sources.size() - taken, sources.size());
    }
    ++order;
  }
  for (const RDate& entry : set.rdates) {
    for (const DateTime& value : entry.values) {
      const Result<ZonedDateTime> at = to_zoned(value, entry.tzid.value_or(zone));
      if (!at) return std::nullopt;
      sources.push_back({*at, order++});
    }
  }
  std::vector<int64_t> excluded;
  for (const ExDate& entry : set.exdates) {
    for (const DateTime& value : entry.values) {
      const Result<ZonedDateTime> at = to_zoned(value, entry.tzid.value_or(zone));
      if (!at) return std::nullopt;
      excluded.push_back(at->instant.value);
    }
  }
  for (const RRule& rule : set.exrules) {
    Result<expansion::EngineRule> built = engine_rule(rule, set, *start, zone);
    if (!built) return std::nullopt;
    expansion::RuleIterator it(*built);
    std::size_t taken = 0;
    for (; taken < kReferencePerExrule; ++taken) {
      const std::optional<expansion::Occurrence> o = it.next();
      if (!o) break;
      excluded.push_back(o->instant.value);
      if (o->instant.value > ref.horizon) break;
    }
    if (taken == kReferencePerExrule) ref.horizon = std::min(ref.horizon, excluded.back());
  }
  std::sort(excluded.begin(), excluded.end());
  for (const auto& [from, to] : full_rules) {
    ref.excluded_run =
        ref.excluded_run ||
        std::all_of(sources.begin() + static_cast<std::ptrdiff_t>(from),
                    sources.begin() + static_cast<std::ptrdiff_t>(to), [&](const Source& x) {
                      return x.at.instant.value <= ref.horizon &&
                             std::binary_search(excluded.begin(), excluded.end(),
                                                x.at.instant.value);
                    });
  }
  std::stable_sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) {
    return a.at.instant != b.at.instant ? a.at.instant < b.at.instant : a.order < b.order;
  });
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const ZonedDateTime& at = sources[i].at;
    if (at.instant.value > ref.horizon) break;
    if (i > 0 && sources[i - 1].at.instant == at.instant) continue;
    if (std::binary_search(excluded.begin(), excluded.end(), at.instant.value)) continue;
    ref.occurrences.push_back(at);
  }
  return ref;
}

void check_reference(const Reference& ref, const Stream& s) {
  const int64_t horizon = std::min(ref.horizon, s.known_to());
  std::size_t i = 0;
  for (; i < s.occurrences.size() && s.occurrences[i].instant.value <= horizon; ++i) {
    require(i < ref.occurrences.size() && same_occurrence(s.occurrences[i], ref.occurrences[i]),
            "the set is its rules and RDATEs less EXDATEs and EXRULEs");
  }
  require(i == ref.occurrences.size() || ref.occurrences[i].instant.value > horizon,
          "the set holds every occurrence of its rules and RDATEs not excluded");
}

// The zone model: a rule of a start read in a zone is the same rule expanded in UTC from the
// written wall time (naive wall times, the defaults taken from the written start), each wall
// time then read by the engine's rule (lib/expansion/rule_iterator.h): once, that instant;
// in a gap or repeated, local midnight of its day plus the time of day as elapsed time; when
// that midnight is not unique either, as to_zoned reads it. Instants before the start or
// after UNTIL are dropped, equal ones count once, in instant order; COUNT counts them.
int64_t resolve_wall(const Zone& zone, int64_t wall) {
  const tzdb::LocalInfo info = zone.lookup_local(LocalSeconds{wall});
  if (info.kind == tzdb::LocalKind::unique) return wall - info.before;
  const int64_t midnight = civil::floor_div(wall, civil::kSecondsPerDay) * civil::kSecondsPerDay;
  const tzdb::LocalInfo at_midnight = zone.lookup_local(LocalSeconds{midnight});
  if (at_midnight.kind == tzdb::LocalKind::unique) return wall - at_midnight.before;
  return wall - info.before;
}

// Every wall time of `wall` or later resolves to at least `wall` less this.
int32_t highest_offset_near(const Zone& zone, int64_t wall) {
  constexpr int64_t kAround = 3 * civil::kSecondsPerDay;
  int32_t high = zone.offset_at(UtcSeconds{wall - kAround});
  std::vector<tzdb::Transition> changes;
  zone.transitions_between(UtcSeconds{wall - kAround}, UtcSeconds{wall + kAround}, changes);
  for (const tzdb::Transition& t : changes) high = std::max(high, t.offset);
  return high;
}

constexpr std::size_t kModelOccurrences = 64;
constexpr std::size_t kModelCandidates = 4000;

void check_zone_model(const RRuleSet& set) {
  if (!set.tzid || set.dtstart.is_utc()) return;  // rules computed in UTC: nothing to model
  const Zone zone = *set.tzid;
  const Result<ZonedDateTime> start = to_zoned(set.dtstart, zone);
  if (!start) return;
  const int64_t wall =
      civil::seconds_from_civil(set.dtstart.year, set.dtstart.month, set.dtstart.day,
                                set.dtstart.time ? set.dtstart.time->hour : 0,
                                set.dtstart.time ? set.dtstart.time->minute : 0,
                                set.dtstart.time ? set.dtstart.time->second : 0);
  const bool start_in_gap = zone.lookup_local(LocalSeconds{wall}).kind == tzdb::LocalKind::gap;
  // A candidate of the start's period written before the start but in a gap can land after
  // it; the UTC expansion never forms those, so no change may lie in the two days before
  // the start (other than the gap the start itself is in, whose candidates land before it).
  std::vector<tzdb::Transition> before_start;
  zone.transitions_between(start->instant - 2 * civil::kSecondsPerDay, start->instant + 1,
                           before_start);
  if (start_in_gap && !before_start.empty()) before_start.pop_back();
  if (!before_start.empty()) return;

  const ZonedDateTime naive_start{UtcSeconds{wall}, tzdb::utc_zone(), 0};
  for (const RRule& rule : set.rrules) {
    Result<expansion::EngineRule> zoned = engine_rule(rule, set, *start, zone);
    if (!zoned) return;
    RRule plain = rule;
    plain.count.reset();
    plain.until.reset();
    Result<expansion::EngineRule> naive =
        expansion::build_engine_rule(plain, naive_start, LocalSeconds{wall}, std::nullopt);
    require(bool(naive), "a rule that builds in a zone builds in UTC");
    std::optional<int64_t> until;
    if (rule.until) until = to_zoned(*rule.until, zone)->instant.value;
    const std::size_t wanted =
        std::min<std::size_t>(kModelOccurrences, rule.count.value_or(UINT32_MAX));

    // The model's instants, exact below `known` (no later candidate can land below it).
    std::set<int64_t> instants;  // each instant once
    int64_t known = kNever;
    expansion::RuleIterator candidates(*naive);
    for (std::size_t n = 0; wanted > 0; ++n) {
      const std::optional<expansion::Occurrence> c = candidates.next();
      if (!c) break;
      const int64_t floor = c->instant.value - highest_offset_near(zone, c->instant.value);
      if (instants.size() >= wanted &&
          floor > *std::next(instants.begin(), static_cast<std::ptrdiff_t>(wanted - 1)))
        break;
      if (until && floor > *until) break;
      if (n == kModelCandidates) {
        known = floor - 1;  // later candidates land at floor or after
        break;
      }
      const int64_t t = resolve_wall(zone, c->instant.value);
      if (t < start->instant.value || (until && t > *until)) continue;
      instants.insert(t);
    }
    std::vector<int64_t> found(instants.begin(), instants.end());
    if (found.size() > wanted) found.resize(wanted);
    // COUNT cuts the sorted instants, so beyond `known` the model knows nothing.
    if (known != kNever && rule.count) {
      while (!found.empty() && found.back() > known) found.pop_back();
    }

    expansion::RuleIterator engine(*zoned);
    std::vector<int64_t> got;
    while (got.size() < wanted) {
      const std::optional<expansion::Occurrence> o = engine.next();
      if (!o) break;
      require(o->offset == zone.offset_at(o->instant), "an occurrence carries the offset in force");
      got.push_back(o->instant.value);
    }
    const int64_t horizon =
        std::min(known, got.size() == wanted && wanted > 0 ? got.back() : kNever);
    const auto below = [&](std::vector<int64_t> v) {
      v.erase(std::remove_if(v.begin(), v.end(), [&](int64_t t) { return t > horizon; }), v.end());
      return v;
    };
    if (kShow && below(got) != below(found)) {
      std::fprintf(stderr, "zone model differs for %s\n",
                   format_property(rrule_to_property(rule)).c_str());
      for (const int64_t t : below(got))
        std::fprintf(stderr, " got %lld\n", static_cast<long long>(t));
      for (const int64_t t : below(found))
        std::fprintf(stderr, " model %lld\n", static_cast<long long>(t));
    }
    require(below(got) == below(found),
            "a zoned rule is its UTC wall times read in the zone by the engine's rule");
  }
}

void check_set(const RRuleSet& set, Bytes& in) {
  Result<OccurrenceStream> stream = prepare_occurrences(set);
  if (!stream) {
    if (kShow)
      std::fprintf(stderr, "%s\n-- %s\n", format_rrule_set(set).c_str(), stream.error().c_str());
    // A set that does not convert fails the same way in every query.
    std::vector<int32_t> out;
    const Result<void> all = all_occurrences(set, 5, out);
    require(!all && all.error() == stream.error(), "all() reports the conversion failure");
    return;
  }
  // The set first: an input that runs for long is read while it runs.
  if (kShow) std::fprintf(stderr, "%s\n", format_rrule_set(set).c_str());
  const std::optional<Reference> ref = reference_of(set);
  require(ref.has_value(), "a set that prepares has rules and dates that convert");
  const Stream s = take_stream(*stream);
  if (kShow) {
    std::fprintf(stderr, "-- %zu occurrences%s\n", s.occurrences.size(),
                 s.ended ? ", then the end" : " taken");
  }
  check_reference(*ref, s);
  check_zone_model(set);
  // Throughput filter: sets whose excluded runs may reach the engine's exclusion budget
  // take seconds per query under the sanitizers, and the fuzzer drifts towards them. They
  // keep the checks above; VORELANE_FUZZ_SLOW=1 runs every check on them too.
  if (ref->excluded_run && !kCheckSlow) return;
  check_all(set, s, in);
  check_iteration(set, s, in);
  check_between(set, s, in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Bytes in(data, size);
  std::optional<RRuleSet> set;
  if (data[0] < 0x80) {
    set = read_document(std::string_view(reinterpret_cast<const char*>(data), size));
  } else {
    in.u8();
    set = decode_set(in);
  }
  if (!set) return 0;
  check_set(*set, in);
  return 0;
}
