// The worked examples of RFC 5545's RRULE section, in America/New_York: rule, start and the
// first occurrences as local wall times (a date alone means 09:00 on that day).
#include <gtest/gtest.h>

#include "test/native/expansion/expand_util.h"

namespace vorelane::expansion {
namespace {

// Checks rule expansion against a table in which each row pairs a rule and a start with the wall
// times it must give. The small helpers below write out the long date lists, and the table is
// built from them once. The first test expands every row through testing::expand and compares
// whole lists, so order, gaps and extra entries all count. The second test steps a RuleIterator by
// hand to check instants and offsets, which a wall time alone does not show.
struct Example {
  const char* rule;
  const char* start;
  std::vector<std::string> expected;  // "YYYYMMDD" (09:00) or a full wall text
  size_t limit = 0;                   // 0: as many as expected, and the rule must end there
};

// Eight characters can only be a bare date here, so "19970902" becomes "19970902T090000". Anything
// longer is taken as a full wall text and returned as it is.
std::string full(const std::string& value) {
  return value.size() == 8 ? value + "T090000" : value;
}

// The prefix is year and month, and the day is padded to two digits: "199709" with 2 gives
// "19970902". The buffer fits that with room to spare, but snprintf would cut a prefix longer than
// 13 characters. Days are not checked against the month.
std::vector<std::string> dates(const char* prefix, std::initializer_list<int> days) {
  std::vector<std::string> out;
  for (int d : days) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%02d", prefix, d);
    out.push_back(buf);
  }
  return out;
}

// Appends the parts in the order given, without sorting or removing repeats. Rows must therefore
// list their months in time order, since the comparison depends on position.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Both ends are included: 2 to 11 gives ten dates, matching COUNT=10 in the first row. A `from`
// above `to` gives an empty list.
std::vector<std::string> range(const char* prefix, int from, int to) {
  std::vector<std::string> out;
  for (int d = from; d <= to; ++d) out.push_back(dates(prefix, {d})[0]);
  return out;
}

// Rows with an UNTIL in UTC need converting before their last date makes sense. 19971224T000000Z
// is 19:00 on the 23rd in New York, so the daily rule ends on December 23. 20000131T140000Z is
// exactly 09:00 on January 31, and that day is still expected, because UNTIL includes its own
// instant.
const std::vector<Example>& examples() {
  // The two WKST rows from 19970805, a Tuesday, differ only in where a week begins. With MO, the
  // first week runs from the 4th to the 10th and yields the 5th and 10th; the next one used starts
  // on the 18th and yields the 19th and 24th. With SU, the first week runs from the 3rd to the
  // 9th, its Sunday is before the start, and the next one used starts on the 17th. In the last row
  // February has no 30th, so that day is skipped rather than moved.
  static const std::vector<Example> kExamples = {
      {"FREQ=DAILY;COUNT=10", "19970902T090000", range("199709", 2, 11)},
      {"FREQ=DAILY;UNTIL=19971224T000000Z", "19970902T090000",
       join({range("199709", 2, 30), range("199710", 1, 31), range("199711", 1, 30),
             range("199712", 1, 23)})},
      {"FREQ=DAILY;INTERVAL=2", "19970902T090000",
       join({dates("199709", {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}),
             dates("199710", {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}),
             dates("199711", {1, 3})}),
       32},
      {"FREQ=DAILY;INTERVAL=10;COUNT=5", "19970902T090000",
       join({dates("199709", {2, 12, 22}), dates("199710", {2, 12})})},
      {"FREQ=YEARLY;UNTIL=20000131T140000Z;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA", "19980101T090000",
       join({range("199801", 1, 31), range("199901", 1, 31), range("200001", 1, 31)})},
      {"FREQ=DAILY;UNTIL=20000131T140000Z;BYMONTH=1", "19980101T090000",
       join({range("199801", 1, 31), range("199901", 1, 31), range("200001", 1, 31)})},
      {"FREQ=WEEKLY;COUNT=10", "19970902T090000",
       join({dates("199709", {2, 9, 16, 23, 30}), dates("199710", {7, 14, 21, 28}),
             dates("199711", {4})})},
      {"FREQ=WEEKLY;UNTIL=19971224T000000Z", "19970902T090000",
       join({dates("199709", {2, 9, 16, 23, 30}), dates("199710", {7, 14, 21, 28}),
             dates("199711", {4, 11, 18, 25}), dates("199712", {2, 9, 16, 23})})},
      {"FREQ=WEEKLY;INTERVAL=2;WKST=SU", "19970902T090000",
       join({dates("199709", {2, 16, 30}), dates("199710", {14, 28}), dates("199711", {11, 25}),
             dates("199712", {9, 23}), dates("199801", {6, 20}), dates("199802", {3, 17})}),
       13},
      {"FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH", "19970902T090000",
       join({dates("199709", {2, 4, 9, 11, 16, 18, 23, 25, 30}), dates("199710", {2})})},
      {"FREQ=WEEKLY;COUNT=10;WKST=SU;BYDAY=TU,TH", "19970902T090000",
       join({dates("199709", {2, 4, 9, 11, 16, 18, 23, 25, 30}), dates("199710", {2})})},
      {"FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR", "19970901T090000",
       join({dates("199709", {1, 3, 5, 15, 17, 19, 29}),
             dates("199710", {1, 3, 13, 15, 17, 27, 29, 31}),
             dates("199711", {10, 12, 14, 24, 26, 28}), dates("199712", {8, 10, 12, 22})})},
      {"FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH", "19970902T090000",
       join({dates("199709", {2, 4, 16, 18, 30}), dates("199710", {2, 14, 16})})},
      {"FREQ=MONTHLY;COUNT=10;BYDAY=1FR",
       "19970905T090000",
       {"19970905", "19971003", "19971107", "19971205", "19980102", "19980206", "19980306",
        "19980403", "19980501", "19980605"}},
      {"FREQ=MONTHLY;UNTIL=19971224T000000Z;BYDAY=1FR",
       "19970905T090000",
       {"19970905", "19971003", "19971107", "19971205"}},
      {"FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU",
       "19970907T090000",
       {"19970907", "19970928", "19971102", "19971130", "19980104", "19980125", "19980301",
        "19980329", "19980503", "19980531"}},
      {"FREQ=MONTHLY;COUNT=6;BYDAY=-2MO",
       "19970922T090000",
       {"19970922", "19971020", "19971117", "19971222", "19980119", "19980216"}},
      {"FREQ=MONTHLY;BYMONTHDAY=-3",
       "19970928T090000",
       {"19970928", "19971029", "19971128", "19971229", "19980129", "19980226"},
       6},
      {"FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15",
       "19970902T090000",
       {"19970902", "19970915", "19971002", "19971015", "19971102", "19971115", "19971202",
        "19971215", "19980102", "19980115"}},
      {"FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1",
       "19970930T090000",
       {"19970930", "19971001", "19971031", "19971101", "19971130", "19971201", "19971231",
        "19980101", "19980131", "19980201"}},
      {"FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15", "19970910T090000",
       join({range("199709", 10, 15), range("199903", 10, 13)})},
      {"FREQ=MONTHLY;INTERVAL=2;BYDAY=TU", "19970902T090000",
       join({dates("199709", {2, 9, 16, 23, 30}), dates("199711", {4, 11, 18, 25}),
             dates("199801", {6, 13, 20, 27}), dates("199803", {3, 10, 17, 24, 31})}),
       18},
      {"FREQ=YEARLY;COUNT=10;BYMONTH=6,7",
       "19970610T090000",
       {"19970610", "19970710", "19980610", "19980710", "19990610", "19990710", "20000610",
        "20000710", "20010610", "20010710"}},
      {"FREQ=YEARLY;INTERVAL=2;COUNT=10;BYMONTH=1,2,3",
       "19970310T090000",
       {"19970310", "19990110", "19990210", "19990310", "20010110", "20010210", "20010310",
        "20030110", "20030210", "20030310"}},
      {"FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200",
       "19970101T090000",
       {"19970101", "19970410", "19970719", "20000101", "20000409", "20000718", "20030101",
        "20030410", "20030719", "20060101"}},
      {"FREQ=YEARLY;BYDAY=20MO", "19970519T090000", {"19970519", "19980518", "19990517"}, 3},
      {"FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO",
       "19970512T090000",
       {"19970512", "19980511", "19990517"},
       3},
      {"FREQ=YEARLY;BYMONTH=3;BYDAY=TH", "19970313T090000",
       join({dates("199703", {13, 20, 27}), dates("199803", {5, 12, 19, 26}),
             dates("199903", {4, 11, 18, 25})}),
       11},
      {"FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8", "19970605T090000",
       join({dates("199706", {5, 12, 19, 26}), dates("199707", {3, 10, 17, 24, 31}),
             dates("199708", {7, 14, 21, 28}), dates("199806", {4, 11, 18, 25})}),
       17},
      // The start itself is a Tuesday the 2nd: not an occurrence (the RFC excludes it with
      // an EXDATE; the rule alone never produces it).
      {"FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13",
       "19970902T090000",
       {"19980213", "19980313", "19981113", "19990813", "20001013"},
       5},
      {"FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13",
       "19970913T090000",
       {"19970913", "19971011", "19971108", "19971213", "19980110", "19980207", "19980307",
        "19980411", "19980509", "19980613"},
       10},
      {"FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8",
       "19961105T090000",
       {"19961105", "20001107", "20041102"},
       3},
      {"FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3",
       "19970904T090000",
       {"19970904", "19971007", "19971106"}},
      {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2",
       "19970929T090000",
       {"19970929", "19971030", "19971127", "19971230", "19980129", "19980226", "19980330"},
       7},
      {"FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T170000Z",
       "19970902T090000",
       {"19970902T090000", "19970902T120000"}},  // 17:00Z is 13:00 EDT: 15:00 is past it
      {"FREQ=MINUTELY;INTERVAL=15;COUNT=6",
       "19970902T090000",
       {"19970902T090000", "19970902T091500", "19970902T093000", "19970902T094500",
        "19970902T100000", "19970902T101500"}},
      {"FREQ=MINUTELY;INTERVAL=90;COUNT=4",
       "19970902T090000",
       {"19970902T090000", "19970902T103000", "19970902T120000", "19970902T133000"}},
      {"FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40",
       "19970902T090000",
       {"19970902T090000", "19970902T092000", "19970902T094000", "19970902T100000"},
       4},
      {"FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16",
       "19970902T090000",
       {"19970902T090000", "19970902T092000", "19970902T094000", "19970902T100000"},
       4},
      {"FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO",
       "19970805T090000",
       {"19970805", "19970810", "19970819", "19970824"}},
      {"FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU",
       "19970805T090000",
       {"19970805", "19970817", "19970819", "19970831"}},
      {"FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5",
       "20070115T090000",
       {"20070115", "20070130", "20070215", "20070315", "20070330"}},
  };
  // The table is a function-local static, so this reference stays valid after the call and later
  // calls do not build it again.
  return kExamples;
}

TEST(RfcExamples, NewYork) {
  for (const Example& e : examples()) {
    // Names the row in a failure message. The check below is an EXPECT, so one bad row does not
    // hide the rows after it.
    SCOPED_TRACE(std::string(e.rule) + " from " + e.start);
    // Short dates are widened first, because the expansion is compared as full wall texts.
    std::vector<std::string> expected;
    for (const std::string& v : e.expected) expected.push_back(full(v));
    // Without a limit the rule must end exactly there: ask for one more.
    const size_t ask = e.limit ? e.limit : expected.size() + 1;
    // For a row with COUNT=10 and no limit, 11 are asked for and 10 expected, so an eleventh
    // occurrence makes the lists differ. With a limit, it must equal the length of the list: the
    // INTERVAL=2 daily row has 15 + 15 + 2 dates and a limit of 32. What such a rule gives
    // afterwards is not looked at.
    EXPECT_EQ(testing::expand(e.rule, e.start, "America/New_York", ask), expected);
  }
}

TEST(RfcExamples, MonthlyOnTheSecondDayHoursDoNotDriftOverDst) {
  // 09:00 stays 09:00 local across both changes: the instants move by an hour.
  Result<EngineRule> rule =
      testing::engine_rule("FREQ=MONTHLY;COUNT=3", "19971002T090000", "America/New_York");
  // Stops the test here on a bad rule, since the next line dereferences the result.
  ASSERT_TRUE(rule);
  RuleIterator it(*rule);
  // The expected instant is in UTC and the offset in seconds: 09:00 at -4 hours is 13:00 UTC. The
  // calls below depend on their order, as each next() moves the iterator on.
  EXPECT_EQ(it.next(), (Occurrence{civil::seconds_from_civil(1997, 10, 2, 13, 0, 0), -4 * 3600}));
  // New York left daylight time on October 26, 1997, so from here 09:00 at -5 hours is 14:00 UTC.
  EXPECT_EQ(it.next(), (Occurrence{civil::seconds_from_civil(1997, 11, 2, 14, 0, 0), -5 * 3600}));
  EXPECT_EQ(it.next(), (Occurrence{civil::seconds_from_civil(1997, 12, 2, 14, 0, 0), -5 * 3600}));
  // COUNT=3 is used up. The second call checks that an ended iterator stays ended instead of
  // starting over or going on.
  EXPECT_EQ(it.next(), std::nullopt);
  EXPECT_EQ(it.next(), std::nullopt);
}

}  // namespace
}  // namespace vorelane::expansion
