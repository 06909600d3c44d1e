// The RRULE value codec: reading part texts into a rule, the reading order that decides which
// bad part is reported, and the fixed writing order.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/rrule/rrule.h"
#include "lib/rrule/rrule_text.h"
#include "lib/serialization/property.h"
#include "test/native/support/values.h"

namespace vorelane {
namespace {

using test_values::date;
using test_values::floating;
using test_values::utc;

// A rule with just its frequency set. The other fields keep their defaults, so tests can add the
// one field they are about.
RRule every(Frequency frequency) {
  RRule rule;
  rule.frequency = frequency;
  return rule;
}

// The rule read from `text` as printed again, or the message.
std::string read_and_print(const std::string& text) {
  // Goes through the property writer, so a rule comes out under the name RRULE and in the fixed
  // part order, however the text was written. The "error: " prefix keeps a message from being
  // mistaken for a printed rule.
  const Result<RRule> rule = parse_rrule_text(text);
  if (!rule) return "error: " + rule.error();
  return format_property(rrule_to_property(*rule));
}

struct TextRow {
  std::string text;
  std::string expected;  // the printed rule, or "error: " and the message
};

// Uses EXPECT, so one failing row does not hide the rows after it.
void check_rows(const std::vector<TextRow>& rows) {
  for (const TextRow& row : rows) {
    EXPECT_EQ(read_and_print(row.text), row.expected) << "text: " << row.text;
  }
}

// Shows which layer refuses a text. Without an '=' the value counts as plain text and gives
// "Invalid RRULE". An empty piece between or after semicolons gives "Invalid parameters" with the
// whole value, while a second '=' names just the piece that has it. An empty text passes the
// syntax and fails later, for want of FREQ.
TEST(ParseRRuleText, PrefixAndContentLine) {
  check_rows({
      {"FREQ=DAILY;COUNT=3", "RRULE:FREQ=DAILY;COUNT=3"},
      {"rrule:FREQ=DAILY;COUNT=3", "RRULE:FREQ=DAILY;COUNT=3"},
      {"RrUlE:freq=daily", "RRULE:FREQ=DAILY"},
      {"  FREQ=DAILY", "RRULE:FREQ=DAILY"},
      {"FREQ = DAILY ; COUNT = 3 ", "RRULE:FREQ=DAILY;COUNT=3"},
      // The prefix is added to anything that does not start with it, so these get two colons.
      {"EXRULE:FREQ=DAILY", "error: Invalid property: RRULE:EXRULE:FREQ=DAILY"},
      {" RRULE:FREQ=DAILY", "error: Invalid property: RRULE: RRULE:FREQ=DAILY"},
      {"RRULE;X=1:FREQ=DAILY", "error: Invalid property: RRULE:RRULE;X=1:FREQ=DAILY"},
      {"RRULE", "error: Invalid RRULE: RRULE"},
      {"", "error: FREQ is required"},
      {"FREQ", "error: Invalid RRULE: FREQ"},
      {"FREQ=DAILY;", "error: Invalid parameters: FREQ=DAILY;"},
      {"FREQ=DAILY;;COUNT=3", "error: Invalid parameters: FREQ=DAILY;;COUNT=3"},
      {"FREQ=DAILY;BYHOUR=1=2", "error: Invalid parameter: BYHOUR=1=2"},
  });
}

// Blanks around a part are dropped, but blanks inside a list are not: "1, 2" fails on the item "
// 2". List errors quote the bad item alone, while WKST takes no list and quotes "MO,TU" whole. The
// values are checked for form and not for sense, so hour 99 and 30 February are kept. Repeats and
// order within a list survive printing.
TEST(ParseRRuleText, PartsAndValues) {
  check_rows({
      {"freq=daily;interval=1", "RRULE:FREQ=DAILY;INTERVAL=1"},
      {"BYDAY=MO;FREQ=WEEKLY;WKST=SU;COUNT=2", "RRULE:FREQ=WEEKLY;COUNT=2;BYDAY=MO;WKST=SU"},
      {"FREQ=DAILY;FREQ=WEEKLY", "RRULE:FREQ=WEEKLY"},
      {"FREQ=DAILY;X-FOO=1;BYEASTER=3", "RRULE:FREQ=DAILY"},
      {"COUNT=3", "error: FREQ is required"},
      {"FREQ=FORTNIGHTLY", "error: Invalid FREQ value: FORTNIGHTLY"},
      {"FREQ=", "error: Invalid FREQ value: "},
      {"FREQ=Secondly", "RRULE:FREQ=SECONDLY"},
      // U+0131 (dotless i) upper-cases to I.
      {"FREQ=da\xC4\xB1ly", "RRULE:FREQ=DAILY"},
      {"FREQ=DAILY;BYHOUR=9,9,8", "RRULE:FREQ=DAILY;BYHOUR=9,9,8"},
      {"FREQ=DAILY;BYHOUR=99", "RRULE:FREQ=DAILY;BYHOUR=99"},
      {"FREQ=DAILY;BYHOUR=1, 2", "error: Invalid BYHOUR value:  2"},
      {"FREQ=DAILY;BYHOUR=1,", "error: Invalid BYHOUR value: "},
      {"FREQ=DAILY;BYHOUR=1,,2", "error: Invalid BYHOUR value: "},
      {"FREQ=DAILY;BYHOUR=", "error: Invalid BYHOUR value: "},
      {"FREQ=YEARLY;BYMONTH=12,1,12", "RRULE:FREQ=YEARLY;BYMONTH=12,1,12"},
      {"FREQ=YEARLY;BYMONTH=01", "error: Invalid BYMONTH value: 01"},
      {"FREQ=YEARLY;BYMONTH=+1", "error: Invalid BYMONTH value: +1"},
      {"FREQ=YEARLY;BYMONTH=0", "error: Invalid BYMONTH value: 0"},
      {"FREQ=YEARLY;BYMONTH=13", "error: Invalid BYMONTH value: 13"},
      {"FREQ=WEEKLY;WKST=su", "RRULE:FREQ=WEEKLY;WKST=SU"},
      // U+017F (long s) upper-cases to S.
      {"FREQ=WEEKLY;WKST=\xC5\xBFu", "RRULE:FREQ=WEEKLY;WKST=SU"},
      {"FREQ=WEEKLY;WKST=XX", "error: Invalid WKST value: XX"},
      {"FREQ=WEEKLY;WKST=MO,TU", "error: Invalid WKST value: MO,TU"},
      {"FREQ=WEEKLY;WKST=1MO", "error: Invalid WKST value: 1MO"},
      {"FREQ=DAILY;UNTIL=20240230", "RRULE:FREQ=DAILY;UNTIL=20240230"},
      {"FREQ=DAILY;UNTIL=20240101T090000", "RRULE:FREQ=DAILY;UNTIL=20240101T090000"},
      {"FREQ=DAILY;UNTIL=20240101T090000Z", "RRULE:FREQ=DAILY;UNTIL=20240101T090000Z"},
      {"FREQ=DAILY;UNTIL=2024", "error: Invalid UNTIL value: 2024"},
      {"FREQ=DAILY;UNTIL=2024-01-01", "error: Invalid UNTIL value: 2024-01-01"},
      {"FREQ=DAILY;UNTIL=2O240101", "error: Invalid UNTIL value: 2O240101"},
      {"FREQ=DAILY;COUNT=1;UNTIL=20240101", "RRULE:FREQ=DAILY;COUNT=1;UNTIL=20240101"},
  });
}

// Number syntax and the width of every numeric part.
TEST(ParseRRuleText, NumberWidths) {
  // Each numeric part is tried at its limits and one step past them, such as 65535 and 65536 for
  // INTERVAL. The limits are those of the field's integer width, not of the calendar. Unsigned
  // parts refuse a minus sign even in "-0". Leading zeros do not count towards overflow, so a long
  // run of zeros before a 1 still reads as 1.
  check_rows({
      {"FREQ=DAILY;INTERVAL=+5", "RRULE:FREQ=DAILY;INTERVAL=5"},
      {"FREQ=DAILY;INTERVAL=0005", "RRULE:FREQ=DAILY;INTERVAL=5"},
      {"FREQ=DAILY;INTERVAL=0", "RRULE:FREQ=DAILY;INTERVAL=0"},
      {"FREQ=DAILY;INTERVAL=65535", "RRULE:FREQ=DAILY;INTERVAL=65535"},
      {"FREQ=DAILY;INTERVAL=65536", "error: Invalid INTERVAL value: 65536"},
      {"FREQ=DAILY;INTERVAL=-1", "error: Invalid INTERVAL value: -1"},
      {"FREQ=DAILY;INTERVAL=-0", "error: Invalid INTERVAL value: -0"},
      {"FREQ=DAILY;INTERVAL=+", "error: Invalid INTERVAL value: +"},
      {"FREQ=DAILY;INTERVAL=++5", "error: Invalid INTERVAL value: ++5"},
      {"FREQ=DAILY;INTERVAL=5a", "error: Invalid INTERVAL value: 5a"},
      {"FREQ=DAILY;INTERVAL=", "error: Invalid INTERVAL value: "},
      {"FREQ=DAILY;INTERVAL=1 2", "error: Invalid INTERVAL value: 1 2"},
      {"FREQ=DAILY;INTERVAL=\xD9\xA5", "error: Invalid INTERVAL value: \xD9\xA5"},  // Arabic 5
      {"FREQ=DAILY;INTERVAL=0000000000000000000000001", "RRULE:FREQ=DAILY;INTERVAL=1"},
      {"FREQ=DAILY;INTERVAL=99999999999999999999999",
       "error: Invalid INTERVAL value: "
       "99999999999999999999999"},
      {"FREQ=DAILY;COUNT=0", "RRULE:FREQ=DAILY;COUNT=0"},
      {"FREQ=DAILY;COUNT=4294967295", "RRULE:FREQ=DAILY;COUNT=4294967295"},
      {"FREQ=DAILY;COUNT=4294967296", "error: Invalid COUNT value: 4294967296"},
      {"FREQ=DAILY;BYHOUR=255", "RRULE:FREQ=DAILY;BYHOUR=255"},
      {"FREQ=DAILY;BYHOUR=256", "error: Invalid BYHOUR value: 256"},
      {"FREQ=DAILY;BYHOUR=-1", "error: Invalid BYHOUR value: -1"},
      {"FREQ=DAILY;BYMINUTE=+255", "RRULE:FREQ=DAILY;BYMINUTE=255"},
      {"FREQ=DAILY;BYMINUTE=256", "error: Invalid BYMINUTE value: 256"},
      {"FREQ=DAILY;BYSECOND=0,255", "RRULE:FREQ=DAILY;BYSECOND=0,255"},
      {"FREQ=DAILY;BYSECOND=1,256", "error: Invalid BYSECOND value: 256"},
      {"FREQ=DAILY;BYMONTHDAY=-128,127,+3,-03", "RRULE:FREQ=DAILY;BYMONTHDAY=-128,127,3,-3"},
      {"FREQ=DAILY;BYMONTHDAY=128", "error: Invalid BYMONTHDAY value: 128"},
      {"FREQ=DAILY;BYMONTHDAY=-129", "error: Invalid BYMONTHDAY value: -129"},
      {"FREQ=DAILY;BYMONTHDAY=--1", "error: Invalid BYMONTHDAY value: --1"},
      {"FREQ=DAILY;BYMONTHDAY=+-1", "error: Invalid BYMONTHDAY value: +-1"},
      {"FREQ=DAILY;BYMONTHDAY=-", "error: Invalid BYMONTHDAY value: -"},
      {"FREQ=DAILY;BYMONTHDAY=1-", "error: Invalid BYMONTHDAY value: 1-"},
      {"FREQ=DAILY;BYYEARDAY=-32768,32767", "RRULE:FREQ=DAILY;BYYEARDAY=-32768,32767"},
      {"FREQ=DAILY;BYYEARDAY=32768", "error: Invalid BYYEARDAY value: 32768"},
      {"FREQ=DAILY;BYYEARDAY=-32769", "error: Invalid BYYEARDAY value: -32769"},
      {"FREQ=DAILY;BYWEEKNO=-128,127", "RRULE:FREQ=DAILY;BYWEEKNO=-128,127"},
      {"FREQ=DAILY;BYWEEKNO=128", "error: Invalid BYWEEKNO value: 128"},
      {"FREQ=DAILY;BYSETPOS=-2147483648,2147483647",
       "RRULE:FREQ=DAILY;BYSETPOS=-2147483648,2147483647"},
      {"FREQ=DAILY;BYSETPOS=2147483648", "error: Invalid BYSETPOS value: 2147483648"},
      {"FREQ=DAILY;BYSETPOS=-2147483649", "error: Invalid BYSETPOS value: -2147483649"},
  });
}

// An item of two bytes is a bare weekday code. A longer one must start with an ordinal and end
// with a two-character code, and what lies between is skipped: "-2+ +FR" gives -2, skips "+ +" and
// ends with FR. A '-' straight after the digits is not skipped, so "1-MO" fails where "1+MO" reads
// as 1MO. Ordinals must fit 16 signed bits, so 32768 is refused.
TEST(ParseRRuleText, ByDayItems) {
  check_rows({
      {"FREQ=WEEKLY;BYDAY=MO", "RRULE:FREQ=WEEKLY;BYDAY=MO"},
      {"FREQ=MONTHLY;BYDAY=-1fr", "RRULE:FREQ=MONTHLY;BYDAY=-1FR"},
      {"FREQ=MONTHLY;BYDAY=1MO,20TU,0we,-0th", "RRULE:FREQ=MONTHLY;BYDAY=1MO,20TU,0WE,0TH"},
      {"FREQ=MONTHLY;BYDAY=MO,1MO,MO", "RRULE:FREQ=MONTHLY;BYDAY=MO,1MO,MO"},
      {"FREQ=MONTHLY;BYDAY=007sa", "RRULE:FREQ=MONTHLY;BYDAY=7SA"},
      {"FREQ=MONTHLY;BYDAY=32767SU,-32768SU", "RRULE:FREQ=MONTHLY;BYDAY=32767SU,-32768SU"},
      // Whatever lies between the ordinal and the code is not examined.
      {"FREQ=MONTHLY;BYDAY=1XMO", "RRULE:FREQ=MONTHLY;BYDAY=1MO"},
      {"FREQ=MONTHLY;BYDAY=-2+ +FR", "RRULE:FREQ=MONTHLY;BYDAY=-2FR"},
      // The code is the last two characters, not bytes: U+017F upper-cases to S.
      {"FREQ=MONTHLY;BYDAY=1\xC5\xBFu", "RRULE:FREQ=MONTHLY;BYDAY=1SU"},
      // One leading '+', as for every other signed number; it is not printed.
      {"FREQ=MONTHLY;BYDAY=+1MO,+01tu,+0WE,-1TH", "RRULE:FREQ=MONTHLY;BYDAY=1MO,1TU,0WE,-1TH"},
      {"FREQ=MONTHLY;BYDAY=+32767SU", "RRULE:FREQ=MONTHLY;BYDAY=32767SU"},
      {"FREQ=MONTHLY;BYDAY=+32768SU", "error: Invalid BYDAY value: +32768SU"},
      {"FREQ=MONTHLY;BYDAY=+1XMO", "RRULE:FREQ=MONTHLY;BYDAY=1MO"},
      {"FREQ=MONTHLY;BYDAY=1+MO", "RRULE:FREQ=MONTHLY;BYDAY=1MO"},
      {"FREQ=MONTHLY;BYDAY=+-1MO", "error: Invalid BYDAY value: +-1MO"},
      {"FREQ=MONTHLY;BYDAY=-+1MO", "error: Invalid BYDAY value: -+1MO"},
      {"FREQ=MONTHLY;BYDAY=++1MO", "error: Invalid BYDAY value: ++1MO"},
      {"FREQ=MONTHLY;BYDAY=+MO", "error: Invalid BYDAY value: +MO"},
      {"FREQ=MONTHLY;BYDAY=+ 1MO", "error: Invalid BYDAY value: + 1MO"},
      {"FREQ=MONTHLY;BYDAY=MO,+", "error: Invalid BYDAY value: +"},
      {"FREQ=MONTHLY;BYDAY=+M", "error: Invalid BYDAY value: +M"},
      {"FREQ=MONTHLY;BYDAY=MO, TU", "error: Invalid BYDAY value:  TU"},
      {"FREQ=MONTHLY;BYDAY=XMO", "error: Invalid BYDAY value: XMO"},
      {"FREQ=MONTHLY;BYDAY=-MO", "error: Invalid BYDAY value: -MO"},
      {"FREQ=MONTHLY;BYDAY=1-MO", "error: Invalid BYDAY value: 1-MO"},
      {"FREQ=MONTHLY;BYDAY=--1MO", "error: Invalid BYDAY value: --1MO"},
      {"FREQ=MONTHLY;BYDAY=32768MO", "error: Invalid BYDAY value: 32768MO"},
      {"FREQ=MONTHLY;BYDAY=-32769MO", "error: Invalid BYDAY value: -32769MO"},
      {"FREQ=MONTHLY;BYDAY=M", "error: Invalid BYDAY value: M"},
      {"FREQ=MONTHLY;BYDAY=MO,,TU", "error: Invalid BYDAY value: "},
      {"FREQ=MONTHLY;BYDAY=MX", "error: Invalid BYDAY value: MX"},
      {"FREQ=MONTHLY;BYDAY=1MOX", "error: Invalid BYDAY value: 1MOX"},
      {"FREQ=MONTHLY;BYDAY=MONDAY", "error: Invalid BYDAY value: MONDAY"},
      {"FREQ=MONTHLY;BYDAY=12", "error: Invalid BYDAY value: 12"},
      // Three bytes, so an ordinal is looked for and none is there.
      {"FREQ=MONTHLY;BYDAY=\xC5\xBFu", "error: Invalid BYDAY value: \xC5\xBFu"},
      {"FREQ=MONTHLY;BYDAY=\xC3\xA9MO", "error: Invalid BYDAY value: \xC3\xA9MO"},
      {"FREQ=MONTHLY;BYDAY=1\xC3\xA9", "error: Invalid BYDAY value: 1\xC3\xA9"},
      // A stray byte is a character of its own.
      {"FREQ=MONTHLY;BYDAY=1\xA9O", "error: Invalid BYDAY value: 1\xA9O"},
  });
}

// parse_rrule_text reads the text in place; it must give what reading the whole line as a
// property and then as a rule gives, for every outcome: content-line failures, plain text,
// part failures and rules.
TEST(ParseRRuleText, AgreesWithReadingTheLine) {
  // The slow but plain way to read the same text: build the full line, parse it as a property,
  // then read the rule from that. It is the standard that parse_rrule_text is held to, so it must
  // not call that function.
  const auto reference = [](std::string_view text) -> Result<RRule> {
    std::string line(text);
    // The size is tested first, which makes the six index reads valid. The letters are compared
    // one by one, so just the ASCII forms of "RRULE:" count as the prefix.
    const bool prefixed =
        line.size() >= 6 && (line[0] == 'R' || line[0] == 'r') &&
        (line[1] == 'R' || line[1] == 'r') && (line[2] == 'U' || line[2] == 'u') &&
        (line[3] == 'L' || line[3] == 'l') && (line[4] == 'E' || line[4] == 'e') && line[5] == ':';
    if (!prefixed) line = "RRULE:" + line;
    auto property = parse_property(line);
    // A property error is an object with a message, while a rule error is already text. Both are
    // brought to text here so that the messages can be compared.
    if (!property) return unexpected(property.error().message());
    return rrule_from_property(*property);
  };
  const std::string_view texts[] = {
      "FREQ=DAILY",
      "rRuLe:freq=weekly;byday=mo,+1tu;Wkst=su",
      "RRULE:",
      "RRULE: ",
      "",
      " \t",
      "FREQ=DAILY:",
      "RRULE:FREQ=DAILY:COUNT=1",
      "RRULE;X=1:FREQ=DAILY",
      "  RRULE:FREQ=DAILY",
      "RRULE:  FREQ=DAILY ; COUNT = 2 \r\n",
      "\u3000FREQ=DAILY\u00a0",
      "FREQ=DAILY\xC2",
      "FREQ=DAILY;\xC2\x85",
      "RRULE:\x85",
      "FREQ",
      "RRULE:20240101T000000Z",
      "a,b;FREQ=DAILY",
      ";;FREQ=DAILY",
      "FREQ=DAILY;",
      "FREQ=DAILY;;COUNT=1",
      "FREQ=DAILY;x",
      "RRULE: FREQ=DAILY; x \t",
      "FREQ=DAILY;A=B=C",
      "FREQ=DAILY;FREQ=YEARLY;freq=monthly",
      "FREQ=DAILY;COUNT=1;count=x",
      "FREQ=DAILY;COUNT=x;count=2",
      "FREQ=DAILY;BY\u017fECOND=5",
      "FREQ=DAILY;BYSECOND=1;by\u017fecond=2",
      "FREQ=DAILY;\u00df=1;X-FOO=2;=3",
      "FREQ=DA\u0131LY;INTERVAL=+2;UNTIL=20241231;BYMONTH=1,12;BYWEEKNO=-1",
      "FREQ=DAILY;BYHOUR=1,,2",
      "FREQ=DAILY;BYHOUR=",
      "FREQ=YEARLY;BYSETPOS=1;BYMONTHDAY=40;BYYEARDAY=x",
      "COUNT=1",
      "RRULE=1",
  };
  for (const std::string_view text : texts) {
    const Result<RRule> read = parse_rrule_text(text);
    const Result<RRule> expected = reference(text);
    // Checked with ASSERT, since the code below takes the value or the error from both results and
    // they must be in the same state.
    ASSERT_EQ(read.has_value(), expected.has_value()) << "text: " << text;
    if (read) {
      EXPECT_EQ(*read, *expected) << "text: " << text;
    } else {
      EXPECT_EQ(read.error(), expected.error()) << "text: " << text;
    }
  }
}

// Many parts, most unknown and repeated, read like few.
TEST(ParseRRuleText, ManyParts) {
  std::string text = "RRULE:COUNT=1";
  // The remainder gives 5000 different unknown names, each used four times over the 20000 parts.
  // COUNT=1 stands before them and count=7 after them, so the later value has to win across the
  // whole run and in another letter case.
  for (int i = 0; i < 20000; ++i) text += ";X" + std::to_string(i % 5000) + "=" + std::to_string(i);
  text += ";FREQ=WEEKLY;count=7";
  const Result<RRule> rule = parse_rrule_text(text);
  ASSERT_TRUE(rule.has_value()) << rule.error();
  EXPECT_EQ(format_rrule(*rule), "RRULE:FREQ=WEEKLY;COUNT=7");
  // BYDAY is given twice here and the last text, "1", is the one that is read and reported. The
  // unknown X1 with its empty value must cause no error.
  EXPECT_EQ(read_and_print(text + ";BYDAY=MO;X1=;BYDAY=1"), "error: Invalid BYDAY value: 1");
}

// With two bad parts, the one read first is reported. Each part is paired with the next in
// the reading order, the later part written first.
TEST(RRuleFromProperty, ReadingOrderDecidesTheReportedPart) {
  // A part and a text that it cannot accept.
  struct Bad {
    std::string part;
    std::string text;
  };
  // The list is in reading order, which is not the writing order: UNTIL is read before COUNT but
  // written after it, and BYMONTH is read before BYMONTHDAY but written after it. A part added to
  // the reader belongs here at the place where it is read, with a text that is invalid for it.
  const std::vector<Bad> order = {
      {"FREQ", "SOMETIMES"},  {"INTERVAL", "-1"},   {"UNTIL", "tomorrow"}, {"COUNT", "x"},
      {"BYHOUR", "256"},      {"BYMINUTE", "a"},    {"BYSECOND", "-1"},    {"BYMONTH", "01"},
      {"WKST", "XX"},         {"BYDAY", "+MO"},     {"BYSETPOS", "1.5"},   {"BYMONTHDAY", "200"},
      {"BYYEARDAY", "40000"}, {"BYWEEKNO", "-129"},
  };
  // The bound is i + 1, so the last entry serves only as the second of a pair. The 14 entries give
  // 13 overlapping pairs, which together link the whole order.
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    const Bad& first = order[i];
    const Bad& second = order[i + 1];
    // With the later part written first, a reader that went by the order in the text would report
    // the wrong one. The pair INTERVAL and UNTIL gives "UNTIL=tomorrow;INTERVAL=-1;FREQ=DAILY",
    // and INTERVAL must be reported.
    std::string text = second.part + "=" + second.text + ";" + first.part + "=" + first.text;
    // A valid FREQ is needed to get as far as the other parts. It is left out when FREQ itself is
    // the bad part, because the last value wins and would replace the bad one.
    if (first.part != "FREQ") text += ";FREQ=DAILY";
    EXPECT_EQ(read_and_print(text), "error: Invalid " + first.part + " value: " + first.text)
        << "text: " << text;
  }
  // FREQ is looked for before any other part is read.
  EXPECT_EQ(read_and_print("INTERVAL=x;COUNT=y"), "error: FREQ is required");
}

// Calls rrule_from_property directly, with properties that need not come from a parsed line. The
// name is checked before the value, so RDATE with plain text is reported for its name. Names must
// match exactly here: "rrule" is refused, although parse_rrule_text accepts that prefix in any
// case.
TEST(RRuleFromProperty, NameAndValueForm) {
  struct Row {
    std::string name;
    PropertyValue value;
    std::string expected;  // the printed rule, or the message
  };
  Parameters daily;
  daily.insert("FREQ", "DAILY");
  // An EXRULE property is read like an RRULE and prints as RRULE, since the rule does not keep the
  // name it came from. The name does show in the message for plain text, as in "Invalid EXRULE:
  // FREQ".
  const std::vector<Row> rows = {
      {"RRULE", daily, "RRULE:FREQ=DAILY"},
      {"EXRULE", daily, "RRULE:FREQ=DAILY"},
      {"DTSTART", daily, "Invalid property name: DTSTART"},
      {"rrule", daily, "Invalid property name: rrule"},
      {"", daily, "Invalid property name: "},
      {"EXRULE", std::string("FREQ"), "Invalid EXRULE: FREQ"},
      {"RRULE", std::string("20240101T000000Z"), "Invalid RRULE: 20240101T000000Z"},
      {"RDATE", std::string("20240101"), "Invalid property name: RDATE"},
      {"RRULE", Parameters{}, "FREQ is required"},
  };
  for (const Row& row : rows) {
    const Result<RRule> rule = rrule_from_property(Property{row.name, Parameters{}, row.value});
    // Messages are compared without the "error: " prefix that read_and_print adds.
    EXPECT_EQ(rule ? format_property(rrule_to_property(*rule)) : rule.error(), row.expected)
        << "name: " << row.name;
  }

  // The property's own parameters are ignored.
  Parameters parameters;
  parameters.insert("X-P", "1");
  // A decoy: the parameters say WEEKLY and the value says DAILY, so taking FREQ from the wrong
  // place would show in the frequency checked below.
  parameters.insert("FREQ", "WEEKLY");
  const Result<RRule> rule = rrule_from_property(Property{"RRULE", parameters, daily});
  ASSERT_TRUE(rule.has_value()) << rule.error();
  EXPECT_EQ(rule->frequency, Frequency::Daily);
}

// Compares the fields themselves instead of the printed text, so a mistake that reader and writer
// share, such as two swapped fields, cannot cancel out.
TEST(RRuleFromProperty, Fields) {
  const Result<RRule> rule = parse_rrule_text(
      "FREQ=monthly;INTERVAL=2;COUNT=5;UNTIL=20241231T235959Z;BYHOUR=9,9,8;BYMINUTE=0;"
      "BYSECOND=30;BYMONTH=12,1;WKST=su;BYDAY=MO,-1FR;BYSETPOS=-1;BYMONTHDAY=-3;"
      "BYYEARDAY=100;BYWEEKNO=-53");
  ASSERT_TRUE(rule.has_value()) << rule.error();
  RRule expected;
  expected.frequency = Frequency::Monthly;
  expected.interval = 2;
  expected.count = 5;
  expected.until = utc(2024, 12, 31, 23, 59, 59);
  expected.byHour = {9, 9, 8};
  expected.byMinute = {0};
  expected.bySecond = {30};
  expected.byMonth = {Month::December, Month::January};
  expected.weekstart = Weekday::Sunday;
  // A bare MO has no ordinal, which is different from an ordinal of 0. -1FR carries -1.
  expected.byWeekday = {{Weekday::Monday, std::nullopt}, {Weekday::Friday, -1}};
  expected.bySetpos = {-1};
  expected.byMonthday = {-3};
  expected.byYearday = {100};
  expected.byWeekno = {-53};
  EXPECT_EQ(*rule, expected);

  // Absent optional fields stay absent; they differ from every value.
  const Result<RRule> bare = parse_rrule_text("FREQ=DAILY");
  ASSERT_TRUE(bare.has_value()) << bare.error();
  EXPECT_EQ(*bare, every(Frequency::Daily));

  // UNTIL keeps the kind it was written in.
  const struct {
    std::string text;
    DateTime until;
  } untils[] = {
      {"FREQ=DAILY;UNTIL=20240102", date(2024, 1, 2)},
      {"FREQ=DAILY;UNTIL=20240102T030405", floating(2024, 1, 2, 3, 4, 5)},
      {"FREQ=DAILY;UNTIL=20240102T030405Z", utc(2024, 1, 2, 3, 4, 5)},
      {"FREQ=DAILY;UNTIL=20240102T030405z", floating(2024, 1, 2, 3, 4, 5)},
  };
  // The kind of UNTIL comes from its text alone: no time gives a date, a time gives a floating
  // value, and a capital Z gives UTC. The row with a small z expects floating.
  for (const auto& row : untils) {
    const Result<RRule> read = parse_rrule_text(row.text);
    ASSERT_TRUE(read.has_value()) << row.text << ": " << read.error();
    EXPECT_EQ(read->until, row.until) << row.text;
  }
}

// The direct writer prints what the property writer prints, whatever the parts.
TEST(FormatRRule, PrintsThePropertyText) {
  // Takes the numeric fields to the ends of their types, where the numbers are longest, and fills
  // every part so that the two writers can also disagree about order.
  RRule full;
  full.frequency = Frequency::Secondly;
  full.interval = 65535;
  full.count = 4294967295U;
  full.until = utc(2030, 1, 2, 3, 4, 5);
  full.byWeekday = {{Weekday::Sunday, -32768}, {Weekday::Friday, std::nullopt}};
  full.byHour = {255, 0};
  full.byMinute = {59};
  full.bySecond = {60, 61};
  full.byMonth = {Month::December, Month::January};
  full.byMonthday = {-128, 127};
  full.byYearday = {-32768, 32767};
  full.byWeekno = {-128};
  // Written as a subtraction because 2147483648 does not fit in an int, so the lowest value cannot
  // be written as one int literal.
  full.bySetpos = {-2147483647 - 1, 2147483647};
  full.weekstart = Weekday::Sunday;
  RRule dated = every(Frequency::Monthly);
  dated.until = date(2024, 2, 29);
  RRule far = every(Frequency::Yearly);
  far.until = utc(123456, 1, 1, 0, 0, 0);  // past the four year digits the size is reckoned for
  RRule many = every(Frequency::Yearly);
  // Sixty numbers from 0 down to -59 make a list much longer than those in the other rules.
  for (int i = 0; i < 60; ++i) many.byYearday.push_back(static_cast<int16_t>(-i));

  for (const RRule& rule : {every(Frequency::Daily), full, dated, far, many}) {
    // The property writer supplies the expected text, and WritingOrder checks that writer against
    // fixed strings.
    const std::string expected = format_property(rrule_to_property(rule));
    EXPECT_EQ(format_rrule(rule), expected);
    // The string starts with text in it, so the check fails if append_rrule clears or overwrites
    // what it is given.
    std::string appended = "x\n";
    append_rrule(rule, "EXRULE", appended);
    // substr(5) cuts the letters "RRULE" and keeps the colon, so "RRULE:FREQ=DAILY" becomes
    // "EXRULE:FREQ=DAILY" after the "x" line.
    EXPECT_EQ(appended, "x\nEXRULE" + expected.substr(5));
  }
}

// Pins the order with a literal string. The fields are set in another order than they are printed
// in, and the lists are unsorted or hold repeats, so any sorting by the writer would show.
TEST(RRuleToProperty, WritingOrder) {
  RRule full;
  full.frequency = Frequency::Yearly;
  full.interval = 1;
  // Whether a part is written depends on the field being present and not on its value: a count of
  // 0, an interval of 1 and a Monday week start all appear in the text.
  full.count = 0;
  full.until = floating(2030, 1, 2, 3, 4, 5);
  full.byWeekday = {{Weekday::Monday, std::nullopt}, {Weekday::Friday, -1}, {Weekday::Tuesday, 2}};
  full.byHour = {9, 9, 8};
  full.byMinute = {0, 59};
  full.bySecond = {255};
  full.byMonth = {Month::December, Month::January};
  full.byMonthday = {-128, 0, 127};
  full.byYearday = {-366, 1};
  full.byWeekno = {-1};
  full.bySetpos = {-2147483647 - 1, 2147483647};
  full.weekstart = Weekday::Monday;

  const Property property = rrule_to_property(full);
  EXPECT_EQ(property.name, "RRULE");
  // The rule's parts belong in the property's value. Its own parameters must stay empty, or they
  // would be printed before the colon.
  EXPECT_TRUE(property.parameters.empty());
  EXPECT_EQ(format_property(property),
            "RRULE:FREQ=YEARLY;INTERVAL=1;COUNT=0;UNTIL=20300102T030405;BYHOUR=9,9,8;"
            "BYMINUTE=0,59;BYSECOND=255;BYMONTHDAY=-128,0,127;BYYEARDAY=-366,1;"
            "BYSETPOS=-2147483648,2147483647;BYMONTH=12,1;BYWEEKNO=-1;BYDAY=MO,-1FR,2TU;"
            "WKST=MO");

  struct Row {
    RRule rule;
    std::string expected;
  };
  RRule secondly = every(Frequency::Secondly);
  secondly.until = utc(2030, 1, 2, 3, 4, 5);
  RRule with_offset = every(Frequency::Hourly);
  // The offset is present but not 0, so the value is neither floating nor UTC. Only an offset of 0
  // gets the Z.
  with_offset.until = DateTime{2030, 1, 2, TimeOfDay{3, 4, 5, 3600}};
  RRule dated = every(Frequency::Weekly);
  dated.until = date(2030, 1, 2);
  // The rows cover the kinds of UNTIL and the frequencies that the full rule above does not use. A
  // rule with no other part set must print FREQ alone, with no trailing semicolon.
  const Row rows[] = {
      {every(Frequency::Daily), "RRULE:FREQ=DAILY"},
      {every(Frequency::Monthly), "RRULE:FREQ=MONTHLY"},
      {every(Frequency::Minutely), "RRULE:FREQ=MINUTELY"},
      {secondly, "RRULE:FREQ=SECONDLY;UNTIL=20300102T030405Z"},
      // A non-zero offset is never written: the value reads back as floating.
      {with_offset, "RRULE:FREQ=HOURLY;UNTIL=20300102T030405"},
      {dated, "RRULE:FREQ=WEEKLY;UNTIL=20300102"},
  };
  for (const Row& row : rows) EXPECT_EQ(format_property(rrule_to_property(row.rule)), row.expected);
}

}  // namespace
}  // namespace vorelane
