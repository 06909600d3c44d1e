// Unicode-aware text helpers for iCalendar names and pieces.
//
// Text is UTF-8. Upper-casing applies the full Unicode upper-case mapping (SpecialCasing's
// unconditional entries included, so "ß" becomes "SS" and "ŉ" becomes "ʼN"); trimming removes
// every White_Space code point from both ends. Bytes that are not valid UTF-8 are kept as they
// are and count as neither letters nor white space. Tables are generated from the Unicode
// Character Database by tools/unicode/generate.py.
#pragma once

#include <string>
#include <string_view>

namespace vorelane::unicode {

std::string to_upper(std::string_view text);
// Whether to_upper(text) == upper, without building the upper-case text when `text` is ASCII.
bool upper_equals(std::string_view text, std::string_view upper);
// Whether to_upper(text) == text holds trivially: ASCII without a lower-case letter.
bool is_ascii_upper(std::string_view text);
std::string_view trim(std::string_view text);
bool is_white_space(char32_t code_point);

// A UTF-8 continuation byte (10xxxxxx): never the first byte of a character.
constexpr bool is_continuation(unsigned char byte) {
  return (byte & 0xC0U) == 0x80U;
}

// Number of code points; invalid bytes count one each.
std::size_t code_point_count(std::string_view text);

}  // namespace vorelane::unicode
