#include "lib/evaluation/occurrences.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lib/evaluation/tuple.h"
#include "lib/rrule/calendar.h"

namespace vorelane {
namespace {

RRuleSet set_of(const std::string& text) {
  const Result<Calendar> calendar = parse_calendar(text);
  EXPECT_TRUE(calendar.has_value()) << (calendar ? "" : calendar.error());
  if (!calendar) return RRuleSet{};
  const Result<RRuleSet> set = rrule_set_from_calendar(*calendar);
  EXPECT_TRUE(set.has_value()) << (set ? "" : set.error());
  return set ? *set : RRuleSet{};
}

DateTime text_value(const char* text) {
  const Result<DateTime> value = parse_datetime(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : DateTime{};
}

// Tuples as readable text: "2024-01-01T09:00:00+3600", or "2024-01-01" for a date.
std::vector<std::string> describe(const std::vector<int32_t>& tuples) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i + kTupleSize <= tuples.size(); i += kTupleSize) {
    const DateTime value = read_tuple(&tuples[i]);
    std::string text = format_datetime(value);
    if (value.time && value.time->offset) {
      text += '@';
      text += std::to_string(*value.time->offset);
    }
    out.push_back(text);
  }
  return out;
}

std::vector<std::string> all_of(const RRuleSet& set, std::optional<int32_t> limit) {
  std::vector<int32_t> tuples;
  const Result<void> done = all_occurrences(set, limit, tuples);
  EXPECT_TRUE(done.has_value()) << (done ? "" : done.error());
  return describe(tuples);
}

std::string failure_of_all(const RRuleSet& set) {
  std::vector<int32_t> tuples;
  const Result<void> done = all_occurrences(set, 10, tuples);
  return done ? "(no failure)" : done.error();
}

const char* const kBerlinDaily =
    "DTSTART;TZID=Europe/Berlin:20240101T090000\nRRULE:FREQ=DAILY;COUNT=5";

TEST(AllOccurrences, LimitsAndKinds) {
  const RRuleSet set = set_of(kBerlinDaily);
  const std::vector<std::string> five = {"20240101T090000@3600", "20240102T090000@3600",
                                         "20240103T090000@3600", "20240104T090000@3600",
                                         "20240105T090000@3600"};
  EXPECT_EQ(all_of(set, std::nullopt), five);
  EXPECT_EQ(all_of(set, 3), std::vector<std::string>(five.begin(), five.begin() + 3));
  EXPECT_TRUE(all_of(set, 0).empty());

  const RRuleSet dates = set_of("DTSTART;VALUE=DATE:20240101\nRRULE:FREQ=DAILY;COUNT=2");
  std::vector<int32_t> tuples;
  ASSERT_TRUE(all_occurrences(dates, std::nullopt, tuples).has_value());
  EXPECT_EQ(tuples, (std::vector<int32_t>{2024, 1, 1, -1, -1, -1, -1, 2024, 1, 2, -1, -1, -1, -1}));

  // A UTC start is computed in UTC, whatever the set's zone.
  const RRuleSet utc = set_of(
      "DTSTART;TZID=Europe/Berlin:20240330T090000Z\n"
      "RRULE:FREQ=DAILY;COUNT=2");
  EXPECT_EQ(all_of(utc, std::nullopt),
            (std::vector<std::string>{"20240330T090000Z@0", "20240331T090000Z@0"}));

  // An RDATE in another zone keeps that zone's wall time and offset.
  const RRuleSet mixed = set_of(
      "DTSTART;TZID=Europe/Berlin:20240101T090000\nRRULE:FREQ=DAILY;COUNT=1\n"
      "RDATE;TZID=America/New_York:20240101T090000");
  EXPECT_EQ(all_of(mixed, std::nullopt),
            (std::vector<std::string>{"20240101T090000@3600", "20240101T090000@-18000"}));
}

// The start as written drives the series: a DTSTART in Berlin's spring gap is delivered where
// the gap puts it (03:30 CEST), the later days keep 02:30.
TEST(AllOccurrences, StartInAGapKeepsItsWallTime) {
  EXPECT_EQ(all_of(set_of("DTSTART;TZID=Europe/Berlin:20240331T023000\n"
                          "RRULE:FREQ=DAILY;COUNT=3"),
                   std::nullopt),
            (std::vector<std::string>{"20240331T033000@7200", "20240401T023000@7200",
                                      "20240402T023000@7200"}));
}

TEST(AllOccurrences, UnboundedSetsNeedALimit) {
  const RRuleSet endless = set_of("DTSTART:20240101T000000Z\nRRULE:FREQ=MINUTELY");
  std::vector<int32_t> tuples;
  const Result<void> refused = all_occurrences(endless, std::nullopt, tuples);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), kUnboundedAllMessage);
  EXPECT_EQ(all_of(endless, 2).size(), 2u);
  // A set that cannot be converted gives the conversion's message, not the refusal.
  const Result<void> broken = all_occurrences(
      set_of("DTSTART:20240101T000000Z\nRRULE:FREQ=DAILY;BYHOUR=24"), std::nullopt, tuples);
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error(),
            "RRule validation error: `BYHOUR` is `24`, but is not allowed outside the range: "
            "`0..=23`.");

  // Bounded by COUNT, UNTIL or interval 0: no limit needed.
  EXPECT_TRUE(
      all_of(set_of("DTSTART:20240101T000000Z\nRRULE:FREQ=MINUTELY;INTERVAL=0"), std::nullopt)
          .empty());
  EXPECT_EQ(all_of(set_of("DTSTART:20240101T000000Z\n"
                          "RRULE:FREQ=MINUTELY;UNTIL=20240101T000200Z"),
                   std::nullopt)
                .size(),
            3u);
}

