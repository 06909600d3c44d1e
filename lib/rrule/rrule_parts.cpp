#include "lib/rrule/rrule_parts.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "lib/serialization/unicode.h"

namespace vorelane::rrule_parts {
namespace {

Unexpected<std::string> invalid_number(std::string_view text) {
  return unexpected("Invalid number: " + std::string(text));
}
Unexpected<std::string> invalid_weekday(std::string_view text) {
  return unexpected("Invalid weekday: " + std::string(text));
}
Unexpected<std::string> invalid_month(std::string_view text) {
  return unexpected("Invalid month number: " + std::string(text));
}
Unexpected<std::string> invalid_frequency(std::string_view text) {
  return unexpected("Invalid frequency: " + std::string(text));
}

constexpr std::array<Frequency, 7> kFrequencies = {
    Frequency::Yearly, Frequency::Monthly,  Frequency::Weekly,   Frequency::Daily,
    Frequency::Hourly, Frequency::Minutely, Frequency::Secondly,
};
constexpr std::array<Weekday, 7> kWeekdays = {
    Weekday::Monday, Weekday::Tuesday,  Weekday::Wednesday, Weekday::Thursday,
    Weekday::Friday, Weekday::Saturday, Weekday::Sunday,
};
constexpr std::array<std::string_view, 12> kMonthNumbers = {"1", "2", "3", "4",  "5",  "6",
                                                            "7", "8", "9", "10", "11", "12"};

// Digits only, at least one, value at most `limit`. The running value never exceeds
// limit * 10 + 9, far inside 64 bits, however many leading zeros the text has.
bool read_magnitude(std::string_view digits, uint64_t limit, uint64_t& out) {
  if (digits.empty()) return false;
  uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > limit) return false;
  }
  out = value;
  return true;
}

// Start of the character that ends at `end` (0 < end <= size). A well-formed sequence begins
// with a lead byte that no forward reading skips, so stepping back over at most three
// continuation bytes finds the same boundaries as reading forward; a byte that is not part of
// a well-formed sequence is a character of its own, as in unicode::code_point_count.
std::size_t previous_boundary(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 &&
         unicode::is_continuation(static_cast<unsigned char>(text[start])))
    --start;
  if (unicode::code_point_count(text.substr(start, end - start)) == 1) return start;
  return end - 1;
}

}  // namespace

template <typename T>
Result<T> read_number(std::string_view text) {
  using Limits = std::numeric_limits<T>;
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || (Limits::is_signed && digits.front() == '-'))) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // The magnitude of the most negative value is one more than the largest positive one.
  const uint64_t max = static_cast<uint64_t>(Limits::max());
  const uint64_t limit = negative ? max + 1 : max;
  uint64_t magnitude = 0;
  if (!read_magnitude(digits, limit, magnitude)) return invalid_number(text);
  if (!negative) return static_cast<T>(magnitude);
  return static_cast<T>(-static_cast<int64_t>(magnitude));
}

template Result<uint8_t> read_number<uint8_t>(std::string_view);
template Result<uint16_t> read_number<uint16_t>(std::string_view);
template Result<uint32_t> read_number<uint32_t>(std::string_view);
template Result<int8_t> read_number<int8_t>(std::string_view);
template Result<int16_t> read_number<int16_t>(std::string_view);
template Result<int32_t> read_number<int32_t>(std::string_view);

std::string_view next_item(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  const std::size_t comma = text.find(',', start);
  at = comma == std::string_view::npos ? std::string_view::npos : comma + 1;
  return text.substr(start,
                     comma == std::string_view::npos ? std::string_view::npos : comma - start);
}

std::size_t list_size(std::string_view text) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), ','));
}

Result<Frequency> read_frequency(std::string_view text) {
  for (const Frequency frequency : kFrequencies) {
    if (unicode::upper_equals(text, frequency_name(frequency))) return frequency;
  }
  return invalid_frequency(text);
}

Result<Weekday> read_weekday(std::string_view text) {
  for (const Weekday weekday : kWeekdays) {
    if (unicode::upper_equals(text, weekday_code(weekday))) return weekday;
  }
  return invalid_weekday(text);
}

Result<Month> read_month(std::string_view text) {
  for (std::size_t i = 0; i < kMonthNumbers.size(); ++i) {
    if (text == kMonthNumbers[i]) return static_cast<Month>(i);
  }
  return invalid_month(text);
}

Result<NWeekday> read_nweekday(std::string_view text) {
  std::size_t code_start = text.size();
  for (int i = 0; i < 2 && code_start > 0; ++i) code_start = previous_boundary(text, code_start);
  auto code = read_weekday(text.substr(code_start));
  if (!code) return unexpected(code.error());
  const Weekday weekday = *code;
  if (text.size() < 3) return NWeekday{weekday, std::nullopt};

  // The ordinal is an optional '+' and the run of digits and '-' after it; what lies between
  // it and the code is not examined. The number reader takes one sign only, so "+-1MO" (run
  // "+-1"), "++1MO" and "+MO" (run "+") fail there.
  std::size_t run = text.front() == '+' ? 1 : 0;
  while (run < text.size() && ((text[run] >= '0' && text[run] <= '9') || text[run] == '-')) ++run;
  auto n = read_number<int16_t>(text.substr(0, run));
  if (!n) return unexpected(n.error());
  return NWeekday{weekday, *n};
}

}  // namespace vorelane::rrule_parts
