#include "lib/expansion/engine_rule.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "lib/common/civil.h"

namespace vorelane::expansion {
namespace {

// Indexed by Frequency's number.
struct FrequencyLimits {
  int32_t set_position;  // set positions lie in [-set_position, set_position]
  int32_t weekday_min;   // n of a BYDAY entry lies in [weekday_min, weekday_max]
  int32_t weekday_max;
};
constexpr std::array<FrequencyLimits, 7> kLimits = {{
    {366, -53, 53},  // YEARLY
    {31, -5, 5},     // MONTHLY
    {53, -8, 8},     // WEEKLY
    {366, -53, 53},  // DAILY
    {24, -4, 4},     // HOURLY
    {60, -9, 9},     // MINUTELY
    {60, -9, 9},     // SECONDLY
}};

// Appends its parts in order. (Chains of std::string operator+ starting from a literal make
// g++ 12 at -O3 report a false -Wrestrict.)
template <typename... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

// Every message of the checks is built here, so the texts live in one place.
std::string validation_error(std::string_view message) {
  return concat("RRule validation error: ", message);
}
std::string zero_message(std::string_view name) {
  return concat("`", name, "` can't be `0`, must be larger or smaller then `0`.");
}
std::string range_message(std::string_view name, int64_t value, int64_t min, int64_t max) {
  return concat("`", name, "` is `", std::to_string(value),
                "`, but is not allowed outside the range: `", std::to_string(min),
                "..=", std::to_string(max), "`.");
}
std::string frequency_range_message(std::string_view name, int64_t value, Frequency frequency,
                                    int64_t min, int64_t max) {
  return concat("`", name, "` is `", std::to_string(value), "`, but with the current frequency (",
                frequency_name(frequency), ") is not allowed outside the range: `",
                std::to_string(min), "..=", std::to_string(max), "`.");
}
std::string frequency_message(std::string_view name, Frequency frequency) {
  return concat("`", name, "` can not be used with the current frequency (",
                frequency_name(frequency), ").");
}

template <typename T>
void sort_unique(std::vector<T>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

// Plain entries first, then by n, then by weekday: the range check then meets the smallest
// failing n first.
bool weekday_less(const NWeekday& a, const NWeekday& b) {
  if (a.n.has_value() != b.n.has_value()) return !a.n.has_value();
  if (a.n && *a.n != *b.n) return *a.n < *b.n;
  return a.weekday < b.weekday;
}

// Zero check over the whole list, then the range check in ascending order.
template <typename T>
std::optional<std::string> check_list(const std::vector<T>& values, std::string_view name,
                                      int64_t min, int64_t max) {
  for (T v : values)
    if (v == 0) return zero_message(name);
  for (T v : values)
    if (v < min || v > max) return range_message(name, v, min, max);
  return std::nullopt;
}

template <typename T>
std::optional<std::string> check_range(const std::vector<T>& values, std::string_view name,
                                       int64_t min, int64_t max) {
  for (T v : values)
    if (v < min || v > max) return range_message(name, v, min, max);
  return std::nullopt;
}

std::optional<std::string> check_rule(const EngineRule& r) {
  const Frequency f = r.frequency;
  const FrequencyLimits& lim = kLimits[static_cast<size_t>(f)];

  if (r.until && *r.until < r.start.instant) {
    return "`UNTIL` is `" + format_rfc3339(*r.until, 0) + "`, but `DTSTART` (`" +
           format_rfc3339(r.start.instant, r.start.offset) +
           "`) is later. That should not be happening.";
  }

  for (int32_t p : r.set_positions)
    if (p == 0) return zero_message("BYSETPOS");
  for (int32_t p : r.set_positions)
    if (p < -lim.set_position || p > lim.set_position)
      return frequency_range_message("BYSETPOS", p, f, -lim.set_position, lim.set_position);
  if (!r.set_positions.empty() && r.months.empty() && r.month_days.empty() && r.year_days.empty() &&
      r.week_numbers.empty() && r.weekdays.empty() && r.hours.empty() && r.minutes.empty() &&
      r.seconds.empty())
    return "BYSETPOS should only be used in conjunction with another BYxxx rule part.";

  if (auto m = check_list(r.month_days, "BYMONTHDAY", -31, 31)) return m;
  if (!r.month_days.empty() && f == Frequency::Weekly) return frequency_message("BYMONTHDAY", f);

  if (auto m = check_list(r.year_days, "BYYEARDAY", -366, 366)) return m;
  if (!r.year_days.empty() &&
      (f == Frequency::Monthly || f == Frequency::Weekly || f == Frequency::Daily))
    return frequency_message("BYYEARDAY", f);

  if (auto m = check_list(r.week_numbers, "BYWEEKNO", -53, 53)) return m;
  if (!r.week_numbers.empty() && f != Frequency::Yearly) return frequency_message("BYWEEKNO", f);

  for (const NWeekday& w : r.weekdays)
    if (w.n && (*w.n < lim.weekday_min || *w.n > lim.weekday_max))
      return frequency_range_message("BYDAY", *w.n, f, lim.weekday_min, lim.weekday_max);

  if (auto m = check_range(r.hours, "BYHOUR", 0, 23)) return m;
  if (auto m = check_range(r.minutes, "BYMINUTE", 0, 59)) return m;
  if (auto m = check_range(r.seconds, "BYSECOND", 0, 59)) return m;
  return std::nullopt;
}

}  // namespace

std::string format_rfc3339(UtcSeconds instant, int32_t offset) {
  const int64_t local = to_local(instant, offset).value;
  const int64_t days = civil::floor_div(local, civil::kSecondsPerDay);
  const int64_t tod = local - days * civil::kSecondsPerDay;  // [0, 86399]
  const civil::Date d = civil::civil_from_days(days);
  const int32_t mag = offset < 0 ? -offset : offset;
  char buf[80];
  int n = std::snprintf(
      buf, sizeof buf, "%s%04lld-%02u-%02uT%02lld:%02lld:%02lld%c%02d:%02d", d.year < 0 ? "-" : "",
      static_cast<long long>(d.year < 0 ? -d.year : d.year), d.month, d.day,
      static_cast<long long>(tod / 3600), static_cast<long long>(tod / 60 % 60),
      static_cast<long long>(tod % 60), offset < 0 ? '-' : '+', mag / 3600, mag / 60 % 60);
  std::string text(buf, n > 0 ? static_cast<size_t>(n) : 0);
  // Local mean time offsets carry seconds, which RFC 3339 has no place for; they are kept
  // rather than rounded so that the text still names the exact offset.
  if (mag % 60 != 0) {
    std::snprintf(buf, sizeof buf, ":%02d", mag % 60);
    text += buf;
  }
  return text;
}

Result<EngineRule> build_engine_rule(const RRule& rule, const ZonedDateTime& start,
                                     LocalSeconds start_wall, std::optional<UtcSeconds> until_utc) {
  // The model's enumerations come from outside (script values): numbers past the last
  // member are refused here rather than indexing the tables with them.
  if (static_cast<int>(rule.frequency) > static_cast<int>(Frequency::Secondly))
    return unexpected(validation_error("unknown frequency."));
  EngineRule r(start, start_wall);
  r.frequency = rule.frequency;
  r.interval = rule.interval ? *rule.interval : 1u;
  r.count = rule.count;
  r.until = until_utc;
  r.week_start =
      rule.weekstart && static_cast<int>(*rule.weekstart) <= 6 ? *rule.weekstart : Weekday::Monday;

  for (Month m : rule.byMonth) r.months.push_back(static_cast<uint8_t>(static_cast<int>(m) + 1));
  r.month_days = rule.byMonthday;
  r.year_days = rule.byYearday;
  r.week_numbers = rule.byWeekno;
  r.weekdays = rule.byWeekday;
  r.hours = rule.byHour;
  r.minutes = rule.byMinute;
  r.seconds = rule.bySecond;
  r.set_positions = rule.bySetpos;

  // Defaults come from the start's wall time as written: a start in a gap moves, its series
  // does not (02:30 every day stays 02:30 on the days that have one).
  const int64_t wall = start_wall.value;
  const int64_t day = civil::floor_div(wall, civil::kSecondsPerDay);
  const int64_t tod = wall - day * civil::kSecondsPerDay;
  const civil::Date date = civil::civil_from_days(day);
  const Frequency f = r.frequency;
  if (r.month_days.empty() && r.year_days.empty() && r.week_numbers.empty() && r.weekdays.empty()) {
    if (f == Frequency::Yearly) {
      if (r.months.empty()) r.months.push_back(static_cast<uint8_t>(date.month));
      r.month_days.push_back(static_cast<int8_t>(date.day));
    } else if (f == Frequency::Monthly) {
      r.month_days.push_back(static_cast<int8_t>(date.day));
    } else if (f == Frequency::Weekly) {
      r.weekdays.push_back(NWeekday{static_cast<Weekday>(civil::weekday_from_days(day)), {}});
    }
  }
  if (r.hours.empty() && f <= Frequency::Daily) r.hours.push_back(static_cast<uint8_t>(tod / 3600));
  if (r.minutes.empty() && f <= Frequency::Hourly)
    r.minutes.push_back(static_cast<uint8_t>(tod / 60 % 60));
  if (r.seconds.empty() && f <= Frequency::Minutely)
    r.seconds.push_back(static_cast<uint8_t>(tod % 60));

  sort_unique(r.months);
  sort_unique(r.month_days);
  sort_unique(r.year_days);
  sort_unique(r.week_numbers);
  std::sort(r.weekdays.begin(), r.weekdays.end(), weekday_less);
  r.weekdays.erase(std::unique(r.weekdays.begin(), r.weekdays.end()), r.weekdays.end());
  sort_unique(r.hours);
  sort_unique(r.minutes);
  sort_unique(r.seconds);
  sort_unique(r.set_positions);

  if (auto message = check_rule(r)) return unexpected(validation_error(*message));
  return r;
}

}  // namespace vorelane::expansion
