/*
 * Checks upper-casing, trimming, white space and code point counting on UTF-8 text, broken bytes
 * included. Tables of input and expected result cover picked cases, while two loops run through
 * the code points up to U+10FFFF, encoding them with the utf8 helper before handing them to the
 * functions under test. Some functions are also held against each other: upper_equals against
 * to_upper, and trim against is_white_space. The tests share no state.
 */
#include "lib/serialization/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vorelane::unicode {
namespace {

// Independent of the encoder under test, so that the exhaustive checks do not grade it
// against itself.
std::string utf8(char32_t cp) {
  // The caller must pass a scalar value: surrogates and numbers past 0x10FFFF are not refused but
  // turned into bytes that are not valid UTF-8.
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (cp < 0x80) return {byte(cp)};
  if (cp < 0x800) return {byte(0xC0 | (cp >> 6)), byte(0x80 | (cp & 0x3F))};
  if (cp < 0x10000) {
    // For example U+20AC gives E2 82 AC: 0x20AC >> 12 is 2, the middle six bits are 2 and the low
    // six are 0x2C.
    return {byte(0xE0 | (cp >> 12)), byte(0x80 | ((cp >> 6) & 0x3F)), byte(0x80 | (cp & 0x3F))};
  }
  return {byte(0xF0 | (cp >> 18)), byte(0x80 | ((cp >> 12) & 0x3F)),
          byte(0x80 | ((cp >> 6) & 0x3F)), byte(0x80 | (cp & 0x3F))};
}

struct TextCase {
  const char* name;
  std::string_view input;
  std::string_view expected;
};

TEST(ToUpper, MapsLettersAndKeepsEverythingElse) {
  // The byte length can change both ways, so a result may not fit over its input: dotless i
  // shrinks from two bytes to one, and U+0390 grows from one code point to three.
  const TextCase cases[] = {
      {"empty", "", ""},
      {"ascii", "freq=daily; Count 3_z", "FREQ=DAILY; COUNT 3_Z"},
      {"latin-1 e acute", "\u00e9t\u00e9", "\u00c9T\u00c9"},
      {"y diaeresis leaves latin-1", "\u00ff", "\u0178"},
      {"micro sign becomes greek mu", "\u00b5", "\u039c"},
      {"dotless i", "\u0131", "I"},
      {"long s", "\u017f", "S"},
      {"alternating block, lower", "\u0101\u012f", "\u0100\u012e"},
      {"alternating block, upper unchanged", "\u0100\u012e", "\u0100\u012e"},
      {"title-case digraph", "\u01c5\u01c6", "\u01c4\u01c4"},
      {"greek sigma and final sigma", "\u03c3\u03c2", "\u03a3\u03a3"},
      {"cyrillic", "\u0436", "\u0416"},
      {"georgian mkhedruli to mtavruli", "\u10d0", "\u1c90"},
      {"four-byte deseret", "\U00010428", "\U00010400"},
      {"no case", "123 \u65e5\u672c", "123 \u65e5\u672c"},
      {"already upper", "\u00c9\u1e9e", "\u00c9\u1e9e"},
      // Full mappings: one code point becomes several.
      {"sharp s", "stra\u00dfe", "STRASSE"},
      {"n preceded by apostrophe", "\u0149", "\u02bcN"},
      {"ff ligature", "\ufb00", "FF"},
      {"ffi ligature", "\ufb03", "FFI"},
      {"iota dialytika tonos", "\u0390", "\u0399\u0308\u0301"},
      {"alpha ypogegrammeni", "\u1fb3", "\u0391\u0399"},
      {"capital alpha prosgegrammeni", "\u1fbc", "\u0391\u0399"},
      {"j caron", "\u01f0", "J\u030c"},
      // Language-specific entries are not applied.
      {"i is not dotted", "i", "I"},
      {"lithuanian dot kept", "i\u0307", "I\u0307"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(to_upper(row.input), row.expected);
  }
}

TEST(ToUpper, InvalidBytesPassThrough) {
  // Decoding goes on with the byte after an invalid one, so a letter behind a cut sequence is
  // still upper-cased. C1 A1 would decode to 0x61, the letter a, if overlong forms were accepted.
  // Some literals are split before an a because a hex escape takes in the hex digits that follow
  // it.
  const TextCase cases[] = {
      {"byte ff",
       "\xff"
       "a",
       "\xff"
       "A"},
      {"stray continuation", "\x80\u00e9", "\x80\u00c9"},
      {"truncated at end", "a\xc3", "A\xc3"},
      {"truncated before ascii",
       "\xc3"
       "a",
       "\xc3"
       "A"},
      {"truncated three-byte",
       "\xe2\x82"
       "a",
       "\xe2\x82"
       "A"},
      {"overlong slash", "\xc0\xaf", "\xc0\xaf"},
      {"overlong a is not a letter", "\xc1\xa1", "\xc1\xa1"},
      {"overlong three-byte", "\xe0\x81\xa1", "\xe0\x81\xa1"},
      {"surrogate",
       "\xed\xa0\x80"
       "a",
       "\xed\xa0\x80"
       "A"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},
      {"lead f5", "\xf5\x80\x80\x80", "\xf5\x80\x80\x80"},
      {"valid after invalid lead", "\xe3\u00e9", "\xe3\u00c9"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(to_upper(row.input), row.expected);
  }
}

TEST(ToUpper, EveryScalarValueDecodesAndUpperCasesStably) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates have no valid UTF-8 form; their three bytes would count as three, not one.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string text = utf8(cp);
    ASSERT_EQ(code_point_count(text), 1u) << std::hex << static_cast<unsigned>(cp);
    const std::string upper = to_upper(text);
    const std::size_t length = code_point_count(upper);
    ASSERT_TRUE(length >= 1 && length <= 3) << std::hex << static_cast<unsigned>(cp);
    // A second pass must change nothing, also where one code point became several.
    ASSERT_EQ(to_upper(upper), upper) << std::hex << static_cast<unsigned>(cp);
  }
}

// upper_equals answers to_upper(text) == upper without the copy; every pair is checked
// against that definition, the early exits of the ASCII prefix included.
TEST(UpperEquals, AgreesWithUpperCasing) {
  // Byte lengths alone cannot settle a comparison: the spelling of daily with a dotless i has six
  // bytes and still equals the five of DAILY. The entries fre and freqs stop just short of FREQ
  // and run just past it.
  const std::string_view texts[] = {
      "",           "freq",          "FREQ",      "Freq",      "fre",     "freqs",
      "da\u0131ly", "\u017fu",       "su",        "\u00df",    "ss",      "stra\u00dfe",
      "STRASSE",    "\u00e9t\u00e9", "\ufb00",    "f\xff",     "\xff",    "RRULE:",
      "rrule:",     "DATE-TIME",     "date-time", "dat\u00e9", "x\u0131", "\u0149",
  };
  const std::string_view uppers[] = {
      "",   "FREQ",  "FRE",  "DAILY",  "SU",        "SS", "STRASSE", "\u00c9T\u00c9",
      "FF", "F\xff", "\xff", "RRULE:", "DATE-TIME", "XI", "\u02bcN", "S",
  };
  for (const std::string_view text : texts) {
    for (const std::string_view upper : uppers) {
      EXPECT_EQ(upper_equals(text, upper), to_upper(text) == upper)
          << "text: " << text << ", upper: " << upper;
    }
    // This states an implication: a text that is_ascii_upper accepts must come through to_upper
    // unchanged. For a text it refuses, the check holds trivially.
    EXPECT_EQ(is_ascii_upper(text) && to_upper(text) == text, is_ascii_upper(text)) << text;
  }
  EXPECT_TRUE(is_ascii_upper("FREQ=DAILY;1"));
  EXPECT_FALSE(is_ascii_upper("FREQ=DAILy"));
  EXPECT_FALSE(is_ascii_upper("\u00c9"));  // upper case already, but not ASCII
}

TEST(Trim, RemovesWhiteSpaceAtBothEnds) {
  // White space is matched as whole encoded characters, from the end too. A lone A0 is just the
  // second byte of U+00A0 (C2 A0) and stays. In F0 E3 80 80 the last three bytes are U+3000 and
  // go, although an invalid lead precedes them; in E3 80 80 80 the space goes at the front and the
  // stray 80 remains.
  const TextCase cases[] = {
      {"empty", "", ""},
      {"only spaces", "   ", ""},
      {"ascii controls", " \t\r\n\v\fx\r\n", "x"},
      {"inner space kept", " a b ", "a b"},
      {"no-break space", "\u00a0x\u00a0", "x"},
      {"ideographic space and line separator", "\u3000x\u2028", "x"},
      {"next line and ogham", "\u0085x\u1680", "x"},
      {"en quad to hair space", "\u2000\u200ax\u202f\u205f\u2029", "x"},
      {"only unicode white space", "\u3000\u00a0\u2028", ""},
      {"zero width space is not white space", "\u200bx\u200b", "\u200bx\u200b"},
      {"byte order mark is not white space", "\ufeffx\ufeff", "\ufeffx\ufeff"},
      {"mongolian vowel separator is not", "\u180ex", "\u180ex"},
      {"lone a0 byte is not no-break space", "\xa0x\xa0", "\xa0x\xa0"},
      {"lone 85 byte is not next line", "\x85x\x85", "\x85x\x85"},
      {"invalid bytes stop trimming", " \xff \xc2 ", "\xff \xc2"},
      {"truncated ideographic space", "\xe3\x80x\xe3\x80", "\xe3\x80x\xe3\x80"},
      {"white space after stray byte", "\x80\u3000", "\x80"},
      {"white space after invalid lead", "\xf0\u3000", "\xf0"},
      {"stray continuation after white space", "\u3000\x80", "\x80"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(trim(row.input), row.expected);
  }
}

TEST(IsWhiteSpace, HoldsForExactlyTheWhiteSpaceProperty) {
  const std::vector<char32_t> expected = {
      0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
      0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
      0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
  };
  std::vector<char32_t> found;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (is_white_space(cp)) found.push_back(cp);
    // Trimming and the predicate agree on every single code point.
    if (cp < 0xD800 || cp > 0xDFFF) {
      // The code point is the whole text here, so trimming leaves nothing exactly when it is white
      // space. Surrogates skip this check but still pass through the predicate above, which must
      // refuse them.
      ASSERT_EQ(trim(utf8(cp)).empty(), is_white_space(cp))
          << std::hex << static_cast<unsigned>(cp);
    }
  }
  EXPECT_EQ(found, expected);
}

TEST(CodePointCount, CountsInvalidBytesOneEach) {
  const struct {
    std::string_view input;
    std::size_t expected;
  } cases[] = {
      {"", 0},         {"abc", 3},      {"\u00e9", 1}, {"\u65e5\u672c", 2}, {"\U00010428", 1},
      {"\xff\xfe", 2}, {"\xe3\x80", 2}, {"a\xc3", 2},  {"\xed\xa0\x80", 3},
  };
  for (const auto& row : cases) {
    // PrintToString quotes and escapes the text, so a row with invalid bytes still gives a
    // readable trace.
    SCOPED_TRACE(testing::PrintToString(std::string(row.input)));
    EXPECT_EQ(code_point_count(row.input), row.expected);
  }
}

}  // namespace
}  // namespace vorelane::unicode
