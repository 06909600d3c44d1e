// Expansion throughput: occurrences of typical rules turned into 7-int tuples (year, month,
// day, hour, minute, second, offset) in a buffer allocated for the call, as the queries hand
// them out. Each benchmark also times the lower bound of tuple_bound.h, the same tuples
// written into a fresh buffer from their wall times and offsets known in advance, and reports
// engine time / bound time as the counter "ratio"; "ratio_copy" is engine time over copying
// the finished tuples (memory bandwidth alone).
//
// BM_Rule* time the rule iterator alone; BM_Query* time all_occurrences on a parsed set, the
// native half of RRuleSet.prototype.all().
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/native/tuple_bound.h"
#include "lib/common/civil.h"
#include "lib/evaluation/occurrences.h"
#include "lib/expansion/rule_iterator.h"
#include "lib/rrule/calendar.h"
#include "test/native/expansion/expand_util.h"

namespace {

using vorelane::bench::copy_floor_seconds;
using vorelane::bench::escape;
using vorelane::bench::kTupleInts;
using vorelane::bench::tight_bound_seconds;
using vorelane::expansion::EngineRule;
using vorelane::expansion::Occurrence;
using vorelane::expansion::RuleIterator;
namespace civil = vorelane::civil;

// Turns the totals of one benchmark into its counters. `engine_seconds` is the sum over all
// iterations, while `bound` and `copy_floor` are already per pass, so only the first is divided by
// the iteration count. With 0.2 s over 100 iterations, n = 1000 and a bound of 0.001 s, a pass
// takes 0.002 s, giving 2000 ns per occurrence and a ratio of 2. `n` must not be zero; both
// callers return early in that case.
void report(benchmark::State& state, double engine_seconds, std::size_t n, double bound,
            double copy_floor) {
  const double per_pass = engine_seconds / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
  state.counters["occurrences"] = static_cast<double>(n);
  state.counters["ns_per_occ"] = per_pass * 1e9 / static_cast<double>(n);
  state.counters["bound_ns_per_occ"] = bound * 1e9 / static_cast<double>(n);
  state.counters["ratio"] = per_pass / bound;
  state.counters["ratio_copy"] = per_pass / copy_floor;
}

// The rule iterator from `start` (or from `seek_to`), its first state.range(0) occurrences
// written as tuples into a fresh buffer per pass.
void run(benchmark::State& state, const char* rule_text, const char* start, const char* zone,
         int64_t seek_to = INT64_MIN) {
  const auto limit = static_cast<std::size_t>(state.range(0));
  const vorelane::Result<EngineRule> rule =
      vorelane::expansion::testing::engine_rule(rule_text, start, zone);
  if (!rule) {
    // SkipWithError only marks the benchmark as failed; the return is what keeps `*rule` from
    // being read without a value.
    state.SkipWithError(rule.error().c_str());
    return;
  }
  // One pass of the engine, returning how many tuples it wrote. The untimed call passes `keep` to
  // collect the occurrences; the timed calls pass null, so the growth of that vector is never
  // measured.
  const auto expand = [&](std::vector<Occurrence>* keep) {
    // Left uninitialised so that no pass pays for zeroing, just as in the passes of the bound.
    auto tuples = std::make_unique_for_overwrite<int32_t[]>(limit * kTupleInts);
    RuleIterator it(*rule);
    if (seek_to != INT64_MIN) it.seek(vorelane::UtcSeconds{seek_to});
    std::size_t n = 0;
    civil::CivilCursor cursor;
    while (n < limit) {
      const std::optional<Occurrence> o = it.next();
      // A rule may end before `limit`, so everything after this pass is sized by `n` and not by
      // `limit`.
      if (!o) break;
      vorelane::write_occurrence(o->instant, o->offset, false, cursor, &tuples[n * kTupleInts]);
      if (keep) keep->push_back(*o);
      ++n;
    }
    // The buffer is freed on return without being read, so without this the compiler could drop
    // the stores being measured.
    escape(tuples.get());
    return n;
  };
  std::vector<Occurrence> occurrences;
  const std::size_t n = expand(&occurrences);
  if (n == 0) {
    state.SkipWithError("no occurrences");
    return;
  }
  // Exactly the tuples the engine produced, so that the bound and the copy do the same amount of
  // work as a timed pass.
  std::vector<int32_t> table(n * kTupleInts);
  civil::CivilCursor cursor;
  for (std::size_t i = 0; i < n; ++i) {
    vorelane::write_occurrence(occurrences[i].instant, occurrences[i].offset, false, cursor,
                               &table[i * kTupleInts]);
  }
  // Both floors are measured before the loop, each for about 100 ms and at least five samples,
  // which keeps them out of the engine time.
  const double bound = tight_bound_seconds(table);
  const double copy_floor = copy_floor_seconds(table);

  double engine = 0;
  for (auto _ : state) {
    // Timed by hand because the ratios need the engine's seconds inside this function. Allocating
    // and freeing the buffer both fall within the interval, as they do for the bound.
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(expand(nullptr));
    benchmark::ClobberMemory();
    engine += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  report(state, engine, n, bound, copy_floor);
}

// all_occurrences on the set read from `document`, limit state.range(0), into a fresh vector.
void run_query(benchmark::State& state, const char* document) {
  const auto limit = static_cast<int32_t>(state.range(0));
  const vorelane::Result<vorelane::Calendar> calendar = vorelane::parse_calendar(document);
  if (!calendar) {
    state.SkipWithError(calendar.error().c_str());
    return;
  }
  const vorelane::Result<vorelane::RRuleSet> set = vorelane::rrule_set_from_calendar(*calendar);
  if (!set) {
    state.SkipWithError(set.error().c_str());
    return;
  }
  std::vector<int32_t> table;
  // This untimed call supplies the table for the bound and shows that the query succeeds; the loop
  // repeats it with the same set and limit and does not look at the result.
  if (const vorelane::Result<void> done = vorelane::all_occurrences(*set, limit, table); !done) {
    state.SkipWithError(done.error().c_str());
    return;
  }
  const std::size_t n = table.size() / kTupleInts;
  if (n == 0) {
    state.SkipWithError("no occurrences");
    return;
  }
  const double bound = tight_bound_seconds(table);
  const double copy_floor = copy_floor_seconds(table);
  double engine = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    // Must be new in each pass: all_occurrences appends, so a vector kept across passes would pile
    // up tuples and hide the cost of growing.
    std::vector<int32_t> out;
    benchmark::DoNotOptimize(vorelane::all_occurrences(*set, limit, out));
    escape(out.data());
    engine += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  report(state, engine, n, bound, copy_floor);
}

void BM_RuleDailyBerlin(benchmark::State& s) {
  run(s, "FREQ=DAILY", "20240101T090000", "Europe/Berlin");
}
void BM_RuleWeeklyThreeDaysNewYork(benchmark::State& s) {
  run(s, "FREQ=WEEKLY;BYDAY=MO,WE,FR", "20240101T090000", "America/New_York");
}
void BM_RuleMonthlyLastFriday(benchmark::State& s) {
  run(s, "FREQ=MONTHLY;BYDAY=-1FR", "20240101T090000", "Europe/Berlin");
}
// Leap days come 97 times in 400 years, so 1000 of them span about 4,100 years and most years give
// nothing.
void BM_RuleYearlyLeapDay(benchmark::State& s) {
  run(s, "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "20240229T090000", "Europe/Berlin");
}
// Each hour has four candidates, of which BYSETPOS keeps minutes 0 and 45. 1000 occurrences are
// thus 500 hours, which end in January before any clock change.
void BM_RuleHourlySetposBerlin(benchmark::State& s) {
  run(s, "FREQ=HOURLY;BYMINUTE=0,15,30,45;BYSETPOS=1,-1", "20240101T000000", "Europe/Berlin");
}
// The same rule without a zone that changes its offset; the difference from the Berlin run is the
// cost of the zone.
void BM_RuleHourlySetposUtc(benchmark::State& s) {
  run(s, "FREQ=HOURLY;BYMINUTE=0,15,30,45;BYSETPOS=1,-1", "20240101T000000", "UTC");
}
// 02:30 does not exist in Berlin on 31 March 2024, so the 31st occurrence falls in a gap. 1000
// days meet three such gaps and three repeated hours.
void BM_RuleDailyGapBerlin(benchmark::State& s) {
  run(s, "FREQ=DAILY", "20240301T023000", "Europe/Berlin");
}
void BM_LateStartFarAway(benchmark::State& s) {
  // 10 occurrences of a daily rule, 800 years after its start.
  const vorelane::Result<EngineRule> rule = vorelane::expansion::testing::engine_rule(
      "FREQ=DAILY;BYDAY=MO,TH", "20240101T090000", "America/New_York");
  if (!rule) {
    s.SkipWithError(rule.error().c_str());
    return;
  }
  const vorelane::UtcSeconds t{civil::seconds_from_civil(2824, 6, 1, 0, 0, 0)};
  for (auto _ : s) {
    // Built anew in each iteration because next() advances it; the far seek is therefore part of
    // what is timed.
    RuleIterator it(*rule);
    it.seek(t);
    for (int i = 0; i < 10; ++i) benchmark::DoNotOptimize(it.next());
  }
}

void BM_QueryDailyBerlin(benchmark::State& s) {
  run_query(s, "DTSTART;TZID=Europe/Berlin:20240101T090000\nRRULE:FREQ=DAILY");
}
void BM_QueryWeeklyThreeDaysNewYork(benchmark::State& s) {
  run_query(s, "DTSTART;TZID=America/New_York:20240101T090000\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR");
}
void BM_QueryMonthlyLastFriday(benchmark::State& s) {
  run_query(s, "DTSTART;TZID=Europe/Berlin:20240101T090000\nRRULE:FREQ=MONTHLY;BYDAY=-1FR");
}
void BM_QueryYearlyLeapDay(benchmark::State& s) {
  run_query(
      s, "DTSTART;TZID=Europe/Berlin:20240229T090000\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29");
}

// Arg becomes state.range(0), the occurrence limit. The growing sizes show whether the cost per
// occurrence stays flat; a million days reach over 2,700 years ahead.
BENCHMARK(BM_RuleDailyBerlin)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_RuleWeeklyThreeDaysNewYork)->Arg(1000);
BENCHMARK(BM_RuleMonthlyLastFriday)->Arg(1000);
BENCHMARK(BM_RuleYearlyLeapDay)->Arg(1000);
BENCHMARK(BM_RuleHourlySetposBerlin)->Arg(1000);
BENCHMARK(BM_RuleHourlySetposUtc)->Arg(1000);
BENCHMARK(BM_RuleDailyGapBerlin)->Arg(1000);
// Takes no Arg, since its body never reads state.range.
BENCHMARK(BM_LateStartFarAway);
BENCHMARK(BM_QueryDailyBerlin)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_QueryWeeklyThreeDaysNewYork)->Arg(50000);
BENCHMARK(BM_QueryMonthlyLastFriday)->Arg(10000);
BENCHMARK(BM_QueryYearlyLeapDay)->Arg(1000);

}  // namespace

// Defines main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
