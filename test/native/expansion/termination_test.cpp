// Rules that can produce little or nothing end without error instead of searching for ever;
// COUNT, UNTIL and interval 0 bound the rest. (No timing is asserted: a rule that failed to
// end would hang here and be stopped by the test timeout.)
#include <gtest/gtest.h>

#include "lib/expansion/set_iterator.h"
#include "test/native/expansion/expand_util.h"

namespace vorelane::expansion {
namespace {

struct Row {
  const char* rule;
  const char* start;
  std::vector<std::string> expected;  // everything the rule yields (asked for one more)
};

TEST(Termination, DeadEndsAndSparseRules) {
  const Row rows[] = {
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", "20240101T000000", {}},
      {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=31", "20240101T000000", {}},
      {"FREQ=HOURLY;INTERVAL=2;BYHOUR=1", "20240101T040000", {}},
      {"FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30", "20240101T000000", {}},
      {"FREQ=MINUTELY;INTERVAL=2;BYMINUTE=1,3,59", "20240101T000000", {}},
      {"FREQ=YEARLY;BYYEARDAY=366;BYMONTH=1", "20240101T000000", {}},
      {"FREQ=WEEKLY;BYDAY=MO;BYSETPOS=2", "20240101T000000", {}},
      {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6", "20240101T000000", {}},
      {"FREQ=DAILY;BYSETPOS=2", "20240101T000000", {}},
      {"FREQ=DAILY;INTERVAL=7;BYDAY=TU", "20240101T000000", {}},  // always a Monday
      {"FREQ=HOURLY;INTERVAL=168;BYDAY=TU", "20240101T000000", {}},
      {"FREQ=DAILY;INTERVAL=0", "20240101T000000", {}},
      {"FREQ=DAILY;COUNT=0", "20240101T000000", {}},
      {"FREQ=YEARLY;INTERVAL=65535",
       "20240101T000000",
       {"20240101T000000", "675590101T000000", "1330940101T000000", "1986290101T000000"}},
      // Every 7 s meets midnight once a week (7 and 86400 are coprime: lcm is 7 days).
      {"FREQ=SECONDLY;INTERVAL=7;BYHOUR=0;BYMINUTE=0;BYSECOND=0;COUNT=3",
       "20240101T000000",
       {"20240101T000000", "20240108T000000", "20240115T000000"}},
      // 29 February, which four years out of 400 skip.
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;COUNT=3",
       "20960101T000000",
       {"20960229T000000", "21040229T000000", "21080229T000000"}},
      {"FREQ=MONTHLY;BYMONTHDAY=31;COUNT=3",
       "20240201T000000",
       {"20240331T000000", "20240531T000000", "20240731T000000"}},
      {"FREQ=YEARLY;UNTIL=20260101T000000Z",
       "20240101T000000",
       {"20240101T000000", "20250101T000000", "20260101T000000"}},  // UNTIL is inclusive
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    EXPECT_EQ(testing::expand(row.rule, row.start, "UTC", row.expected.size() + 1), row.expected);
  }
}

TEST(Termination, EndsAtTheLastSupportedYear) {
  for (const char* name : {"UTC", "Europe/Berlin", "America/New_York"}) {
    SCOPED_TRACE(name);
    const std::optional<Zone> zone = find_zone(name);
    ASSERT_TRUE(zone);
    const Result<ZonedDateTime> start =
        to_zoned(DateTime{262140, 1, 1, TimeOfDay{9, 0, 0, std::nullopt}}, *zone);
    ASSERT_TRUE(start) << start.error();
    for (const char* text : {"FREQ=DAILY", "FREQ=WEEKLY;BYDAY=MO,TH", "FREQ=HOURLY;BYHOUR=9"}) {
      SCOPED_TRACE(text);
      const std::optional<RRule> rule = testing::parse_rule_text(text);
      const Result<EngineRule> r = build_engine_rule(*rule, *start, std::nullopt);
      ASSERT_TRUE(r);
      RuleIterator it(*r);
      size_t n = 0;
      std::optional<Occurrence> last;
      while (std::optional<Occurrence> o = it.next()) last = o, ++n;
      if (std::string_view(text) != "FREQ=WEEKLY;BYDAY=MO,TH") {
        EXPECT_EQ(n, 366u + 365u + 365u);  // 262140 is a leap year
      }
      ASSERT_TRUE(last);
      EXPECT_EQ(testing::wall_text(*last).substr(0, 6), "262142");
      EXPECT_EQ(it.next(), std::nullopt);
    }
  }
}

TEST(Termination, ExcludedForeverEndsTheSet) {
  const Result<EngineRule> rule = testing::engine_rule("FREQ=MINUTELY", "20240101T000000", "UTC");
  ASSERT_TRUE(rule);
  SetIterator set(rule->start, {*rule}, {*rule}, {}, {});
  EXPECT_EQ(set.next(), std::nullopt);
  EXPECT_EQ(set.next(), std::nullopt);
}

}  // namespace
}  // namespace vorelane::expansion
