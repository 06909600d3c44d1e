// Unicode character tables behind unicode.h: upper-case mappings and White_Space.
//
// The data is generated from the Unicode Character Database by tools/unicode/generate.py into
// unicode_tables.cpp; this header only fixes its shape. Every table is sorted by code point
// and its entries never overlap, so a lookup is one binary search.
//
//   simple upper case  U+0101..U+012F stride 2 delta -1: each odd code point of the run maps
//                      to the code point before it ("ā" -> "Ā"); the even ones do not map
//   full upper case    U+00DF -> U+0053 U+0053 ("ß" -> "SS"); checked before the simple table
//   White_Space        U+2000..U+200A
#pragma once

#include <cstdint>
#include <span>

namespace vorelane::unicode::detail {

// Code points first, first + stride, ... up to last map to code point + delta.
struct UpperRun {
  char32_t first;
  char32_t last;   // first <= last; last - first is a multiple of stride
  int32_t delta;   // never 0
  uint8_t stride;  // 1 or 2; a stride-2 run holds no mapping for the code points it skips
};

// An unconditional mapping to a sequence, or to one code point other than the simple one.
struct FullUpper {
  char32_t code_point;
  char32_t upper[3];  // unused trailing slots hold 0, which no mapping contains
};

struct CodePointRange {
  char32_t first;
  char32_t last;  // inclusive
};

std::span<const UpperRun> simple_upper_runs();
std::span<const FullUpper> full_upper_mappings();
std::span<const CodePointRange> white_space_ranges();

}  // namespace vorelane::unicode::detail
