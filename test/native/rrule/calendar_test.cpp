// The rule-set document reader: lines read before any is interpreted, the per-property steps
// and their order, and what the Calendar keeps.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/rrule/calendar.h"
#include "test/native/support/values.h"

namespace vorelane {
namespace {

using test_values::date;
using test_values::floating;
using test_values::utc;
using test_values::zone;

// Builds the rule expected from a text with FREQ and at most COUNT; every other field keeps its
// default.
RRule rule(Frequency frequency, std::optional<uint32_t> count = std::nullopt) {
  RRule out;
  out.frequency = frequency;
  out.count = count;
  return out;
}

// Each document must fail with exactly one message. Many rows hold two faults, so the message also
// pins which check runs first: VALUE=PERIOD with TZID=CEST reports the zone, which puts the TZID
// check before the VALUE check.
TEST(ParseCalendar, Failures) {
  struct Row {
    std::string text;
    std::string message;
  };
  // Spaces are treated differently by place. A line that starts with a space is not joined to the
  // line before it: it is trimmed and read as a property of its own, so " FREQ=DAILY" fails as
  // "FREQ=DAILY". Inside a comma list the space stays part of the piece and shows up in the
  // message, as in "Invalid BYHOUR value:  2".
  const Row rows[] = {
      // Every line is read first: a malformed line wins over earlier bad properties.
      {"BEGIN:VEVENT\nX-NOTE:a:b\nEND:VEVENT", "Invalid property: X-NOTE:a:b"},
      {"DTSTART:20240101T090000\nRRULE:COUNT=1\nX-NOTE:a:b", "Invalid property: X-NOTE:a:b"},
      {"DTSTART:20240101T090000Z\n FREQ=DAILY", "Invalid property: FREQ=DAILY"},
      {"DTSTART;FOO:20240101", "Invalid parameters: DTSTART;FOO"},
      {"SUMMARY;A=B=C:x", "Invalid parameter: A=B=C"},
      // Then the properties in document order.
      {"RRULE:COUNT=1\nDTSTART:2024", "FREQ is required"},
      {"DTSTART:2024\nRRULE:COUNT=1", "Invalid datetime string: 2024"},
      {"RRULE:FREQ", "Invalid RRULE: FREQ"},
      {"EXRULE:FREQ=DAILY;BYHOUR=1, 2", "Invalid BYHOUR value:  2"},
      {"EXRULE:FREQ", "Invalid EXRULE: FREQ"},
      {"RRULE;FOO:FREQ=DAILY", "Invalid parameters: RRULE;FOO"},
      // DTSTART: value form, date-time, TZID, VALUE, rule D.
      {"DTSTART:", "Invalid DTSTART value"},
      {"DTSTART:A=B", "Invalid DTSTART value"},
      {"DTSTART:2024013", "Invalid datetime string: 2024013"},
      {"DTSTART:2O240101", "Invalid year: 2O24"},
      {"DTSTART;TZID=Nowhere/City:2024", "Invalid datetime string: 2024"},
      {"DTSTART;TZID=europe/paris:20240101T090000", "Invalid timezone: europe/paris"},
      {"DTSTART;VALUE=PERIOD;TZID=CEST:20240101", "Invalid timezone: CEST"},
      {"DTSTART;VALUE=PERIOD:20240101", "Invalid value: PERIOD"},
      {"DTSTART;VALUE=period:20240101T090000", "Invalid value: period"},
      {"DTSTART:20240101T090000", "TZID is requred for non-UTC DTSTART"},
      {"DTSTART;VALUE=DATE:20240101T090000", "TZID is requred for non-UTC DTSTART"},
      {"DTSTART;VALUE=DATE:20240101T090000Z", "DTSTART value and value type do not match"},
      {"DTSTART;VALUE=DATE-TIME:20240101", "DTSTART value and value type do not match"},
      // Date lists: value form, every piece, TZID, VALUE, rule E.
      {"RDATE:", "Invalid RDATE value"},
      {"EXDATE:", "Invalid EXDATE value"},
      {"RDATE:VALUE=DATE", "Invalid RDATE value"},
      {"EXDATE:20240101T000000Z, 20240102T000000Z", "Invalid datetime string:  20240102T000000Z"},
      {"RDATE:20240101,,20240102", "Invalid datetime string: "},
      {"RDATE:20240101,", "Invalid datetime string: "},
      {"RDATE;TZID=Nowhere/City:20240101,2024013", "Invalid datetime string: 2024013"},
      {"EXDATE;VALUE=TEXT;TZID=Nowhere/City:20240101", "Invalid timezone: Nowhere/City"},
      {"EXDATE;VALUE=TEXT:20240101,20240101T000000Z", "Invalid value: TEXT"},
      {"RDATE:20240101,20240101T000000Z",
       "All RDATE instances must have the same value type as specified in RDATE"},
      {"EXDATE:20240101T000000,20240101",
       "All EXDATE instances must have the same value type as specified in EXDATE"},
      {"RDATE;VALUE=DATE:20240101T000000Z",
       "All RDATE instances must have the same value type as specified in RDATE"},
      {"EXDATE;VALUE=date-time:20240101",
       "All EXDATE instances must have the same value type as specified in EXDATE"},
  };
  for (const Row& row : rows) {
    const Result<Calendar> calendar = parse_calendar(row.text);
    // Rows have no name, so the text identifies the one that failed. The assertion also stops the
    // test before error() is asked of a result that holds a value.
    ASSERT_FALSE(calendar.has_value()) << "text: " << row.text;
    EXPECT_EQ(calendar.error(), row.message) << "text: " << row.text;
  }
}

// Compares whole calendars, so a row also fails when a property lands in the wrong list, is lost,
// or is stored where nothing was expected. The empty rows show that neither DTSTART nor a rule is
// needed for a document to be read.
TEST(ParseCalendar, Documents) {
  struct Row {
    std::string name;
    std::string text;
    Calendar expected;
  };
  // Shared by three rows: the order of DTSTART and RRULE, CRLF line ends, unknown properties and
  // unknown parameters must all leave the result unchanged.
  Calendar utc_daily;
  utc_daily.dtstarts = {DtStart{utc(2024, 1, 1, 9, 0, 0), std::nullopt, std::nullopt}};
  utc_daily.rrules = {rule(Frequency::Daily, 3)};

  Calendar paris;
  // The wall time stays floating with its zone beside it; nothing is resolved to an instant while
  // reading. The row writes "tzid" and "Value=date-time", so parameter names and value types match
  // in any letter case, unlike zone names.
  paris.dtstarts = {
      DtStart{floating(2024, 1, 1, 9, 0, 0), zone("Europe/Paris"), ValueType::DateTime}};
  // Rules of one kind keep their document order, even though an EXDATE and an EXRULE stand between
  // these two in the text.
  paris.rrules = {rule(Frequency::Weekly), rule(Frequency::Daily)};
  paris.exrules = {rule(Frequency::Monthly)};
  // One EXDATE line gives one entry, however many values it lists. The value ending in Z stays UTC
  // although the line has a TZID, and it may stand beside a floating one because both are
  // date-times.
  paris.exdates = {ExDate{{floating(2024, 1, 8, 9, 0, 0), utc(2024, 1, 9, 8, 0, 0)},
                          zone("Europe/Paris"),
                          std::nullopt}};
  // Each RDATE line keeps its own zone and value type: the first has no TZID and does not take the
  // one of DTSTART. The date listed twice is kept twice.
  paris.rdates = {
      RDate{{floating(2024, 1, 2, 9, 0, 0)}, std::nullopt, ValueType::DateTime},
      RDate{{date(2024, 1, 3), date(2024, 1, 3)}, zone("Asia/Tokyo"), ValueType::Date},
  };

  // Both are read here; the set builders judge them against each other.
  Calendar mixed;
  // A TZID is kept even when the value is already UTC, and a second DTSTART is added to the list
  // instead of replacing the first.
  mixed.dtstarts = {DtStart{date(2024, 1, 1), std::nullopt, std::nullopt},
                    DtStart{utc(2024, 1, 1, 0, 0, 0), zone("UTC"), std::nullopt}};
  // The rule that all values have one type holds within a line only. These two kinds on separate
  // lines are accepted, while "RDATE:20240101,20240101T000000Z" fails.
  mixed.rdates = {RDate{{date(2024, 1, 2)}, std::nullopt, std::nullopt},
                  RDate{{utc(2024, 1, 2, 0, 0, 0)}, std::nullopt, std::nullopt}};

  Calendar first_date;
  // Only 2 January is left: the date after the semicolon is dropped without an error.
  first_date.rdates = {RDate{{date(2024, 1, 2)}, std::nullopt, std::nullopt}};

  const Row rows[] = {
      {"empty", "", Calendar{}},
      {"blank lines", "\n  \r\n\t\n", Calendar{}},
      {"start then rule", "DTSTART:20240101T090000Z\nRRULE:FREQ=DAILY;COUNT=3", utc_daily},
      {"rule then start", "RRULE:FREQ=DAILY;COUNT=3\r\nDTSTART:20240101T090000Z", utc_daily},
      {"other properties ignored",
       "BEGIN:VEVENT\nSUMMARY:Standup\nX-FOO;A=B:whatever=1\nRRULE;X-P=1:FREQ=DAILY;COUNT=3\n"
       "DTSTART;X-FOO=bar:20240101T090000Z\nEND:VEVENT",
       utc_daily},
      {"every kind",
       "DTSTART;tzid=Europe/Paris;Value=date-time:20240101T090000\n"
       "RDATE;VALUE=DATE-TIME:20240102T090000\n"
       "RRULE:FREQ=WEEKLY\n"
       "EXDATE;TZID=Europe/Paris:20240108T090000,20240109T080000Z\n"
       "EXRULE:FREQ=MONTHLY\n"
       "RRULE:FREQ=DAILY\n"
       "RDATE;VALUE=date;TZID=Asia/Tokyo:20240103,20240103",
       paris},
      {"two starts and two kinds of rdate",
       "DTSTART:20240101\nRDATE:20240102\nDTSTART;TZID=UTC:20240101T000000Z\n"
       "RDATE:20240102T000000Z",
       mixed},
      {"a semicolon ends the list", "RDATE:20240102;20240103", first_date},
  };
  for (const Row& row : rows) {
    const Result<Calendar> calendar = parse_calendar(row.text);
    // Must come before the comparison below, which dereferences the result.
    ASSERT_TRUE(calendar.has_value()) << row.name << ": " << calendar.error();
    EXPECT_EQ(*calendar, row.expected) << row.name;
  }
}

}  // namespace
}  // namespace vorelane
