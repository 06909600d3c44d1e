// Long runs of excluded occurrences: what an EXRULE provably removes, the runs skipped or
// ended on that proof, and the runs that can only be scanned, which end in a clear failure
// rather than a short answer. No timing is asserted; a run that was scanned one by one
// where a proof applies would show as a test that takes minutes.
#include "lib/expansion/exclusion.h"

#include <gtest/gtest.h>

#include <random>

#include "lib/expansion/set_iterator.h"
#include "test/native/expansion/expand_util.h"

namespace vorelane::expansion {
namespace {

EngineRule rule(const std::string& text, const char* start, const char* zone) {
  Result<EngineRule> r = testing::engine_rule(text, start, zone);
  EXPECT_TRUE(r) << text << ": " << r.error();
  return *r;
}

UtcSeconds instant(const char* text, const char* zone) {
  const Result<ZonedDateTime> z = testing::zoned(text, zone);
  EXPECT_TRUE(z) << z.error();
  return z ? z->instant : UtcSeconds{0};
}

// Wall texts of the first `limit` occurrences; "FAILED" after them when the set gave up.
std::vector<std::string> take(SetIterator& set, size_t limit) {
  std::vector<std::string> out;
  while (out.size() < limit) {
    const std::optional<ZonedDateTime> z = set.next();
    if (!z) {
      if (!set.failure().empty()) out.push_back("FAILED");
      break;
    }
    out.push_back(testing::wall_text({z->instant, z->offset}));
  }
  return out;
}

TEST(Coverage, PatternsAnEXRULEProvablyRemoves) {
  constexpr int64_t kNone = 1;  // marks a row whose pair proves nothing
  const char* start = "20240101T090000";
  const int64_t start_wall = civil::seconds_from_civil(2024, 1, 1, 9, 0, 0);
  const int64_t start_day = civil::seconds_from_civil(2024, 1, 1, 0, 0, 0);
  const int64_t until = instant("20251231T235900Z", "UTC").value;
  struct Row {
    const char* rule;
    const char* exrule;
    int64_t from_wall;  // kNone: no coverage
    int64_t through;
  };
  const Row rows[] = {
      // The same pattern: every candidate, through the EXRULE's end.
      {"FREQ=MINUTELY", "FREQ=MINUTELY", INT64_MIN, INT64_MAX},
      {"FREQ=MINUTELY", "FREQ=MINUTELY;UNTIL=20251231T235900Z", INT64_MIN, until},
      {"FREQ=MONTHLY;BYDAY=-1FR;BYSETPOS=1", "FREQ=MONTHLY;BYDAY=-1FR;BYSETPOS=1", INT64_MIN,
       INT64_MAX},
      {"FREQ=DAILY;COUNT=5", "FREQ=DAILY;COUNT=5", INT64_MIN, INT64_MAX},
      {"FREQ=DAILY;COUNT=5", "FREQ=DAILY;COUNT=9", INT64_MIN, INT64_MAX},
      {"FREQ=DAILY;COUNT=9", "FREQ=DAILY;COUNT=5", kNone, 0},  // the rule outlives it
      {"FREQ=DAILY", "FREQ=DAILY;COUNT=5", kNone, 0},
      {"FREQ=DAILY", "FREQ=DAILY;INTERVAL=2", kNone, 0},
      {"FREQ=DAILY", "FREQ=DAILY;BYHOUR=10", kNone, 0},
      // A fine EXRULE admitting every time of day the rule uses, from its first period on.
      {"FREQ=DAILY", "FREQ=SECONDLY", start_wall, INT64_MAX},
      {"FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;BYHOUR=2;BYMINUTE=30", "FREQ=SECONDLY", start_wall,
       INT64_MAX},
      {"FREQ=DAILY", "FREQ=MINUTELY;UNTIL=20251231T235900Z", start_wall, until},
      {"FREQ=DAILY", "FREQ=HOURLY", start_wall, INT64_MAX},  // at :00:00 like the rule
      {"FREQ=DAILY;BYMINUTE=0,30", "FREQ=HOURLY", kNone, 0},
      {"FREQ=DAILY;BYHOUR=9,17", "FREQ=MINUTELY;BYHOUR=8,9,17;BYSECOND=0", start_wall, INT64_MAX},
      {"FREQ=DAILY;BYHOUR=9,17", "FREQ=MINUTELY;BYHOUR=8,9", kNone, 0},
      {"FREQ=SECONDLY", "FREQ=SECONDLY;BYHOUR=1", kNone, 0},  // the rule uses every hour
      {"FREQ=WEEKLY;BYDAY=MO", "FREQ=SECONDLY;BYDAY=MO", start_wall, INT64_MAX},
      {"FREQ=MONTHLY;BYDAY=1MO", "FREQ=SECONDLY;BYDAY=1MO", start_wall, INT64_MAX},
      {"FREQ=WEEKLY;BYDAY=MO", "FREQ=SECONDLY;BYDAY=TU", kNone, 0},
      {"FREQ=DAILY", "FREQ=SECONDLY;COUNT=100000", kNone, 0},
      {"FREQ=DAILY", "FREQ=SECONDLY;INTERVAL=2", kNone, 0},
      {"FREQ=DAILY", "FREQ=SECONDLY;BYSETPOS=1;BYSECOND=0", kNone, 0},
      {"FREQ=DAILY", "FREQ=SECONDLY;INTERVAL=0", kNone, 0},
      // Every day at the times the rule uses, from the start's day on.
      {"FREQ=MONTHLY", "FREQ=DAILY", start_day, INT64_MAX},
      {"FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", "FREQ=DAILY;UNTIL=20251231T235900Z", start_day, until},
      {"FREQ=WEEKLY;BYHOUR=9,17", "FREQ=DAILY;BYHOUR=8,9,17", start_day, INT64_MAX},
      {"FREQ=DAILY", "FREQ=DAILY;BYHOUR=9,10", start_day, INT64_MAX},
      {"FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=5", "FREQ=DAILY;BYMONTH=3;BYMONTHDAY=5", start_day,
       INT64_MAX},
      // Day lists that admit the rule's: each kind the EXRULE lists, the rule lists within it.
      {"FREQ=YEARLY;BYMONTH=3", "FREQ=DAILY;BYMONTH=3,4", start_day, INT64_MAX},
      {"FREQ=WEEKLY;BYDAY=MO", "FREQ=DAILY;BYDAY=MO,TU", start_day, INT64_MAX},
      {"FREQ=WEEKLY", "FREQ=MINUTELY;BYSECOND=0;BYDAY=MO,TH", start_wall, INT64_MAX},  // Mondays
      {"FREQ=MONTHLY;BYDAY=1MO,-1FR", "FREQ=HOURLY;BYDAY=MO,FR", start_wall, INT64_MAX},
      {"FREQ=WEEKLY", "FREQ=MINUTELY;BYSECOND=0;BYDAY=SA,TH", kNone, 0},
      {"FREQ=DAILY", "FREQ=HOURLY;BYMONTH=1", kNone, 0},  // the rule runs all year
      {"FREQ=MONTHLY;BYDAY=1MO", "FREQ=DAILY;BYMONTHDAY=1,2,3,4,5,6,7", kNone, 0},
      {"FREQ=MONTHLY;BYMONTHDAY=31", "FREQ=DAILY;BYMONTHDAY=-1", kNone, 0},  // not read as one
      {"FREQ=HOURLY", "FREQ=DAILY", kNone, 0},  // the rule uses every hour
      {"FREQ=MONTHLY", "FREQ=DAILY;BYHOUR=10", kNone, 0},
      {"FREQ=MONTHLY", "FREQ=DAILY;INTERVAL=2", kNone, 0},
      {"FREQ=MONTHLY", "FREQ=DAILY;COUNT=1000", kNone, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.rule) + " minus " + row.exrule);
    const std::optional<Coverage> c =
        coverage(rule(row.rule, start, "Europe/Berlin"), rule(row.exrule, start, "Europe/Berlin"));
    if (row.from_wall == kNone) {
      EXPECT_FALSE(c.has_value());
      continue;
    }
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->from_wall.value, row.from_wall);
    EXPECT_EQ(c->through_instant.value, row.through);
  }
}

