// The rule-set model: the per-value rules D and E, the set-level rules X and U, and the order
// in which each builder applies them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/rrule/calendar.h"
#include "lib/rrule/rrule_set.h"
#include "test/native/support/values.h"

namespace vorelane {
namespace {

using test_values::date;
using test_values::floating;
using test_values::starting;
using test_values::utc;
using test_values::zone;

// Puts the offset straight into the time, so the hour stays as written: with_offset(2024, 1, 1, 9,
// 3600) is still hour 9, with 3600 beside it. The NewDtStart table uses it to show that a non-zero
// offset needs a zone just as a floating time does.
DateTime with_offset(int32_t y, uint32_t m, uint32_t d, uint32_t h, int32_t offset) {
  return DateTime{y, m, d, TimeOfDay{h, 0, 0, offset}};
}
// Everything but the frequency keeps its default, so a rule from here has no UNTIL to compare with
// a start and passes under a date as well as under a date-time.
RRule every(Frequency frequency) {
  RRule rule;
  rule.frequency = frequency;
  return rule;
}
// The frequency is fixed because the tests that use this vary only the kind of the UNTIL value.
RRule until(DateTime value) {
  RRule rule = every(Frequency::Daily);
  rule.until = value;
  return rule;
}
// Fills the struct directly and so skips the check in new_rdate; the caller answers for the values
// being of one kind. The entry's own zone is left empty.
RDate rdate(std::vector<DateTime> values, std::optional<ValueType> type = std::nullopt) {
  return RDate{std::move(values), std::nullopt, type};
}
// Skips new_exdate in the same way. With no values and no type the entry has no kind at all, while
// an empty list with a type still has one.
ExDate exdate(std::vector<DateTime> values, std::optional<ValueType> type = std::nullopt) {
  return ExDate{std::move(values), std::nullopt, type};
}

// The tests compare these texts in full, so a change of wording in the library has to be made here
// as well. Since each rule has its own text, the message also tells which check stopped first.
constexpr const char* kZoneRequired = "TZID is requred for non-UTC DTSTART";
constexpr const char* kStartMismatch = "DTSTART value and value type do not match";
constexpr const char* kRDateKind = "RDATE value type does not match DTSTART value type";
constexpr const char* kExDateKind = "EXDATE value type does not match DTSTART value type";
// Shared by RRULE and EXRULE: a wrong UNTIL in either list gives this same text.
constexpr const char* kUntilKind = "RRULE UNTIL value type does not match DTSTART value type";

// Two checks in a fixed order. A floating value without a zone that is also typed Date breaks
// both, and the zone message must win.
TEST(NewDtStart, ZoneThenValueType) {
  struct Row {
    std::string name;
    DateTime value;
    // May be missing for a date or a UTC time, but not for a floating time or one with a non-zero
    // offset.
    std::optional<Zone> tzid;
    // When missing, nothing is compared; when given, it must match the value, so a date typed
    // DateTime and a UTC time typed Date both fail.
    std::optional<ValueType> type;
    std::string message;  // empty: accepted
  };
  const Row rows[] = {
      {"floating without zone", floating(2024, 1, 1, 9), std::nullopt, std::nullopt, kZoneRequired},
      {"floating with zone", floating(2024, 1, 1, 9), zone("Europe/Paris"), std::nullopt, ""},
      {"utc without zone", utc(2024, 1, 1, 9), std::nullopt, std::nullopt, ""},
      {"utc with zone", utc(2024, 1, 1, 9), zone("America/New_York"), std::nullopt, ""},
      {"offset is not utc", with_offset(2024, 1, 1, 9, 3600), std::nullopt, std::nullopt,
       kZoneRequired},
      {"date without zone", date(2024, 1, 1), std::nullopt, std::nullopt, ""},
      {"date with zone", date(2024, 1, 1), zone("Asia/Tokyo"), std::nullopt, ""},
      {"date typed date", date(2024, 1, 1), std::nullopt, ValueType::Date, ""},
      {"date typed date-time", date(2024, 1, 1), std::nullopt, ValueType::DateTime, kStartMismatch},
      {"utc typed date-time", utc(2024, 1, 1, 9), std::nullopt, ValueType::DateTime, ""},
      {"utc typed date", utc(2024, 1, 1, 9), std::nullopt, ValueType::Date, kStartMismatch},
      {"floating without zone, wrong type", floating(2024, 1, 1, 9), std::nullopt, ValueType::Date,
       kZoneRequired},
      // No range check: 30 February is held as given.
      {"impossible date", date(2024, 2, 30), std::nullopt, std::nullopt, ""},
  };
  for (const Row& row : rows) {
    const Result<DtStart> start = new_dtstart(row.value, row.tzid, row.type);
    if (row.message.empty()) {
      // The streamed error() is evaluated only when the assertion fails, which is when there is an
      // error to read. The assertion must stop the test, because the next line dereferences the
      // result.
      ASSERT_TRUE(start.has_value()) << row.name << ": " << start.error();
      // Compares the whole struct, so a zone given with a UTC time or a date has to be kept, not
      // dropped as needless.
      EXPECT_EQ(*start, (DtStart{row.value, row.tzid, row.type})) << row.name;
    } else {
      ASSERT_FALSE(start.has_value()) << row.name;
      EXPECT_EQ(start.error(), row.message) << row.name;
    }
  }
}

// Both factories get the same rows, so RDATE and EXDATE cannot drift apart. Kind here means date
// against date-time only: a UTC and a floating time may share a list.
TEST(NewDateEntry, AllValuesOfOneKind) {
  struct Row {
    std::string name;
    std::vector<DateTime> values;
    // A declared type is compared even with a single value, so one UTC time under Date is refused.
    // An empty list has nothing to contradict it and passes with or without a type.
    std::optional<ValueType> type;
    bool accepted;
  };
  const Row rows[] = {
      {"empty", {}, std::nullopt, true},
      {"empty typed", {}, ValueType::DateTime, true},
      {"dates", {date(2024, 1, 1), date(2024, 1, 1), date(2023, 5, 6)}, std::nullopt, true},
      {"date-times of both forms",
       {utc(2024, 1, 1, 9), floating(2024, 1, 2, 9)},
       std::nullopt,
       true},
      {"date, date, date-time",
       {date(2024, 1, 1), date(2024, 1, 2), utc(2024, 1, 3, 0)},
       std::nullopt,
       false},
      {"date-time then date", {floating(2024, 1, 1, 9), date(2024, 1, 2)}, std::nullopt, false},
      {"typed date, one date-time", {utc(2024, 1, 1, 9)}, ValueType::Date, false},
      {"typed date-time, dates", {date(2024, 1, 1)}, ValueType::DateTime, false},
      {"typed date, dates", {date(2024, 1, 1)}, ValueType::Date, true},
  };
  for (const Row& row : rows) {
    const Result<RDate> r = new_rdate(row.values, std::nullopt, row.type);
    const Result<ExDate> e = new_exdate(row.values, std::nullopt, row.type);
    // Must stop the test on a mismatch, since the branches below read either the value or the
    // error and each exists in only one outcome.
    ASSERT_EQ(r.has_value(), row.accepted) << row.name;
    ASSERT_EQ(e.has_value(), row.accepted) << row.name;
    if (row.accepted) {
      // Order and repeats survive: 2024-01-01 twice followed by 2023-05-06 comes back as exactly
      // those three values, neither sorted nor merged.
      EXPECT_EQ(*r, (RDate{row.values, std::nullopt, row.type})) << row.name;
      EXPECT_EQ(*e, (ExDate{row.values, std::nullopt, row.type})) << row.name;
    } else {
      // One text covers both causes, values that differ among themselves and values that differ
      // from the declared type; only the property name changes between the two factories.
      EXPECT_EQ(r.error(),
                "All RDATE instances must have the same value type as specified in RDATE")
          << row.name;
      EXPECT_EQ(e.error(),
                "All EXDATE instances must have the same value type as specified in EXDATE")
          << row.name;
    }
  }

  // The zone is not compared with the values.
  const Result<RDate> zoned = new_rdate({utc(2024, 1, 1, 9)}, zone("Europe/Berlin"), std::nullopt);
  ASSERT_TRUE(zoned.has_value()) << zoned.error();
  // The zone is stored beside a UTC value as given.
  EXPECT_EQ(zoned->tzid, zone("Europe/Berlin"));
}

// The constructor's own steps: zone name, value type text, then rule D, before any list.
TEST(BuildRRuleSet, ArgumentChecks) {
  struct Row {
    std::string name;
    DateTime start;
    // Zone and value type arrive here as text, so the constructor can fail on reading them before
    // it has a start to judge.
    std::optional<std::string_view> tzid;
    std::optional<std::string_view> type;
    std::string message;  // empty: accepted
  };
  // Several rows carry two faults to fix the order: an unknown zone with "bogus" reports the zone,
  // and a floating start without a zone typed "dait" reports the value type. An unreadable type is
  // echoed in the message as given, trailing space included.
  const Row rows[] = {
      {"unknown zone before bad value type", floating(2024, 1, 1, 9), "Nowhere/City", "bogus",
       "failed to parse timezone"},
      {"zone names are exact", floating(2024, 1, 1, 9), "europe/paris", std::nullopt,
       "failed to parse timezone"},
      {"empty zone name", utc(2024, 1, 1, 9), "", std::nullopt, "failed to parse timezone"},
      {"abbreviation", utc(2024, 1, 1, 9), "CEST", std::nullopt, "failed to parse timezone"},
      {"bad value type", date(2024, 1, 1), std::nullopt, "PERIOD", "Invalid value type: PERIOD"},
      {"value type is not trimmed", date(2024, 1, 1), std::nullopt, "DATE ",
       "Invalid value type: DATE "},
      {"value type before rule D", floating(2024, 1, 1, 9), std::nullopt, "dait",
       "Invalid value type: dait"},
      {"rule D zone first", floating(2024, 1, 1, 9), std::nullopt, "DATE", kZoneRequired},
      {"rule D type", date(2024, 1, 1), std::nullopt, "DATE-TIME", kStartMismatch},
      {"lower-case value type", date(2024, 1, 1), std::nullopt, "date", ""},
      {"mixed-case value type", utc(2024, 1, 1, 9), "UTC", "Date-Time", ""},
      {"floating with zone", floating(2024, 1, 1, 9), "Europe/Paris", std::nullopt, ""},
  };
  for (const Row& row : rows) {
    // A bad RDATE list, to show that the argument checks come first.
    const Result<RRuleSet> set =
        build_rrule_set(row.start, row.tzid, row.type, {}, {}, {},
                        {rdate({row.start.is_date() ? utc(2024, 1, 1, 0) : date(2024, 1, 1)})});
    // No row may succeed, as the RDATE is always of the other kind: a date start gets a UTC
    // date-time, any other start gets a date.
    ASSERT_FALSE(set.has_value()) << row.name;
    // For rows with an empty message the arguments passed, and the proof is that the failure has
    // moved on to the RDATE list.
    EXPECT_EQ(set.error(), row.message.empty() ? kRDateKind : row.message) << row.name;
  }
}

// The lists hold repeats, an empty entry and a mix of UTC and floating times, so any sorting,
// merging or dropping in the constructor would show in the comparisons.
TEST(BuildRRuleSet, HoldsWhatItWasGiven) {
  RRule weekly = every(Frequency::Weekly);
  weekly.count = 3;
  // The UTC UNTIL under a floating start is accepted because only date against date-time counts.
  // The weekly rule appears twice on purpose.
  const std::vector<RRule> rrules = {weekly, until(utc(2025, 1, 1, 0)), weekly};
  const std::vector<RRule> exrules = {until(floating(2024, 6, 1, 0))};
  const std::vector<ExDate> exdates = {exdate({floating(2024, 2, 1, 9), utc(2024, 2, 1, 9)}),
                                       exdate({}), exdate({floating(2024, 2, 1, 9)})};
  // The entry has its own zone, different from the set's Europe/Paris; the two are not compared,
  // and the entry keeps its own.
  const std::vector<RDate> rdates = {
      RDate{{utc(2024, 3, 1, 9)}, zone("Asia/Kolkata"), ValueType::DateTime}};

  const Result<RRuleSet> set = build_rrule_set(floating(2024, 1, 1, 9), "Europe/Paris", "date-time",
                                               rrules, exrules, exdates, rdates);
  ASSERT_TRUE(set.has_value()) << set.error();
  EXPECT_EQ(set->dtstart, floating(2024, 1, 1, 9));
  EXPECT_EQ(set->tzid, zone("Europe/Paris"));
  // The lower-case text "date-time" has been turned into the enum value.
  EXPECT_EQ(set->dtstartValueType, ValueType::DateTime);
  EXPECT_EQ(set->rrules, rrules);
  EXPECT_EQ(set->exrules, exrules);
  EXPECT_EQ(set->exdates, exdates);
  EXPECT_EQ(set->rdates, rdates);

  // With all optional arguments missing, the set must equal one made from the start alone, so
  // nothing may be filled in by default.
  const Result<RRuleSet> bare =
      build_rrule_set(utc(2024, 1, 1, 9), std::nullopt, std::nullopt, {}, {}, {}, {});
  ASSERT_TRUE(bare.has_value()) << bare.error();
  EXPECT_EQ(*bare, starting(utc(2024, 1, 1, 9)));
}

// The same members, checked by the constructor and by the document builder: the two orders
// differ, so some rows report different messages.
TEST(SetLevelRules, ConstructorAndDocumentOrders) {
  struct Row {
    std::string name;
    DateTime start;
    std::vector<RRule> rrules;
    std::vector<RRule> exrules;
    std::vector<ExDate> exdates;
    std::vector<RDate> rdates;
    std::string constructor;  // empty: accepted
    std::string document;
  };
  const DateTime at_nine = floating(2024, 1, 1, 9);
  const DateTime day = date(2024, 1, 1);
  // The rows with two faults fix the orders. The constructor reports an RRULE UNTIL before EXDATE
  // and an EXRULE UNTIL before RDATE; the document builder reports the date entries first in both
  // cases. Both report EXDATE before RDATE.
  const Row rows[] = {
      {"consistent date-times",
       at_nine,
       {until(utc(2024, 5, 1, 0))},
       {until(at_nine)},
       {exdate({utc(2024, 1, 2, 9), at_nine})},
       {rdate({at_nine})},
       "",
       ""},
      {"consistent dates",
       day,
       {until(day)},
       {until(day)},
       {exdate({day})},
       {rdate({day, day})},
       "",
       ""},
      {"entries without kind pass",
       day,
       {every(Frequency::Daily)},
       {},
       {exdate({})},
       {rdate({})},
       "",
       ""},
      {"rdate of dates", at_nine, {}, {}, {}, {rdate({day})}, kRDateKind, kRDateKind},
      {"second rdate is wrong",
       at_nine,
       {},
       {},
       {},
       {rdate({at_nine}), rdate({day})},
       kRDateKind,
       kRDateKind},
      {"exdate and rdate of dates",
       at_nine,
       {},
       {},
       {exdate({day})},
       {rdate({day})},
       kExDateKind,
       kExDateKind},
      {"until date and exdate of dates",
       at_nine,
       {until(day)},
       {},
       {exdate({day})},
       {},
       kUntilKind,
       kExDateKind},
      {"exrule until date and rdate of dates",
       at_nine,
       {},
       {until(day)},
       {},
       {rdate({day})},
       kUntilKind,
       kRDateKind},
      {"until date only",
       at_nine,
       {every(Frequency::Daily), until(day)},
       {},
       {},
       {},
       kUntilKind,
       kUntilKind},
      {"utc until under a date",
       day,
       {until(utc(2024, 2, 1, 0))},
       {},
       {},
       {},
       kUntilKind,
       kUntilKind},
      {"exrule utc until under a date",
       day,
       {},
       {until(utc(2024, 2, 1, 0))},
       {},
       {},
       kUntilKind,
       kUntilKind},
      {"floating until under utc", utc(2024, 1, 1, 9), {until(at_nine)}, {}, {}, {}, "", ""},
      {"exdate of date-times under a date",
       day,
       {},
       {},
       {exdate({at_nine})},
       {},
       kExDateKind,
       kExDateKind},
      {"typed empty entry has a kind",
       day,
       {},
       {},
       {},
       {rdate({}, ValueType::DateTime)},
       kRDateKind,
       kRDateKind},
      {"typed entry under a date", day, {}, {}, {exdate({day}, ValueType::Date)}, {}, "", ""},
  };
  for (const Row& row : rows) {
    // Only a floating start needs a zone; without one the constructor would stop at rule D and
    // never reach the lists under test.
    const std::optional<std::string_view> tzid = row.start.is_date() || row.start.is_utc()
                                                     ? std::nullopt
                                                     : std::optional<std::string_view>("UTC");
    const Result<RRuleSet> built = build_rrule_set(row.start, tzid, std::nullopt, row.rrules,
                                                   row.exrules, row.exdates, row.rdates);
    // Success is turned into an empty string, so one comparison covers both the accepted and the
    // refused rows.
    EXPECT_EQ(built ? std::string() : built.error(), row.constructor) << row.name;

    Calendar calendar;
    // The start is filled in directly, with its zone looked up from the same name the constructor
    // gets. Both paths must start from equal values, or the comparison of the two sets below would
    // fail.
    calendar.dtstarts = {DtStart{row.start, tzid ? find_zone(*tzid) : std::nullopt, {}}};
    calendar.rrules = row.rrules;
    calendar.exrules = row.exrules;
    calendar.exdates = row.exdates;
    calendar.rdates = row.rdates;
    const Result<RRuleSet> read = rrule_set_from_calendar(calendar);
    EXPECT_EQ(read ? std::string() : read.error(), row.document) << row.name;
    // Where both accept, the results must also be equal; the orders may change the message but not
    // the set.
    if (built && read) {
      EXPECT_EQ(*built, *read) << row.name;
    }
  }
}

TEST(SetLevelRules, SettersReplaceTheirList) {
  const Result<DtStart> start = new_dtstart(date(2024, 1, 1), std::nullopt, std::nullopt);
  ASSERT_TRUE(start.has_value());
  // Takes a start that new_dtstart has already checked and returns a plain set, with no error to
  // handle.
  RRuleSet set = new_rrule_set(*start);
  EXPECT_EQ(set, starting(date(2024, 1, 1)));

  const RRule weekly = every(Frequency::Weekly);
  Result<RRuleSet> next = set_rrules(set, {weekly, until(date(2024, 3, 1))});
  ASSERT_TRUE(next.has_value()) << next.error();
  // The second call passes one rule after a call with two. One rule must remain, where appending
  // would leave three.
  next = set_rrules(*next, {weekly});
  ASSERT_TRUE(next.has_value()) << next.error();
  EXPECT_EQ(next->rrules, std::vector<RRule>{weekly});

  next = set_exrules(*next, {until(date(2024, 3, 1))});
  ASSERT_TRUE(next.has_value()) << next.error();
  next = set_rdates(*next, {rdate({date(2024, 1, 5)})});
  ASSERT_TRUE(next.has_value()) << next.error();
  next = set_exdates(*next, {exdate({date(2024, 1, 8)}), exdate({})});
  ASSERT_TRUE(next.has_value()) << next.error();
  // An empty list is a valid argument and clears what was there.
  next = set_exdates(*next, {});
  ASSERT_TRUE(next.has_value()) << next.error();
  EXPECT_TRUE(next->exdates.empty());
  // Clearing the EXDATE list must leave the lists set by the other setters alone.
  EXPECT_EQ(next->exrules.size(), 1u);
  EXPECT_EQ(next->rdates.size(), 1u);

  // A failing setter gives only the message; the set it was given is a copy and unchanged.
  const Result<RRuleSet> failed = set_exrules(*next, {until(utc(2024, 3, 1, 0))});
  // The set starts on a date and the UNTIL is a UTC date-time, so the setter has to refuse it.
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), kUntilKind);
  EXPECT_EQ(next->exrules.size(), 1u);
}

