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
      const Result<EngineRule> r =
          build_engine_rule(*rule, *start, to_local(start->instant, start->offset), std::nullopt);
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

// A fine rule whose allowed days and times of day never meet on its steps: 65443 s is a
// whole number of weeks' worth of days apart each time 05:00:00 comes round, so it always
// falls on the start's weekday, a Tuesday. No cycle proves that quickly, so the search stops
// at its budget, and says so: the rule fails, it does not end.
TEST(Termination, ASearchPastItsBudgetFailsInsteadOfEnding) {
  const Result<EngineRule> r =
      testing::engine_rule("FREQ=SECONDLY;INTERVAL=65443;BYDAY=MO;BYHOUR=5;BYMINUTE=0;BYSECOND=0",
                           "20240102T000000", "UTC");
  ASSERT_TRUE(r);
  RuleIterator it(*r);
  EXPECT_EQ(it.next(), std::nullopt);
  EXPECT_TRUE(it.failed());
  SetIterator set(r->start, {*r}, {}, {}, {});
  EXPECT_EQ(set.next(), std::nullopt);
  EXPECT_NE(set.failure().find("examined more than"), std::string::npos) << set.failure();
}

// An endless rule minus the same endless rule is proven empty and ends at once.
TEST(Termination, ExcludedForeverEndsTheSet) {
  const Result<EngineRule> rule = testing::engine_rule("FREQ=MINUTELY", "20240101T000000", "UTC");
  ASSERT_TRUE(rule);
  SetIterator set(rule->start, {*rule}, {*rule}, {}, {});
  EXPECT_FALSE(set.next());
  EXPECT_FALSE(set.next());

  // Only the rule excluded for ever ends: an RDATE years later still comes.
  const Result<ZonedDateTime> later = testing::zoned("20300101T000030", "UTC");
  ASSERT_TRUE(later);
  SetIterator with_rdate(rule->start, {*rule}, {*rule}, {*later}, {});
  const std::optional<ZonedDateTime> rdate = with_rdate.next();
  ASSERT_TRUE(rdate);
  EXPECT_EQ(rdate->instant, later->instant);
  EXPECT_FALSE(with_rdate.next());
}

TEST(Termination, BoundedRulesOutliveLongExclusions) {
  // Two years of minutes in a row are excluded, and the rule's last occurrences after them
  // are still delivered, as COUNT requires.
  const uint32_t excluded = (uint32_t{1} << 20) + 1000;
  const std::string count = std::to_string(excluded + 3);
  const Result<EngineRule> rule =
      testing::engine_rule("FREQ=MINUTELY;COUNT=" + count, "20240101T000000", "UTC");
  const Result<EngineRule> exrule = testing::engine_rule(
      "FREQ=MINUTELY;COUNT=" + std::to_string(excluded), "20240101T000000", "UTC");
  ASSERT_TRUE(rule && exrule);
  SetIterator set(rule->start, {*rule}, {*exrule}, {}, {});
  for (uint32_t i = 0; i < 3; ++i) {
    const std::optional<ZonedDateTime> o = set.next();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->instant, rule->start.instant + int64_t{60} * (excluded + i));
  }
  EXPECT_EQ(set.next(), std::nullopt);

  // Bounded but all but endless: SECONDLY until the year 9999 minus itself still ends.
  const Result<EngineRule> seconds =
      testing::engine_rule("FREQ=SECONDLY;UNTIL=99991231T235959Z", "20240101T000000", "UTC");
  ASSERT_TRUE(seconds);
  SetIterator none(seconds->start, {*seconds}, {*seconds}, {}, {});
  EXPECT_FALSE(none.next());
}

}  // namespace
}  // namespace vorelane::expansion

