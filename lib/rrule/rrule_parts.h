// Readers of the texts of single RRULE parts: numbers, lists, frequency names, weekday codes,
// month numbers and BYDAY items.
//
// They check syntax and width only; what a value means (an hour of 99, a month day of 0) is
// judged later by the engine. A number is an optional single sign ('+', and '-' for signed
// types), then one or more ASCII digits; leading zeros are allowed and the value must fit the
// target type. Names and codes are matched after Unicode upper-casing. Each failure carries
// an inner message ("Invalid number: ", "Invalid weekday: ", "Invalid month number: ",
// "Invalid frequency: ", followed by the text); the RRULE codec replaces it with its own part
// message, so these never reach a caller of the codec.
//
//   read_number<int8_t>("-007")  -> -7          read_number<uint8_t>("256") -> fails
//   next_item from 0 over "1,,2" -> "1" "" "2"  (pieces are not trimmed)
//   read_nweekday("-1fr")        -> Friday, n = -1
//   read_nweekday("+1MO")        -> Monday, n = 1
//   read_nweekday("1XMO")        -> Monday, n = 1 (text between ordinal and code is skipped)
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/common/expected.h"
#include "lib/rrule/rrule.h"

namespace vorelane::rrule_parts {

// Defined for uint8_t, uint16_t, uint32_t, int8_t, int16_t and int32_t.
template <typename T>
Result<T> read_number(std::string_view text);

extern template Result<uint8_t> read_number<uint8_t>(std::string_view);
extern template Result<uint16_t> read_number<uint16_t>(std::string_view);
extern template Result<uint32_t> read_number<uint32_t>(std::string_view);
extern template Result<int8_t> read_number<int8_t>(std::string_view);
extern template Result<int16_t> read_number<int16_t>(std::string_view);
extern template Result<int32_t> read_number<int32_t>(std::string_view);

// Lists split at every ',', keeping empty pieces: n commas give n + 1 pieces, an empty text
// one. next_item gives the piece that starts at `at` and moves `at` past its comma, or to
// npos after the last piece; list_size counts the pieces.
std::string_view next_item(std::string_view text, std::size_t& at);
std::size_t list_size(std::string_view text);

// "YEARLY" .. "SECONDLY" in any letter case.
Result<Frequency> read_frequency(std::string_view text);
// "MO" .. "SU" in any letter case.
Result<Weekday> read_weekday(std::string_view text);
// Exactly one of "1" .. "12": no sign, no leading zero.
Result<Month> read_month(std::string_view text);
// A BYDAY item: an optional ordinal (from the start, an optional '+' and then a run of digits
// and '-', read as a signed 16-bit number) and a weekday code (the last two characters).
Result<NWeekday> read_nweekday(std::string_view text);

}  // namespace vorelane::rrule_parts