// The number of starts is settled before any member is compared with one, and both zero and two
// are refused.
TEST(RRuleSetFromCalendar, ExactlyOneStart) {
  const DtStart date_start{date(2024, 1, 1), std::nullopt, std::nullopt};
  Calendar two;
  // The two starts are identical, so equal repeats are not folded into one.
  two.dtstarts = {date_start, date_start};
  two.exdates = {exdate({utc(2024, 1, 1, 0)})};  // also wrong, but reported after the count
  const Result<RRuleSet> several = rrule_set_from_calendar(two);
  ASSERT_FALSE(several.has_value());
  EXPECT_EQ(several.error(), "Only one DTSTART is allowed");

  Calendar none;
  none.rrules = {every(Frequency::Daily)};
  const Result<RRuleSet> missing = rrule_set_from_calendar(none);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "DTSTART is required");
}

TEST(MergeCalendar, AppendsWithoutSetRules) {
  RRuleSet set = starting(floating(2024, 1, 1, 9), zone("Europe/Paris"), ValueType::DateTime);
  set.rrules = {every(Frequency::Weekly)};
  set.rdates = {rdate({floating(2024, 1, 3, 9)})};

  Calendar extra;
  // The date UNTIL would be refused by set_rrules under this floating start; the merge takes it.
  extra.rrules = {every(Frequency::Weekly), until(date(2024, 2, 1))};
  extra.exrules = {every(Frequency::Monthly)};
  extra.rdates = {rdate({date(2024, 1, 5)})};
  extra.exdates = {exdate({date(2024, 1, 6)})};

  // No DTSTART in the document: the set keeps its own, and entries of the other kind go in.
  const Result<RRuleSet> kept = merge_calendar(set, extra);
  ASSERT_TRUE(kept.has_value()) << kept.error();
  // Expected lists hold the set's entries first, then the document's. The weekly rule is in both
  // and so appears twice.
  RRuleSet expected = set;
  expected.rrules = {every(Frequency::Weekly), every(Frequency::Weekly), until(date(2024, 2, 1))};
  expected.exrules = {every(Frequency::Monthly)};
  expected.rdates = {rdate({floating(2024, 1, 3, 9)}), rdate({date(2024, 1, 5)})};
  expected.exdates = {exdate({date(2024, 1, 6)})};
  EXPECT_EQ(*kept, expected);

  // One DTSTART replaces start, zone and value type, a missing zone and type included; the
  // old members are not judged against it.
  extra.dtstarts = {DtStart{date(2025, 5, 5), std::nullopt, std::nullopt}};
  const Result<RRuleSet> replaced = merge_calendar(set, extra);
  ASSERT_TRUE(replaced.has_value()) << replaced.error();
  // The lists in expected stay as they are, because this merge starts again from the untouched set
  // and not from the earlier result.
  expected.dtstart = date(2025, 5, 5);
  expected.tzid = std::nullopt;
  expected.dtstartValueType = std::nullopt;
  EXPECT_EQ(*replaced, expected);

  extra.dtstarts.push_back(extra.dtstarts.front());
  const Result<RRuleSet> several = merge_calendar(set, extra);
  ASSERT_FALSE(several.has_value());
  EXPECT_EQ(several.error(), "Only one DTSTART is allowed");

  // An empty document changes nothing. A missing DTSTART is no error here, unlike in
  // rrule_set_from_calendar, since the set already has a start.
  const Result<RRuleSet> nothing = merge_calendar(set, Calendar{});
  ASSERT_TRUE(nothing.has_value()) << nothing.error();
  EXPECT_EQ(*nothing, set);
}

