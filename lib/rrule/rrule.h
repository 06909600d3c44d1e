// RRule: one RRULE or EXRULE held exactly as given.
//
// The model applies no default and checks no range: an hour of 99, a count of 0 or COUNT
// together with UNTIL are stored as given; the engine decides later. Optional fields that were
// not given differ from every value (an interval given as 1 is kept and printed, an absent one
// is not). Lists keep the given order and repeats. Months are numbered from 0 here
// (January = 0); the text and script forms add 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/common/expected.h"
#include "lib/rrule/datetime.h"

namespace vorelane {

// The numbers are fixed: the engine indexes its limit tables with them.
enum class Frequency : uint8_t {
  Yearly = 0,
  Monthly = 1,
  Weekly = 2,
  Daily = 3,
  Hourly = 4,
  Minutely = 5,
  Secondly = 6,
};

enum class Weekday : uint8_t {
  Monday = 0,
  Tuesday = 1,
  Wednesday = 2,
  Thursday = 3,
  Friday = 4,
  Saturday = 5,
  Sunday = 6,
};

enum class Month : uint8_t {
  January = 0,
  February,
  March,
  April,
  May,
  June,
  July,
  August,
  September,
  October,
  November,
  December,
};

// One BYDAY entry: every such weekday of the period (n absent), or the n-th from the start
// (n > 0) or from the end (n < 0). An n of 0 is held like any other number.
struct NWeekday {
  Weekday weekday;
  std::optional<int16_t> n;
  bool operator==(const NWeekday&) const = default;
};

struct RRule {
  Frequency frequency = Frequency::Yearly;
  std::optional<uint16_t> interval;
  std::optional<uint32_t> count;
  std::optional<DateTime> until;
  std::vector<NWeekday> byWeekday;
  std::vector<uint8_t> byHour;
  std::vector<uint8_t> byMinute;
  std::vector<uint8_t> bySecond;
  std::vector<Month> byMonth;
  std::vector<int8_t> byMonthday;
  std::vector<int16_t> byYearday;
  std::vector<int8_t> byWeekno;
  std::vector<int32_t> bySetpos;
  std::optional<Weekday> weekstart;
  bool operator==(const RRule&) const = default;
};

// Upper-case names and codes: "YEARLY" .. "SECONDLY", "MO" .. "SU".
std::string_view frequency_name(Frequency frequency);
std::string_view weekday_code(Weekday weekday);

}  // namespace vorelane
