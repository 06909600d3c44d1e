// Expansion throughput: occurrences of typical rules turned into 7-int tuples (year, month,
// day, hour, minute, second, offset) in a buffer allocated for the call, as the queries hand
// them out. Each benchmark also times the lower bound of tuple_bound.h, the same tuples copied
// from a table filled in advance into a fresh buffer, and reports engine time / bound time as
// the counter "ratio". "ratio_civil" is engine time over a looser loop that still turns each
// instant into a civil date (what the engine's own tuple writing costs, without iterating).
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

using vorelane::bench::copy_tuples;
using vorelane::bench::escape;
using vorelane::bench::kTupleInts;
using vorelane::bench::tight_bound_seconds;
using vorelane::expansion::EngineRule;
using vorelane::expansion::Occurrence;
using vorelane::expansion::RuleIterator;
namespace civil = vorelane::civil;

inline void write_tuple(const Occurrence& o, int32_t* out) {
  const int64_t local = vorelane::to_local(o.instant, o.offset).value;
  const int64_t day = civil::floor_div(local, civil::kSecondsPerDay);
  const int64_t tod = local - day * civil::kSecondsPerDay;
  const civil::Date d = civil::civil_from_days(day);
  out[0] = static_cast<int32_t>(d.year);
  out[1] = static_cast<int32_t>(d.month);
  out[2] = static_cast<int32_t>(d.day);
  out[3] = static_cast<int32_t>(tod / 3600);
  out[4] = static_cast<int32_t>(tod / 60 % 60);
  out[5] = static_cast<int32_t>(tod % 60);
  out[6] = o.offset;
}

// Median seconds per pass of the looser bound: tuples recomputed from instants and offsets
// known in advance, into a fresh buffer.
double civil_bound_seconds(const std::vector<Occurrence>& occurrences) {
  using clock = std::chrono::steady_clock;
  const std::size_t passes = occurrences.size() >= 100000 ? 1 : 100000 / occurrences.size() + 1;
  std::vector<double> samples;
  const auto start = clock::now();
  while (samples.size() < 5 || clock::now() - start < std::chrono::milliseconds(100)) {
    const auto t0 = clock::now();
    for (std::size_t p = 0; p < passes; ++p) {
      auto out = std::make_unique_for_overwrite<int32_t[]>(occurrences.size() * kTupleInts);
      for (std::size_t i = 0; i < occurrences.size(); ++i) {
        write_tuple(occurrences[i], &out[i * kTupleInts]);
      }
      escape(out.get());
    }
    samples.push_back(std::chrono::duration<double>(clock::now() - t0).count() /
                      static_cast<double>(passes));
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

void report(benchmark::State& state, double engine_seconds, std::size_t n, double bound,
            double civil_bound) {
  const double per_pass = engine_seconds / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
  state.counters["occurrences"] = static_cast<double>(n);
  state.counters["ns_per_occ"] = per_pass * 1e9 / static_cast<double>(n);
  state.counters["bound_ns_per_occ"] = bound * 1e9 / static_cast<double>(n);
  state.counters["ratio"] = per_pass / bound;
  if (civil_bound > 0) state.counters["ratio_civil"] = per_pass / civil_bound;
}

// The rule iterator from `start` (or from `seek_to`), its first state.range(0) occurrences
// written as tuples into a fresh buffer per pass.
void run(benchmark::State& state, const char* rule_text, const char* start, const char* zone,
         int64_t seek_to = INT64_MIN) {
  const auto limit = static_cast<std::size_t>(state.range(0));
  const vorelane::Result<EngineRule> rule =
      vorelane::expansion::testing::engine_rule(rule_text, start, zone);
  if (!rule) {
    state.SkipWithError(rule.error().c_str());
    return;
  }
  const auto expand = [&](std::vector<Occurrence>* keep) {
    auto tuples = std::make_unique_for_overwrite<int32_t[]>(limit * kTupleInts);
    RuleIterator it(*rule);
    if (seek_to != INT64_MIN) it.seek(vorelane::UtcSeconds{seek_to});
    std::size_t n = 0;
    while (n < limit) {
      const std::optional<Occurrence> o = it.next();
      if (!o) break;
      write_tuple(*o, &tuples[n * kTupleInts]);
      if (keep) keep->push_back(*o);
      ++n;
    }
    escape(tuples.get());
    return n;
  };
  std::vector<Occurrence> occurrences;
  const std::size_t n = expand(&occurrences);
  if (n == 0) {
    state.SkipWithError("no occurrences");
    return;
  }
  std::vector<int32_t> table(n * kTupleInts);
  for (std::size_t i = 0; i < n; ++i) write_tuple(occurrences[i], &table[i * kTupleInts]);
  const double bound = tight_bound_seconds(table);
  const double civil_bound = civil_bound_seconds(occurrences);

  double engine = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(expand(nullptr));
    benchmark::ClobberMemory();
    engine += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  report(state, engine, n, bound, civil_bound);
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
  double engine = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<int32_t> out;
    benchmark::DoNotOptimize(vorelane::all_occurrences(*set, limit, out));
    escape(out.data());
    engine += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  report(state, engine, n, bound, 0);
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
void BM_RuleYearlyLeapDay(benchmark::State& s) {
  run(s, "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "20240229T090000", "Europe/Berlin");
}
void BM_RuleHourlySetposBerlin(benchmark::State& s) {
  run(s, "FREQ=HOURLY;BYMINUTE=0,15,30,45;BYSETPOS=1,-1", "20240101T000000", "Europe/Berlin");
}
void BM_RuleHourlySetposUtc(benchmark::State& s) {
  run(s, "FREQ=HOURLY;BYMINUTE=0,15,30,45;BYSETPOS=1,-1", "20240101T000000", "UTC");
}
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

BENCHMARK(BM_RuleDailyBerlin)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_RuleWeeklyThreeDaysNewYork)->Arg(1000);
BENCHMARK(BM_RuleMonthlyLastFriday)->Arg(1000);
BENCHMARK(BM_RuleYearlyLeapDay)->Arg(1000);
BENCHMARK(BM_RuleHourlySetposBerlin)->Arg(1000);
BENCHMARK(BM_RuleHourlySetposUtc)->Arg(1000);
BENCHMARK(BM_RuleDailyGapBerlin)->Arg(1000);
BENCHMARK(BM_LateStartFarAway);
BENCHMARK(BM_QueryDailyBerlin)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_QueryWeeklyThreeDaysNewYork)->Arg(50000);
BENCHMARK(BM_QueryMonthlyLastFriday)->Arg(10000);
BENCHMARK(BM_QueryYearlyLeapDay)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
