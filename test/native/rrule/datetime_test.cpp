/*
 * Checks the date-time functions against tables of literal values and, for zone changes, against
 * the offset history of the zone database. The tests follow the path of a value: text is parsed
 * into fields without range checks, fields and a zone are resolved to an instant with its offset,
 * and those turn back into wall time and text. Throughout, a missing time of day means a plain
 * date and a missing offset a floating time. The tests share no state and can run in any order.
 */
#include "lib/rrule/datetime.h"
#include "lib/tzdb/inspect.h"
#include "test/native/support/time_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "lib/common/civil.h"
#include "test/native/support/values.h"

namespace vorelane {
namespace {

using test_values::zone;

// Takes the fields as they are, so that rows can also hold impossible dates such as month 13 or
// day 0.
DateTime date(int32_t y, uint32_t m, uint32_t d) {
  return DateTime{y, m, d, std::nullopt};
}
DateTime floating(int32_t y, uint32_t m, uint32_t d, uint32_t h, uint32_t mi, uint32_t s) {
  return DateTime{y, m, d, TimeOfDay{h, mi, s, std::nullopt}};
}
// The offset is in seconds east of UTC: -18000 is five hours behind. Zero has a meaning of its
// own, as it is what a trailing Z parses to.
DateTime with_offset(int32_t y, uint32_t m, uint32_t d, uint32_t h, uint32_t mi, uint32_t s,
                     int32_t offset) {
  return DateTime{y, m, d, TimeOfDay{h, mi, s, offset}};
}
// Computes expected instants from the civil calendar alone, so they do not depend on the functions
// under test.
UtcSeconds utc(int64_t y, uint32_t m, uint32_t d, int64_t h, int64_t mi, int64_t s) {
  return UtcSeconds{civil::seconds_from_civil(y, m, d, h, mi, s)};
}

// A row without a value must fail with the message; in a row with one, the message is not looked
// at.
struct ParseRow {
  std::string text;
  std::optional<DateTime> value;  // expected value, or...
  std::string message;            // ...the expected message
};

// Length in bytes picks the form: 8 is a date, 15 or 16 a date-time, anything else fails. Byte 9
// may be any separator, and byte 16 matters only if it is a capital Z. A field may start with a
// plus sign ("+999" is 999) but not with a minus or a space. A cut through a multi-byte character
// has an error of its own: in "20240131é93005" the é fills bytes 9 and 10, so the hour, bytes 10
// and 11, starts in its middle.
TEST(ParseDatetime, TextForms) {
  const ParseRow rows[] = {
      {"20240131", date(2024, 1, 31), ""},
      {"20240131T093005", floating(2024, 1, 31, 9, 30, 5), ""},
      {"20240131T093005Z", with_offset(2024, 1, 31, 9, 30, 5, 0), ""},
      {"20240131T093005z", floating(2024, 1, 31, 9, 30, 5), ""},
      {"20240131T0930051", floating(2024, 1, 31, 9, 30, 5), ""},
      {"20240131 093005", floating(2024, 1, 31, 9, 30, 5), ""},
      {"20240131x093005Z", with_offset(2024, 1, 31, 9, 30, 5, 0), ""},
      {"+9990101", date(999, 1, 1), ""},
      {"2024+1+1", date(2024, 1, 1), ""},
      {"20241399T256199", floating(2024, 13, 99, 25, 61, 99), ""},
      {"00000000", date(0, 0, 0), ""},
      {"2024013", std::nullopt, "Invalid datetime string: 2024013"},
      {"2024-01-31", std::nullopt, "Invalid datetime string: 2024-01-31"},
      {"", std::nullopt, "Invalid datetime string: "},
      {"20240131T093005ZZ", std::nullopt, "Invalid datetime string: 20240131T093005ZZ"},
      {"2O240131", std::nullopt, "Invalid year: 2O24"},
      {"-0240131", std::nullopt, "Invalid year: -024"},
      {"++240131", std::nullopt, "Invalid year: ++24"},
      {"2024+a31", std::nullopt, "Invalid month: +a"},
      {"20240+31", std::nullopt, "Invalid month: 0+"},
      {"202401 1", std::nullopt, "Invalid day:  1"},
      {"202401+", std::nullopt, "Invalid datetime string: 202401+"},
      {"2024010+", std::nullopt, "Invalid day: 0+"},
      {"20240131T+93005", floating(2024, 1, 31, 9, 30, 5), ""},
      {"20240131T09-005", std::nullopt, "Invalid minute: -0"},
      {"20240131T0930 5", std::nullopt, "Invalid second:  5"},
      // "é" is two bytes; each text below is 8, 15 or 16 bytes long.
      {"202é131", std::nullopt, "Can not extract year from: 202é131"},
      {"20240é1", std::nullopt, "Can not extract month from: 20240é1"},
      {"2024013é093005", std::nullopt, "Can not extract day from: 2024013é093005"},
      {"20240131é93005", std::nullopt, "Can not extract hour from: 20240131é93005"},
      {"20240131T0é3005", std::nullopt, "Can not extract hour from: 20240131T0é3005"},
      {"20240131T09300é", std::nullopt, "Can not extract second from: 20240131T09300é"},
      {"20240131T093005\xC3", floating(2024, 1, 31, 9, 30, 5), ""},
      {"2024\u20ac1", std::nullopt, "Can not extract month from: 2024\u20ac1"},  // 3 bytes
      // Fields are read one after the other: a bad year is reported before the month cut
      // that splits a character.
      {"2O240\u00e91", std::nullopt, "Invalid year: 2O24"},
  };
  for (const ParseRow& row : rows) {
    SCOPED_TRACE(row.text);
    const Result<DateTime> got = parse_datetime(row.text);
    if (row.value) {
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(*got, *row.value);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), row.message);
    }
  }
}

