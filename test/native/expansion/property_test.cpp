// Properties every accepted rule keeps, on rules drawn widely (any interval up to 65535,
// starts across the whole four-digit range, zones with odd histories): the sequence strictly
// ascends, never precedes the start, respects UNTIL and COUNT, and ends or keeps going
// without hanging. Run under the sanitizers in CI, this is also the crash test.
#include <gtest/gtest.h>

#include <random>

#include "test/native/expansion/expand_util.h"

namespace vorelane::expansion {
namespace {

// Draws 1500 random rules from one seed, gives each a random start in one of eight zones and hands
// both to build_engine_rule. A refused rule only has to carry the validation prefix. An accepted
// one is walked through RuleIterator for up to 60 occurrences, each checked against the one
// before, the start, the UNTIL and the zone's own offset. All draws share one generator, so adding
// or reordering a draw changes every later round.
TEST(Properties, WidelyDrawnRules) {
  std::mt19937 rng(7);
  // Gives 0 to n-1, so n must be at least 1.
  const auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* kZones[] = {
      "UTC",          "Europe/Berlin",     "America/New_York",    "Asia/Kolkata",
      "Pacific/Apia", "America/Sao_Paulo", "Australia/Lord_Howe", "Africa/Casablanca"};
  int accepted = 0;
  for (int round = 0; round < 1500; ++round) {
    RRule rule;
    rule.frequency = static_cast<Frequency>(draw(7));
    // Half the rules get an interval: two thirds of those 1 to 30, the rest 0 to 65535, so zero
    // can come up too.
    if (draw(2)) rule.interval = static_cast<uint16_t>(draw(3) ? 1 + draw(30) : draw(65536));
    if (draw(3) == 0) rule.count = static_cast<uint32_t>(draw(50));
    if (draw(2)) rule.weekstart = static_cast<Weekday>(draw(7));
    for (int i = draw(3); i > 0; --i) rule.byMonth.push_back(static_cast<Month>(draw(12)));
    // The product is zero in five cases of eight, otherwise 1 to 3 entries. Values run from -31 to
    // 31, with zero and repeats possible.
    for (int i = draw(2) * draw(4); i > 0; --i)
      rule.byMonthday.push_back(static_cast<int8_t>(draw(63) - 31));
    for (int i = draw(3) == 0 ? draw(3) : 0; i > 0; --i)
      rule.byYearday.push_back(static_cast<int16_t>(draw(733) - 366));
    for (int i = draw(3) == 0 ? draw(3) : 0; i > 0; --i)
      rule.byWeekno.push_back(static_cast<int8_t>(draw(107) - 53));
    for (int i = draw(2) * draw(4); i > 0; --i) {
      NWeekday w{static_cast<Weekday>(draw(7)), std::nullopt};
      if (draw(2)) w.n = static_cast<int16_t>(draw(11) - 5);
      rule.byWeekday.push_back(w);
    }
    for (int i = draw(2) * draw(4); i > 0; --i)
      rule.byHour.push_back(static_cast<uint8_t>(draw(24)));
    for (int i = draw(2) * draw(4); i > 0; --i)
      rule.byMinute.push_back(static_cast<uint8_t>(draw(60)));
    for (int i = draw(2) * draw(3); i > 0; --i)
      rule.bySecond.push_back(static_cast<uint8_t>(draw(60)));
    for (int i = draw(4) == 0 ? 1 + draw(3) : 0; i > 0; --i) rule.bySetpos.push_back(draw(20) - 10);
    const char* zone_name = kZones[draw(8)];
    const std::optional<Zone> zone = find_zone(zone_name);
    ASSERT_TRUE(zone);
    // Days stop at 28 so that the date exists in every month.
    const DateTime start_value{
        1 + draw(9999), 1u + static_cast<uint32_t>(draw(12)), 1u + static_cast<uint32_t>(draw(28)),
        TimeOfDay{static_cast<uint32_t>(draw(24)), static_cast<uint32_t>(draw(60)),
                  static_cast<uint32_t>(draw(60)), std::nullopt}};
    const Result<ZonedDateTime> start = to_zoned(start_value, *zone);
    ASSERT_TRUE(start) << start.error();
    std::optional<UtcSeconds> until;
    // At most 2^30 - 1 seconds, about 34 years, after the start and never before it.
    if (draw(3) == 0) until = start->instant + draw(1 << 30);
    const Result<EngineRule> r = build_engine_rule(rule, *start, wall_seconds(start_value), until);
    if (!r) {
      EXPECT_EQ(r.error().rfind("RRule validation error: ", 0), 0u);
      continue;
    }
    ++accepted;
    SCOPED_TRACE(testing::wall_text({start->instant, start->offset}) + " " + zone_name);
    RuleIterator it(*r);
    UtcSeconds last{INT64_MIN};
    size_t n = 0;
    // Endless rules need the cap. COUNT is at most 49, so a rule running past its count still
    // shows up below 60.
    for (; n < 60; ++n) {
      const std::optional<Occurrence> o = it.next();
      if (!o) break;
      ASSERT_GT(o->instant, last);
      ASSERT_GE(o->instant, start->instant);
      if (until) {
        ASSERT_LE(o->instant, *until);
      }
      ASSERT_EQ(o->offset, zone->offset_at(o->instant));
      last = o->instant;
    }
    if (rule.count) {
      EXPECT_LE(n, *rule.count);
    }
    if (n < 60) {
      EXPECT_EQ(it.next(), std::nullopt);  // ended stays ended
    }
  }
  std::printf("accepted %d\n", accepted);
  EXPECT_GT(accepted, 300);  // the draw must keep exercising expansion, not only the checks
}

}  // namespace
}  // namespace vorelane::expansion
