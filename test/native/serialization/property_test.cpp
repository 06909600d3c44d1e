/*
 * Checks how property lines are read into a name, parameters and a value, and how they are printed
 * back. Table rows go through parse_parameters, parse_property or parse_properties; the describe
 * overloads flatten what comes back, success or failure, into one string, which is matched with
 * the expected column. The formatting tests go the other way, from Property values built by hand
 * or read from a line. No state is shared between tests; one map test and one long parameter text
 * also cross the size at which Parameters changes its way of finding keys.
 */
#include "lib/serialization/property.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/serialization/parameters.h"
#include "lib/serialization/properties.h"

namespace vorelane {
namespace {

// Results are compared as one text each, so that a failing row shows the whole outcome:
//   map        {K=V; K=V}     (keys as stored)
//   text       "the text"
//   property   NAME {params} value
//   failure    ! the message
std::string describe(const Parameters& parameters) {
  std::string out = "{";
  for (const auto& [key, value] : parameters.entries()) {
    // The opening brace alone has length 1, so a greater length means an entry was already written
    // and needs a separator.
    if (out.size() > 1) out += "; ";
    out += key + "=" + value;
  }
  return out + "}";
}

// Quotes and braces keep an empty text apart from an empty map. Once text is ruled out the variant
// must hold the map, or std::get throws.
std::string describe(const PropertyValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return "\"" + *text + "\"";
  return describe(std::get<Parameters>(value));
}

std::string describe(const Property& property) {
  return property.name + " " + describe(property.parameters) + " " + describe(property.value);
}

template <typename T>
std::string describe(const Expected<T, PropertyError>& result) {
  return result ? describe(*result) : "! " + result.error().message();
}

// The error is already the message text here, with no message() call as for PropertyError. An
// empty list becomes empty text, which a failure cannot be mistaken for because it begins with an
// exclamation mark.
std::string describe(const Result<std::vector<Property>>& result) {
  if (!result) return "! " + result.error();
  std::string out;
  for (const Property& property : *result) {
    if (!out.empty()) out += " / ";
    out += describe(property);
  }
  return out;
}

// prefix + the number. (Chains of operator+ from a literal make g++ 12 at -O3 report a false
// -Wrestrict.)
std::string numbered(std::string prefix, int number) {
  prefix += std::to_string(number);
  return prefix;
}

// Goes through insert, so keys are upper-cased and a repeated key replaces the earlier value: tzid
// with X is stored as TZID=X.
Parameters make_parameters(std::initializer_list<std::pair<std::string_view, std::string>> list) {
  Parameters parameters;
  for (const auto& [key, value] : list) parameters.insert(key, value);
  return parameters;
}

struct Case {
  const char* name;
  std::string_view input;
  std::string expected;
};

// Empty pieces are skipped as long as no entry has been read. A first piece without an equals sign
// makes the result text and ends the reading, so ;a;b=c=d gives "a" and the faulty piece is not
// looked at. After an entry, an empty piece or one without an equals sign fails with the whole
// text, while two equals signs fail with that piece alone. The first fault from the left decides.
TEST(ParseParameters, ReadsMapsTextsAndFailures) {
  const Case cases[] = {
      {"two entries", "FREQ=DAILY;COUNT=3", "{FREQ=DAILY; COUNT=3}"},
      {"leading semicolon", ";FREQ=DAILY", "{FREQ=DAILY}"},
      {"empty text", "", "{}"},
      {"only empty pieces", " ; ; ", "{}"},
      {"pieces trimmed, key upper-cased, value kept", " freq = daily ; count=3 ",
       "{FREQ=daily; COUNT=3}"},
      {"empty key and value", "=", "{=}"},
      {"empty value", "A=", "{A=}"},
      {"repeated key replaces in place", "a=1;b=2;A=3", "{A=3; B=2}"},
      {"date-time is text", "20240101T000000Z", "\"20240101T000000Z\""},
      {"text up to the first semicolon", "a,b;c", "\"a,b\""},
      {"text ends the reading before an entry", "a;B=1", "\"a\""},
      {"text ends the reading before a bad piece", ";a;b=c=d", "\"a\""},
      {"text trimmed", "  a b  ;", "\"a b\""},
      {"trailing semicolon after an entry", "FREQ=DAILY;", "! Invalid parameters: FREQ=DAILY;"},
      {"two trailing semicolons", "FREQ=DAILY;;", "! Invalid parameters: FREQ=DAILY;;"},
      {"empty piece between entries", "FREQ=DAILY;;COUNT=3",
       "! Invalid parameters: FREQ=DAILY;;COUNT=3"},
      {"text after an entry", "FREQ=DAILY;x", "! Invalid parameters: FREQ=DAILY;x"},
      {"whole text carried untrimmed", " FREQ=DAILY; x ", "! Invalid parameters:  FREQ=DAILY; x "},
      {"two equals signs", "A=B=C", "! Invalid parameter: A=B=C"},
      {"two equals signs, piece trimmed", "X=1; A=B=C ;", "! Invalid parameter: A=B=C"},
      {"empty piece reached before two equals", "X=1;;A=B=C", "! Invalid parameters: X=1;;A=B=C"},
      {"quotes are not special", "A=\"x;y\"", "! Invalid parameters: A=\"x;y\""},
      // Unicode.
      {"sharp s key", "\u00df=1", "{SS=1}"},
      {"accented key upper-cased, value kept", "\u00e9t\u00e9=\u00e9", "{\u00c9T\u00c9=\u00e9}"},
      {"keys equal after upper-casing", "stra\u00dfe=1;STRASSE=2", "{STRASSE=2}"},
      {"no-break and ideographic space trimmed", "\u00a0k=v\u3000", "{K=v}"},
      {"line separator trimmed around equals", "k\u2028=\u2028v", "{K=v}"},
      {"zero width space kept", "\u200bk=v\u200b", "{\u200bK=v\u200b}"},
      {"text trimmed of unicode space", "\u3000abc\u00a0", "\"abc\""},
      {"invalid bytes kept",
       "\xff"
       "k=v\xfe",
       "{\xff"
       "K=v\xfe}"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(describe(parse_parameters(row.input)), row.expected);
  }
}

TEST(Parameters, LookupIgnoresLetterCase) {
  Parameters parameters = make_parameters({{"tzid", "X"}, {"Value", "DATE"}});
  // The key matches the stored TZID, so the value becomes Y and the entry stays first; the sharp s
  // below upper-cases to SS and adds a third entry.
  parameters.insert("TZID", "Y");
  parameters.insert("\u00df", "1");
  EXPECT_EQ(describe(parameters), "{TZID=Y; VALUE=DATE; SS=1}");

  const struct {
    std::string_view key;
    const char* expected;  // nullptr: absent
  } cases[] = {
      {"tzid", "Y"},   {"TzId", "Y"},   {"VALUE", "DATE"}, {"ss", "1"},
      {"\u00df", "1"}, {"TZ", nullptr}, {"", nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.key));
    const std::string* found = parameters.find(row.key);
    if (row.expected == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      // This has to be an ASSERT, as the next line dereferences the pointer.
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(*found, row.expected);
    }
  }
}

// Past Parameters::kScanLimit entries, keys are found through the index: the same map
// semantics must hold there, and across the switch.
TEST(Parameters, ManyEntriesKeepOrderAndReplaceInPlace) {
  Parameters parameters;
  std::vector<std::pair<std::string, std::string>> expected;
  for (int i = 0; i < 1000; ++i) {
    parameters.insert(numbered("x", i), "a");
    expected.emplace_back(numbered("X", i), "a");
  }
  // Replacements in every letter case, of entries placed before, at and after the switch.
  for (const int i : {0, 7, 8, 9, 999}) {
    // Keys went in by number, so key i sits at position i of the expected list.
    parameters.insert(numbered("X", i), "b");
    expected[static_cast<std::size_t>(i)].second = "b";
  }
  // Both keys upper-case to SS, so the second insert replaces the value of the first and one entry
  // is expected for the two, making 1001.
  parameters.insert("\u00df", "1");
  parameters.insert("ss", "2");
  expected.emplace_back("SS", "2");
  ASSERT_EQ(parameters.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(parameters.entries()[i], expected[i]) << "entry " << i;
  }

  EXPECT_EQ(*parameters.find("x8"), "b");
  EXPECT_EQ(*parameters.find("X500"), "a");
  EXPECT_EQ(*parameters.find("\u00df"), "2");
  EXPECT_EQ(parameters.find("X1000"), nullptr);
  EXPECT_EQ(parameters.find(""), nullptr);

  // A copy keeps answering; equality looks at the entries only.
  Parameters copy = parameters;
  EXPECT_EQ(*copy.find("x999"), "b");
  EXPECT_EQ(copy, parameters);
  copy.insert("X5", "c");
  EXPECT_NE(copy, parameters);
}

TEST(ParseParameters, ManyPiecesReadLikeFew) {
  // The same pieces read the same way on either side of the scan limit.
  std::string text;
  std::string expected = "{";
  for (int i = 0; i < 300; ++i) {
    // The 300 pieces name 150 keys twice. The second round replaces values in place: k0=0 and
    // later k0=150 end as K0=150, still in first position. The expected text is therefore built
    // once per key, with i + 150.
    text += numbered("k", i % 150) + "=" + std::to_string(i) + ";";
    if (i < 150)
      expected += (i == 0 ? "" : "; ") + numbered("K", i) + "=" + std::to_string(i + 150);
  }
  // The last piece carries no semicolon, since one after an entry leaves an empty piece and fails,
  // as the check of the same text with a semicolon added shows.
  text += "LAST=1";
  expected += "; LAST=1}";
  EXPECT_EQ(describe(parse_parameters(text)), expected);
  EXPECT_EQ(describe(parse_parameters(text + ";")), "! Invalid parameters: " + text + ";");
  EXPECT_EQ(describe(parse_parameters(text + ";A=B=C")), "! Invalid parameter: A=B=C");
}

TEST(PropertyError, MessageIsPrefixAndText) {
  using Kind = PropertyError::Kind;
  EXPECT_EQ((PropertyError{Kind::InvalidProperty, "A:B:C"}.message()), "Invalid property: A:B:C");
  EXPECT_EQ((PropertyError{Kind::InvalidParameter, "A=B=C"}.message()), "Invalid parameter: A=B=C");
  EXPECT_EQ((PropertyError{Kind::InvalidParameters, " X;"}.message()), "Invalid parameters:  X;");
}

// The order of the steps picks the message when several things are wrong. In DTSTART;FOO:A=B=C the
// parameter text FOO reads as plain text without an error, the value is read next and its two
// equals signs are reported; FOO itself would be refused only after that. In
// DTSTART;A=B=C:FREQ=DAILY; the parameters already fail, so the value's trailing semicolon goes
// unreported.
TEST(ParseProperty, ReadsNameParametersAndValue) {
  // A wrong number of colons reports the line as given, blanks included. Parameters that are plain
  // text report the part before the colon, taken after the line was trimmed but not trimmed
  // itself, so a blank before the colon stays. In A;B;C=1:v the parameter text B;C=1 reads as the
  // text B, and the entry after it does not help.
  const Case cases[] = {
      {"rrule", "RRULE:FREQ=DAILY", "RRULE {} {FREQ=DAILY}"},
      {"lower case and spaces", "rrule : freq = daily", "RRULE {} {FREQ=daily}"},
      {"two parameters in order", "DTSTART;TZID=Europe/Paris;VALUE=DATE-TIME:20240101T090000",
       "DTSTART {TZID=Europe/Paris; VALUE=DATE-TIME} \"20240101T090000\""},
      {"repeated parameter", "DTSTART;tzid=X;TZID=Y:20240101T090000",
       "DTSTART {TZID=Y} \"20240101T090000\""},
      {"parameter value kept", "dtstart;tzid=europe/paris:x", "DTSTART {TZID=europe/paris} \"x\""},
      {"dates with a comma", "RDATE:20240101,20240102", "RDATE {} \"20240101,20240102\""},
      {"dates with a semicolon", "RDATE:20240101;20240102", "RDATE {} \"20240101\""},
      {"nothing after the colon", "DTSTART:", "DTSTART {} {}"},
      {"empty parameter text", "DTSTART;:x", "DTSTART {} \"x\""},
      {"empty name", ";TZID=X:v", " {TZID=X} \"v\""},
      {"only a colon", ":", " {} {}"},
      {"line trimmed", " \tRRULE:FREQ=DAILY\r\n", "RRULE {} {FREQ=DAILY}"},
      // Step 1: exactly one colon.
      {"colons in the value", "DTSTART:20240101T09:00:00",
       "! Invalid property: DTSTART:20240101T09:00:00"},
      {"no colon", "DTSTART 20240101", "! Invalid property: DTSTART 20240101"},
      {"line carried untrimmed", "  no colon  ", "! Invalid property:   no colon  "},
      {"empty line", "", "! Invalid property: "},
      {"fullwidth colon is no colon", "A\uff1av", "! Invalid property: A\uff1av"},
      // Step 3: the parameter text.
      {"two equals in a parameter", "DTSTART;A=B=C:20240101", "! Invalid parameter: A=B=C"},
      {"parameter text carried trimmed", "DTSTART; TZID=X ; :20240101",
       "! Invalid parameters: TZID=X ;"},
      {"bad parameters beat a bad value", "DTSTART;A=B=C:FREQ=DAILY;",
       "! Invalid parameter: A=B=C"},
      // Step 4: the value.
      {"value carried trimmed", "RRULE: FREQ=DAILY;x ", "! Invalid parameters: FREQ=DAILY;x"},
      {"bad value beats a text parameter", "DTSTART;FOO:FREQ=DAILY;",
       "! Invalid parameters: FREQ=DAILY;"},
      {"two equals in the value beat a text parameter", "DTSTART;FOO:A=B=C",
       "! Invalid parameter: A=B=C"},
      // Step 5: parameters that are plain text.
      {"parameter without equals", "DTSTART;FOO:20240101", "! Invalid parameters: DTSTART;FOO"},
      {"head carried before trimming", "DTSTART;FOO :20240101",
       "! Invalid parameters: DTSTART;FOO "},
      {"head after the line was trimmed", "  DTSTART;FOO:x", "! Invalid parameters: DTSTART;FOO"},
      {"text parameter before an entry", "A;B;C=1:v", "! Invalid parameters: A;B;C=1"},
      // Unicode.
      {"name upper-cased", "\u00e9v\u00e9nement:x", "\u00c9V\u00c9NEMENT {} \"x\""},
      {"sharp s in a parameter key", "X;\u00df=1:v", "X {SS=1} \"v\""},
      {"unicode white space trimmed everywhere",
       "\u3000rrule\u00a0;\u2028a=1\u2029:\u2028freq=daily\u3000", "RRULE {A=1} {FREQ=daily}"},
      {"zero width space kept in the name", "X\u200b:v", "X\u200b {} \"v\""},
      {"invalid bytes kept", "x\xff;\xfek=v:\xc3", "X\xff {\xfeK=v} \"\xc3\""},
      {"invalid bytes carried in a message", "\xff:\xfe:", "! Invalid property: \xff:\xfe:"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(describe(parse_property(row.input)), row.expected);
  }
}

// Lines end at line feeds; the carriage return of a CRLF goes with the trimming. A lone one stays
// inside its line, so A:1 and B:2 joined by it make one line with two colons. Lines are trimmed
// before they are read, which is why the message for the indented FREQ=DAILY has no leading blank,
// where parse_property would keep it.
TEST(ParseProperties, ReadsEveryLineOrFailsWithTheFirstMessage) {
  const Case cases[] = {
      {"empty text", "", ""},
      {"only blank lines", "\n \r\n\t\n", ""},
      {"crlf and a blank line", "DTSTART:20240101\r\nRRULE:FREQ=DAILY\r\n\r\nEXDATE:20240102",
       "DTSTART {} \"20240101\" / RRULE {} {FREQ=DAILY} / EXDATE {} \"20240102\""},
      {"trailing line feed", "A:1\n", "A {} \"1\""},
      {"indented line is its own line", "  A:1\n\tB:2", "A {} \"1\" / B {} \"2\""},
      {"folded continuation", "RRULE:COUNT=3\n FREQ=DAILY", "! Invalid property: FREQ=DAILY"},
      {"first failure wins", "DTSTART:20240101\nRRULE:FREQ=DAILY;\nBAD",
       "! Invalid parameters: FREQ=DAILY;"},
      {"a line nobody reads still fails", "X-IGNORED;FOO:1\nDTSTART:20240101",
       "! Invalid parameters: X-IGNORED;FOO"},
      {"carriage return alone splits nothing", "A:1\rB:2", "! Invalid property: A:1\rB:2"},
      {"line separator splits nothing", "A:1\u2028B:2", "! Invalid property: A:1\u2028B:2"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(describe(parse_properties(row.input)), row.expected);
  }
}

// Printing can lose information: an empty map and an empty text both give X:, which reads back as
// an empty map. Text with separators may not read back at all, since X:a:b;c=d has two colons.
TEST(FormatProperty, PrintsWithoutQuotingOrEscaping) {
  const struct {
    const char* name;
    Property property;
    std::string expected;
  } cases[] = {
      {"parameter and text",
       {"DTSTART", make_parameters({{"TZID", "Europe/Paris"}}), std::string("20240101T090000")},
       "DTSTART;TZID=Europe/Paris:20240101T090000"},
      {"value map",
       {"RRULE", {}, make_parameters({{"FREQ", "DAILY"}, {"COUNT", "3"}})},
       "RRULE:FREQ=DAILY;COUNT=3"},
      {"empty map", {"X", {}, Parameters{}}, "X:"},
      {"empty text", {"X", {}, std::string()}, "X:"},
      {"empty keys and values",
       {"X", make_parameters({{"A", ""}}), make_parameters({{"", "v"}})},
       "X;A=:=v"},
      {"separators in text printed as they are", {"X", {}, std::string("a:b;c=d")}, "X:a:b;c=d"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(format_property(row.property), row.expected);
  }
}

// A line already in normal form comes back unchanged. Otherwise blanks around the parts go, names
// and keys become upper case, and values keep their letter case.
TEST(FormatProperty, PrintsWhatWasRead) {
  const Case cases[] = {
      {"parameters", "DTSTART;TZID=Europe/Paris;VALUE=DATE-TIME:20240101T090000",
       "DTSTART;TZID=Europe/Paris;VALUE=DATE-TIME:20240101T090000"},
      {"value map", "RRULE:FREQ=DAILY;COUNT=3", "RRULE:FREQ=DAILY;COUNT=3"},
      {"normalised", " rrule ; x-a = 1 : freq = daily ", "RRULE;X-A=1:FREQ=daily"},
      {"leading semicolon dropped", "RRULE:;FREQ=DAILY", "RRULE:FREQ=DAILY"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto property = parse_property(row.input);
    // Must come before the dereference below. The error is read on failure only, when the streamed
    // part is evaluated.
    ASSERT_TRUE(property) << property.error().message();
    EXPECT_EQ(format_property(*property), row.expected);
  }
}

// The line feed goes between properties and not after the last one; a property listed twice is
// printed twice.
TEST(FormatProperties, JoinsWithSingleLineFeeds) {
  const Property a{"A", {}, std::string("1")};
  const Property b{"B", make_parameters({{"K", "v"}}), make_parameters({{"X", "1"}})};
  EXPECT_EQ(format_properties({}), "");
  EXPECT_EQ(format_properties({a}), "A:1");
  EXPECT_EQ(format_properties({a, b}), "A:1\nB;K=v:X=1");
  EXPECT_EQ(format_properties({a, b, a}), "A:1\nB;K=v:X=1\nA:1");
}

}  // namespace
}  // namespace vorelane
