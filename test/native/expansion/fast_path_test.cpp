// The engine's shortcuts must give exactly what its general path gives. A rule that takes a
// shortcut is compared with an equivalent rule that cannot (a BYMONTH naming every month
// forces the general path), and a long run over cached year masks with iterators seeked
// into each year afresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/expansion/rule_iterator.h"
#include "test/native/expansion/expand_util.h"

namespace vorelane::expansion {
namespace {

using testing::engine_rule;

std::vector<Occurrence> take(RuleIterator& it, std::size_t limit) {
  std::vector<Occurrence> out;
  while (out.size() < limit) {
    const std::optional<Occurrence> o = it.next();
    if (!o) break;
    out.push_back(*o);
  }
  return out;
}

std::vector<Occurrence> run(const std::string& rule, const char* start, const char* zone,
                            std::size_t limit, std::optional<UtcSeconds> seek = std::nullopt) {
  Result<EngineRule> built = engine_rule(rule, start, zone);
  EXPECT_TRUE(built.has_value()) << rule << ": " << (built ? "" : built.error());
  if (!built) return {};
  RuleIterator it(*built);
  if (seek) it.seek(*seek);
  return take(it, limit);
}

TEST(FastPath, DailyMatchesTheGeneralPath) {
  const char* const rules[] = {
      "FREQ=DAILY",
      "FREQ=DAILY;INTERVAL=3",
      "FREQ=DAILY;INTERVAL=7;COUNT=40",
      "FREQ=DAILY;UNTIL=20300101T000000Z",
      "FREQ=DAILY;BYHOUR=2;BYMINUTE=30",
      "FREQ=DAILY;BYHOUR=0",
  };
  const char* const zones[] = {"Europe/Berlin",       "America/New_York", "America/Havana",
                               "Australia/Lord_Howe", "Antarctica/Troll", "Pacific/Apia"};
  for (const char* rule : rules) {
    for (const char* zone : zones) {
      SCOPED_TRACE(std::string(rule) + " in " + zone);
      const std::string general = std::string(rule) + ";BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12";
      EXPECT_EQ(run(rule, "20110101T023000", zone, 4000),
                run(general, "20110101T023000", zone, 4000));
      // And after a jump into the middle of the series.
      const UtcSeconds later{1700000000};  // 2023-11-14
      EXPECT_EQ(run(rule, "20110101T023000", zone, 200, later),
                run(general, "20110101T023000", zone, 200, later));
    }
  }
}

TEST(FastPath, CachedYearMasksMatchFreshIterators) {
  // Year masks are shared between years of the same shape; a long run must agree with an
  // iterator seeked into each year (which builds its masks from nothing).
  const char* const rules[] = {
      "FREQ=YEARLY;BYWEEKNO=1,-1,53;BYDAY=MO,SU;WKST=SU",
      "FREQ=YEARLY;BYYEARDAY=60,-306;BYHOUR=12",
      "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29",
  };
  for (const char* rule : rules) {
    SCOPED_TRACE(rule);
    const std::vector<Occurrence> whole = run(rule, "19990101T120000", "Europe/Berlin", 2000);
    ASSERT_FALSE(whole.empty());
    for (int64_t year = 2000; year <= 2060; ++year) {
      const UtcSeconds from{civil::seconds_from_civil(year, 1, 1, 0, 0, 0) - 86400 * 3};
      const UtcSeconds to{civil::seconds_from_civil(year + 1, 1, 1, 0, 0, 0) - 86400 * 3};
      std::vector<Occurrence> expected;
      for (const Occurrence& o : whole) {
        if (o.instant >= from && o.instant < to) expected.push_back(o);
      }
      std::vector<Occurrence> seeked = run(rule, "19990101T120000", "Europe/Berlin", 400, from);
      std::erase_if(seeked, [&](const Occurrence& o) { return o.instant >= to; });
      EXPECT_EQ(seeked, expected) << year;
    }
  }
}

}  // namespace
}  // namespace vorelane::expansion