// The literal below is in two pieces because a hex escape takes in every hex digit that follows:
// joined, \xA931 would be a single escape instead of one byte and the text 31.
TEST(ParseDatetime, CutThatSplitsACharacterInTheMonth) {
  // "2024" then a two-byte character at bytes 5..6: the month cut (bytes 5..6) starts on the
  // first byte of it and ends after it, so the cut is whole and fails as a number.
  const Result<DateTime> got = parse_datetime(
      "2024\xC3\xA9"
      "31");
  ASSERT_FALSE(got.has_value());
  // A field that is no number is quoted alone; a split character would have quoted the whole text.
  EXPECT_EQ(got.error(), "Invalid month: \xC3\xA9");
}

// The year is padded to four places with its sign counted, so -1 becomes "-001". Wider numbers are
// written in full: year 12345 and month 100 give ten digits, which parse_datetime would refuse.
// Only offset 0 is written, as Z; -18000 is dropped and the text looks floating.
TEST(FormatDatetime, Forms) {
  const std::pair<DateTime, std::string> rows[] = {
      {date(2024, 1, 31), "20240131"},
      {date(999, 1, 1), "09990101"},
      {floating(2024, 1, 31, 9, 3, 5), "20240131T090305"},
      {with_offset(2024, 1, 31, 9, 3, 5, 0), "20240131T090305Z"},
      {with_offset(2024, 1, 31, 9, 3, 5, -18000), "20240131T090305"},
      {date(12345, 100, 7), "1234510007"},
      {date(-1, 1, 1), "-0010101"},
      {date(-262143, 12, 31), "-2621431231"},
  };
  for (const auto& [value, text] : rows) {
    EXPECT_EQ(format_datetime(value), text);
  }
  // Every well-formed text reads back to itself.
  for (const char* text : {"20240229", "19991231T235959", "00010101T000000Z"}) {
    const Result<DateTime> parsed = parse_datetime(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(format_datetime(*parsed), text);
  }
}

// Failure rows fill instant, offset and zone_used with zeros and an empty name, which are not
// compared.
struct ZonedRow {
  const char* label;
  DateTime value;
  const char* zone;
  UtcSeconds instant;  // expected, when message is empty
  int32_t offset;
  const char* zone_used;
  const char* message;
};

// A wall time is read with the offset before the change. In Berlin's spring gap, 02:30 less 3600 s
// is 01:30 UTC, where 7200 already applies, so clocks show 03:30. In autumn, 02:30 less 7200 s is
// 00:30 UTC, the earlier of the two. Apia's noon on the skipped day becomes 22:00 UTC, which is
// noon on 31 December at +14:00. An offset of 0 overrides the zone; any other offset is ignored.
TEST(ToZoned, ResolvesWallTimes) {
  const ZonedRow rows[] = {
      {"unique winter", floating(2024, 1, 15, 9, 0, 0), "Europe/Berlin", utc(2024, 1, 15, 8, 0, 0),
       3600, "Europe/Berlin", ""},
      {"spring gap moves forward", floating(2024, 3, 31, 2, 30, 0), "Europe/Berlin",
       utc(2024, 3, 31, 1, 30, 0), 7200, "Europe/Berlin", ""},
      {"gap start", floating(2024, 3, 31, 2, 0, 0), "Europe/Berlin", utc(2024, 3, 31, 1, 0, 0),
       7200, "Europe/Berlin", ""},
      {"last second before gap", floating(2024, 3, 31, 1, 59, 59), "Europe/Berlin",
       utc(2024, 3, 31, 0, 59, 59), 3600, "Europe/Berlin", ""},
      {"autumn repeat takes earlier", floating(2024, 10, 27, 2, 30, 0), "Europe/Berlin",
       utc(2024, 10, 27, 0, 30, 0), 7200, "Europe/Berlin", ""},
      {"UTC ignores the zone", with_offset(2024, 3, 31, 2, 30, 0, 0), "Europe/Berlin",
       utc(2024, 3, 31, 2, 30, 0), 0, "UTC", ""},
      {"other offsets are ignored", with_offset(2024, 7, 1, 12, 0, 0, -18000), "Europe/Berlin",
       utc(2024, 7, 1, 10, 0, 0), 7200, "Europe/Berlin", ""},
      {"date is local midnight", date(2024, 7, 1), "America/New_York", utc(2024, 7, 1, 4, 0, 0),
       -14400, "America/New_York", ""},
      // Havana's clocks jumped from 00:00 to 01:00 on 2024-03-10.
      {"midnight in a gap", date(2024, 3, 10), "America/Havana", utc(2024, 3, 10, 5, 0, 0), -14400,
       "America/Havana", ""},
      {"New York gap", floating(2024, 3, 10, 2, 15, 0), "America/New_York",
       utc(2024, 3, 10, 7, 15, 0), -14400, "America/New_York", ""},
      {"New York repeat", floating(2024, 11, 3, 1, 30, 0), "America/New_York",
       utc(2024, 11, 3, 5, 30, 0), -14400, "America/New_York", ""},
      // Apia skipped 30 December 2011 (-10:00 to +14:00): the gap is a whole day long.
      {"skipped day", floating(2011, 12, 30, 12, 0, 0), "Pacific/Apia", utc(2011, 12, 30, 22, 0, 0),
       50400, "Pacific/Apia", ""},
      // Lord Howe moves its clocks by half an hour.
      {"half-hour gap", floating(2024, 10, 6, 2, 15, 0), "Australia/Lord_Howe",
       utc(2024, 10, 5, 15, 45, 0), 39600, "Australia/Lord_Howe", ""},
      {"half-hour repeat", floating(2024, 4, 7, 1, 45, 0), "Australia/Lord_Howe",
       utc(2024, 4, 6, 14, 45, 0), 39600, "Australia/Lord_Howe", ""},
      {"leap day", date(2024, 2, 29), "UTC", utc(2024, 2, 29, 0, 0, 0), 0, "UTC", ""},
      {"first supported year", date(-262143, 1, 1), "UTC", utc(-262143, 1, 1, 0, 0, 0), 0, "UTC",
       ""},
      {"last supported second", floating(262142, 12, 31, 23, 59, 59), "UTC",
       utc(262142, 12, 31, 23, 59, 59), 0, "UTC", ""},
      {"30 February", date(2024, 2, 30), "UTC", 0, 0, "", "Invalid datetime: 20240230"},
      {"29 February, common year", date(2023, 2, 29), "UTC", 0, 0, "",
       "Invalid datetime: 20230229"},
      {"month 13", date(2024, 13, 1), "UTC", 0, 0, "", "Invalid datetime: 20241301"},
      {"month 0", date(2024, 0, 1), "UTC", 0, 0, "", "Invalid datetime: 20240001"},
      {"day 0", date(2024, 1, 0), "UTC", 0, 0, "", "Invalid datetime: 20240100"},
      {"hour 24", floating(2024, 1, 1, 24, 0, 0), "Europe/Berlin", 0, 0, "",
       "Invalid datetime: 20240101T240000"},
      {"minute 60", with_offset(2024, 1, 1, 0, 60, 0, 0), "UTC", 0, 0, "",
       "Invalid datetime: 20240101T006000Z"},
      {"second 60", floating(2024, 1, 1, 0, 0, 60), "UTC", 0, 0, "",
       "Invalid datetime: 20240101T000060"},
      {"year past the range", date(262143, 1, 1), "UTC", 0, 0, "", "Invalid datetime: 2621430101"},
      {"year before the range", date(-262144, 12, 31), "UTC", 0, 0, "",
       "Invalid datetime: -2621441231"},
  };
  for (const ZonedRow& row : rows) {
    SCOPED_TRACE(row.label);
    const Result<ZonedDateTime> got = to_zoned(row.value, zone(row.zone));
    if (*row.message != '\0') {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), row.message);
      // A failed result has no value, so the checks below must not be reached.
      continue;
    }
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(got->instant, row.instant);
    EXPECT_EQ(got->offset, row.offset);
    // Differs from the zone passed in when the value is UTC: the Berlin row with offset 0 comes
    // back in "UTC".
    EXPECT_EQ(zone_name(got->zone), row.zone_used);
  }
}

