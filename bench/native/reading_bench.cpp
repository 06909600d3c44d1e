// Reading and printing iCalendar text.
//
// Growth: one RRULE value of many parts, one content line of many parameters, one RRULE with
// a long BYSETPOS list, one RDATE line of many dates and one document of many lines, each
// from 1 KiB to 1 MiB. Reading is linear when the counter "s/B" (seconds per input byte)
// stays flat across the sizes of one benchmark; compare the 1 MiB row with the 1 KiB row.
//
// Typical: ten everyday rules read and printed again (what RRule.parse and toString do), and
// a small rule-set document read into a set and printed again.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

#include "lib/rrule/calendar.h"
#include "lib/rrule/rrule.h"
#include "lib/rrule/rrule_set.h"
#include "lib/rrule/rrule_text.h"
#include "lib/serialization/properties.h"
#include "lib/serialization/property.h"

namespace {

using vorelane::Calendar;
using vorelane::Property;
using vorelane::Result;
using vorelane::RRule;
using vorelane::RRuleSet;

// Appends numbered pieces `make(i)` after `head` until the text is at least `size` bytes.
template <typename Make>
std::string grow(std::string head, std::size_t size, Make make) {
  for (std::size_t i = 0; head.size() < size; ++i) head += make(i);
  return head;
}

// before + the number + after. (Chains of operator+ from a literal make g++ 12 at -O3 report a
// false -Wrestrict.)
std::string numbered(std::string_view before, std::size_t number, std::string_view after) {
  std::string out(before);
  out += std::to_string(number);
  out += after;
  return out;
}

void set_counters(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.counters["s/B"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

std::size_t size_of(const benchmark::State& state) {
  return static_cast<std::size_t>(state.range(0));
}

// Parts of distinct names, which the reader keeps (unknown parts are ignored only later).
void BM_RRuleManyParts(benchmark::State& state) {
  const std::string text = grow("RRULE:FREQ=DAILY", size_of(state),
                                [](std::size_t i) { return numbered(";X", i, "=1"); });
  for (auto _ : state) {
    Result<RRule> rule = vorelane::parse_rrule_text(text);
    if (!rule) state.SkipWithError(rule.error().c_str());
    benchmark::DoNotOptimize(rule);
  }
  set_counters(state, text.size());
}

void BM_LineManyParameters(benchmark::State& state) {
  std::string text =
      grow("X-NOTE", size_of(state), [](std::size_t i) { return numbered(";p", i, "=v"); });
  text += ":value";
  for (auto _ : state) {
    auto property = vorelane::parse_property(text);
    if (!property) state.SkipWithError(property.error().message().c_str());
    benchmark::DoNotOptimize(property);
  }
  set_counters(state, text.size());
}

void BM_RRuleLongList(benchmark::State& state) {
  const std::string text = grow("RRULE:FREQ=YEARLY;BYSETPOS=1", size_of(state),
                                [](std::size_t i) { return numbered(",", i % 366 + 1, ""); });
  for (auto _ : state) {
    Result<RRule> rule = vorelane::parse_rrule_text(text);
    if (!rule) state.SkipWithError(rule.error().c_str());
    benchmark::DoNotOptimize(rule);
  }
  set_counters(state, text.size());
}

void BM_DateListManyValues(benchmark::State& state) {
  const std::string text =
      grow("DTSTART:20240101T090000Z\nRDATE:20240101T090000Z", size_of(state),
           [](std::size_t i) { return numbered(",2024", i % 3 + 10, "10T090000Z"); });
  for (auto _ : state) {
    Result<Calendar> calendar = vorelane::parse_calendar(text);
    if (!calendar) state.SkipWithError(calendar.error().c_str());
    benchmark::DoNotOptimize(calendar);
  }
  set_counters(state, text.size());
}

// Lines of every kind, read into a set as RRuleSet.parse does.
void BM_DocumentManyLines(benchmark::State& state) {
  constexpr std::array<std::string_view, 5> kLines = {
      "\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=10",
      "\nEXDATE;TZID=Europe/Paris:20240108T090000",
      "\nRDATE;VALUE=DATE-TIME;TZID=Europe/Paris:20240110T090000,20240111T090000",
      "\nEXRULE:FREQ=MONTHLY;BYMONTHDAY=1",
      "\nX-NOTE;LANGUAGE=en:nothing",
  };
  const std::string text =
      grow("DTSTART;TZID=Europe/Paris:20240101T090000", size_of(state),
           [&kLines](std::size_t i) { return std::string(kLines[i % kLines.size()]); });
  for (auto _ : state) {
    Result<Calendar> calendar = vorelane::parse_calendar(text);
    if (!calendar) state.SkipWithError(calendar.error().c_str());
    Result<RRuleSet> set = vorelane::rrule_set_from_calendar(*calendar);
    if (!set) state.SkipWithError(set.error().c_str());
    benchmark::DoNotOptimize(set);
  }
  set_counters(state, text.size());
}

constexpr std::array<std::string_view, 10> kTypicalRules = {
    "RRULE:FREQ=DAILY;COUNT=10",
    "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=20",
    "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;UNTIL=20241231T235959Z",
    "RRULE:FREQ=MONTHLY;BYDAY=-1FR",
    "RRULE:FREQ=MONTHLY;BYMONTHDAY=1,15;COUNT=24",
    "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
    "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29",
    "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=4TH",
    "RRULE:FREQ=HOURLY;INTERVAL=6;BYMINUTE=0,30;WKST=SU",
    "freq=daily;byhour=9,12,17;byminute=0;until=20250101",
};

void BM_TypicalRulesReadAndPrint(benchmark::State& state) {
  std::size_t bytes = 0;
  for (const std::string_view text : kTypicalRules) bytes += text.size();
  for (auto _ : state) {
    for (const std::string_view text : kTypicalRules) {
      Result<RRule> rule = vorelane::parse_rrule_text(text);
      if (!rule) state.SkipWithError(rule.error().c_str());
      std::string printed = vorelane::format_property(vorelane::rrule_to_property(*rule));
      benchmark::DoNotOptimize(printed);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTypicalRules.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_TypicalRulesRead(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string_view text : kTypicalRules) {
      Result<RRule> rule = vorelane::parse_rrule_text(text);
      benchmark::DoNotOptimize(rule);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTypicalRules.size()));
}

// The typical rules, read; none (and the benchmark marked failed) if one does not read.
std::vector<RRule> typical_rules(benchmark::State& state) {
  std::vector<RRule> rules;
  for (const std::string_view text : kTypicalRules) {
    Result<RRule> rule = vorelane::parse_rrule_text(text);
    if (!rule) {
      state.SkipWithError(rule.error().c_str());
      return {};
    }
    rules.push_back(*std::move(rule));
  }
  return rules;
}

void BM_TypicalRulesPrint(benchmark::State& state) {
  const std::vector<RRule> rules = typical_rules(state);
  if (rules.empty()) return;
  for (auto _ : state) {
    for (const RRule& rule : rules) {
      std::string printed = vorelane::format_property(vorelane::rrule_to_property(rule));
      benchmark::DoNotOptimize(printed);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rules.size()));
}

// The direct writer, without the Property in between.
void BM_TypicalRulesFormatRRule(benchmark::State& state) {
  const std::vector<RRule> rules = typical_rules(state);
  if (rules.empty()) return;
  for (auto _ : state) {
    for (const RRule& rule : rules) {
      std::string printed = vorelane::format_rrule(rule);
      benchmark::DoNotOptimize(printed);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rules.size()));
}

void BM_TypicalDocumentReadAndPrint(benchmark::State& state) {
  const std::string text =
      "DTSTART;TZID=Europe/Paris:20240101T090000\n"
      "RRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=10\n"
      "RRULE:FREQ=MONTHLY;BYDAY=1FR;UNTIL=20241231T230000Z\n"
      "EXDATE;TZID=Europe/Paris:20240108T090000,20240110T090000\n"
      "RDATE;VALUE=DATE-TIME;TZID=Europe/Paris:20240120T090000\n";
  for (auto _ : state) {
    Result<Calendar> calendar = vorelane::parse_calendar(text);
    if (!calendar) state.SkipWithError(calendar.error().c_str());
    Result<RRuleSet> set = vorelane::rrule_set_from_calendar(*calendar);
    if (!set) state.SkipWithError(set.error().c_str());
    std::string printed = vorelane::format_rrule_set(*set);
    benchmark::DoNotOptimize(printed);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

constexpr int64_t kSmallest = int64_t{1} << 10;
constexpr int64_t kLargest = int64_t{1} << 20;

BENCHMARK(BM_RRuleManyParts)->RangeMultiplier(8)->Range(kSmallest, kLargest);
BENCHMARK(BM_LineManyParameters)->RangeMultiplier(8)->Range(kSmallest, kLargest);
BENCHMARK(BM_RRuleLongList)->RangeMultiplier(8)->Range(kSmallest, kLargest);
BENCHMARK(BM_DateListManyValues)->RangeMultiplier(8)->Range(kSmallest, kLargest);
BENCHMARK(BM_DocumentManyLines)->RangeMultiplier(8)->Range(kSmallest, kLargest);
BENCHMARK(BM_TypicalRulesReadAndPrint);
BENCHMARK(BM_TypicalRulesRead);
BENCHMARK(BM_TypicalRulesPrint);
BENCHMARK(BM_TypicalRulesFormatRRule);
BENCHMARK(BM_TypicalDocumentReadAndPrint);

}  // namespace

BENCHMARK_MAIN();
