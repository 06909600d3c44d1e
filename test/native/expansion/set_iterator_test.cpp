// The set: rules and RDATEs merged, each instant once, minus EXDATEs and EXRULEs.
#include "lib/expansion/set_iterator.h"

#include <gtest/gtest.h>

#include "test/native/expansion/expand_util.h"

namespace vorelane::expansion {
namespace {

ZonedDateTime at(const char* text, const char* zone) {
  Result<ZonedDateTime> z = testing::zoned(text, zone);
  EXPECT_TRUE(z) << z.error();
  return *z;
}

EngineRule rule(const char* text, const char* start, const char* zone) {
  Result<EngineRule> r = testing::engine_rule(text, start, zone);
  EXPECT_TRUE(r) << r.error();
  return *r;
}

// "wall@zone" texts of everything the set yields, up to `limit`.
std::vector<std::string> drain(SetIterator& set, size_t limit = 100) {
  std::vector<std::string> out;
  while (out.size() < limit) {
    const std::optional<ZonedDateTime> z = set.next();
    if (!z) break;
    out.push_back(testing::wall_text({z->instant, z->offset}) + "@" +
                  std::string(zone_name(z->zone)));
  }
  return out;
}

TEST(SetIterator, EmptySetEnds) {
  SetIterator set(at("20240101T090000", "UTC"), {}, {}, {}, {});
  EXPECT_EQ(set.next(), std::nullopt);
}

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
  SetIterator set(at(start, z), {rule("FREQ=YEARLY;COUNT=4;BYMONTH=1,7", start, z)},
                  {rule("FREQ=SECONDLY;BYMONTH=1;BYHOUR=9;BYMINUTE=0;BYSECOND=0", start, z)}, {},
                  {});
  EXPECT_EQ(drain(set), (std::vector<std::string>{"20240701T090000@Europe/Berlin",
                                                  "20250701T090000@Europe/Berlin"}));
}

TEST(SetIterator, SeekDeliversTheSameTail) {
  const char* start = "20240101T090000";
  const char* z = "America/New_York";
  const auto make = [&] {
    return SetIterator(
        at(start, z),
        {rule("FREQ=WEEKLY;BYDAY=MO,WE", start, z), rule("FREQ=MONTHLY;BYDAY=-1FR", start, z)},
        {rule("FREQ=MONTHLY;BYMONTHDAY=1,15", start, z)}, {at("20300105T120000", z)},
        {at("20300107T090000", z)});
  };
  SetIterator full = make();
  const int64_t from = at("20300101T000000", z).instant;
  std::vector<std::string> tail;
  while (std::optional<ZonedDateTime> o = full.next()) {
    if (o->instant < from) continue;
    tail.push_back(testing::wall_text({o->instant, o->offset}));
    if (tail.size() == 30) break;
  }
  SetIterator late = make();
  late.seek(from);
  std::vector<std::string> got;
  for (const std::string& s : drain(late, 30)) got.push_back(s.substr(0, s.find('@')));
  EXPECT_EQ(got, tail);
}

}  // namespace
}  // namespace vorelane::expansion