// Every forward and backward change of every zone, 1900 to 2040: a wall time in a gap or in
// a repeat is read with the offset before the change, and a gap moves it forward by its
// length. The changes come from the zone's offset history, not from the wall-time lookup
// that to_zoned relies on.
TEST(ToZoned, EveryChangeOfEveryZone) {
  std::vector<tzdb::Transition> transitions;
  int gaps = 0;
  int repeats = 0;
  for (std::size_t i = 0; i < tzdb::zone_count(); ++i) {
    const Zone zone = tzdb::zone_at(i);
    // Emptied for each zone, so that no change of the previous zone is checked against this one.
    transitions.clear();
    zone.transitions_between(utc(1900, 1, 1, 0, 0, 0), utc(2040, 1, 1, 0, 0, 0), transitions);
    for (const tzdb::Transition& change : transitions) {
      const int32_t old_offset = zone.offset_at(change.at - 1);
      // Without a change of offset there is neither gap nor repeat, and first would lie one second
      // after last.
      if (change.offset == old_offset) continue;
      // The wall times affected run from the change read with the smaller offset up to, but not
      // including, the change read with the larger one. For Berlin in March, 01:00 UTC with 3600
      // and 7200 gives 02:00:00 to 02:59:59; October gives the same range, as min and max hide the
      // direction.
      const int64_t first = to_local(change.at, std::min(old_offset, change.offset)).value;
      const int64_t last = to_local(change.at, std::max(old_offset, change.offset)).value - 1;
      const bool gap = change.offset > old_offset;
      (gap ? gaps : repeats)++;
      // Both ends catch a boundary that is off by one second; the middle stands for the rest.
      for (const int64_t wall : {first, first + (last - first) / 2, last}) {
        // Used only to split the wall seconds into calendar fields. The result carries offset 0,
        // which has to be removed below: to_zoned would take it as UTC and ignore the zone under
        // test.
        const DateTime value = from_zoned({UtcSeconds{wall}, tzdb::utc_zone(), 0});
        const DateTime floating_value{
            value.year, value.month, value.day,
            TimeOfDay{value.time->hour, value.time->minute, value.time->second, std::nullopt}};
        SCOPED_TRACE(std::string(zone.name()) + " " + format_datetime(floating_value));
        const Result<ZonedDateTime> got = to_zoned(floating_value, zone);
        ASSERT_TRUE(got.has_value()) << got.error();
        EXPECT_EQ(got->instant.value, wall - old_offset);
        // In a gap the instant is at or after the change, in a repeat before it, so the offset
        // returned must be the one in force there and not simply the old one.
        EXPECT_EQ(got->offset, zone.offset_at(got->instant));
        // The length of the gap: 3600 for Berlin in spring, 86400 for Apia's skipped day.
        const int64_t moved = gap ? change.offset - old_offset : 0;
        EXPECT_EQ(to_local(got->instant, got->offset).value, wall + moved);
      }
    }
  }
  // The sweep is not vacuous.
  EXPECT_GT(gaps, 1000);
  // Both counts rise once per change, not once per wall time sampled.
  EXPECT_GT(repeats, 1000);
}

