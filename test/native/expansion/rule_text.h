// Test helper: a small reader of RRULE text into the model, so engine tests and the oracle
// driver can write rules as RFC 5545 does. It accepts only what the tests write (no
// validation beyond what is needed to fill the fields) and is not the product's codec.
//
//   parse_rule_text("FREQ=WEEKLY;BYDAY=MO,-1FR;UNTIL=19971224T000000Z")
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/rrule/datetime.h"
#include "lib/rrule/rrule.h"

namespace vorelane::expansion::testing {

// Turns rule text into an RRule in two cuts: parse_rule_text splits at semicolons into NAME=value
// parts, then splits list values at commas and fills the field the name selects. split skips empty
// pieces, so a trailing semicolon does no harm. The pieces it returns are views into the caller's
// text, which must outlive them. An unknown frequency or weekday makes the whole parse return
// nullopt.
inline std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  while (from <= text.size()) {
    const size_t at = text.find(sep, from);
    const size_t end = at == std::string_view::npos ? text.size() : at;
    if (end > from) parts.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return parts;
}

// strtol needs a terminated string, which a view does not promise, hence the copy. It takes a
// sign, so "-1" works, and gives 0 when there are no digits.
inline long to_long(std::string_view s) {
  return std::strtol(std::string(s).c_str(), nullptr, 10);
}

inline std::optional<Weekday> weekday_from_code(std::string_view code) {
  // The position is cast straight to Weekday, so this order must match the enum, with Monday as 0.
  static constexpr std::string_view kCodes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
  for (int i = 0; i < 7; ++i)
    if (code == kCodes[i]) return static_cast<Weekday>(i);
  return std::nullopt;
}

inline std::optional<RRule> parse_rule_text(std::string_view text) {
  RRule rule;
  // Also cast by position: the order must match Frequency, with YEARLY as 0.
  static constexpr std::string_view kFrequencies[] = {"YEARLY", "MONTHLY",  "WEEKLY",  "DAILY",
                                                      "HOURLY", "MINUTELY", "SECONDLY"};
  // Parts may come in any order. A repeated list part adds to its list, while a repeated single
  // value replaces the earlier one.
  for (std::string_view part : split(text, ';')) {
    const size_t eq = part.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view name = part.substr(0, eq), value = part.substr(eq + 1);
    const std::vector<std::string_view> items = split(value, ',');
    if (name == "FREQ") {
      bool found = false;
      for (int i = 0; i < 7; ++i)
        if (value == kFrequencies[i]) rule.frequency = static_cast<Frequency>(i), found = true;
      if (!found) return std::nullopt;
    } else if (name == "INTERVAL") {
      rule.interval = static_cast<uint16_t>(to_long(value));
    } else if (name == "COUNT") {
      rule.count = static_cast<uint32_t>(to_long(value));
    } else if (name == "UNTIL") {
      Result<DateTime> until = parse_datetime(value);
      if (!until) return std::nullopt;
      rule.until = *until;
    } else if (name == "WKST") {
      rule.weekstart = weekday_from_code(value);
      if (!rule.weekstart) return std::nullopt;
    } else if (name == "BYDAY") {
      for (std::string_view item : items) {
        // Keeps size() - 2 below from wrapping around on a one-letter item.
        if (item.size() < 2) return std::nullopt;
        // The last two letters are the day and anything before them is the ordinal: "-1FR" gives
        // Friday with n = -1, while "MO" leaves n unset.
        const std::optional<Weekday> wd = weekday_from_code(item.substr(item.size() - 2));
        if (!wd) return std::nullopt;
        NWeekday entry{*wd, std::nullopt};
        if (item.size() > 2)
          entry.n = static_cast<int16_t>(to_long(item.substr(0, item.size() - 2)));
        rule.byWeekday.push_back(entry);
      }
    } else {
      // The remaining names hold number lists. BYMONTH is shifted down by one because Month counts
      // from 0, so 6 is stored as 5.
      for (std::string_view item : items) {
        const long v = to_long(item);
        if (name == "BYHOUR")
          rule.byHour.push_back(static_cast<uint8_t>(v));
        else if (name == "BYMINUTE")
          rule.byMinute.push_back(static_cast<uint8_t>(v));
        else if (name == "BYSECOND")
          rule.bySecond.push_back(static_cast<uint8_t>(v));
        else if (name == "BYMONTH")
          rule.byMonth.push_back(static_cast<Month>(v - 1));
        else if (name == "BYMONTHDAY")
          rule.byMonthday.push_back(static_cast<int8_t>(v));
        else if (name == "BYYEARDAY")
          rule.byYearday.push_back(static_cast<int16_t>(v));
        else if (name == "BYWEEKNO")
          rule.byWeekno.push_back(static_cast<int8_t>(v));
        else if (name == "BYSETPOS")
          rule.bySetpos.push_back(static_cast<int32_t>(v));
        else
          return std::nullopt;
      }
    }
  }
  return rule;
}

}  // namespace vorelane::expansion::testing
