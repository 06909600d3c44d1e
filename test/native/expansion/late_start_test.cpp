// Late start: after seek(t), a rule delivers exactly the occurrences at or after t of a scan
// from its start. Checked on generated rules over every frequency, intervals that do not
// divide the period, WKST with BYWEEKNO across year ends, BYSETPOS, and zones with DST.
#include <gtest/gtest.h>

#include <random>

#include "test/native/expansion/expand_util.h"

namespace vorelane::expansion {
namespace {

// A RuleIterator moved by seek() is compared with a second one that walks the same rule from its
// start. The generator writes random rule texts, adding each part only for frequencies where it is
// meant to build, since a rejected rule fails the test. A fixed table then steps seek points
// across clock changes. Where a full walk would be too long, the result is checked by arithmetic
// instead. Each late iterator is new and is sought once, before its first next().
std::string generated_rule(std::mt19937& rng) {
  // Gives 0 to n - 1, so pick(3) == 0 holds about one time in three.
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* kFreqs[] = {"YEARLY", "MONTHLY",  "WEEKLY",  "DAILY",
                                 "HOURLY", "MINUTELY", "SECONDLY"};
  static const char* kDays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
  // 1 is listed twice, so about one rule in five has no gaps between its periods.
  static const int kIntervals[] = {1, 1, 2, 3, 5, 7, 11, 13, 25, 49};
  const int f = pick(7);
  std::string r = std::string("FREQ=") + kFreqs[f];
  r += ";INTERVAL=" + std::to_string(kIntervals[pick(10)]);
  if (pick(2)) r += std::string(";WKST=") + kDays[pick(7)];
  // Records that a BY part was added, for the BYSETPOS decision at the end; BYSECOND does not set
  // it.
  bool by = false;
  if (f == 0 && pick(3) == 0) {
    r += ";BYWEEKNO=" + std::to_string(pick(2) ? 1 : -1) + "," + std::to_string(pick(53) + 1);
    by = true;
  }
  if (pick(3) == 0) {
    r += std::string(";BYDAY=") + kDays[pick(7)] + "," + kDays[pick(7)];
    by = true;
  } else if (f <= 1 && pick(3) == 0) {
    // Only YEARLY and MONTHLY get an ordinal, such as -1SU or 2SU. The else keeps BYDAY from being
    // written twice.
    r += ";BYDAY=" + std::to_string(pick(2) ? -1 : 2) + kDays[pick(7)];
    by = true;
  }
  // WEEKLY is left out because the builder rejects month days there. Days stop at 28, which every
  // month has.
  if (f != 2 && pick(4) == 0) {
    r += ";BYMONTHDAY=" + std::to_string(pick(28) + 1) + ",-1";
    by = true;
  }
  if (pick(4) == 0) {
    r += ";BYMONTH=" + std::to_string(pick(12) + 1) + "," + std::to_string(pick(12) + 1);
    by = true;
  }
  // Hours 1, 2 and 3 are always in the list, so that candidates fall where Berlin and New York
  // change their clocks.
  if (f >= 3 && pick(2)) {
    r += ";BYHOUR=" + std::to_string(pick(24)) + ",1,2,3," + std::to_string(pick(24));
    by = true;
  }
  if (f >= 4 && pick(2)) {
    r += ";BYMINUTE=0,30," + std::to_string(pick(60));
    by = true;
  }
  if (f == 6) r += ";BYSECOND=0," + std::to_string(pick(60));
  // BYSETPOS needs another BY part. Up to DAILY the start supplies at least the time of day; finer
  // rules get it only when a part was drawn.
  if ((by || f < 4) && pick(3) == 0) r += ";BYSETPOS=1,-1";
  return r;
}

TEST(LateStart, MatchesAFullScan) {
  std::mt19937 rng(20240101);
  static const char* kZones[] = {"UTC", "Europe/Berlin", "America/New_York", "America/Sao_Paulo"};
  for (int round = 0; round < 300; ++round) {
    const std::string text = generated_rule(rng);
    const char* zone = kZones[rng() % 4];
    char start[32];
    const auto draw = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    std::snprintf(start, sizeof start, "%04u%02u%02uT%02u%02u%02u", 1995 + draw(30), 1 + draw(12),
                  1 + draw(28), draw(24), draw(60), draw(60));
    SCOPED_TRACE(text + " from " + start + " in " + zone);
    Result<EngineRule> rule = testing::engine_rule(text, start, zone);
    ASSERT_TRUE(rule) << rule.error();

    RuleIterator full(*rule);
    std::vector<Occurrence> scan;
    // Generated rules have neither COUNT nor UNTIL, so the scan needs a limit of its own.
    while (scan.size() < 400) {
      std::optional<Occurrence> o = full.next();
      if (!o) break;
      scan.push_back(*o);
    }
    if (scan.size() < 2) continue;
    // Seek to an occurrence, just after one, and between two, at a few places.
    for (size_t i : {size_t{1}, scan.size() / 3, scan.size() / 2, scan.size() - 1}) {
      // With occurrences 420 seconds apart the offsets are 0, 1 and 210: the first must still
      // deliver the earlier occurrence, the other two must begin with the later one.
      for (int64_t delta : {int64_t{0}, int64_t{1}, (scan[i].instant - scan[i - 1].instant) / 2}) {
        const UtcSeconds t = scan[i - 1].instant + delta;
        RuleIterator late(*rule);
        late.seek(t);
        size_t j = static_cast<size_t>(
            std::lower_bound(scan.begin(), scan.end(), t,
                             [](const Occurrence& o, UtcSeconds v) { return o.instant < v; }) -
            scan.begin());
        // Compares right to the end of the scan, since a wrong position may show only some periods
        // after the seek.
        for (; j < scan.size(); ++j) {
          const std::optional<Occurrence> o = late.next();
          ASSERT_TRUE(o) << "seek " << t.value << " ended before " << testing::wall_text(scan[j]);
          ASSERT_EQ(testing::wall_text(*o), testing::wall_text(scan[j])) << "seek " << t.value;
          // The wall text carries no offset, so the two passes through a repeated hour look alike;
          // only the instant tells them apart.
          ASSERT_EQ(o->instant, scan[j].instant);
        }
      }
    }
  }
}

TEST(LateStart, FarFromTheStart) {
  // Ten thousand years of a MINUTELY rule are skipped by arithmetic, not by stepping.
  Result<EngineRule> rule =
      testing::engine_rule("FREQ=MINUTELY;INTERVAL=7;BYHOUR=9", "20240101T090000", "Europe/Berlin");
  ASSERT_TRUE(rule);
  RuleIterator it(*rule);
  const UtcSeconds t{civil::seconds_from_civil(12024, 6, 1, 0, 0, 0)};
  it.seek(t);
  const std::optional<Occurrence> o = it.next();
  ASSERT_TRUE(o);
  EXPECT_GE(o->instant, t);
  // The hour from 09:00 comes every day and is longer than the seven-minute step, so a match is
  // never a full day away.
  EXPECT_LT(o->instant, t + 86400);
  // Steps are counted in wall time, 7 * 60 = 420 seconds each. Comparing instants would not do: an
  // offset changed by one hour would leave 3600 % 420 = 240.
  EXPECT_EQ(
      (to_local(o->instant, o->offset).value - civil::seconds_from_civil(2024, 1, 1, 9, 0, 0)) %
          420,
      0);
}

TEST(LateStart, AroundDaylightSavingChanges) {
  struct Row {
    const char* rule;
    const char* start;
    const char* zone;
    int64_t around;  // seek points step through the six hours around this instant
  };
  // The instants are UTC. Berlin's 01:00 is 02:00 local at +01:00, and Lord Howe's 15:30 on the
  // 5th is 02:00 on the 6th at +10:30.
  const Row rows[] = {
      {"FREQ=MINUTELY;INTERVAL=7", "20240330T000000", "Europe/Berlin",
       civil::seconds_from_civil(2024, 3, 31, 1, 0, 0)},
      {"FREQ=HOURLY;BYMINUTE=30", "20240330T000000", "Europe/Berlin",
       civil::seconds_from_civil(2024, 3, 31, 1, 0, 0)},
      {"FREQ=DAILY;BYHOUR=1,2,3;BYMINUTE=0,30;BYSETPOS=2,3,4", "20241101T000000",
       "America/New_York", civil::seconds_from_civil(2024, 11, 3, 6, 0, 0)},
      {"FREQ=DAILY", "20181101T000000", "America/Sao_Paulo",
       civil::seconds_from_civil(2018, 11, 4, 3, 0, 0)},
      // Gaps that move a candidate past later wall times (dst_test.cpp).
      {"FREQ=HOURLY;BYHOUR=2,3;BYMINUTE=0,20,40", "20240330T000000", "Antarctica/Troll",
       civil::seconds_from_civil(2024, 3, 31, 1, 0, 0)},
      {"FREQ=MINUTELY;BYHOUR=2;BYMINUTE=10,35", "20241005T000000", "Australia/Lord_Howe",
       civil::seconds_from_civil(2024, 10, 5, 15, 30, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    Result<EngineRule> rule = testing::engine_rule(row.rule, row.start, row.zone);
    ASSERT_TRUE(rule) << rule.error();
    RuleIterator full(*rule);
    std::vector<Occurrence> scan;
    // The limit must carry the scan past the change: at seven minutes a step, 2000 occurrences
    // cover more than nine days.
    while (scan.size() < 2000) {
      std::optional<Occurrence> o = full.next();
      if (!o) break;
      scan.push_back(*o);
    }
    // Ten-minute steps with both ends included give 37 seek points, before, at and after the
    // change.
    for (int64_t t = row.around - 3 * 3600; t <= row.around + 3 * 3600; t += 600) {
      RuleIterator late(*rule);
      late.seek(UtcSeconds{t});
      auto j = std::lower_bound(scan.begin(), scan.end(), UtcSeconds{t},
                                [](const Occurrence& o, UtcSeconds v) { return o.instant < v; });
      // An iterator that ended early returns nullopt, which never equals an occurrence, so no
      // separate check is needed.
      for (int n = 0; n < 20 && j != scan.end(); ++n, ++j) ASSERT_EQ(late.next(), *j) << t;
    }
  }
}

TEST(LateStart, PastTheLastYearEnds) {
  Result<EngineRule> rule = testing::engine_rule("FREQ=DAILY", "20240101T090000", "UTC");
  ASSERT_TRUE(rule);
  RuleIterator it(*rule);
  // The rule itself has no end, so the iterator has to stop by its own limit. With the largest
  // possible value, adding even one second to the seek point would overflow.
  it.seek(UtcSeconds{INT64_MAX});
  EXPECT_EQ(it.next(), std::nullopt);
}

}  // namespace
}  // namespace vorelane::expansion
