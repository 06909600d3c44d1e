// Wall times at daylight-saving changes: unique, in a gap, repeated, and days whose midnight
// itself is skipped. Instants are named exactly (UTC seconds) with their offsets.
#include <gtest/gtest.h>

#include <algorithm>

#include "test/native/expansion/expand_util.h"

namespace vorelane::expansion {
namespace {

constexpr UtcSeconds utc(int64_t y, uint32_t m, uint32_t d, int64_t hh, int64_t mm = 0) {
  return UtcSeconds{civil::seconds_from_civil(y, m, d, hh, mm, 0)};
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

// The instant a candidate wall time stands for, straight from the zone data: once-only
// wall times as they are; otherwise the day's midnight plus the elapsed time, or, when that
// midnight is not unique either, as to_zoned reads it.
UtcSeconds reference_instant(const Zone& zone, int64_t wall) {
  const tzdb::LocalInfo at = zone.lookup_local(LocalSeconds{wall});
  if (at.kind == tzdb::LocalKind::unique) return UtcSeconds{wall - at.before};
  const int64_t midnight = civil::floor_div(wall, 86400) * 86400;
  const tzdb::LocalInfo at_midnight = zone.lookup_local(LocalSeconds{midnight});
  if (at_midnight.kind == tzdb::LocalKind::unique) return UtcSeconds{wall - at_midnight.before};
  const civil::Date d = civil::civil_from_days(midnight / 86400);
  const int64_t tod = wall - midnight;
  const DateTime value{
      static_cast<int32_t>(d.year), d.month, d.day,
      TimeOfDay{static_cast<uint32_t>(tod / 3600), static_cast<uint32_t>(tod / 60 % 60),
                static_cast<uint32_t>(tod % 60), std::nullopt}};
  return to_zoned(value, zone)->instant;
}

std::vector<int> span(int from, int to) {
  std::vector<int> out;
  for (int i = from; i <= to; ++i) out.push_back(i);
  return out;
}

std::string joined(const std::vector<int>& values) {
  std::string out;
  for (int v : values) {
    if (!out.empty()) out += ',';
    out += std::to_string(v);
  }
  return out;
}

// A gap longer than the distance to the next allowed wall time moves a candidate past real
// occurrences that come after it in wall order: at Antarctica/Troll (01:00-03:00 gap, 31
// March 2024) 02:00 lands at 04:00, after 03:00; at Lord Howe (02:00-02:30, 6 October 2024)
// 02:10 lands at 02:40, after 02:35. The earlier instants resolved later may sit in the next
// period (HOURLY, MINUTELY, SECONDLY) or in the next run of candidates of one long period
// (DAILY with 7200 wall times a day); all of them are delivered, in order, each once.
TEST(Dst, GapImagesNeverHideLaterWallTimes) {
  struct Row {
    const char* zone;
    const char* start;
    const char* frequency;
    std::vector<int> hours, minutes, seconds;
  };
  const Row rows[] = {
      {"Antarctica/Troll", "20240330T000000", "HOURLY", {2, 3}, {0}, {0}},
      {"Antarctica/Troll", "20240330T000000", "MINUTELY", {2, 3}, {0, 40}, {0}},
      {"Antarctica/Troll", "20240330T000000", "DAILY", {2, 3}, span(0, 59), span(0, 59)},
      {"Australia/Lord_Howe", "20241005T000000", "MINUTELY", {2}, {10, 35}, {0}},
      {"Australia/Lord_Howe", "20241005T000000", "SECONDLY", {2}, {10, 35}, {0, 30}},
  };
  for (const Row& row : rows) {
    const std::string rule = std::string("FREQ=") + row.frequency + ";BYHOUR=" + joined(row.hours) +
                             ";BYMINUTE=" + joined(row.minutes) +
                             ";BYSECOND=" + joined(row.seconds);
    SCOPED_TRACE(std::string(row.zone) + " " + rule.substr(0, 40));
    const Zone zone = *find_zone(row.zone);
    const Result<ZonedDateTime> start = testing::zoned(row.start, row.zone);
    ASSERT_TRUE(start);
    // Every wall time of three days from the start, resolved, sorted, each instant once.
    const int64_t first_day =
        civil::floor_div(to_local(start->instant, start->offset).value, 86400);
    std::vector<UtcSeconds> expected;
    for (int64_t day = first_day; day < first_day + 3; ++day)
      for (int h : row.hours)
        for (int m : row.minutes)
          for (int s : row.seconds)
            expected.push_back(reference_instant(zone, day * 86400 + h * 3600 + m * 60 + s));
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());

    std::vector<UtcSeconds> got;
    for (const Occurrence& o : take(rule.c_str(), row.start, row.zone, expected.size())) {
      got.push_back(o.instant);
      EXPECT_EQ(o.offset, zone.offset_at(o.instant));
    }
    EXPECT_EQ(got, expected);
  }
}

// Zones whose daylight saving started at midnight: the day's midnight does not exist. Every
// local date of a midnight series is still there, once, ascending.
TEST(Dst, MidnightGapsKeepEveryDay) {
  struct Row {
    const char* zone;
    const char* start;
    const char* gap_day;     // local date whose midnight is skipped
    UtcSeconds gap_instant;  // its occurrence: the wall time moved forward by the gap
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

// A start inside a gap moves to where the gap rule puts it, but the series keeps the wall
// time, day and weekday as written: the defaults and the first period come from the written
// start, and only the occurrences that fall into a gap move.
TEST(Dst, StartInAGapKeepsTheWrittenSeries) {
  struct Row {
    const char* zone;
    const char* start;  // written wall time, inside a gap
    const char* rule;
    std::vector<std::string> expected;  // wall times in their own offsets
  };
  const Row rows[] = {
      // 02:00 -> 03:00 on 31 March 2024: the start is 03:30, the days after keep 02:30.
      {"Europe/Berlin",
       "20240331T023000",
       "FREQ=DAILY;COUNT=3",
       {"20240331T033000", "20240401T023000", "20240402T023000"}},
      {"Europe/Berlin",
       "20240331T023000",
       "FREQ=HOURLY;BYMINUTE=30;COUNT=3",
       {"20240331T033000", "20240331T043000", "20240331T053000"}},
      {"America/New_York",
       "20240310T023000",
       "FREQ=WEEKLY;COUNT=3",
       {"20240310T033000", "20240317T023000", "20240324T023000"}},
      {"America/New_York",
       "20240310T021500",
       "FREQ=YEARLY;COUNT=3",
       {"20240310T031500", "20250310T021500", "20260310T021500"}},
      // Lord Howe moves its clocks by half an hour, 02:00 -> 02:30 on 6 October 2024.
      {"Australia/Lord_Howe",
       "20241006T021500",
       "FREQ=DAILY;COUNT=3",
       {"20241006T024500", "20241007T021500", "20241008T021500"}},
      // Apia skipped Friday 30 December 2011 whole: the series stays on the 30th (February
      // has none) and on Fridays.
      {"Pacific/Apia",
       "20111230T090000",
       "FREQ=MONTHLY;COUNT=3",
       {"20111231T090000", "20120130T090000", "20120330T090000"}},
      {"Pacific/Apia",
       "20111230T090000",
       "FREQ=WEEKLY;COUNT=3",
       {"20111231T090000", "20120106T090000", "20120113T090000"}},
      // Sao Paulo skipped midnight on 4 November 2018 (00:00 -> 01:00).
      {"America/Sao_Paulo",
       "20181104T000000",
       "FREQ=DAILY;COUNT=3",
       {"20181104T010000", "20181105T000000", "20181106T000000"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.zone) + " " + row.start + " " + row.rule);
    EXPECT_EQ(testing::expand(row.rule, row.start, row.zone, row.expected.size() + 1),
              row.expected);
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
