// Wall times at daylight-saving changes: unique, in a gap, repeated, and days whose midnight
// itself is skipped. Instants are named exactly (UTC seconds) with their offsets.
#include <gtest/gtest.h>

#include "test/native/expansion/expand_util.h"

namespace vorelane::expansion {
namespace {

constexpr int64_t utc(int64_t y, uint32_t m, uint32_t d, int64_t hh, int64_t mm = 0) {
  return civil::seconds_from_civil(y, m, d, hh, mm, 0);
}

std::vector<Occurrence> take(const char* rule, const char* start, const char* zone, size_t n) {
  Result<EngineRule> r = testing::engine_rule(rule, start, zone);
  EXPECT_TRUE(r) << r.error();
  std::vector<Occurrence> out;
  if (!r) return out;
  RuleIterator it(*r);
  while (out.size() < n) {
    std::optional<Occurrence> o = it.next();
    if (!o) break;
    out.push_back(*o);
  }
  return out;
}

TEST(Dst, BerlinDailyAtTwoThirty) {
  // Spring: 02:30 does not exist on 31 March 2024 and becomes 03:30 CEST (01:30Z).
  EXPECT_EQ(take("FREQ=DAILY;COUNT=4", "20240330T023000", "Europe/Berlin", 9),
            (std::vector<Occurrence>{{utc(2024, 3, 30, 1, 30), 3600},
                                     {utc(2024, 3, 31, 1, 30), 7200},
                                     {utc(2024, 4, 1, 0, 30), 7200},
                                     {utc(2024, 4, 2, 0, 30), 7200}}));
  // Autumn: 02:30 occurs twice on 27 October 2024; the earlier (CEST, 00:30Z) is taken once.
  EXPECT_EQ(take("FREQ=DAILY;COUNT=3", "20241026T023000", "Europe/Berlin", 9),
            (std::vector<Occurrence>{{utc(2024, 10, 26, 0, 30), 7200},
                                     {utc(2024, 10, 27, 0, 30), 7200},
                                     {utc(2024, 10, 28, 1, 30), 3600}}));
}

TEST(Dst, NewYorkHourlyAcrossBothChanges) {
  // 10 March 2024: 02:00 EST does not exist. Wall 02:00 is midnight + 2 h = 03:00 EDT, and
  // wall 03:00 is that same instant, generated once.
  EXPECT_EQ(take("FREQ=HOURLY;COUNT=5", "20240310T000000", "America/New_York", 9),
            (std::vector<Occurrence>{{utc(2024, 3, 10, 5), -18000},
                                     {utc(2024, 3, 10, 6), -18000},
                                     {utc(2024, 3, 10, 7), -14400},
                                     {utc(2024, 3, 10, 8), -14400},
                                     {utc(2024, 3, 10, 9), -14400}}));
  // 3 November 2024: 01:00 occurs twice; wall 01:00 is the earlier (EDT), and the second
  // 01:00 (EST) is no wall time of its own.
  EXPECT_EQ(take("FREQ=HOURLY;COUNT=3", "20241103T000000", "America/New_York", 9),
            (std::vector<Occurrence>{{utc(2024, 11, 3, 4), -14400},
                                     {utc(2024, 11, 3, 5), -14400},
                                     {utc(2024, 11, 3, 7), -18000}}));
}

TEST(Dst, GapCandidatesAreOrderedWithinTheirPeriod) {
  // BYSETPOS picks 02:30 (a gap wall time, moved to 03:30 EDT) and 03:00 EDT: delivered in
  // instant order, 03:00 first.
  EXPECT_EQ(
      take("FREQ=DAILY;COUNT=2;BYHOUR=2,3;BYMINUTE=0,30;BYSETPOS=2,3", "20240310T000000",
           "America/New_York", 9),
      (std::vector<Occurrence>{{utc(2024, 3, 10, 7), -14400}, {utc(2024, 3, 10, 7, 30), -14400}}));
}

// Zones whose daylight saving started at midnight: the day's midnight does not exist. Every
// local date of a midnight series is still there, once, ascending.
TEST(Dst, MidnightGapsKeepEveryDay) {
  struct Row {
    const char* zone;
    const char* start;
    const char* gap_day;  // local date whose midnight is skipped
    int64_t gap_instant;  // its occurrence: the wall time moved forward by the gap
  };
  const Row rows[] = {
      {"America/Sao_Paulo", "20181101T000000", "20181104", utc(2018, 11, 4, 3)},
      {"America/Havana", "20240301T000000", "20240310", utc(2024, 3, 10, 5)},
      {"America/Santiago", "20240901T000000", "20240908", utc(2024, 9, 8, 4)},
      {"Asia/Beirut", "20240301T000000", "20240331", utc(2024, 3, 30, 22)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.zone);
    const std::vector<Occurrence> all = take("FREQ=DAILY;COUNT=300", row.start, row.zone, 300);
    ASSERT_EQ(all.size(), 300u);
    bool seen_gap_day = false;
    for (size_t i = 0; i < all.size(); ++i) {
      const std::string wall = testing::wall_text(all[i]);
      if (i > 0) {
        EXPECT_LT(all[i - 1].instant, all[i].instant);
        // Consecutive local dates: 20 to 28 hours apart.
        EXPECT_GE(all[i].instant - all[i - 1].instant, 20 * 3600);
        EXPECT_LE(all[i].instant - all[i - 1].instant, 28 * 3600);
      }
      if (wall.substr(0, 8) == row.gap_day) {
        seen_gap_day = true;
        EXPECT_EQ(all[i].instant, row.gap_instant) << wall;
        EXPECT_EQ(wall.substr(8), "T010000");
      } else {
        EXPECT_EQ(wall.substr(8), "T000000") << wall;
      }
    }
    EXPECT_TRUE(seen_gap_day);
  }
}

TEST(Dst, UtcStartStaysInUtc) {
  const std::vector<Occurrence> got = take("FREQ=DAILY;COUNT=3", "20240330T090000Z", "UTC", 9);
  ASSERT_EQ(got.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].instant, utc(2024, 3, 30, 9) + static_cast<int64_t>(i) * 86400);
    EXPECT_EQ(got[i].offset, 0);
  }
}

}  // namespace
}  // namespace vorelane::expansion