// In place, the merge gives what the copying merge gives, and a refused document leaves the
// set as it was.
TEST(MergeCalendar, IntoTheSetItself) {
  RRuleSet set = starting(floating(2024, 1, 1, 9), zone("Europe/Paris"), ValueType::DateTime);
  set.rrules = {every(Frequency::Weekly)};
  Calendar extra;
  extra.dtstarts = {DtStart{date(2025, 5, 5), std::nullopt, std::nullopt}};
  extra.rrules = {until(date(2024, 2, 1))};
  extra.exdates = {exdate({date(2024, 1, 6)})};

  // Made from the same set before the in-place merge, to serve as the expected value.
  const Result<RRuleSet> copied = merge_calendar(set, extra);
  ASSERT_TRUE(copied.has_value()) << copied.error();
  RRuleSet in_place = set;
  const Result<void> merged = merge_calendar_into(in_place, extra);
  ASSERT_TRUE(merged.has_value()) << merged.error();
  EXPECT_EQ(in_place, *copied);
  // Twice: the lists keep growing at their ends.
  ASSERT_TRUE(merge_calendar_into(in_place, extra).has_value());
  // One rule of its own plus one from each of the two merges gives 3; the EXDATE list began empty
  // and gives 2.
  EXPECT_EQ(in_place.rrules.size(), 3u);
  EXPECT_EQ(in_place.exdates.size(), 2u);

  // The document refused below still carries a rule and an EXDATE, so equality with this snapshot
  // shows that nothing was appended before the start count was checked.
  const RRuleSet before = in_place;
  extra.dtstarts.push_back(extra.dtstarts.front());
  const Result<void> refused = merge_calendar_into(in_place, extra);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Only one DTSTART is allowed");
  EXPECT_EQ(in_place, before);
}

// Names are written in upper case and read in any case, but otherwise must match exactly: a
// missing hyphen or a leading space gives no type.
TEST(ValueTypeText, NamesAndReading) {
  EXPECT_EQ(value_type_name(ValueType::Date), "DATE");
  EXPECT_EQ(value_type_name(ValueType::DateTime), "DATE-TIME");
  const struct {
    std::string text;
    std::optional<ValueType> type;
  } rows[] = {
      {"DATE", ValueType::Date},
      {"date", ValueType::Date},
      {"date-time", ValueType::DateTime},
      {"DATE-TIME", ValueType::DateTime},
      {"DATETIME", std::nullopt},
      {" DATE", std::nullopt},
      {"", std::nullopt},
      {"PERIOD", std::nullopt},
  };
  // An unknown text gives an empty optional, not an error message; build_rrule_set's "Invalid
  // value type" is a separate result.
  for (const auto& row : rows) EXPECT_EQ(read_value_type(row.text), row.type) << row.text;
}

}  // namespace
}  // namespace vorelane
