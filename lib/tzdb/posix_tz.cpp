// POSIX TZ strings (the TZif footer, RFC 8536 section 3.3) and the transitions they generate.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "lib/common/civil.h"
#include "lib/tzdb/internal.h"

namespace vorelane::tzdb::detail {

namespace {

class TzParser {
 public:
  explicit TzParser(std::string_view text) : text_(text) {}

  bool done() const { return pos_ == text_.size(); }
  bool accept(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // "<[A-Za-z0-9+-]+>" or three or more letters.
  bool name() {
    if (accept('<')) {
      const std::size_t begin = pos_;
      while (pos_ < text_.size() && (is_alpha(text_[pos_]) || is_digit(text_[pos_]) ||
                                     text_[pos_] == '+' || text_[pos_] == '-')) {
        ++pos_;
      }
      return pos_ > begin && accept('>');
    }
    const std::size_t begin = pos_;
    while (pos_ < text_.size() && is_alpha(text_[pos_])) ++pos_;
    return pos_ - begin >= 3;
  }

  // [+-]hh[:mm[:ss]] with hh <= max_hours; the value with its sign, in seconds.
  std::optional<int32_t> hms(int32_t max_hours) {
    int32_t sign = 1;
    if (accept('-')) {
      sign = -1;
    } else {
      accept('+');
    }
    const std::optional<int32_t> hours = number(3);
    if (!hours || *hours > max_hours) return std::nullopt;
    int32_t total = *hours * 3600;
    if (accept(':')) {
      const std::optional<int32_t> minutes = number(2);
      if (!minutes || *minutes > 59) return std::nullopt;
      total += *minutes * 60;
      if (accept(':')) {
        const std::optional<int32_t> seconds = number(2);
        if (!seconds || *seconds > 59) return std::nullopt;
        total += *seconds;
      }
    }
    return sign * total;
  }

  // Jn, n or Mm.w.d, then an optional /time.
  std::optional<RuleDate> rule_date() {
    RuleDate date;
    if (accept('M')) {
      const std::optional<int32_t> month = number(2);
      if (!month || *month < 1 || *month > 12 || !accept('.')) return std::nullopt;
      const std::optional<int32_t> week = number(1);
      if (!week || *week < 1 || *week > 5 || !accept('.')) return std::nullopt;
      const std::optional<int32_t> day = number(1);
      if (!day || *day > 6) return std::nullopt;
      date.kind = RuleDate::Kind::month_week_day;
      date.month = static_cast<uint8_t>(*month);
      date.week = static_cast<uint8_t>(*week);
      date.day = static_cast<uint16_t>(*day);
    } else if (accept('J')) {
      const std::optional<int32_t> day = number(3);
      if (!day || *day < 1 || *day > 365) return std::nullopt;
      date.kind = RuleDate::Kind::julian;
      date.day = static_cast<uint16_t>(*day);
    } else {
      const std::optional<int32_t> day = number(3);
      if (!day || *day > 365) return std::nullopt;
      date.kind = RuleDate::Kind::zero_based;
      date.day = static_cast<uint16_t>(*day);
    }
    if (accept('/')) {
      const std::optional<int32_t> time = hms(167);
      if (!time) return std::nullopt;
      date.time = *time;
    }
    return date;
  }

 private:
  static bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  std::optional<int32_t> number(std::size_t max_digits) {
    const std::size_t begin = pos_;
    int32_t value = 0;
    while (pos_ < text_.size() && is_digit(text_[pos_]) && pos_ - begin < max_digits) {
      value = value * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    if (pos_ == begin) return std::nullopt;
    return value;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The POSIX offset (hours west) as a total offset east.
std::optional<int32_t> east_offset(TzParser& parser) {
  const std::optional<int32_t> west = parser.hms(24);
  if (!west || *west > kMaxOffset || *west < -kMaxOffset) return std::nullopt;
  return -*west;
}

// Seconds in 400 Gregorian years, the period of every POSIX rule.
constexpr int64_t kCycle = civil::kDaysPer400Years * civil::kSecondsPerDay;

// A change of year y lies within this of y: at most this before 1 January of y and at most
// this after 1 January of y + 1 (rule times reach 167 h either way, offsets 26 h).
constexpr int64_t kYearReach = 9 * civil::kSecondsPerDay;
static_assert(167 * 3600 + kMaxOffset < kYearReach);

struct Event {
  int64_t at;     // UTC instant, in the reduced frame
  int64_t order;  // year * 2 + (0 for the start of DST, 1 for its end): breaks ties
  bool to_dst;
  bool before(const Event& other) const {
    return at != other.at ? at < other.at : order < other.order;
  }
};

// Years one after another, each with the two changes of a rule that has daylight time.
struct YearWalk {
  int64_t year;
  int64_t january_first;  // day number
  uint32_t weekday;       // of 1 January, Monday = 0

  explicit YearWalk(int64_t first)
      : year(first),
        january_first(civil::days_from_civil(first, 1, 1)),
        weekday(civil::weekday_from_days(january_first)) {}

  int64_t midnight() const { return january_first * civil::kSecondsPerDay; }
  // To daylight time, then to standard time (in the order of the rule, not of time).
  std::array<Event, 2> changes(const PosixTz& tz) const {
    const std::size_t kind = (civil::is_leap_year(year) ? 7u : 0u) + weekday;
    return {Event{midnight() + tz.start.days[kind] * civil::kSecondsPerDay + tz.start.time -
                      tz.standard.offset,
                  year * 2, true},
            Event{midnight() + tz.end.days[kind] * civil::kSecondsPerDay + tz.end.time -
                      tz.daylight->offset,
                  year * 2 + 1, false}};
  }
  void advance() {
    const uint32_t length = civil::days_in_year(year);
    january_first += length;
    weekday = (weekday + length) % 7;
    ++year;
  }
};

// The changes of years [first, last] into `events`; returns how many.
std::size_t collect(const PosixTz& tz, int64_t first, int64_t last, std::array<Event, 14>& events) {
  std::size_t count = 0;
  for (YearWalk walk(first); walk.year <= last && count + 2 <= events.size(); walk.advance()) {
    for (const Event& e : walk.changes(tz)) events[count++] = e;
  }
  return count;
}

}  // namespace

int32_t RuleDate::day_of_year(bool leap, uint32_t january_first_weekday) const {
  switch (kind) {
    case Kind::julian:  // 1..365, 29 February never counted
      return day - 1 + ((leap && day >= 60) ? 1 : 0);
    case Kind::zero_based:  // 0..365, 29 February counted
      return day;
    case Kind::month_week_day:
      break;
  }
  const int64_t year = leap ? 2000 : 2001;  // any year of that length
  const auto first = static_cast<int32_t>(civil::days_from_civil(year, month, 1) -
                                          civil::days_from_civil(year, 1, 1));
  const auto first_weekday =
      static_cast<int32_t>((january_first_weekday + static_cast<uint32_t>(first) + 1) % 7);
  int32_t mday = 1 + (day - first_weekday + 7) % 7 + (week - 1) * 7;  // Sunday = 0
  if (mday > static_cast<int32_t>(civil::days_in_month(year, month))) mday -= 7;
  return first + mday - 1;
}

void RuleDate::fill_days() {
  for (uint32_t i = 0; i < days.size(); ++i) {
    days[i] = static_cast<int16_t>(day_of_year(i >= 7, i % 7));
  }
}

int64_t RuleDate::local_time(int64_t year) const {
  const int64_t january_first = civil::days_from_civil(year, 1, 1);
  const uint32_t kind_of_year =
      (civil::is_leap_year(year) ? 7u : 0u) + civil::weekday_from_days(january_first);
  return (january_first + days[kind_of_year]) * civil::kSecondsPerDay + time;
}

std::optional<PosixTz> parse_posix_tz(std::string_view text) {
  TzParser parser(text);
  PosixTz tz;
  if (!parser.name()) return std::nullopt;
  const std::optional<int32_t> standard = east_offset(parser);
  if (!standard) return std::nullopt;
  tz.standard = Local{*standard, false};
  if (parser.done()) return tz;

  if (!parser.name()) return std::nullopt;
  if (parser.done()) return std::nullopt;  // no rule: the POSIX default is unspecified
  int32_t daylight = *standard + 3600;
  if (!parser.accept(',')) {
    const std::optional<int32_t> given = east_offset(parser);
    if (!given || !parser.accept(',')) return std::nullopt;
    daylight = *given;
  }
  if (daylight > kMaxOffset || daylight < -kMaxOffset) return std::nullopt;
  tz.daylight = Local{daylight, true};
  const std::optional<RuleDate> start = parser.rule_date();
  if (!start || !parser.accept(',')) return std::nullopt;
  const std::optional<RuleDate> end = parser.rule_date();
  if (!end || !parser.done()) return std::nullopt;
  tz.start = *start;
  tz.end = *end;
  tz.start.fill_days();
  tz.end.fill_days();
  return tz;
}

Span posix_span_at(const PosixTz& tz, int64_t utc) {
  if (!tz.daylight) return Span{kMinTime, kMaxTime, tz.standard};

  // Work in the 400-year cycle that starts in 1970; the rule repeats exactly with it, so the
  // result moves back by the same distance (saturating at the ends of int64).
  int64_t reduced = utc % kCycle;
  if (reduced < 0) reduced += kCycle;
  // Roughly the year of `reduced` (within days of it, which the reach below allows for).
  const int64_t year = 1970 + (reduced + 2 * civil::kSecondsPerDay) / 31556952;

  // The last change at or before `reduced` and the first one after it: among the changes of
  // the years from `year` - 2 to `year` + 2 (with the estimate's error, 3), since every year
  // has two changes within kYearReach of it. Three years nearly always settle it; a change of
  // a year outside them can only come between when the ones found lie near their edges (odd
  // rules, whose changes stray into the next year), and then seven are read.
  std::array<Event, 14> events;  // collect() writes what is read; zeroing it cost a fifth
  const Event* previous = nullptr;
  const Event* next = nullptr;
  for (int64_t reach = 1; reach <= 3; reach += 2) {
    const std::size_t count = collect(tz, year - reach, year + reach, events);
    previous = nullptr;
    next = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
      const Event& e = events[i];
      if (e.at <= reduced) {
        if (previous == nullptr || previous->before(e)) previous = &e;
      } else if (next == nullptr || e.before(*next)) {
        next = &e;
      }
    }
    if (previous == nullptr || next == nullptr) continue;
    // Changes of earlier years are at most this late, of later years at least this early.
    const int64_t earlier_end =
        civil::days_from_civil(year - reach, 1, 1) * civil::kSecondsPerDay + kYearReach;
    const int64_t later_start =
        civil::days_from_civil(year + reach + 1, 1, 1) * civil::kSecondsPerDay - kYearReach;
    if (previous->at > earlier_end && next->at < later_start) break;
  }

  Span span{kMinTime, kMaxTime, tz.standard};
  if (previous != nullptr) {
    span.start = saturating_add(utc, previous->at - reduced);
    span.local = previous->to_dst ? *tz.daylight : tz.standard;
  } else if (next != nullptr && !next->to_dst) {
    span.local = *tz.daylight;
  }
  if (next != nullptr) span.end = saturating_add(utc, next->at - reduced);
  return span;
}

void posix_transitions(const PosixTz& tz, Local current, int64_t from, int64_t to,
                       std::vector<Transition>& out) {
  if (!tz.daylight || from >= to) return;
  // Once year y is out every change still to come is at 1 January of y + 1 less kYearReach or
  // later: the changes below that are final and leave in order. Held meanwhile: those of
  // year y past that point, two at most, and the two of the year being added.
  std::array<Event, 4> held;
  std::size_t count = 0;
  const auto emit = [&](const Event& e) {
    const Local type = e.to_dst ? *tz.daylight : tz.standard;
    if (type == current) return;
    out.push_back(Transition{UtcSeconds{e.at}, type.offset, type.is_dst});
    current = type;
  };
  YearWalk walk(civil::civil_from_days(civil::floor_div(from, civil::kSecondsPerDay)).year - 1);
  for (;;) {
    // This year's changes and all later ones are too late.
    if (walk.midnight() - kYearReach >= to) break;
    for (const Event& e : walk.changes(tz)) {
      if (e.at < from || e.at >= to) continue;
      std::size_t i = count++;  // insertion into the held ones, kept sorted
      for (; i > 0 && e.before(held[i - 1]); --i) held[i] = held[i - 1];
      held[i] = e;
    }
    walk.advance();
    // Final: earlier than every change of the years to come. Of changes at one instant the
    // last decides (as posix_span_at reads them), so one is left out when the next ties it.
    const int64_t final_below = walk.midnight() - kYearReach;
    std::size_t done = 0;
    while (done < count && held[done].at < final_below) {
      if (done + 1 == count || held[done + 1].at != held[done].at) emit(held[done]);
      ++done;
    }
    std::copy(held.begin() + static_cast<std::ptrdiff_t>(done),
              held.begin() + static_cast<std::ptrdiff_t>(count), held.begin());
    count -= done;
  }
  for (std::size_t i = 0; i < count; ++i)
    if (i + 1 == count || held[i + 1].at != held[i].at) emit(held[i]);
}

}  // namespace vorelane::tzdb::detail
