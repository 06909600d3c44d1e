// The set: rules and RDATEs merged, each instant once, minus EXDATEs and EXRULEs.
#include "lib/expansion/set_iterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "test/native/expansion/expand_util.h"

namespace vorelane::expansion {
namespace {

// Runs SetIterator on hand-written and random sets and compares what next() yields with lists
// worked out separately. The helpers turn text into starts, dates and rules, and drain collects
// the results as text. The constructor takes the start, rules, EXRULEs, RDATEs and EXDATEs in that
// order, and the tests depend on it when they pass empty lists. Iterators are used up as they are
// read, so comparing two walks takes two iterators.
ZonedDateTime at(const char* text, const char* zone) {
  Result<ZonedDateTime> z = testing::zoned(text, zone);
  EXPECT_TRUE(z) << z.error();
  return *z;
}

// A rule is built with a start and zone of its own, so the tests pass the same ones here as to the
// set.
EngineRule rule(const char* text, const char* start, const char* zone) {
  Result<EngineRule> r = testing::engine_rule(text, start, zone);
  EXPECT_TRUE(r) << r.error();
  return *r;
}

// "wall@zone" texts of everything the set yields, up to `limit`.
std::vector<std::string> drain(SetIterator& set, size_t limit = 100) {
  std::vector<std::string> out;
  // Reaching the limit leaves the rest in the set, so a later next() carries on from there. A
  // result shorter than the limit means that the set has ended.
  while (out.size() < limit) {
    const std::optional<ZonedDateTime> z = set.next();
    if (!z) break;
    out.push_back(testing::wall_text({z->instant, z->offset}) + "@" +
                  std::string(zone_name(z->zone)));
  }
  return out;
}

// The start alone is not an occurrence: without rules or dates the set yields nothing.
TEST(SetIterator, EmptySetEnds) {
  SetIterator set(at("20240101T090000", "UTC"), {}, {}, {}, {});
  EXPECT_EQ(set.next(), std::nullopt);
}

// Nine inputs come down to five results. The rules give January 1, 2, 3 and January 1, 3; the
// RDATEs add one repeat of January 2, the December date twice and the New York time.
TEST(SetIterator, MergesRulesAndDatesOnceEach) {
  const char* start = "20240101T090000";
  const char* z = "Europe/Berlin";
  SetIterator set(
      at(start, z),
      {rule("FREQ=DAILY;COUNT=3", start, z), rule("FREQ=DAILY;INTERVAL=2;COUNT=2", start, z)}, {},
      {at("20240102T090000", z),                   // also the first rule's
       at("20231225T120000", z),                   // before the start: delivered first
       at("20240101T100000", "America/New_York"),  // kept in its own zone
       at("20231225T120000", z)},                  // repeated
      {});
  EXPECT_EQ(drain(set), (std::vector<std::string>{
                            "20231225T120000@Europe/Berlin", "20240101T090000@Europe/Berlin",
                            "20240101T100000@America/New_York",  // 16:00 in Berlin
                            "20240102T090000@Europe/Berlin", "20240103T090000@Europe/Berlin"}));
  EXPECT_EQ(set.next(), std::nullopt);
}

// The rule gives January 1 to 6 and the EXRULE takes out the 1st and 4th. The EXDATEs take out the
// 3rd and the RDATE on the 10th, leaving the 2nd, 5th, 6th and 11th.
TEST(SetIterator, ExclusionsCompareToTheSecond) {
  const char* start = "20240101T090000";
  const char* z = "UTC";
  SetIterator set(at(start, z), {rule("FREQ=DAILY;COUNT=6", start, z)},
                  {rule("FREQ=DAILY;INTERVAL=3;COUNT=2", start, z)},  // 01-01, 01-04
                  {at("20240110T000000", z), at("20240111T000000", z)},
                  {at("20240102T090001", z),    // one second off: removes nothing
                   at("20240103T090000", z),    // an occurrence
                   at("20240110T000000", z)});  // an RDATE
  EXPECT_EQ(drain(set), (std::vector<std::string>{"20240102T090000@UTC", "20240105T090000@UTC",
                                                  "20240106T090000@UTC", "20240111T000000@UTC"}));
}

TEST(SetIterator, ExruleFarBehindJumpsAhead) {
  // A SECONDLY EXRULE against a YEARLY rule: the exclusion stream seeks instead of stepping
  // through a year of seconds.
  const char* start = "20240101T090000";
  const char* z = "Europe/Berlin";
  // COUNT=4 covers January and July of 2024 and 2025. Excluded occurrences still use up the count,
  // so removing both January dates leaves two results, not four.
  SetIterator set(at(start, z), {rule("FREQ=YEARLY;COUNT=4;BYMONTH=1,7", start, z)},
                  {rule("FREQ=SECONDLY;BYMONTH=1;BYHOUR=9;BYMINUTE=0;BYSECOND=0", start, z)}, {},
                  {});
  EXPECT_EQ(drain(set), (std::vector<std::string>{"20240701T090000@Europe/Berlin",
                                                  "20250701T090000@Europe/Berlin"}));
}

TEST(SetIterator, SeekDeliversTheSameTail) {
  const char* start = "20240101T090000";
  const char* z = "America/New_York";
  // Each call builds a fresh set, so the full walk and the seek both begin from an unread
  // iterator.
  const auto make = [&] {
    return SetIterator(
        at(start, z),
        {rule("FREQ=WEEKLY;BYDAY=MO,WE", start, z), rule("FREQ=MONTHLY;BYDAY=-1FR", start, z)},
        {rule("FREQ=MONTHLY;BYMONTHDAY=1,15", start, z)}, {at("20300105T120000", z)},
        {at("20300107T090000", z)});
  };
  SetIterator full = make();
  const UtcSeconds from = at("20300101T000000", z).instant;
  std::vector<std::string> tail;
  // The reference walk reads from 2024 and drops everything before 2030. Both rules are endless,
  // so it stops after 30 results. The RDATE and EXDATE in January 2030 fall inside this tail, so
  // the seek has to get them right as well.
  while (std::optional<ZonedDateTime> o = full.next()) {
    if (o->instant < from) continue;
    tail.push_back(testing::wall_text({o->instant, o->offset}));
    if (tail.size() == 30) break;
  }
  SetIterator late = make();
  late.seek(from);
  std::vector<std::string> got;
  // drain adds the zone after "@"; the tail has none, so it is cut off.
  for (const std::string& s : drain(late, 30)) got.push_back(s.substr(0, s.find('@')));
  EXPECT_EQ(got, tail);
}

// The merge against a direct model: the union of every stream's instants up to a horizon,
// minus the exclusions, ascending. Random small sets over a few frequencies.
TEST(SetIterator, MatchesUnionMinusExclusions) {
  std::mt19937 rng(11);
  const auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* kRules[] = {"FREQ=DAILY;INTERVAL=2",           "FREQ=WEEKLY;BYDAY=MO,FR",
                                 "FREQ=HOURLY;INTERVAL=5",          "FREQ=MONTHLY;BYMONTHDAY=1,-1",
                                 "FREQ=DAILY;BYHOUR=9,17;COUNT=40", "FREQ=MINUTELY;INTERVAL=97"};
  const char* start = "20240301T090000";
  const char* zone = "Europe/Berlin";
  const UtcSeconds t0 = testing::zoned(start, zone)->instant;
  // Most of the rules never end, so the model and the set are both cut at this instant, which
  // itself still counts.
  const UtcSeconds horizon = t0 + 40 * 86400;
  for (int round = 0; round < 200; ++round) {
    std::vector<EngineRule> rules, exrules;
    for (int i = 1 + draw(2); i > 0; --i) rules.push_back(rule(kRules[draw(6)], start, zone));
    for (int i = draw(2); i > 0; --i) exrules.push_back(rule(kRules[draw(6)], start, zone));
    std::vector<UtcSeconds> expected_in;
    for (const EngineRule& r : rules) {
      // Each rule is walked alone and taken as correct: this test checks the merging, not the
      // expansion.
      RuleIterator it(r);
      while (std::optional<Occurrence> o = it.next()) {
        if (o->instant > horizon) break;
        expected_in.push_back(o->instant);
      }
    }
    std::vector<ZonedDateTime> rdates, exdates;
    for (int i = draw(5); i > 0; --i) {
      // Whole hours from one day before the start: 41 days give 0 to 983 hours, so the latest date
      // is an hour short of the horizon.
      const UtcSeconds t = t0 - 86400 + draw(41 * 86400 / 3600) * int64_t{3600};
      rdates.push_back(ZonedDateTime{t, *find_zone(zone), 0});
      expected_in.push_back(t);
    }
    std::vector<UtcSeconds> excluded;
    for (const EngineRule& r : exrules) {
      RuleIterator it(r);
      while (std::optional<Occurrence> o = it.next()) {
        if (o->instant > horizon) break;
        excluded.push_back(o->instant);
      }
    }
    for (int i = draw(6); i > 0 && !expected_in.empty(); --i) {
      // Picking from the expected instants makes every EXDATE hit something. The loop's empty
      // check also keeps draw from dividing by zero.
      const UtcSeconds t =
          expected_in[static_cast<size_t>(draw(static_cast<int>(expected_in.size())))];
      exdates.push_back(ZonedDateTime{t, *find_zone(zone), 0});
      excluded.push_back(t);
    }
    std::sort(expected_in.begin(), expected_in.end());
    // set_difference removes one copy per match, so a repeated instant with a single exclusion
    // would survive once. Repeats among the exclusions do no harm.
    expected_in.erase(std::unique(expected_in.begin(), expected_in.end()), expected_in.end());
    std::sort(excluded.begin(), excluded.end());
    std::vector<UtcSeconds> expected;
    std::set_difference(expected_in.begin(), expected_in.end(), excluded.begin(), excluded.end(),
                        std::back_inserter(expected));

    SetIterator set(at(start, zone), rules, exrules, rdates, exdates);
    std::vector<UtcSeconds> got;
    while (std::optional<ZonedDateTime> o = set.next()) {
      if (o->instant > horizon) break;
      got.push_back(o->instant);
    }
    ASSERT_EQ(got, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace vorelane::expansion
