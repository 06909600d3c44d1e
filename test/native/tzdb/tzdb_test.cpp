// Hard zones of the built-in database, with values read from Python's zoneinfo on the zic
// output of the committed tzdata.zi (2026f) when the table was written; the oracle test
// (oracle.py) compares every zone systematically. Suite names start with "tzdb" so that
// `ctest -R tzdb` runs them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/common/civil.h"
#include "lib/tzdb/inspect.h"
#include "lib/tzdb/tzdb.h"

namespace vorelane::tzdb {
namespace {

// Turns a UTC date and time, or a wall clock reading, into seconds. The caller picks the meaning
// by wrapping the result in UtcSeconds or LocalSeconds. Omitted time fields are zero, so at(2087,
// 3, 29) is midnight.
constexpr int64_t at(int64_t y, uint32_t mo, uint32_t d, int64_t h = 0, int64_t mi = 0,
                     int64_t s = 0) {
  return civil::seconds_from_civil(y, mo, d, h, mi, s);
}

// Looks a zone up for a test that expects it to exist. A missing name is recorded with ADD_FAILURE
// because the fatal ASSERT macros can't be used in a function that returns a value. UTC is then
// returned, so the caller goes on with a valid Zone and may report wrong offsets as well.
Zone zone(const char* name) {
  const std::optional<Zone> z = find_zone(name);
  if (!z) ADD_FAILURE() << name << " not found";
  return z.value_or(utc_zone());
}

// One expected answer of offset_at. Offsets are seconds east of UTC, so Etc/GMT+5, whose name has
// the opposite sign, expects -18000. Rows one second apart pin the edge of a change: Dublin still
// has 3600 at 00:59:59Z on 2024-10-27 and has 0 at 01:00:00Z, so the new offset holds from the
// instant of the change itself.
struct OffsetCase {
  const char* zone;
  int64_t utc;
  int32_t offset;
};

// offset_at: zoneinfo's fromutc at the same instant.
const OffsetCase kOffsets[] = {
    // Negative DST: IST (+1) is standard time, GMT the "daylight" one in winter.
    {"Europe/Dublin", at(2024, 1, 15, 12), 0},
    {"Europe/Dublin", at(2024, 7, 1, 12), 3600},
    {"Europe/Dublin", at(2024, 10, 27, 0, 59, 59), 3600},
    {"Europe/Dublin", at(2024, 10, 27, 1), 0},
    // Morocco: +01 with Ramadan at +00 (negative DST), then +00 from 2026-09-20.
    {"Africa/Casablanca", at(2024, 3, 15, 12), 0},
    {"Africa/Casablanca", at(2024, 5, 1, 12), 3600},
    {"Africa/Casablanca", at(2026, 3, 22, 1, 59, 59), 0},
    {"Africa/Casablanca", at(2026, 3, 22, 2), 3600},
    {"Africa/Casablanca", at(2026, 9, 20, 0, 59, 59), 3600},
    {"Africa/Casablanca", at(2026, 9, 20, 1), 0},
    {"Africa/Casablanca", at(2030, 1, 15, 12), 0},
    // Lord Howe: +10:30, half an hour of DST.
    {"Australia/Lord_Howe", at(2024, 1, 15, 12), 39600},
    {"Australia/Lord_Howe", at(2024, 7, 1, 12), 37800},
    {"Australia/Lord_Howe", at(2024, 4, 6, 14, 59, 59), 39600},
    {"Australia/Lord_Howe", at(2024, 4, 6, 15), 37800},
    {"Australia/Lord_Howe", at(2024, 10, 5, 15, 29, 59), 37800},
    {"Australia/Lord_Howe", at(2024, 10, 5, 15, 30), 39600},
    // Samoa skipped 30 December 2011: -10 (DST) to +14 (DST).
    {"Pacific/Apia", at(2011, 12, 30, 9, 59, 59), -36000},
    {"Pacific/Apia", at(2011, 12, 30, 10), 50400},
    // Nuuk's footer <-02>2<-01>,M3.5.0/-1,M10.5.0/0 (a negative rule time), far from the data.
    {"America/Nuuk", at(2100, 1, 1), -7200},
    {"America/Nuuk", at(2100, 3, 28, 0, 59, 59), -7200},
    {"America/Nuuk", at(2100, 3, 28, 1), -3600},
    {"America/Nuuk", at(2100, 7, 1), -3600},
    {"America/Nuuk", at(2100, 10, 31, 0, 59, 59), -3600},
    {"America/Nuuk", at(2100, 10, 31, 1), -7200},
    // Gaza after its explicit data (2086): EET-2EEST,M3.4.4/50,M10.4.4/50.
    {"Asia/Gaza", at(2087, 3, 28, 23, 59, 59), 7200},
    {"Asia/Gaza", at(2087, 3, 29), 10800},
    {"Asia/Gaza", at(2087, 10, 24, 22, 59, 59), 10800},
    {"Asia/Gaza", at(2087, 10, 24, 23), 7200},
    // Troll: two hours of DST.
    {"Antarctica/Troll", at(2024, 1, 1), 0},
    {"Antarctica/Troll", at(2024, 3, 31, 0, 59, 59), 0},
    {"Antarctica/Troll", at(2024, 3, 31, 1), 7200},
    {"Antarctica/Troll", at(2024, 7, 1), 7200},
    {"Antarctica/Troll", at(2024, 10, 27, 0, 59, 59), 7200},
    {"Antarctica/Troll", at(2024, 10, 27, 1), 0},
    // Berlin's local mean time before 1893 (+0:53:28), and now.
    {"Europe/Berlin", at(1890, 6, 1), 3208},
    {"Europe/Berlin", at(1, 1, 1), 3208},
    {"Europe/Berlin", at(2024, 7, 1, 12), 7200},
    {"Europe/Berlin", at(2142, 3, 25, 0, 59, 59), 3600},
    {"Europe/Berlin", at(2142, 3, 25, 1), 7200},
    // Links answer like their targets.
    {"US/Eastern", at(2024, 7, 1), -14400},
    {"Asia/Calcutta", at(2024, 7, 1), 19800},
    {"UTC", at(2024, 7, 1), 0},
    {"Etc/GMT+5", at(2024, 7, 1), -18000},
    {"Etc/GMT+5", at(-262143, 1, 1), -18000},
};

// The checks are non-fatal, so one wrong row doesn't hide the others; the message names the zone
// and the instant, since the loop gives no other clue to the row.
TEST(tzdb_hard_zones, OffsetAt) {
  for (const OffsetCase& c : kOffsets) {
    EXPECT_EQ(zone(c.zone).offset_at(UtcSeconds{c.utc}), c.offset) << c.zone << " at " << c.utc;
  }
}

// One expected answer of lookup_local. A change at instant T from offset b to offset a affects
// wall readings between T+b and T+a. Berlin's change at 2024-03-31 01:00Z from 3600 to 7200 skips
// 02:00:00 up to, but not including, 03:00:00, so 02:00 is a gap and 03:00 is unique. When the
// offset falls, the same interval is repeated instead.
struct LocalCase {
  const char* zone;
  // Local clock reading encoded as if it were UTC, not an instant. Its date can differ from the
  // transition's: Nuuk's 23:30 on 2100-03-27 lies in the gap made by the change at 01:00Z on the
  // 28th.
  int64_t wall;
  LocalKind kind;
  // Offsets on the two sides of the change, in time order: a gap has before < after, a repeated
  // reading before > after. Unique rows hold the one valid offset in both fields.
  int32_t before;
  int32_t after;
  // UTC instant of the change that causes the gap or repeat; 0 in unique rows.
  int64_t transition;
};

// lookup_local: zoneinfo's fold=0 / fold=1 offsets of the same wall time; the transition is
// the instant at which zoneinfo's offset changes between them.
const LocalCase kLocals[] = {
    {"Europe/Berlin", at(2024, 3, 31, 2, 30), LocalKind::gap, 3600, 7200, at(2024, 3, 31, 1)},
    {"Europe/Berlin", at(2024, 3, 31, 2), LocalKind::gap, 3600, 7200, at(2024, 3, 31, 1)},
    {"Europe/Berlin", at(2024, 3, 31, 1, 59, 59), LocalKind::unique, 3600, 3600, 0},
    {"Europe/Berlin", at(2024, 3, 31, 3), LocalKind::unique, 7200, 7200, 0},
    {"Europe/Berlin", at(2024, 10, 27, 2, 30), LocalKind::repeated, 7200, 3600,
     at(2024, 10, 27, 1)},
    {"Europe/Berlin", at(2024, 10, 27, 2), LocalKind::repeated, 7200, 3600, at(2024, 10, 27, 1)},
    {"Europe/Berlin", at(2024, 10, 27, 1, 59, 59), LocalKind::unique, 7200, 7200, 0},
    {"Europe/Berlin", at(2024, 10, 27, 3), LocalKind::unique, 3600, 3600, 0},
    {"Europe/Berlin", at(2142, 3, 25, 2, 30), LocalKind::gap, 3600, 7200, at(2142, 3, 25, 1)},
    {"Europe/Berlin", at(2142, 10, 28, 2, 30), LocalKind::repeated, 7200, 3600,
     at(2142, 10, 28, 1)},
    {"Europe/Berlin", at(1890, 6, 1), LocalKind::unique, 3208, 3208, 0},
    {"Europe/Dublin", at(2024, 10, 27, 1, 30), LocalKind::repeated, 3600, 0, at(2024, 10, 27, 1)},
    {"Europe/Dublin", at(2024, 3, 31, 1, 30), LocalKind::gap, 0, 3600, at(2024, 3, 31, 1)},
    {"Africa/Casablanca", at(2026, 3, 22, 2, 30), LocalKind::gap, 0, 3600, at(2026, 3, 22, 2)},
    {"Africa/Casablanca", at(2026, 9, 20, 1, 30), LocalKind::repeated, 3600, 0, at(2026, 9, 20, 1)},
    {"Australia/Lord_Howe", at(2024, 4, 7, 1, 45), LocalKind::repeated, 39600, 37800,
     at(2024, 4, 6, 15)},
    {"Australia/Lord_Howe", at(2024, 10, 6, 2, 15), LocalKind::gap, 37800, 39600,
     at(2024, 10, 5, 15, 30)},
    {"Pacific/Apia", at(2011, 12, 30, 12), LocalKind::gap, -36000, 50400, at(2011, 12, 30, 10)},
    {"Pacific/Apia", at(2011, 12, 30), LocalKind::gap, -36000, 50400, at(2011, 12, 30, 10)},
    {"Pacific/Apia", at(2011, 12, 29, 23, 59, 59), LocalKind::unique, -36000, -36000, 0},
    {"Pacific/Apia", at(2011, 12, 31), LocalKind::unique, 50400, 50400, 0},
    {"America/Nuuk", at(2100, 3, 27, 22, 30), LocalKind::unique, -7200, -7200, 0},
    {"America/Nuuk", at(2100, 3, 27, 23, 30), LocalKind::gap, -7200, -3600, at(2100, 3, 28, 1)},
    {"Asia/Gaza", at(2087, 3, 29, 2, 30), LocalKind::gap, 7200, 10800, at(2087, 3, 29)},
    {"Asia/Gaza", at(2087, 10, 25, 1, 30), LocalKind::repeated, 10800, 7200, at(2087, 10, 24, 23)},
    {"Antarctica/Troll", at(2024, 3, 31, 1, 30), LocalKind::gap, 0, 7200, at(2024, 3, 31, 1)},
    {"Antarctica/Troll", at(2024, 10, 27, 2, 30), LocalKind::repeated, 7200, 0,
     at(2024, 10, 27, 1)},
    {"UTC", at(2024, 3, 31, 2, 30), LocalKind::unique, 0, 0, 0},
};

// Compares all four fields for every row, so a unique reading must also return equal offsets and a
// zero transition, not just the right kind.
TEST(tzdb_hard_zones, LookupLocal) {
  for (const LocalCase& c : kLocals) {
    const LocalInfo info = zone(c.zone).lookup_local(LocalSeconds{c.wall});
    EXPECT_EQ(info.kind, c.kind) << c.zone << " at wall " << c.wall;
    EXPECT_EQ(info.before, c.before) << c.zone << " at wall " << c.wall;
    EXPECT_EQ(info.after, c.after) << c.zone << " at wall " << c.wall;
    EXPECT_EQ(info.transition.value, c.transition) << c.zone << " at wall " << c.wall;
  }
}

TEST(tzdb_hard_zones, Transitions) {
  std::vector<Transition> out;
  zone("Europe/Dublin")
      .transitions_between(UtcSeconds{at(2024, 1, 1)}, UtcSeconds{at(2025, 1, 1)}, out);
  // The last field is the daylight flag. Dublin's spring change to 3600 carries false and its
  // autumn change to 0 carries true, so code that takes the larger offset for daylight time fails
  // here.
  const std::vector<Transition> dublin = {{UtcSeconds{at(2024, 3, 31, 1)}, 3600, false},
                                          {UtcSeconds{at(2024, 10, 27, 1)}, 0, true}};
  EXPECT_EQ(out, dublin);

  // Casablanca's last change (2026-09-20) keeps offset 0 but ends "DST"; nothing after it.
  out.clear();
  zone("Africa/Casablanca")
      .transitions_between(UtcSeconds{at(2026, 1, 1)}, UtcSeconds{at(2100, 1, 1)}, out);
  const std::vector<Transition> casablanca = {{UtcSeconds{at(2026, 2, 15, 2)}, 0, true},
                                              {UtcSeconds{at(2026, 3, 22, 2)}, 3600, false},
                                              {UtcSeconds{at(2026, 9, 20, 1)}, 0, false}};
  EXPECT_EQ(out, casablanca);

  // Footer-generated, with `from` exactly on a transition (included) and `to` on one (not).
  out.clear();
  zone("Asia/Gaza")
      .transitions_between(UtcSeconds{at(2087, 3, 29)}, UtcSeconds{at(2088, 3, 27)}, out);
  // Worked from M3.4.4/50: the fourth Thursday of March 2087 is the 27th, and 50 hours after its
  // midnight is 02:00 on the 29th, which at +2 is 00:00Z. In October the fourth Thursday is the
  // 23rd; 50 hours later is 02:00 on the 25th, which at +3 is 23:00Z on the 24th. The same sum for
  // 2088 gives 2088-03-27 00:00Z, the excluded end.
  const std::vector<Transition> gaza = {{UtcSeconds{at(2087, 3, 29)}, 10800, true},
                                        {UtcSeconds{at(2087, 10, 24, 23)}, 7200, false}};
  EXPECT_EQ(out, gaza);

  // Emptied before each further query, so the comparison sees that query's changes alone, whether
  // or not the call clears the vector itself.
  out.clear();
  zone("UTC").transitions_between(UtcSeconds{at(-262143, 1, 1)}, UtcSeconds{at(262142, 12, 31)},
                                  out);
  EXPECT_TRUE(out.empty());
  // The offset in force before a zone's first change; for Berlin that is local mean time, 53 min
  // 28 s = 3208 s.
  EXPECT_EQ(initial_offset(zone("Europe/Berlin")), 3208);
  EXPECT_EQ(initial_offset(zone("UTC")), 0);
}

// The ends of the supported range. Year 262142 is 650 Gregorian cycles after 2142, whose
// Berlin changes zoneinfo puts at 2142-03-25T01:00Z and 2142-10-28T01:00Z; 400-year cycles
// repeat dates and weekdays exactly. Year -262143 is before Berlin's first transition.
TEST(tzdb_hard_zones, FarYears) {
  // 146097 days, or 12622780800 seconds. The day count is a multiple of 7 (20871 weeks), which is
  // why a last-Sunday rule lands on the same dates one cycle later.
  constexpr int64_t kCycle = civil::kDaysPer400Years * civil::kSecondsPerDay;
  const Zone berlin = zone("Europe/Berlin");
  const int64_t start = at(262142, 3, 25, 1);
  const int64_t end = at(262142, 10, 28, 1);
  // Ties the civil dates to zoneinfo's 2142 instants before they are used as expected values
  // below; 2142 + 650 * 400 = 262142.
  EXPECT_EQ(start, 5434995600 + 650 * kCycle);
  EXPECT_EQ(end, 5453744400 + 650 * kCycle);
  EXPECT_EQ(berlin.offset_at(UtcSeconds{start - 1}), 3600);
  EXPECT_EQ(berlin.offset_at(UtcSeconds{start}), 7200);
  EXPECT_EQ(berlin.offset_at(UtcSeconds{end - 1}), 7200);
  EXPECT_EQ(berlin.offset_at(UtcSeconds{end}), 3600);
  EXPECT_EQ(berlin.offset_at(UtcSeconds{at(262142, 12, 31, 23, 59, 59)}), 3600);

  const LocalInfo gap = berlin.lookup_local(LocalSeconds{at(262142, 3, 25, 2, 30)});
  EXPECT_EQ(gap.kind, LocalKind::gap);
  EXPECT_EQ(gap.transition.value, start);
  const LocalInfo repeat = berlin.lookup_local(LocalSeconds{at(262142, 10, 28, 2, 30)});
  EXPECT_EQ(repeat.kind, LocalKind::repeated);
  EXPECT_EQ(repeat.before, 7200);
  EXPECT_EQ(repeat.after, 3600);
  EXPECT_EQ(repeat.transition.value, end);

  std::vector<Transition> out;
  // The end of the window is the first instant of year 262143, one past the last supported year,
  // because the end is exclusive.
  berlin.transitions_between(UtcSeconds{at(262142, 1, 1)}, UtcSeconds{at(262143, 1, 1)}, out);
  const std::vector<Transition> expected = {{UtcSeconds{start}, 7200, true},
                                            {UtcSeconds{end}, 3600, false}};
  EXPECT_EQ(out, expected);

  EXPECT_EQ(berlin.offset_at(UtcSeconds{at(-262143, 1, 1)}), 3208);
  EXPECT_EQ(berlin.offset_at(UtcSeconds{at(-262143, 7, 1)}), 3208);
  const LocalInfo early = berlin.lookup_local(LocalSeconds{at(-262143, 1, 1)});
  EXPECT_EQ(early.kind, LocalKind::unique);
  EXPECT_EQ(early.before, 3208);

  // Nothing overflows at the ends of int64.
  EXPECT_EQ(berlin.offset_at(UtcSeconds{INT64_MIN}), 3208);
  EXPECT_EQ(berlin.lookup_local(LocalSeconds{INT64_MIN}).before, 3208);
  // Which side of a change these instants fall on isn't worked out here, so either of Berlin's two
  // modern offsets is accepted. The point is that adding or subtracting an offset next to
  // INT64_MAX must not wrap round and give an answer from the distant past.
  for (const int64_t t : {INT64_MAX - 1, INT64_MAX}) {
    const int32_t offset = berlin.offset_at(UtcSeconds{t});
    EXPECT_TRUE(offset == 3600 || offset == 7200) << offset;
    const LocalInfo info = berlin.lookup_local(LocalSeconds{t});
    EXPECT_TRUE(info.before == 3600 || info.before == 7200) << info.before;
  }
  out.clear();
  // The LL suffix matters: 400 * 366 * 86400 is 12648960000, too large for a 32-bit int. The
  // window is 146400 days, 303 more than a full cycle. At two changes a year that makes 800 plus
  // at most two, and the bounds below leave slack on the low side.
  berlin.transitions_between(UtcSeconds{INT64_MAX - 400LL * 366 * 86400}, UtcSeconds{INT64_MAX},
                             out);
  EXPECT_GE(out.size(), 798u);
  EXPECT_LE(out.size(), 802u);
}

TEST(tzdb_names, FoundAndNotFound) {
  for (const char* name : {"UTC", "Europe/Berlin", "America/New_York", "US/Eastern",
                           "Asia/Calcutta", "Asia/Kolkata", "Etc/GMT+5", "GMT"}) {
    const std::optional<Zone> z = find_zone(name);
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(z.has_value()) << name;
    EXPECT_EQ(z->name(), name);
  }
  // Near misses: matching is exact, with no case folding, no trimming of spaces and no acceptance
  // of a prefix or of a longer path.
  for (const char* name :
       {"", "europe/berlin", "EUROPE/BERLIN", "CEST", "EST5EDT ", "Europe/Berlin ",
        " Europe/Berlin", "Europe/", "Europe/Berlin/x", "Mars/Olympus_Mons", "utc"}) {
    EXPECT_FALSE(find_zone(name).has_value()) << '"' << name << '"';
  }
  // The explicit length keeps the NUL inside the view. Built from the literal alone, the view
  // would stop at the NUL and become "UTC", which is found. The lookup must therefore compare the
  // whole length.
  EXPECT_FALSE(find_zone(std::string_view("UTC\0", 4)).has_value());
}

// Equality of zones goes by name, not by rules: US/Eastern and America/New_York differ as zones
// although they list the same changes. Code that wants to know whether two zones behave alike
// can't use == for it.
TEST(tzdb_names, LinksKeepTheirNames) {
  const Zone eastern = zone("US/Eastern");
  const Zone new_york = zone("America/New_York");
  EXPECT_EQ(eastern.name(), "US/Eastern");
  EXPECT_FALSE(eastern == new_york);
  EXPECT_TRUE(eastern == zone("US/Eastern"));
  std::vector<Transition> a;
  std::vector<Transition> b;
  eastern.transitions_between(UtcSeconds{at(1800, 1, 1)}, UtcSeconds{at(2100, 1, 1)}, a);
  new_york.transitions_between(UtcSeconds{at(1800, 1, 1)}, UtcSeconds{at(2100, 1, 1)}, b);
  EXPECT_EQ(a, b);
  // Guards the comparison above, which two empty lists would also pass.
  EXPECT_GT(a.size(), 200u);
  EXPECT_EQ(utc_zone().name(), "UTC");
  EXPECT_TRUE(utc_zone() == zone("UTC"));
}

// Reads a whole file into a string. A file that can't be opened gives an empty string and no
// error, so in the test below a wrong path shows up as 0 names instead of 598.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every Z and L name of the committed tzdata.zi, sorted bytewise, and nothing else.
TEST(tzdb_names, EveryNameOfTzdataZi) {
  std::istringstream lines(read_file(VORELANE_TZDATA_ZI));
  // The set drops duplicates and supplies the sorted order that zone_at is checked against.
  std::set<std::string> names;
  std::string line;
  std::string first_line;
  while (std::getline(lines, line)) {
    if (first_line.empty()) first_line = line;
    std::istringstream fields(line);
    std::string kind;
    std::string a;
    std::string b;
    // A zone line has its name in the second field, while a link line has the target second and
    // the link's own name third: "L America/New_York US/Eastern" adds US/Eastern. Rule lines and
    // zone continuation lines start with something else and are passed over.
    fields >> kind >> a >> b;
    if (kind == "Z") names.insert(a);
    if (kind == "L") names.insert(b);
  }
  EXPECT_EQ(names.size(), 598u);
  // Fatal, because the loop below uses positions in the set as indexes for zone_at.
  ASSERT_EQ(zone_count(), names.size());
  std::size_t i = 0;
  for (const std::string& name : names) {  // std::set<std::string> sorts bytewise
    const Zone z = zone_at(i++);
    EXPECT_EQ(z.name(), name);
    const std::optional<Zone> found = find_zone(name);
    ASSERT_TRUE(found.has_value()) << name;
    // The index and the lookup by name must lead to the same zone.
    EXPECT_TRUE(*found == z);
  }
  EXPECT_EQ(first_line, "# version " + std::string(version()));
  std::string version_file = read_file(VORELANE_TZDATA_VERSION);
  while (!version_file.empty() && version_file.back() == '\n') version_file.pop_back();
  EXPECT_EQ(version(), version_file);
  // Pins the release by hand, besides the two checks against the files. A data update fails here,
  // a reminder that the expected values and the count of 598 belong to this release.
  EXPECT_EQ(version(), "2026f");
}

// The cursor answers exactly like offset_at, for runs forward, backward and jumping about.
TEST(tzdb_cursor, SameAnswersAsOffsetAt) {
  // A fixed seed makes every run ask for the same instants, so a failure can be reproduced. The
  // generator is linear congruential, and its unsigned arithmetic wraps modulo 2^64 by definition;
  // the shift drops the low bits, which are the least random in such a generator.
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 11;
  };
  for (std::size_t i = 0; i < zone_count(); ++i) {
    const Zone z = zone_at(i);
    // One cursor serves all the queries for its zone, so whatever it keeps from one answer is
    // carried into the next. The zone's own offset_at is the reference.
    ZoneCursor cursor(z);
    EXPECT_TRUE(cursor.zone() == z);
    int64_t t = at(1850, 1, 1);
    while (t < at(2150, 1, 1)) {  // about every 10 days, forward
      // Fatal, so the first mismatch ends the test instead of flooding the log from thousands of
      // queries per zone. A step can be zero or less than a span, which also covers repeated
      // queries in one span.
      ASSERT_EQ(cursor.offset_at(UtcSeconds{t}), z.offset_at(UtcSeconds{t}))
          << z.name() << " " << t;
      t += static_cast<int64_t>(next() % 1728000);
    }
    // Starts where the forward walk stopped, just past 2150. Each backward step is under 20000000
    // s, about 231 days, so it can stay in a span or cross one or more changes. Alternating with
    // far jumps makes the cursor find its place again from a distant position every time.
    for (int k = 0; k < 200; ++k) {  // backward by steps, and random jumps
      t -= static_cast<int64_t>(next() % 20000000);
      ASSERT_EQ(cursor.offset_at(UtcSeconds{t}), z.offset_at(UtcSeconds{t}))
          << z.name() << " " << t;
      const int64_t far = at(-262143, 1, 1) + static_cast<int64_t>(next() % 16000000000000000u);
      ASSERT_EQ(cursor.offset_at(UtcSeconds{far}), z.offset_at(UtcSeconds{far}))
          << z.name() << " " << far;
    }
  }
}

}  // namespace
}  // namespace vorelane::tzdb