TEST(AllOccurrences, AHugeLimitReservesLittle) {
  std::vector<int32_t> tuples;
  ASSERT_TRUE(all_occurrences(set_of(kBerlinDaily), INT32_MAX, tuples).has_value());
  EXPECT_EQ(tuples.size(), 5 * kTupleSize);
  EXPECT_LT(tuples.capacity(), std::size_t{1} << 20);
}

// Writing into a buffer sized beforehand gives what the growing vector gives, failures
// included, and says so when the answer would not fit rather than cutting it.
TEST(AllOccurrences, IntoARoomSizedBeforehand) {
  struct Row {
    const char* document;
    std::optional<int32_t> limit;
    std::optional<std::size_t> room;  // in occurrences; nothing: the size is not known
  };
  const Row rows[] = {
      {kBerlinDaily, std::nullopt, 5},
      {kBerlinDaily, 3, 3},
      {kBerlinDaily, 0, 0},
      {kBerlinDaily, 400, 5},
      {"DTSTART:20240101T000000Z\nRRULE:FREQ=MINUTELY", 7, 7},
      {"DTSTART:20240101T000000Z\nRRULE:FREQ=MINUTELY", std::nullopt, std::nullopt},
      {"DTSTART:20240101T000000Z\nRRULE:FREQ=MINUTELY;UNTIL=20240101T000200Z", std::nullopt,
       std::nullopt},
      {"DTSTART:20240101T000000Z\nRRULE:FREQ=MINUTELY;UNTIL=20240101T000200Z", 9, std::nullopt},
      // Fewer than the COUNTs promise: an EXDATE, an RDATE that a rule also gives.
      {"DTSTART:20240101T000000Z\nRRULE:FREQ=DAILY;COUNT=4\nEXDATE:20240102T000000Z\n"
       "RDATE:20240103T000000Z,20250101T000000Z",
       std::nullopt, 6},
      // Every candidate excluded for ever: proven empty.
      {"DTSTART:20240101T000000Z\nRRULE:FREQ=DAILY;COUNT=3\nEXRULE:FREQ=DAILY", std::nullopt, 3},
      // An exclusion run that cannot be proven spends its budget and fails the query.
      {"DTSTART:20240101T000000Z\nRRULE:FREQ=MINUTELY;COUNT=5\n"
       "EXRULE:FREQ=SECONDLY;BYSECOND=0;COUNT=10000000",
       std::nullopt, 5},
      // A conversion failure and the refusals come as they do from all_occurrences.
      {"DTSTART:20240101T000000Z\nRRULE:FREQ=DAILY;COUNT=2;BYHOUR=24", std::nullopt, 2},
      {kBerlinDaily, -1, std::nullopt},
      {"DTSTART;TZID=Europe/Berlin:20240101T000000\nRRULE:FREQ=DAILY;COUNT=5000000", 1, 1},
      {"DTSTART;TZID=Europe/Berlin:20240101T000000\nRRULE:FREQ=DAILY;COUNT=5000000", std::nullopt,
       std::nullopt},  // too large a claim up front
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.document);
    const RRuleSet set = set_of(row.document);
    const std::optional<std::size_t> room = all_occurrences_room(set, row.limit);
    ASSERT_EQ(room, row.room ? std::optional<std::size_t>{*row.room * kTupleSize} : std::nullopt);
    std::vector<int32_t> grown;
    const Result<void> expected = all_occurrences(set, row.limit, grown);
    // Sized as the room says, and one occurrence short of the answer.
    const std::size_t sizes[] = {room.value_or(grown.size()), grown.size() - kTupleSize};
    for (const std::size_t size : sizes) {
      if (size > (std::size_t{1} << 30)) continue;  // the one-short size of an empty answer
      std::vector<int32_t> buffer(size, INT32_MIN);
      const Result<std::optional<std::size_t>> written =
          all_occurrences_into(set, row.limit, std::span<int32_t>(buffer));
      ASSERT_EQ(written.has_value(), expected.has_value());
      if (!expected) {
        EXPECT_EQ(written.error(), expected.error());
        continue;
      }
      if (size < grown.size()) {
        EXPECT_FALSE(written->has_value()) << "a short room reported as the answer";
        continue;
      }
      ASSERT_TRUE(written->has_value());
      buffer.resize(**written);
      EXPECT_EQ(buffer, grown);
    }
  }
}

