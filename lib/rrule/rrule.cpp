#include "lib/rrule/rrule.h"

#include <array>
#include <string_view>

namespace vorelane {
namespace {

constexpr std::array<std::string_view, 7> kFrequencyNames = {
    "YEARLY", "MONTHLY", "WEEKLY", "DAILY", "HOURLY", "MINUTELY", "SECONDLY",
};
constexpr std::array<std::string_view, 7> kWeekdayCodes = {"MO", "TU", "WE", "TH",
                                                           "FR", "SA", "SU"};

}  // namespace

// A number outside the enumeration (only a cast can make one) has no name.
std::string_view frequency_name(Frequency frequency) {
  const auto index = static_cast<std::size_t>(frequency);
  return index < kFrequencyNames.size() ? kFrequencyNames[index] : std::string_view();
}

std::string_view weekday_code(Weekday weekday) {
  const auto index = static_cast<std::size_t>(weekday);
  return index < kWeekdayCodes.size() ? kWeekdayCodes[index] : std::string_view();
}

}  // namespace vorelane