// Runs that used to cut the rule after a budget, giving a short answer: each now gives the
// occurrences after the run, on every path (from the start, and by seek as between() does).
TEST(ExclusionRuns, ARunCoveredUpToAnUntilIsSkipped) {
  struct Row {
    const char* start;
    const char* zone;
    const char* rule;
    const char* exrule;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"20240101T000000Z",
       "UTC",
       "FREQ=MINUTELY",
       "FREQ=MINUTELY;UNTIL=20251231T235900Z",
       {"20260101T000000", "20260101T000100", "20260101T000200"}},
      {"20240101T000000Z",
       "UTC",
       "FREQ=SECONDLY;UNTIL=20240501T000000Z",
       "FREQ=SECONDLY;UNTIL=20240430T000000Z",
       {"20240430T000001", "20240430T000002", "20240430T000003"}},
      // A fine EXRULE that admits the rule's times: DAILY 09:00 in Berlin, minus every
      // minute until the end of 2025 (endless: asked for one more than shown, it gives it).
      {"20240101T090000",
       "Europe/Berlin",
       "FREQ=DAILY",
       "FREQ=MINUTELY;UNTIL=20251231T235900Z",
       {"20260101T090000", "20260102T090000", "20260103T090000"}},
      // Both ends with COUNT: the rule outlives the EXRULE by three, which stay (scanned).
      {"20240101T000000Z",
       "UTC",
       "FREQ=MINUTELY;COUNT=1049579",
       "FREQ=MINUTELY;COUNT=1049576",
       {"20251229T205600", "20251229T205700", "20251229T205800"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.rule) + " minus " + row.exrule);
    const EngineRule r = rule(row.rule, row.start, row.zone);
    const EngineRule x = rule(row.exrule, row.start, row.zone);
    SetIterator set(r.start, {r}, {x}, {}, {});
    // A rule that ends after its last expected occurrence is asked for one more.
    const size_t ask = r.count ? row.expected.size() + 1 : row.expected.size();
    EXPECT_EQ(take(set, ask), row.expected);
    SetIterator sought(r.start, {r}, {x}, {}, {});
    sought.seek(r.start.instant + 3600);
    EXPECT_EQ(take(sought, ask), row.expected);
  }
}