struct OrderRow {
  const char* label;
  std::string document;
  std::string message;
};

TEST(PrepareOccurrences, FirstFailureInConversionOrder) {
  // Sets made by merging skip the kind rules, so any mix can reach the conversion.
  const OrderRow rows[] = {
      {"start before rules", "DTSTART:20240230T000000Z\nRRULE:FREQ=DAILY;BYHOUR=24",
       "Invalid datetime: 20240230T000000Z"},
      {"until before its checks",
       "DTSTART:20240101T000000Z\nRRULE:FREQ=DAILY;BYHOUR=24;UNTIL=20241301T000000Z",
       "Invalid datetime: 20241301T000000Z"},
      {"rules before exclusion rules",
       "DTSTART:20240101T000000Z\nEXRULE:FREQ=DAILY;BYMINUTE=60\nRRULE:FREQ=DAILY;BYHOUR=24",
       "RRule validation error: `BYHOUR` is `24`, but is not allowed outside the range: "
       "`0..=23`."},
      {"exclusion rules before dates",
       "DTSTART:20240101T000000Z\nEXRULE:FREQ=DAILY;BYMINUTE=60\nRDATE:20240230T000000Z",
       "RRule validation error: `BYMINUTE` is `60`, but is not allowed outside the range: "
       "`0..=59`."},
      {"RDATE before EXDATE",
       "DTSTART:20240101T000000Z\nEXDATE:20240231T000000Z\nRDATE:20240230T000000Z",
       "Invalid datetime: 20240230T000000Z"},
      {"EXDATE", "DTSTART:20240101T000000Z\nEXDATE:20240101T000000Z,20240101T250000Z",
       "Invalid datetime: 20240101T250000Z"},
      {"until before the start",
       "DTSTART:20240101T000000Z\nRRULE:FREQ=DAILY;UNTIL=20231231T000000Z",
       "RRule validation error: `UNTIL` is `2023-12-31T00:00:00+00:00`, but `DTSTART` "
       "(`2024-01-01T00:00:00+00:00`) is later. That should not be happening."},
  };
  for (const OrderRow& row : rows) {
    SCOPED_TRACE(row.label);
    const Result<Calendar> calendar = parse_calendar(row.document);
    ASSERT_TRUE(calendar.has_value()) << calendar.error();
    const Result<RRuleSet> set = merge_calendar(set_of("DTSTART:20000101T000000Z"), *calendar);
    ASSERT_TRUE(set.has_value()) << set.error();
    EXPECT_EQ(failure_of_all(*set), row.message);
  }
}