// The wall time is the instant plus the offset passed in: 15:00 UTC with -18000 is 10:00. The
// second before 1970 is -1, so the day must be found by rounding down; rounding toward zero would
// give 1 January 1970.
TEST(FromZoned, GivesTheWallTimeAndOffset) {
  const Zone new_york = zone("America/New_York");
  const DateTime winter = from_zoned({utc(2024, 1, 10, 15, 0, 0), new_york, -18000});
  EXPECT_EQ(winter, with_offset(2024, 1, 10, 10, 0, 0, -18000));
  EXPECT_EQ(format_datetime(winter), "20240110T100000");

  const Zone london = zone("Europe/London");
  const DateTime gmt = from_zoned({utc(2024, 1, 10, 15, 0, 0), london, 0});
  // Z follows from the offset being 0, not from the zone being UTC.
  EXPECT_EQ(format_datetime(gmt), "20240110T150000Z");

  // Instants before 1970 and far from it.
  EXPECT_EQ(from_zoned({utc(1969, 12, 31, 23, 59, 59), tzdb::utc_zone(), 0}),
            with_offset(1969, 12, 31, 23, 59, 59, 0));
  EXPECT_EQ(from_zoned({utc(-262143, 1, 1, 0, 0, 0), tzdb::utc_zone(), 0}),
            with_offset(-262143, 1, 1, 0, 0, 0, 0));

  // to_zoned and from_zoned agree on every unique wall time.
  const Result<ZonedDateTime> z = to_zoned(floating(2024, 7, 4, 12, 34, 56), new_york);
  ASSERT_TRUE(z.has_value());
  // The floating input comes back with the offset found for it, here summer time, so the round
  // trip keeps the wall time but not the missing offset.
  EXPECT_EQ(from_zoned(*z), with_offset(2024, 7, 4, 12, 34, 56, -14400));
}

// Letter case, a trailing space or slash and abbreviations all make a name unknown, and so does an
// empty name.
TEST(FindZone, ExactNamesOnly) {
  EXPECT_TRUE(find_zone("UTC").has_value());
  EXPECT_TRUE(find_zone("Europe/Berlin").has_value());
  // An alias is found under its own name and keeps it, instead of turning into America/New_York.
  EXPECT_EQ(zone_name(zone("US/Eastern")), "US/Eastern");
  for (const char* name : {"", "CEST", "europe/berlin", "UTC ", "Europe/Berlin/"}) {
    EXPECT_FALSE(find_zone(name).has_value()) << name;
  }
}

}  // namespace
}  // namespace vorelane