// Sets that are empty, proven so without scanning: an endless EXRULE covering the rule
// ends it at once, whatever its COUNT; an RDATE after it still comes.
TEST(ExclusionRuns, AnEndlessCoverEndsTheRule) {
  const char* start = "20240101T090000";
  const char* berlin = "Europe/Berlin";
  const EngineRule seconds = rule("FREQ=SECONDLY", start, berlin);
  const std::vector<EngineRule> eight(8, seconds);
  for (const char* text :
       {"FREQ=DAILY", "FREQ=DAILY;COUNT=4294967295", "FREQ=HOURLY;BYMINUTE=5,10",
        "FREQ=MINUTELY;BYSECOND=1,59", "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3;BYHOUR=2;BYMINUTE=30"}) {
    SCOPED_TRACE(text);
    const EngineRule r = rule(text, start, berlin);
    SetIterator one(r.start, {r}, {seconds}, {}, {});
    EXPECT_EQ(take(one, 1), std::vector<std::string>{});
    SetIterator many(r.start, {r}, eight, {}, {});
    EXPECT_EQ(take(many, 1), std::vector<std::string>{});
  }
  const EngineRule minutely = rule("FREQ=MINUTELY", start, "UTC");
  SetIterator with_rdate(minutely.start, {minutely}, {minutely},
                         {*testing::zoned("20300101T000030", "UTC")}, {});
  EXPECT_EQ(take(with_rdate, 2), std::vector<std::string>{"20300101T000030"});

  // With COUNT, a start near a change of offset: the candidates up to where the zone is
  // steady are still produced and excluded one by one, none is kept.
  const EngineRule hourly = rule("FREQ=HOURLY;COUNT=5", "20240331T013000", berlin);
  const EngineRule every = rule("FREQ=SECONDLY", "20240331T013000", berlin);
  SetIterator near_change(hourly.start, {hourly}, {every}, {}, {});
  EXPECT_EQ(take(near_change, 1), std::vector<std::string>{});
}

// A run no pattern proves is scanned; past the budget the set fails rather than ending. Every
// EXRULE minute at :00 with a COUNT of ten million (19 years) removes the rule's minutes.
TEST(ExclusionRuns, AnUnprovenRunPastTheBudgetFails) {
  const char* start = "20240101T000000Z";
  const EngineRule minutes = rule("FREQ=MINUTELY", start, "UTC");
  const EngineRule exrule = rule("FREQ=SECONDLY;BYSECOND=0;COUNT=10000000", start, "UTC");
  SetIterator set(minutes.start, {minutes}, {exrule}, {}, {});
  EXPECT_EQ(take(set, 1), std::vector<std::string>{"FAILED"});
  EXPECT_NE(set.failure().find("Gave up"), std::string::npos) << set.failure();
  EXPECT_EQ(set.next(), std::nullopt);  // and it stays failed
  EXPECT_FALSE(set.failure().empty());

  // A window that ends inside the run stops at its end: nothing, and no failure.
  SetIterator early(minutes.start, {minutes}, {exrule}, {}, {});
  early.stop_after(minutes.start.instant + 86400);
  EXPECT_EQ(take(early, 1), std::vector<std::string>{});
  EXPECT_TRUE(early.failure().empty());

  // A shorter run within the budget is scanned to its end.
  const EngineRule shorter = rule("FREQ=SECONDLY;BYSECOND=0;COUNT=100000", start, "UTC");
  SetIterator scanned(minutes.start, {minutes}, {shorter}, {}, {});
  EXPECT_EQ(take(scanned, 1), std::vector<std::string>{"20240310T104000"});
}

