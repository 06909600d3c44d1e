// POSIX TZ rules (the TZif footer) beyond what the 2026f data uses. Expected instants were
// read from glibc (TZ=... localtime, for years >= 1970, where its rules are exact) and, for
// Mm.w.d rules, also from Python's zoneinfo on a TZif file whose footer is the rule; zoneinfo
// miscounts "n" and "Jn" days near 29 February, glibc does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/common/civil.h"
#include "lib/tzdb/internal.h"
#include "lib/tzdb/tzdb.h"

namespace vorelane::tzdb::detail {
namespace {

constexpr int64_t kCycle = civil::kDaysPer400Years * civil::kSecondsPerDay;

constexpr int64_t at(int64_t y, uint32_t mo, uint32_t d, int64_t h = 0, int64_t mi = 0,
                     int64_t s = 0) {
  return civil::seconds_from_civil(y, mo, d, h, mi, s);
}

// A zone with no explicit transitions: the rule decides at every instant.
ZoneData rule_zone(std::string_view text) {
  ZoneData zone;
  zone.footer = parse_posix_tz(text);
  EXPECT_TRUE(zone.footer.has_value()) << text;
  if (!zone.footer) return zone;
  zone.initial = zone.footer->standard;
  zone.min_offset = zone.max_offset = zone.footer->standard.offset;
  if (zone.footer->daylight) {
    zone.min_offset = std::min(zone.min_offset, zone.footer->daylight->offset);
    zone.max_offset = std::max(zone.max_offset, zone.footer->daylight->offset);
  }
  return zone;
}

std::vector<Transition> changes(std::string_view text, int64_t from, int64_t to) {
  std::vector<Transition> out;
  transitions_between(rule_zone(text), from, to, out);
  return out;
}

TEST(tzdb_posix, Parses) {
  for (std::string_view text :
       {"UTC0", "<-05>5", "<+0530>-5:30", "CET-1CEST,M3.5.0,M10.5.0/3",
        "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45",
        "EST5EDT,0/0,J365/25", "XXX3YYY,J60/25,300/-2", "AAA0BBB,M1.1.0/-167,M12.5.6/167",
        "EST+5EDT+4,M3.2.0/2:00:00,M11.1.0/2:00:00", "IST-1GMT0,M10.5.0,M3.5.0/1",
        "<-02>2<-01>,M3.5.0/-1,M10.5.0/0", "AAA-24:59:59BBB24:59:59,J1,J2"}) {
    EXPECT_TRUE(parse_posix_tz(text).has_value()) << text;
  }
  const std::optional<PosixTz> chatham =
      parse_posix_tz("<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45");
  ASSERT_TRUE(chatham.has_value());
  EXPECT_EQ(chatham->standard, (Local{45900, false}));
  EXPECT_EQ(chatham->daylight, (Local{49500, true}));
  EXPECT_EQ(chatham->start.month, 9);
  EXPECT_EQ(chatham->start.week, 5);
  EXPECT_EQ(chatham->start.day, 0);
  EXPECT_EQ(chatham->start.time, 9900);
  EXPECT_EQ(chatham->end.time, 13500);
  const std::optional<PosixTz> dublin = parse_posix_tz("IST-1GMT0,M10.5.0,M3.5.0/1");
  ASSERT_TRUE(dublin.has_value());
  EXPECT_EQ(dublin->standard, (Local{3600, false}));
  EXPECT_EQ(dublin->daylight, (Local{0, true}));  // negative DST
  const std::optional<PosixTz> fixed = parse_posix_tz("<-05>5");
  ASSERT_TRUE(fixed.has_value());
  EXPECT_EQ(fixed->standard.offset, -18000);
  EXPECT_FALSE(fixed->daylight.has_value());
  EXPECT_EQ(parse_posix_tz("EST5EDT,M3.2.0,M11.1.0")->daylight->offset, -14400);
  EXPECT_EQ(parse_posix_tz("XXX3YYY,J60/25,300/-2")->end.time, -7200);
}

TEST(tzdb_posix, Rejects) {
  for (std::string_view text : {"",
                                "CET",
                                "C1",
                                "CE-1",
                                "CET-1CEST",
                                "CET-25",
                                "CET-1:60",
                                "CET-1:30:60",
                                "CET-1x",
                                "UTC0 ",
                                "<>1",
                                "<ABC1",
                                "<A B>1",
                                "CET-1CEST,M13.1.0,M10.5.0",
                                "CET-1CEST,M0.1.0,M10.5.0",
                                "CET-1CEST,M3.6.0,M10.5.0",
                                "CET-1CEST,M3.0.0,M10.5.0",
                                "CET-1CEST,M3.5.7,M10.5.0",
                                "CET-1CEST,J0,J365",
                                "CET-1CEST,J366,J1",
                                "CET-1CEST,366,0",
                                "CET-1CEST,M3.5.0/168,M10.5.0",
                                "CET-1CEST,M3.5.0/-168,M10.5.0",
                                "CET-1CEST,M3.5.0",
                                "CET-1CEST,M3.5.0,M10.5.0,",
                                "CET-1CEST,M3.5.0,M10.5.0/3x",
                                "CET-1CEST-25,J1,J2",
                                "CET-1CEST,M3.5,M10.5.0",
                                "CET-1CEST,M3.5.0/,M10.5.0",
                                "CET1CEST,,"}) {
    EXPECT_FALSE(parse_posix_tz(text).has_value()) << text;
  }
}

TEST(tzdb_posix, MonthWeekDay) {
  // Berlin's rule in 2142 and 1057 (zoneinfo), 262142 = 2142 + 650 cycles and
  // -262143 = 1057 - 658 cycles.
  const char* cet = "CET-1CEST,M3.5.0,M10.5.0/3";
  const std::vector<Transition> y2142 = {{UtcSeconds{5434995600}, 7200, true},
                                         {UtcSeconds{5453744400}, 3600, false}};
  EXPECT_EQ(changes(cet, at(2142, 1, 1), at(2143, 1, 1)), y2142);
  const std::vector<Transition> y1057 = {{UtcSeconds{-28803942000}, 7200, true},
                                         {UtcSeconds{-28785798000}, 3600, false}};
  EXPECT_EQ(changes(cet, at(1057, 1, 1), at(1058, 1, 1)), y1057);
  const std::vector<Transition> y262142 = {{UtcSeconds{5434995600 + 650 * kCycle}, 7200, true},
                                           {UtcSeconds{5453744400 + 650 * kCycle}, 3600, false}};
  EXPECT_EQ(changes(cet, at(262142, 1, 1), at(262143, 1, 1)), y262142);
  EXPECT_EQ(y262142[0].at.value, at(262142, 3, 25, 1));
  const std::vector<Transition> y_262143 = {{UtcSeconds{-28803942000 - 658 * kCycle}, 7200, true},
                                            {UtcSeconds{-28785798000 - 658 * kCycle}, 3600, false}};
  EXPECT_EQ(changes(cet, at(-262143, 1, 1), at(-262142, 1, 1)), y_262143);
  EXPECT_EQ(y_262143[0].at.value, at(-262143, 3, 29, 1));
  EXPECT_EQ(y_262143[1].at.value, at(-262143, 10, 25, 1));

  const ZoneData zone = rule_zone(cet);
  const LocalInfo gap = lookup_local(zone, at(-262143, 3, 29, 2, 30));
  EXPECT_EQ(gap.kind, LocalKind::gap);
  EXPECT_EQ(gap.before, 3600);
  EXPECT_EQ(gap.after, 7200);
  EXPECT_EQ(gap.transition, y_262143[0].at);
  const LocalInfo repeat = lookup_local(zone, at(-262143, 10, 25, 2, 30));
  EXPECT_EQ(repeat.kind, LocalKind::repeated);
  EXPECT_EQ(repeat.transition, y_262143[1].at);

  // Negative rule times: Nuuk's <-02>2<-01>,M3.5.0/-1,M10.5.0/0 (glibc, zoneinfo).
  const std::vector<Transition> nuuk = {{UtcSeconds{1711846800}, -3600, true},
                                        {UtcSeconds{1729990800}, -7200, false}};
  EXPECT_EQ(changes("<-02>2<-01>,M3.5.0/-1,M10.5.0/0", at(2024, 1, 1), at(2025, 1, 1)), nuuk);

  // +-167 h: a week after the first Sunday of March, a week before that of October.
  const std::vector<Transition> week = {{UtcSeconds{1710036000}, -7200, true},
                                        {UtcSeconds{1727578800}, -10800, false}};
  EXPECT_EQ(changes("XXX3YYY,M3.1.0/167,M10.1.0/-167", at(2024, 1, 1), at(2025, 1, 1)), week);

  // Negative DST, Dublin's rule (glibc).
  const std::vector<Transition> dublin = {{UtcSeconds{1711846800}, 3600, false},
                                          {UtcSeconds{1729990800}, 0, true}};
  EXPECT_EQ(changes("IST-1GMT0,M10.5.0,M3.5.0/1", at(2024, 1, 1), at(2025, 1, 1)), dublin);
  const ZoneData irish = rule_zone("IST-1GMT0,M10.5.0,M3.5.0/1");
  EXPECT_EQ(irish.offset_at(at(2024, 1, 15)), 0);
  EXPECT_EQ(irish.offset_at(at(2024, 7, 15)), 3600);
}

TEST(tzdb_posix, JulianAndZeroBasedDays) {
  // Jn never counts 29 February, n does (glibc).
  const char* j60 = "XXX3YYY,J60/25,300/-2";
  const std::vector<Transition> y2023 = {{UtcSeconds{1677729600}, -7200, true},
                                         {UtcSeconds{1698451200}, -10800, false}};
  EXPECT_EQ(changes(j60, at(2023, 1, 1), at(2024, 1, 1)), y2023);
  const std::vector<Transition> y2024 = {{UtcSeconds{1709352000}, -7200, true},
                                         {UtcSeconds{1729987200}, -10800, false}};
  EXPECT_EQ(changes(j60, at(2024, 1, 1), at(2025, 1, 1)), y2024);
  const std::vector<Transition> julian = {{UtcSeconds{1709089200}, -7200, true},
                                          {UtcSeconds{1709344800}, -10800, false}};
  EXPECT_EQ(changes("XXX3YYY,J59/0,J61/0", at(2024, 1, 1), at(2025, 1, 1)), julian);
  const std::vector<Transition> zero = {{UtcSeconds{1709175600}, -7200, true},
                                        {UtcSeconds{1709344800}, -10800, false}};
  EXPECT_EQ(changes("XXX3YYY,59/0,61/0", at(2024, 1, 1), at(2025, 1, 1)), zero);
}

TEST(tzdb_posix, YearRoundDaylightTime) {
  // tzfile(5): DST all year when it starts on 1 January at 00:00 and ends on 31 December at
  // 24:00 plus the DST shift. zoneinfo agrees: -4 h throughout, never a change.
  const ZoneData zone = rule_zone("EST5EDT,0/0,J365/25");
  EXPECT_TRUE(changes("EST5EDT,0/0,J365/25", at(1, 1, 1), at(9999, 12, 31)).empty());
  EXPECT_TRUE(changes("EST5EDT,0/0,J365/25", at(262100, 1, 1), at(262142, 12, 31)).empty());
  for (const int64_t t : {at(-262143, 1, 1), at(1, 1, 1), at(2023, 12, 31, 23, 59, 59),
                          at(2024, 1, 1, 5), at(2024, 2, 29, 12), at(2024, 12, 31, 23),
                          at(262142, 12, 31, 23, 59, 59), INT64_MIN, INT64_MAX}) {
    EXPECT_EQ(zone.offset_at(t), -14400) << t;
  }
  for (const int64_t wall : {at(2024, 1, 1), at(2024, 12, 31, 23, 30), at(-262143, 1, 1)}) {
    const LocalInfo info = lookup_local(zone, wall);
    EXPECT_EQ(info.kind, LocalKind::unique);
    EXPECT_EQ(info.before, -14400);
  }
}

TEST(tzdb_posix, FixedOffset) {
  const ZoneData zone = rule_zone("<-05>5");
  EXPECT_EQ(zone.offset_at(INT64_MIN), -18000);
  EXPECT_EQ(zone.offset_at(0), -18000);
  EXPECT_EQ(zone.offset_at(INT64_MAX), -18000);
  const Span span = zone.span_at(0);
  EXPECT_EQ(span.start, kMinTime);
  EXPECT_EQ(span.end, kMaxTime);
  EXPECT_TRUE(changes("<-05>5", INT64_MIN, INT64_MAX).empty());
}

// Every span of a rule, walked across the edges of the cycle and of int64, is contiguous
// and agrees with offset_at.
TEST(tzdb_posix, SpansAreContiguous) {
  for (const char* text :
       {"CET-1CEST,M3.5.0,M10.5.0/3", "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45",
        "XXX3YYY,M3.1.0/167,M10.1.0/-167", "IST-1GMT0,M10.5.0,M3.5.0/1",
        "AAA0BBB,M1.1.0/-167,M12.5.6/167"}) {
    const ZoneData zone = rule_zone(text);
    for (const int64_t from :
         {int64_t{-3 * 31556952}, kCycle - 3 * 31556952, INT64_MIN, INT64_MAX - 6 * 31556952}) {
      Span span = zone.span_at(from);
      for (int i = 0; i < 12 && span.end != kMaxTime; ++i) {
        const Span next = zone.span_at(span.end);
        EXPECT_EQ(next.start, span.end) << text;
        EXPECT_NE(next.local, span.local) << text;
        EXPECT_EQ(zone.offset_at(span.end - 1), span.local.offset) << text;
        EXPECT_EQ(zone.offset_at(span.end), next.local.offset) << text;
        span = next;
      }
    }
  }
}

// Changes are listed a year at a time; a walk from span to span, which reads the rule through
// posix_span_at, must find the same ones: rules whose changes cross into the next or previous
// year, tie at one instant, or never change anything (daylight time all year).
TEST(tzdb_posix, ListedChangesAreThoseOfASpanWalk) {
  // Changes that stray a week into the next year: daylight time from 167 h before the first
  // Sunday of January to 167 h after the last Saturday of December. In 2023 the year's end
  // (2024-01-06T22:00Z) comes after the next year's start (2023-12-31T01:00Z), so just before
  // that start the last change is 2022's end, on 2023-01-06: standard time.
  const ZoneData odd = rule_zone("AAA0BBB,M1.1.0/-167,M12.5.6/167");
  EXPECT_EQ(odd.offset_at(at(2023, 12, 31, 0, 59, 59)), 0);
  EXPECT_EQ(odd.span_at(at(2023, 12, 31, 0, 59, 59)).start, at(2023, 1, 6, 22));
  EXPECT_EQ(odd.offset_at(at(2023, 12, 31, 1)), 3600);

  for (const char* text :
       {"CET-1CEST,M3.5.0,M10.5.0/3", "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45",
        "XXX3YYY,M3.1.0/167,M10.1.0/-167", "IST-1GMT0,M10.5.0,M3.5.0/1", "EST5EDT,0/0,J365/25",
        "XXX3YYY,J60/25,300/-2", "AAA0BBB,M1.1.0/-167,M12.5.6/167", "AAA-24:59:59BBB24:59:59,J1,J2",
        "AAA0BBB,J365/167,J1/-167", "AAA0BBB-1,J60/1,J60/2", "AAA0BBB,M2.5.0/0,M2.4.6/24"}) {
    const ZoneData zone = rule_zone(text);
    for (const auto& [from, to] : std::vector<std::pair<int64_t, int64_t>>{
             {at(2023, 12, 20), at(2031, 1, 10)},
             {at(-262143, 1, 1), at(-262100, 1, 1)},
             {at(262100, 1, 1), at(262142, 12, 31)},
             {at(1, 1, 1), at(1, 1, 2)},
             {-(int64_t{1} << 54), -(int64_t{1} << 54) + kCycle}}) {
      std::vector<Transition> walked;
      Span span = zone.span_at(from);
      if (span.start == from && zone.span_at(from - 1).local != span.local)
        walked.push_back(Transition{UtcSeconds{from}, span.local.offset, span.local.is_dst});
      while (span.end < to) {
        const Span next = zone.span_at(span.end);
        if (next.local != span.local)
          walked.push_back(Transition{UtcSeconds{span.end}, next.local.offset, next.local.is_dst});
        span = next;
      }
      EXPECT_EQ(changes(text, from, to), walked) << text << " from " << from;
      // Starting on each change and a second either side of it.
      for (std::size_t i = 0; i < walked.size() && i < 6; ++i) {
        for (const int64_t d : {-1, 0, 1}) {
          const int64_t a = walked[i].at.value + d;
          std::vector<Transition> tail;
          for (const Transition& t : walked)
            if (t.at.value >= a) tail.push_back(t);
          EXPECT_EQ(changes(text, a, to), tail) << text << " from " << a;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vorelane::tzdb::detail