TEST(OccurrencesBetween, BoundsAndInclusion) {
  const RRuleSet set = set_of(kBerlinDaily);
  const DateTime second = text_value("20240102T090000");
  const DateTime fourth = text_value("20240104T090000");
  const auto between = [&](const DateTime& after, const DateTime& before, bool inclusive) {
    std::vector<int32_t> tuples;
    const Result<void> done = occurrences_between(set, after, before, inclusive, tuples);
    EXPECT_TRUE(done.has_value()) << (done ? "" : done.error());
    return describe(tuples);
  };
  EXPECT_EQ(between(second, fourth, true),
            (std::vector<std::string>{"20240102T090000@3600", "20240103T090000@3600",
                                      "20240104T090000@3600"}));
  EXPECT_EQ(between(second, fourth, false), (std::vector<std::string>{"20240103T090000@3600"}));
  EXPECT_TRUE(between(fourth, second, true).empty());
  EXPECT_EQ(between(second, second, true), (std::vector<std::string>{"20240102T090000@3600"}));
  EXPECT_TRUE(between(second, second, false).empty());
  // A UTC bound is compared in UTC: 08:00Z is 09:00 in Berlin.
  EXPECT_EQ(between(text_value("20240102T080000Z"), text_value("20240102T080000Z"), true),
            (std::vector<std::string>{"20240102T090000@3600"}));
}

TEST(OccurrencesBetween, BoundsAreReadBeforeTheSet) {
  const RRuleSet broken = set_of("DTSTART:20240101T000000Z\nRRULE:FREQ=DAILY;BYHOUR=24");
  std::vector<int32_t> tuples;
  const auto message = [&](const char* after, const char* before) {
    const Result<void> done =
        occurrences_between(broken, text_value(after), text_value(before), false, tuples);
    return done ? std::string("(no failure)") : done.error();
  };
  EXPECT_EQ(message("20240230", "20240231"), "Invalid datetime: 20240230");
  EXPECT_EQ(message("20240101", "20240231"), "Invalid datetime: 20240231");
  EXPECT_EQ(message("20240101", "20240102"),
            "RRule validation error: `BYHOUR` is `24`, but is not allowed outside the range: "
            "`0..=23`.");
}

TEST(OccurrencesBetween, FarWindowMatchesAFullScan) {
  // An endless rule and a window decades away: the answer must equal what a scan from the
  // start finds there.
  const char* const documents[] = {
      "DTSTART;TZID=Europe/Berlin:20000101T000000\nRRULE:FREQ=MINUTELY;INTERVAL=7",
      "DTSTART;TZID=America/New_York:20000103T093000\n"
      "RRULE:FREQ=WEEKLY;INTERVAL=3;BYDAY=MO,FR;WKST=SU\nEXDATE;TZID=America/New_York:"
      "20200103T093000",
      "DTSTART;TZID=Europe/Berlin:20000331T023000\nRRULE:FREQ=MONTHLY;BYDAY=-1SU;BYSETPOS=1",
      // The two-hour gap of 29 March 2020 moves 02:00 past 03:00 (dst_test.cpp).
      "DTSTART;TZID=Antarctica/Troll:20000101T020000\nRRULE:FREQ=HOURLY;BYHOUR=2,3",
  };
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    const RRuleSet set = set_of(document);
    const DateTime after = text_value("20200101T000000");
    const DateTime before = text_value("20200401T000000");
    std::vector<int32_t> fast;
    ASSERT_TRUE(occurrences_between(set, after, before, true, fast).has_value());

    Result<IterationState> scan = start_iteration(set, std::nullopt);
    ASSERT_TRUE(scan.has_value());
    const Zone zone = set.tzid.value_or(tzdb::utc_zone());
    const UtcSeconds lower = to_zoned(after, zone)->instant;
    const UtcSeconds upper = to_zoned(before, zone)->instant;
    std::vector<int32_t> slow;
    while (const std::optional<ZonedDateTime> next = next_occurrence(scan->stream)) {
      if (next->instant > upper) break;
      if (next->instant >= lower) append_tuple(occurrence_value(scan->stream, *next), slow);
    }
    EXPECT_FALSE(fast.empty());
    EXPECT_EQ(describe(fast), describe(slow));
  }
}

