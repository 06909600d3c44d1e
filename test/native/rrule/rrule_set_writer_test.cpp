// The rule-set printer: line order, parameter order, value texts, no trailing line feed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/rrule/calendar.h"
#include "lib/rrule/rrule_set.h"
#include "test/native/support/values.h"

namespace vorelane {
namespace {

using test_values::date;
using test_values::floating;
using test_values::starting;
using test_values::utc;
using test_values::zone;

// UNTIL is a parameter because the rows need it missing, as a date, in UTC and floating, and each
// prints differently.
RRule rule(Frequency frequency, std::optional<DateTime> until = std::nullopt) {
  RRule out;
  out.frequency = frequency;
  out.until = until;
  return out;
}

TEST(FormatRRuleSet, Documents) {
  struct Row {
    std::string name;
    RRuleSet set;
    std::string text;
  };

  RRuleSet paris = starting(floating(2024, 1, 1, 9), zone("Europe/Paris"));
  RRule weekly = rule(Frequency::Weekly);
  weekly.count = 10;
  // A weekday without a number prints as the bare "MO".
  weekly.byWeekday = {{Weekday::Monday, std::nullopt}};
  paris.rrules = {weekly};
  // The entry prints the zone it holds itself, not the one on the start.
  paris.exdates = {ExDate{{floating(2024, 1, 8, 9)}, zone("Europe/Paris"), std::nullopt}};

  RRuleSet typed = starting(floating(2024, 1, 1, 9), zone("America/New_York"), ValueType::DateTime);

  // Members are added in the opposite order of the lines they print as.
  RRuleSet every = starting(date(2024, 1, 1), std::nullopt, ValueType::Date);
  // Each entry gets a line of its own, while the values inside one are joined by commas in the
  // order given, so 2 January is printed twice.
  every.rdates = {
      RDate{{date(2024, 1, 2), date(2024, 1, 3), date(2024, 1, 2)}, std::nullopt, ValueType::Date},
      RDate{{date(2024, 1, 4)}, zone("Asia/Tokyo"), std::nullopt}};
  // A zone is printed even beside a date, and even when it is UTC.
  every.exdates = {ExDate{{date(2024, 1, 5)}, zone("UTC"), ValueType::Date}};
  every.exrules = {rule(Frequency::Monthly)};
  every.rrules = {rule(Frequency::Daily, date(2024, 2, 1)), rule(Frequency::Yearly)};

  // An entry without values still prints its line, parameters and colon included, with nothing
  // after the colon.
  RRuleSet empty_entries = starting(utc(2024, 1, 1, 9));
  empty_entries.exdates = {ExDate{{}, std::nullopt, std::nullopt}};
  empty_entries.rdates = {RDate{{}, zone("Europe/Berlin"), ValueType::DateTime}};

  // Only the script side and computed values carry a non-zero offset; it is not written.
  RRuleSet offsets =
      starting(DateTime{2024, 1, 1, TimeOfDay{9, 30, 15, -18000}}, zone("America/New_York"));
  // A UTC value ends in Z and a floating one does not. UNTIL takes no zone from the start, so the
  // two lines differ only in that letter.
  offsets.rrules = {rule(Frequency::Hourly, utc(2024, 3, 1, 0)),
                    rule(Frequency::Hourly, floating(2024, 3, 1, 0))};
  // The first value has an offset of 3600 and prints its clock time unshifted and without Z, as
  // 20240102T010203. The Z is decided per value, so the UTC one beside it on the same line has it.
  offsets.rdates = {RDate{{DateTime{2024, 1, 2, TimeOfDay{1, 2, 3, 3600}}, utc(2024, 1, 3, 4)},
                          std::nullopt,
                          std::nullopt}};

  const Row rows[] = {
      {"utc start alone", starting(utc(2024, 1, 1, 9)), "DTSTART:20240101T090000Z"},
      {"date start alone", starting(date(2024, 1, 1)), "DTSTART:20240101"},
      {"zone, rule and exdate", paris,
       "DTSTART;TZID=Europe/Paris:20240101T090000\n"
       "RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=MO\n"
       "EXDATE;TZID=Europe/Paris:20240108T090000"},
      {"zone before value type", typed,
       "DTSTART;TZID=America/New_York;VALUE=DATE-TIME:20240101T090000"},
      {"line order", every,
       "DTSTART;VALUE=DATE:20240101\n"
       "RRULE:FREQ=DAILY;UNTIL=20240201\n"
       "RRULE:FREQ=YEARLY\n"
       "EXRULE:FREQ=MONTHLY\n"
       "EXDATE;TZID=UTC;VALUE=DATE:20240105\n"
       "RDATE;VALUE=DATE:20240102,20240103,20240102\n"
       "RDATE;TZID=Asia/Tokyo:20240104"},
      {"entries without values", empty_entries,
       "DTSTART:20240101T090000Z\n"
       "EXDATE:\n"
       "RDATE;TZID=Europe/Berlin;VALUE=DATE-TIME:"},
      {"offsets and untils", offsets,
       "DTSTART;TZID=America/New_York:20240101T093015\n"
       "RRULE:FREQ=HOURLY;UNTIL=20240301T000000Z\n"
       "RRULE:FREQ=HOURLY;UNTIL=20240301T000000\n"
       "RDATE:20240102T010203,20240103T040000Z"},
  };
  // Whole texts are compared, so a line feed after the last line would fail. EXPECT lets the
  // remaining rows run after a mismatch.
  for (const Row& row : rows) EXPECT_EQ(format_rrule_set(row.set), row.text) << row.name;
}

}  // namespace
}  // namespace vorelane
