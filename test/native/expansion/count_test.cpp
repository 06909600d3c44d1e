// Counting occurrences without generating them: count_before against a plain scan, seek with
// COUNT against the tail of a scan, on rules drawn at random in zones with hard histories, and
// the far cases that used to scan for seconds or minutes.
#include <gtest/gtest.h>

#include <random>

#include "lib/expansion/set_iterator.h"
#include "test/native/expansion/expand_util.h"

namespace vorelane::expansion {
namespace {

const char* const kZones[] = {"UTC",
                              "Europe/Berlin",
                              "America/New_York",
                              "Australia/Lord_Howe",
                              "Antarctica/Troll",
                              "America/Sao_Paulo",
                              "Pacific/Apia",
                              "Africa/Casablanca",
                              "Pacific/Chatham",
                              "America/St_Johns"};

struct Drawn {
  std::string rule;
  std::string start;
  const char* zone;
};

// A rule of every frequency, with the filters the counter treats apart: day lists, times of
// day, BYSETPOS, intervals that do and do not divide a day.
Drawn draw(std::mt19937& random) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  static const char* const kRules[] = {
      "FREQ=YEARLY",
      "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29",
      "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3,10;BYHOUR=1,2,3;BYMINUTE=0,30",
      "FREQ=YEARLY;INTERVAL=3;BYWEEKNO=1,-1;BYDAY=MO",
      "FREQ=YEARLY;BYYEARDAY=1,100,-1;BYSETPOS=1,-1",
      "FREQ=MONTHLY;BYDAY=-1FR",
      "FREQ=MONTHLY;INTERVAL=5;BYMONTHDAY=31,-1",
      "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
      "FREQ=WEEKLY;BYDAY=MO,WE,FR",
      "FREQ=WEEKLY;INTERVAL=2;BYDAY=SA,SU;BYHOUR=0,2,23;WKST=SU",
      "FREQ=DAILY",
      "FREQ=DAILY;INTERVAL=3;BYHOUR=2,14;BYMINUTE=15,45",
      "FREQ=DAILY;BYMONTH=3,4,10,11;BYHOUR=0,1,2,3",
      "FREQ=DAILY;BYHOUR=9,17;BYSETPOS=2",
      "FREQ=HOURLY",
      "FREQ=HOURLY;INTERVAL=5",
      "FREQ=HOURLY;BYMINUTE=0,30;BYSECOND=0,59;BYSETPOS=1,3",
      "FREQ=HOURLY;INTERVAL=48;BYDAY=SU",
      "FREQ=MINUTELY;INTERVAL=15;BYHOUR=1,2,3",
      "FREQ=MINUTELY;INTERVAL=7",
      "FREQ=SECONDLY;INTERVAL=900",
      "FREQ=SECONDLY;INTERVAL=86400;BYMONTHDAY=1,15",
      // Distinct positions naming one candidate: -10 and 16 of 25, 1 and -2 of 2.
      "FREQ=MONTHLY;BYHOUR=4,10,13,21,22;BYSECOND=1,5,8,9,21;BYSETPOS=-12,-10,16",
      "FREQ=DAILY;BYHOUR=9,17;BYSETPOS=1,-2",
  };
  static const char* const kStarts[] = {"20240101T000000", "20240331T023000", "20241027T023000",
                                        "20241006T021500", "20181104T000000", "20111229T090000",
                                        "19990228T133000", "20240310T020000"};
  return Drawn{kRules[pick(std::ssize(kRules))], kStarts[pick(8)], kZones[pick(10)]};
}

// The number of occurrences before `t`, by expanding them; stops past `limit`.
uint64_t scan_before(const EngineRule& rule, UtcSeconds t, uint64_t limit) {
  RuleIterator it(rule);
  uint64_t n = 0;
  while (n <= limit) {
    const std::optional<Occurrence> o = it.next();
    if (!o || o->instant >= t) break;
    ++n;
  }
  return n;
}

TEST(Count, CountBeforeAgreesWithAScan) {
  std::mt19937 random(20241225);
  int counted = 0;
  for (int round = 0; round < 400; ++round) {
    const Drawn d = draw(random);
    SCOPED_TRACE(d.rule + " from " + d.start + " in " + d.zone);
    const Result<EngineRule> rule = testing::engine_rule(d.rule, d.start, d.zone);
    ASSERT_TRUE(rule) << rule.error();
    // Points from a few days to a few decades away, and one exactly on an occurrence.
    const int64_t days = int64_t{1} << (random() % 15);
    UtcSeconds t = rule->start.instant + days * 86400 + static_cast<int64_t>(random() % 86400);
    if (round % 5 == 0) {
      RuleIterator it(*rule);
      for (int i = 0; i < 30; ++i)
        if (const std::optional<Occurrence> o = it.next()) t = o->instant;
    }
    RuleIterator it(*rule);
    const std::optional<uint64_t> fast = it.count_before(t);
    if (!fast) continue;  // a shape the counter leaves to scanning
    ++counted;
    ASSERT_EQ(*fast, scan_before(*rule, t, 3000000)) << "at " << t.value;
  }
  EXPECT_GT(counted, 300);
}

// Seek with COUNT gives exactly the tail of a scan: the count of what precedes is exact.
TEST(Count, SeekWithCountGivesTheScansTail) {
  std::mt19937 random(77);
  for (int round = 0; round < 150; ++round) {
    Drawn d = draw(random);
    d.rule += ";COUNT=" + std::to_string(200 + random() % 3000);
    SCOPED_TRACE(d.rule + " from " + d.start + " in " + d.zone);
    const Result<EngineRule> rule = testing::engine_rule(d.rule, d.start, d.zone);
    ASSERT_TRUE(rule) << rule.error();
    std::vector<Occurrence> all;
    RuleIterator full(*rule);
    while (const std::optional<Occurrence> o = full.next()) all.push_back(*o);
    if (all.size() < 2) continue;
    const size_t at = random() % all.size();
    const UtcSeconds t = all[at].instant + static_cast<int64_t>(random() % 2);
    RuleIterator late(*rule);
    late.seek(t);
    std::vector<Occurrence> tail;
    while (const std::optional<Occurrence> o = late.next()) tail.push_back(*o);
    const auto first = std::lower_bound(
        all.begin(), all.end(), t, [](const Occurrence& o, UtcSeconds v) { return o.instant < v; });
    const std::vector<Occurrence> expected(first, all.end());
    ASSERT_EQ(tail.size(), expected.size()) << "seek " << t.value;
    EXPECT_EQ(tail, expected) << "seek " << t.value;
  }
}

// skip(n) counts what it passes over: the occurrence after it is the scan's n-th, for skips
// large enough to be counted, from the start and from midway, with and without COUNT.
TEST(Count, SkipLandsWhereAScanLands) {
  std::mt19937 random(4242);
  for (int round = 0; round < 60; ++round) {
    Drawn d = draw(random);
    if (round % 2 == 0) d.rule += ";COUNT=" + std::to_string(5000 + random() % 20000);
    SCOPED_TRACE(d.rule + " from " + d.start + " in " + d.zone);
    const Result<EngineRule> rule = testing::engine_rule(d.rule, d.start, d.zone);
    ASSERT_TRUE(rule) << rule.error();
    std::vector<Occurrence> scan;
    RuleIterator full(*rule);
    while (scan.size() < 40000) {
      const std::optional<Occurrence> o = full.next();
      if (!o) break;
      scan.push_back(*o);
    }
    const uint64_t lead = random() % 3 == 0 ? 17 : 0;  // taken one by one first
    const uint64_t n = 4097 + random() % 30000;
    RuleIterator it(*rule);
    for (uint64_t i = 0; i < lead; ++i) it.next();
    const bool more = it.skip(n);
    const std::optional<Occurrence> o = it.next();
    if (lead + n < scan.size()) {
      ASSERT_TRUE(more && o) << "skip " << n;
      EXPECT_EQ(*o, scan[lead + n]) << "skip " << n;
    } else if (scan.size() < 40000) {
      EXPECT_FALSE(o.has_value()) << "skip " << n;  // the rule has fewer: it ended
    }
  }
}

// The far cases of a COUNT: each a few periods of work, not a scan from the start.
TEST(Count, FarFromTheStartWithACount) {
  struct Row {
    const char* rule;
    const char* start;
    const char* zone;
    int64_t years;                      // the window lies this many years after the start
    std::vector<std::string> expected;  // its first occurrences
    bool ends = false;                  // and the last: the COUNT is spent on them
  };
  const Row rows[] = {
      {"FREQ=DAILY;COUNT=100000000",
       "20240101T090000",
       "Europe/Berlin",
       100000,
       {"1020240101T090000", "1020240102T090000"}},
      {"FREQ=SECONDLY;COUNT=4294967295",
       "20240101T000000",
       "Europe/Berlin",
       76,
       {"21000101T000000", "21000101T000001"}},
      // Past its COUNT: nothing (100 million days end in the year 275812, after the last
      // supported year, so take fewer).
      {"FREQ=DAILY;COUNT=10000000", "20240101T090000", "Europe/Berlin", 100000, {}, true},
      // A COUNT spent on exactly the first day of the window, 100,000 years (36,524,250 days)
      // on: at 09:00 no change of offset meets the rule, at 02:30 every spring one does (02:30
      // read as 03:30, still one a day), at 02:00-03:00 every quarter hour both do (the gap's
      // wall times land on 03:00-04:00, one pair each, and autumn repeats none).
      {"FREQ=DAILY;COUNT=36524251",
       "20240101T090000",
       "Europe/Berlin",
       100000,
       {"1020240101T090000"},
       true},
      {"FREQ=DAILY;COUNT=36524251",
       "20240101T023000",
       "Europe/Berlin",
       100000,
       {"1020240101T023000"},
       true},
      // 8 a day less 4 each spring: 36,524,250 * 8 - 100,000 * 4 before the window.
      {"FREQ=DAILY;BYHOUR=2,3;BYMINUTE=0,15,30,45;COUNT=291794001",
       "20240101T020000",
       "Europe/Berlin",
       100000,
       {"1020240101T020000"},
       true},
      {"FREQ=DAILY;COUNT=36524251",
       "20240101T090000",
       "America/New_York",
       100000,
       {"1020240101T090000"},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    const Result<EngineRule> rule = testing::engine_rule(row.rule, row.start, row.zone);
    ASSERT_TRUE(rule);
    const std::optional<Zone> zone = find_zone(row.zone);
    const int32_t year = 2024 + static_cast<int32_t>(row.years);
    const Result<ZonedDateTime> at =
        to_zoned(DateTime{year, 1, 1, TimeOfDay{0, 0, 0, std::nullopt}}, *zone);
    ASSERT_TRUE(at);
    RuleIterator it(*rule);
    it.seek(at->instant);
    std::vector<std::string> got;
    while (got.size() < row.expected.size() + 1) {
      const std::optional<Occurrence> o = it.next();
      if (!o) break;
      got.push_back(testing::wall_text(*o));
    }
    if (!row.ends && got.size() > row.expected.size()) got.pop_back();
    EXPECT_EQ(got, row.expected);
  }
}

}  // namespace
}  // namespace vorelane::expansion