// Sets whose rules have COUNT, drawn at random in zones with hard histories, with EXRULEs
// and EXDATEs: between() counts what precedes its window instead of scanning it, and gives
// exactly what a scan from the start finds there, and so does an iteration's skip.
TEST(OccurrencesBetween, CountedSetsMatchAFullScan) {
  const char* const zones[] = {"Europe/Berlin",    "Australia/Lord_Howe", "America/Sao_Paulo",
                               "Antarctica/Troll", "Pacific/Apia",        "UTC"};
  const char* const rules[] = {"FREQ=DAILY;BYHOUR=0,2,9",
                               "FREQ=HOURLY;INTERVAL=3",
                               "FREQ=WEEKLY;BYDAY=SU;BYHOUR=2;BYMINUTE=30",
                               "FREQ=MONTHLY;BYDAY=-1SU;BYHOUR=1,2,3",
                               "FREQ=MINUTELY;INTERVAL=90",
                               "FREQ=YEARLY;BYWEEKNO=13,43;BYDAY=SU"};
  std::mt19937 random(2026);
  for (int round = 0; round < 60; ++round) {
    const std::string zone = zones[random() % 6];
    std::string document = "DTSTART;TZID=" + zone + ":20150301T013000\n";
    document += "RRULE:" + std::string(rules[random() % 6]) +
                ";COUNT=" + std::to_string(500 + random() % 20000) + "\n";
    if (round % 2 == 0) document += "RRULE:" + std::string(rules[random() % 6]) + ";COUNT=900\n";
    if (round % 3 == 0) document += "EXRULE:FREQ=DAILY;BYHOUR=9;COUNT=3000\n";
    if (round % 4 == 0) document += "EXDATE;TZID=" + zone + ":20200315T090000\n";
    SCOPED_TRACE(document);
    const RRuleSet set = set_of(document);
    std::vector<std::string> everything;
    {
      std::vector<int32_t> tuples;
      ASSERT_TRUE(all_occurrences(set, std::nullopt, tuples).has_value());
      everything = describe(tuples);
    }
    if (everything.size() < 3) continue;
    // A window around an occurrence some way in, its bounds as that occurrence's UTC time.
    Result<IterationState> iteration = start_iteration(set, std::nullopt);
    ASSERT_TRUE(iteration.has_value());
    const size_t at = random() % everything.size();
    std::optional<ZonedDateTime> pick;
    for (size_t i = 0; i <= at; ++i) pick = next_occurrence(iteration->stream);
    ASSERT_TRUE(pick.has_value());
    const DateTime from = from_zoned({pick->instant, tzdb::utc_zone(), 0});
    const DateTime to = from_zoned({pick->instant + 40 * 86400, tzdb::utc_zone(), 0});
    std::vector<int32_t> window;
    ASSERT_TRUE(occurrences_between(set, from, to, true, window).has_value());
    const std::vector<std::string> got = describe(window);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), everything[at]);
    const std::vector<std::string> expected(
        everything.begin() + static_cast<std::ptrdiff_t>(at),
        everything.begin() + static_cast<std::ptrdiff_t>(at + got.size()));
    EXPECT_EQ(got, expected);
    // And from a skip.
    Result<IterationState> skipped = start_iteration(set, static_cast<int32_t>(at));
    ASSERT_TRUE(skipped.has_value());
    const Result<std::optional<DateTime>> value = next_value(*skipped);
    ASSERT_TRUE(value.has_value() && value->has_value());
    std::vector<int32_t> tuple(kTupleSize);
    write_tuple(**value, tuple.data());
    EXPECT_EQ(describe(tuple).front(), everything[at]);
  }
}