namespace vorelane::expansion {
namespace {

// Starts at both ends of the supported years: every frequency, sparse filters and huge
// intervals end quietly (nothing wraps, nothing past year 262142 is formed).
TEST(Termination, EdgesOfTheSupportedYears) {
  constexpr int64_t kLastSecond = civil::seconds_from_civil(civil::kMaxYear, 12, 31, 23, 59, 59);
  struct Edge {
    DateTime start;
    const char* zone;
  };
  const Edge edges[] = {
      {DateTime{-262143, 1, 1, TimeOfDay{0, 0, 0, std::nullopt}}, "UTC"},
      {DateTime{-262143, 1, 1, TimeOfDay{12, 0, 0, std::nullopt}}, "Pacific/Apia"},
      {DateTime{262142, 12, 31, TimeOfDay{23, 59, 59, std::nullopt}}, "UTC"},
      {DateTime{262142, 12, 31, TimeOfDay{10, 0, 0, std::nullopt}}, "Pacific/Kiritimati"},
      {DateTime{262142, 12, 31, TimeOfDay{23, 0, 0, std::nullopt}}, "America/New_York"},
  };
  const char* rules[] = {
      "FREQ=YEARLY",
      "FREQ=YEARLY;INTERVAL=65535;BYSETPOS=-1;BYDAY=MO",
      "FREQ=YEARLY;BYWEEKNO=53,-53;WKST=SU",
      "FREQ=YEARLY;BYYEARDAY=366,-366;BYMONTH=2,12",
      "FREQ=MONTHLY;BYMONTHDAY=-1,31;BYSETPOS=1,-1",
      "FREQ=MONTHLY;INTERVAL=65535;BYDAY=-1SU",
      "FREQ=WEEKLY;INTERVAL=65535;BYDAY=MO,SU",
      "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29",
      "FREQ=HOURLY;INTERVAL=65535;BYSETPOS=1;BYMINUTE=0,1",
      "FREQ=MINUTELY;INTERVAL=65535;BYMONTH=12;BYMONTHDAY=31",
      "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=29;BYHOUR=23;BYMINUTE=59;BYSECOND=59",
      "FREQ=SECONDLY;INTERVAL=65535",
      "FREQ=SECONDLY;COUNT=3",
  };
  for (const Edge& edge : edges) {
    const std::optional<Zone> zone = find_zone(edge.zone);
    ASSERT_TRUE(zone);
    const Result<ZonedDateTime> start = to_zoned(edge.start, *zone);
    ASSERT_TRUE(start) << start.error();
    // Without UNTIL, and with UNTIL at the last second of the supported years.
    for (const std::optional<UtcSeconds> until :
         {std::optional<UtcSeconds>{}, std::optional<UtcSeconds>{UtcSeconds{kLastSecond}}})
      for (const char* text : rules) {
        SCOPED_TRACE(std::string(edge.zone) + " " + std::to_string(edge.start.year) + " " + text +
                     (until ? " until the end" : ""));
        if (until && *until < start->instant) continue;  // New York's last hour is later
        const std::optional<RRule> rule = testing::parse_rule_text(text);
        ASSERT_TRUE(rule);
        const Result<EngineRule> r =
            build_engine_rule(*rule, *start, wall_seconds(edge.start), until);
        ASSERT_TRUE(r) << r.error();
        RuleIterator it(*r);
        UtcSeconds last{INT64_MIN};
        int n = 0;
        for (; n < 6; ++n) {
          const std::optional<Occurrence> o = it.next();
          if (!o) break;
          EXPECT_GT(o->instant, last);
          EXPECT_GE(o->instant, start->instant);
          const int64_t year =
              civil::civil_from_days(civil::floor_div(to_local(o->instant, o->offset).value, 86400))
                  .year;
          EXPECT_LE(year, civil::kMaxYear) << testing::wall_text(*o);
          last = o->instant;
        }
        // From the last day, little is left: the start, or COUNT=3 seconds.
        if (edge.start.year > 0) {
          EXPECT_LE(n, 3);
        }
        if (n < 6) {
          EXPECT_EQ(it.next(), std::nullopt);
        }
      }
  }
}

}  // namespace
}  // namespace vorelane::expansion