// Randomised: sets whose EXRULEs share or cover the rule's pattern give what a plain merge
// of independent iterations gives (rule occurrences not among the EXRULE occurrences).
TEST(ExclusionRuns, ProofsAgreeWithAPlainDifference) {
  std::mt19937 random(20241225);
  const auto pick = [&](std::initializer_list<const char*> list) {
    return *(list.begin() + std::uniform_int_distribution<size_t>(0, list.size() - 1)(random));
  };
  const char* zones[] = {"UTC", "Europe/Berlin", "Australia/Lord_Howe", "America/Sao_Paulo"};
  for (int i = 0; i < 300; ++i) {
    const char* zone = zones[i % 4];
    const char* start = pick({"20240331T013000", "20241027T023000", "20241006T021500",
                              "20181103T233000", "20240101T090000"});
    const std::string base =
        pick({"FREQ=DAILY", "FREQ=HOURLY;INTERVAL=5", "FREQ=MINUTELY;INTERVAL=37",
              "FREQ=WEEKLY;BYDAY=MO,SA;BYHOUR=0,2,23", "FREQ=DAILY;BYHOUR=0,1,2,3;BYMINUTE=30"});
    const std::string rule_text = base + pick({"", ";COUNT=40", ";UNTIL=20250101T000000Z"});
    const std::string ex_text =
        pick({"same", "FREQ=SECONDLY", "FREQ=MINUTELY;BYSECOND=0,30",
              "FREQ=HOURLY;BYMINUTE=0,30;BYSECOND=0", "FREQ=DAILY;BYHOUR=0,1,2,3,23;BYMINUTE=15,30",
              "FREQ=DAILY;BYHOUR=0,2,23,9;BYMINUTE=0,15,30;BYSECOND=0",
              "FREQ=DAILY;BYDAY=MO,SA,SU;BYHOUR=0,2,23,9;BYMINUTE=0,15,30;BYSECOND=0",
              "FREQ=MINUTELY;BYMONTH=3,4,10,11;BYSECOND=0"});
    const std::string ex_end = pick({"", ";UNTIL=20240402T000000Z", ";UNTIL=20181104T060000Z"});
    const std::string exrule_text = (ex_text == "same" ? base : ex_text) + ex_end;
    SCOPED_TRACE(rule_text + " minus " + exrule_text + " from " + start + " " + zone);
    const Result<EngineRule> r = testing::engine_rule(rule_text, start, zone);
    const Result<EngineRule> x = testing::engine_rule(exrule_text, start, zone);
    if (!r || !x) continue;  // an UNTIL before the start

    // The reference: the rule's occurrences, at most 3000 of them, minus every EXRULE
    // occurrence, both from iterations that know nothing of each other.
    RuleIterator plain(*r);
    RuleIterator ex(*x);
    std::vector<std::string> expected;
    std::optional<Occurrence> e = ex.next();
    bool whole = true;  // the reference saw the rule end
    for (int seen = 0; expected.size() < 40; ++seen) {
      if (seen == 3000) {
        whole = false;
        break;
      }
      const std::optional<Occurrence> o = plain.next();
      if (!o) break;
      if (e && e->instant < o->instant) {
        ex.seek(o->instant);  // no EXRULE here has COUNT
        e = ex.next();
      }
      if (e && e->instant == o->instant) continue;
      expected.push_back(testing::wall_text(*o));
    }
    SetIterator set(r->start, {*r}, {*x}, {}, {});
    EXPECT_EQ(take(set, whole && expected.size() < 40 ? expected.size() + 1 : expected.size()),
              expected);
  }
}

}  // namespace
}  // namespace vorelane::expansion