// Long exclusion runs: all, the iteration (with and without a skip) and between give the
// same occurrences; where a run is too long to scan, each path that has to scan it fails with
// the stream's message instead of a short answer, and a window before the end of the run
// stops at its end.
TEST(Occurrences, ExclusionRunsGiveTheSameAnswerOnEveryPath) {
  const RRuleSet skipped = set_of(
      "DTSTART:20240101T000000Z\nRRULE:FREQ=MINUTELY\n"
      "EXRULE:FREQ=MINUTELY;UNTIL=20251231T235900Z");
  const std::vector<std::string> first = {"20260101T000000Z@0", "20260101T000100Z@0",
                                          "20260101T000200Z@0", "20260101T000300Z@0"};
  EXPECT_EQ(all_of(skipped, 4), first);
  std::vector<int32_t> window;
  ASSERT_TRUE(occurrences_between(skipped, text_value("20260101T000000Z"),
                                  text_value("20260101T000300Z"), true, window)
                  .has_value());
  EXPECT_EQ(describe(window), first);
  Result<IterationState> state = start_iteration(skipped, 2);
  ASSERT_TRUE(state.has_value());
  const Result<std::optional<DateTime>> third = next_value(*state);
  ASSERT_TRUE(third.has_value() && third->has_value());
  EXPECT_EQ(format_datetime(**third), "20260101T000200Z");

  // Ten million minutes at :00 removed by an EXRULE no pattern proves: past the budget.
  const RRuleSet unproven = set_of(
      "DTSTART:20240101T000000Z\nRRULE:FREQ=MINUTELY\n"
      "EXRULE:FREQ=SECONDLY;BYSECOND=0;COUNT=10000000");
  const std::string message = failure_of_all(unproven);
  EXPECT_EQ(message.rfind("Gave up: ", 0), 0u) << message;
  Result<IterationState> failing = start_iteration(unproven, std::nullopt);
  ASSERT_TRUE(failing.has_value());
  for (int call = 0; call < 2; ++call) {
    const Result<std::optional<DateTime>> value = next_value(*failing);
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error(), message);
  }
  const auto between = [&](const char* after, const char* before) {
    std::vector<int32_t> tuples;
    const Result<void> done =
        occurrences_between(unproven, text_value(after), text_value(before), true, tuples);
    return done ? describe(tuples) : std::vector<std::string>{"FAILED " + done.error()};
  };
  EXPECT_EQ(between("20240101T000000Z", "20240201T000000Z"), std::vector<std::string>{});
  // Past the end of the run (January 2043) a window is reached by seeking, not scanning.
  EXPECT_EQ(between("20440101T000000Z", "20440101T000100Z"),
            (std::vector<std::string>{"20440101T000000Z@0", "20440101T000100Z@0"}));
  // An inverted window is empty at once.
  EXPECT_EQ(between("20440101T000300Z", "20440101T000000Z"), std::vector<std::string>{});
}

// The next value of an iteration that must not give up.
std::optional<DateTime> next_of(IterationState& state) {
  Result<std::optional<DateTime>> value = next_value(state);
  EXPECT_TRUE(value.has_value()) << (value ? "" : value.error());
  return value ? *value : std::nullopt;
}

TEST(Iteration, SkipsThenEnds) {
  const RRuleSet set = set_of(kBerlinDaily);
  Result<IterationState> state = start_iteration(set, 2);
  ASSERT_TRUE(state.has_value());
  std::vector<std::string> seen;
  while (const std::optional<DateTime> value = next_of(*state)) {
    seen.push_back(format_datetime(*value));
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"20240103T090000", "20240104T090000", "20240105T090000"}));
  EXPECT_FALSE(next_of(*state).has_value());

  for (int32_t skip : {5, 6, INT32_MAX}) {
    Result<IterationState> past = start_iteration(set, skip);
    ASSERT_TRUE(past.has_value());
    EXPECT_FALSE(next_of(*past).has_value()) << skip;
    EXPECT_FALSE(next_of(*past).has_value()) << skip;
  }

  // The state works on the set as it was: changing the set afterwards changes nothing.
  RRuleSet changing = set;
  Result<IterationState> early = start_iteration(changing, std::nullopt);
  ASSERT_TRUE(early.has_value());
  changing.rrules.clear();
  EXPECT_TRUE(next_of(*early).has_value());
}

}  // namespace
}  // namespace vorelane
