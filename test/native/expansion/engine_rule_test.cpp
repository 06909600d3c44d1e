// The engine rule: defaults taken from the start, normalised lists, and the checks with
// their exact messages and order.
#include <gtest/gtest.h>

#include "test/native/expansion/expand_util.h"

namespace vorelane::expansion {
namespace {

using testing::engine_rule;

// Rule text is turned into an EngineRule here, and either the whole error string or the resulting
// lists are compared. The check tests go through testing::engine_rule, which parses the rule and
// the start, reads UNTIL in the zone and hands all of it to build_engine_rule. The table of
// defaults calls build_engine_rule itself, with a start whose wall time has no zero in hour,
// minute or second, so that a copied value shows. Messages are matched in full, so a change of
// wording in the builder has to be made here too.
struct CheckCase {
  const char* rule;
  const char* start;  // floating wall time, or UTC with Z
  const char* zone;
  const char* message;  // after "RRule validation error: "; empty: the rule is accepted
};

// Several rows break more than one limit, so the expected message shows which fault is reported.
// BYSETPOS=40,-32 names -32, the smaller of two bad values, and BYMONTHDAY=40,-40,0 names 0,
// because zero is looked for before the range. The numbered groups follow the order of the checks.
// In the second row 13:00 UTC is 09:00 at -04:00, so an UNTIL equal to the start is accepted.
const CheckCase kChecks[] = {
    // 1: UNTIL before the start, in UTC and with the start's own offset.
    {"FREQ=DAILY;UNTIL=19970901T000000Z", "19970902T090000", "America/New_York",
     "`UNTIL` is `1997-09-01T00:00:00+00:00`, but `DTSTART` (`1997-09-02T09:00:00-04:00`) is "
     "later. That should not be happening."},
    {"FREQ=DAILY;UNTIL=19970902T130000Z", "19970902T090000", "America/New_York", ""},
    // 2: set positions.
    {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=0,40", "20240101T000000Z", "UTC",
     "`BYSETPOS` can't be `0`, must be larger or smaller then `0`."},
    {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=40,-32", "20240101T000000Z", "UTC",
     "`BYSETPOS` is `-32`, but with the current frequency (MONTHLY) is not allowed outside the "
     "range: `-31..=31`."},
    {"FREQ=HOURLY;BYMINUTE=1;BYSETPOS=25", "20240101T000000Z", "UTC",
     "`BYSETPOS` is `25`, but with the current frequency (HOURLY) is not allowed outside the "
     "range: `-24..=24`."},
    {"FREQ=YEARLY;BYSETPOS=366,-366", "20240101T000000Z", "UTC", ""},
    {"FREQ=SECONDLY;BYSETPOS=1", "20240101T000000Z", "UTC",
     "BYSETPOS should only be used in conjunction with another BYxxx rule part."},
    {"FREQ=DAILY;BYSETPOS=1", "20240101T000000Z", "UTC", ""},  // the start fills BYHOUR..
    // 3: month days.
    {"FREQ=MONTHLY;BYMONTHDAY=0", "20240101T000000Z", "UTC",
     "`BYMONTHDAY` can't be `0`, must be larger or smaller then `0`."},
    {"FREQ=MONTHLY;BYMONTHDAY=40,-40,0", "20240101T000000Z", "UTC",
     "`BYMONTHDAY` can't be `0`, must be larger or smaller then `0`."},
    {"FREQ=MONTHLY;BYMONTHDAY=40,-40", "20240101T000000Z", "UTC",
     "`BYMONTHDAY` is `-40`, but is not allowed outside the range: `-31..=31`."},
    {"FREQ=WEEKLY;BYMONTHDAY=-1", "20240101T000000Z", "UTC",
     "`BYMONTHDAY` can not be used with the current frequency (WEEKLY)."},
    // 4: year days.
    {"FREQ=YEARLY;BYYEARDAY=0", "20240101T000000Z", "UTC",
     "`BYYEARDAY` can't be `0`, must be larger or smaller then `0`."},
    {"FREQ=YEARLY;BYYEARDAY=367", "20240101T000000Z", "UTC",
     "`BYYEARDAY` is `367`, but is not allowed outside the range: `-366..=366`."},
    {"FREQ=DAILY;BYYEARDAY=1", "20240101T000000Z", "UTC",
     "`BYYEARDAY` can not be used with the current frequency (DAILY)."},
    {"FREQ=HOURLY;BYYEARDAY=1", "20240101T000000Z", "UTC", ""},
    // 5: week numbers.
    {"FREQ=YEARLY;BYWEEKNO=0", "20240101T000000Z", "UTC",
     "`BYWEEKNO` can't be `0`, must be larger or smaller then `0`."},
    {"FREQ=YEARLY;BYWEEKNO=54", "20240101T000000Z", "UTC",
     "`BYWEEKNO` is `54`, but is not allowed outside the range: `-53..=53`."},
    {"FREQ=MONTHLY;BYWEEKNO=1", "20240101T000000Z", "UTC",
     "`BYWEEKNO` can not be used with the current frequency (MONTHLY)."},
    // 6: ordinals; the smallest failing value is named (every bound: OrdinalBounds).
    {"FREQ=YEARLY;BYDAY=53MO,0TU,-53WE", "20240101T000000Z", "UTC", ""},
    {"FREQ=MONTHLY;BYDAY=9FR,-6FR,6MO", "20240101T000000Z", "UTC",
     "`BYDAY` is `-6`, but with the current frequency (MONTHLY) is not allowed outside the "
     "range: `-5..=5`."},
    {"FREQ=WEEKLY;BYDAY=9MO", "20240101T000000Z", "UTC",
     "`BYDAY` is `9`, but with the current frequency (WEEKLY) is not allowed outside the "
     "range: `-8..=8`."},
    // 7-9: times of day; the smallest failing value is named.
    {"FREQ=DAILY;BYHOUR=30,24", "20240101T000000Z", "UTC",
     "`BYHOUR` is `24`, but is not allowed outside the range: `0..=23`."},
    {"FREQ=DAILY;BYMINUTE=60", "20240101T000000Z", "UTC",
     "`BYMINUTE` is `60`, but is not allowed outside the range: `0..=59`."},
    {"FREQ=DAILY;BYSECOND=61,60", "20240101T000000Z", "UTC",
     "`BYSECOND` is `60`, but is not allowed outside the range: `0..=59`."},
    // Order: the first failing check wins.
    {"FREQ=WEEKLY;BYMONTHDAY=1;BYHOUR=99;BYSETPOS=0", "20240101T000000Z", "UTC",
     "`BYSETPOS` can't be `0`, must be larger or smaller then `0`."},
    {"FREQ=WEEKLY;BYMONTHDAY=1;BYHOUR=99;UNTIL=20000101T000000Z", "20240101T000000Z", "UTC",
     "`UNTIL` is `2000-01-01T00:00:00+00:00`, but `DTSTART` (`2024-01-01T00:00:00+00:00`) is "
     "later. That should not be happening."},
    {"FREQ=MONTHLY;BYYEARDAY=1;BYWEEKNO=1", "20240101T000000Z", "UTC",
     "`BYYEARDAY` can not be used with the current frequency (MONTHLY)."},
    // What is never checked.
    {"FREQ=DAILY;COUNT=0;INTERVAL=0;UNTIL=20300101T000000Z", "20240101T000000Z", "UTC", ""},
};

TEST(EngineRuleChecks, MessagesAndOrder) {
  for (const CheckCase& c : kChecks) {
    // Adds the rule text to each failure in this round; without it a mismatch would not say which
    // row it came from.
    SCOPED_TRACE(c.rule);
    const Result<EngineRule> rule = engine_rule(c.rule, c.start, c.zone);
    if (*c.message == 0) {
      // The streamed error() is evaluated only when the expectation fails, which is just when the
      // result holds an error instead of a rule.
      EXPECT_TRUE(rule.has_value()) << rule.error();
    } else {
      // An accepted rule has no error to read, so the test must stop before the next line. Later
      // rows are then not run.
      ASSERT_FALSE(rule.has_value());
      EXPECT_EQ(rule.error(), std::string("RRule validation error: ") + c.message);
    }
  }
}

// Each frequency's BYDAY ordinals run from -bound to bound: both ends pass, one past either
// end fails with the range printed.
TEST(EngineRuleChecks, OrdinalBounds) {
  // The bounds neither rise nor fall with the frequency (53 for YEARLY and DAILY, 4 for HOURLY
  // between them and 9), so each one is pinned by its own row.
  const struct {
    const char* frequency;
    int bound;
  } rows[] = {
      {"YEARLY", 53}, {"MONTHLY", 5},  {"WEEKLY", 8},   {"DAILY", 53},
      {"HOURLY", 4},  {"MINUTELY", 9}, {"SECONDLY", 9},
  };
  for (const auto& row : rows) {
    const std::string freq = std::string("FREQ=") + row.frequency;
    const std::string bound = std::to_string(row.bound);
    // For MONTHLY this gives `-5..=5` in backquotes, together with the full stop that closes the
    // message.
    const std::string range = "`-" + bound + "..=" + bound + "`.";
    // Both limits share one rule, BYDAY=-5MO,5FR for MONTHLY, so a single acceptance covers the
    // two ends.
    const Result<EngineRule> ends =
        engine_rule(freq + ";BYDAY=-" + bound + "MO," + bound + "FR", "20240101T000000Z", "UTC");
    EXPECT_TRUE(ends.has_value()) << freq << ": " << ends.error();
    // A bound of 5 gives -6 and 6. Each needs a rule of its own: with both in one list only the
    // smaller would be named, and the upper end would go untested.
    for (const int past : {-row.bound - 1, row.bound + 1}) {
      const std::string text = freq + ";BYDAY=" + std::to_string(past) + "TU";
      const Result<EngineRule> rule = engine_rule(text, "20240101T000000Z", "UTC");
      ASSERT_FALSE(rule.has_value()) << text;
      EXPECT_EQ(rule.error(), "RRule validation error: `BYDAY` is `" + std::to_string(past) +
                                  "`, but with the current frequency (" + row.frequency +
                                  ") is not allowed outside the range: " + range)
          << text;
    }
  }
}

// Seconds of the offset are written only when they are not zero. 3208 is 53 * 60 + 28, hence
// +00:53:28, while an offset of 0 stays at +00:00 and is not shortened to Z.
TEST(EngineRuleChecks, OffsetWithSecondsIsWrittenInFull) {
  EXPECT_EQ(format_rfc3339(UtcSeconds{0}, 0), "1970-01-01T00:00:00+00:00");
  // The sign stands for the whole offset: -5400 is -01:30, not -2 hours plus 30 minutes, and it
  // moves the wall time back into the previous day.
  EXPECT_EQ(format_rfc3339(UtcSeconds{0}, -(3600 + 1800)), "1969-12-31T22:30:00-01:30");
  EXPECT_EQ(format_rfc3339(UtcSeconds{0}, 3208), "1970-01-01T00:53:28+00:53:28");
}

// The start fills only what the frequency leaves open. HOURLY takes minute 15 and second 30 but no
// hour, MINUTELY takes just the second, and SECONDLY takes nothing.
TEST(EngineRuleDefaults, FromTheStartWallTime) {
  // 1997-09-02 is a Tuesday; 09:15:30 local in New York.
  struct Row {
    const char* rule;
    std::vector<uint8_t> months;
    std::vector<int8_t> month_days;
    std::vector<uint8_t> hours, minutes, seconds;
    // Just the number of entries; their values are compared after the loop.
    size_t weekdays;
  };
  // A plain YEARLY rule takes month 9 and day 2 from the start, but BYDAY=MO already chooses days,
  // so both lists stay empty there. BYMONTH=3,1,3 replaces the month alone: it comes out sorted
  // without the repeat, and day 2 is still filled in.
  const Row rows[] = {
      {"FREQ=YEARLY", {9}, {2}, {9}, {15}, {30}, 0},
      {"FREQ=YEARLY;BYMONTH=3,1,3", {1, 3}, {2}, {9}, {15}, {30}, 0},
      {"FREQ=YEARLY;BYDAY=MO", {}, {}, {9}, {15}, {30}, 1},
      {"FREQ=MONTHLY", {}, {2}, {9}, {15}, {30}, 0},
      {"FREQ=WEEKLY", {}, {}, {9}, {15}, {30}, 1},
      {"FREQ=DAILY;BYHOUR=8,8,7", {}, {}, {7, 8}, {15}, {30}, 0},
      {"FREQ=HOURLY", {}, {}, {}, {15}, {30}, 0},
      {"FREQ=MINUTELY", {}, {}, {}, {}, {30}, 0},
      {"FREQ=SECONDLY", {}, {}, {}, {}, {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    const std::optional<RRule> parsed = testing::parse_rule_text(row.rule);
    ASSERT_TRUE(parsed);
    const Result<ZonedDateTime> start = testing::zoned("19970902T091530", "America/New_York");
    ASSERT_TRUE(start);
    // The wall time is worked back from the instant: 13:15:30 UTC at -04:00 is 09:15:30 again.
    // None of the rows has an UNTIL, so none is passed.
    const Result<EngineRule> r =
        build_engine_rule(*parsed, *start, to_local(start->instant, start->offset), std::nullopt);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->months, row.months);
    EXPECT_EQ(r->month_days, row.month_days);
    EXPECT_EQ(r->hours, row.hours);
    EXPECT_EQ(r->minutes, row.minutes);
    EXPECT_EQ(r->seconds, row.seconds);
    EXPECT_EQ(r->weekdays.size(), row.weekdays);
    // None of the rows sets INTERVAL or WKST, so these two values are defaults and must be the
    // same for each.
    EXPECT_EQ(r->interval, 1u);
    EXPECT_EQ(r->week_start, Weekday::Monday);
  }
  // The weekly default is the start's weekday, without an ordinal.
  const Result<EngineRule> weekly = engine_rule("FREQ=WEEKLY", "19970902T090000", "UTC");
  ASSERT_TRUE(weekly);
  EXPECT_EQ(weekly->weekdays, (std::vector<NWeekday>{{Weekday::Tuesday, std::nullopt}}));
  // Duplicated weekday entries collapse; an entry with and one without n stay apart.
  const Result<EngineRule> days =
      engine_rule("FREQ=MONTHLY;BYDAY=1MO,MO,1MO,MO,-1FR", "19970902T090000", "UTC");
  ASSERT_TRUE(days);
  // Vectors compare in order, so this pins the sorting as well. The entry without n comes first,
  // then -1, then 1: the ordinal counts before the weekday, or Monday's two entries would stand
  // together.
  EXPECT_EQ(days->weekdays, (std::vector<NWeekday>{{Weekday::Monday, std::nullopt},
                                                   {Weekday::Friday, int16_t{-1}},
                                                   {Weekday::Monday, int16_t{1}}}));
  // A DATE start has the wall time 00:00:00.
  const Result<EngineRule> date = engine_rule("FREQ=DAILY", "19970902", "Europe/Berlin");
  ASSERT_TRUE(date);
  // One entry of 0, which is not the same as an empty list: midnight is a default taken from the
  // start like any other hour.
  EXPECT_EQ(date->hours, std::vector<uint8_t>{0});
}

}  // namespace
}  // namespace vorelane::expansion
