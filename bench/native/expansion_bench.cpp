// Expansion throughput: occurrences of typical rules turned into 7-int tuples (year, month,
// day, hour, minute, second, offset), as the queries hand them out. Each benchmark also
// times a lower bound, writing the same tuples from instants and offsets computed in
// advance, and reports engine time / lower-bound time as the counter "ratio".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "lib/common/civil.h"
#include "lib/expansion/rule_iterator.h"
#include "test/native/expansion/expand_util.h"

namespace {

using vorelane::expansion::EngineRule;
using vorelane::expansion::Occurrence;
using vorelane::expansion::RuleIterator;
namespace civil = vorelane::civil;

constexpr size_t kOccurrences = 1000;

inline void write_tuple(const Occurrence& o, int32_t* out) {
  const int64_t local = o.instant + o.offset;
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

// Seconds per pass of the lower bound over `occurrences`.
double lower_bound_seconds(const std::vector<Occurrence>& occurrences) {
  std::vector<int32_t> tuples(occurrences.size() * 7);
  constexpr int kPasses = 2000;
  const auto t0 = std::chrono::steady_clock::now();
  for (int pass = 0; pass < kPasses; ++pass) {
    for (size_t i = 0; i < occurrences.size(); ++i) write_tuple(occurrences[i], &tuples[i * 7]);
    benchmark::DoNotOptimize(tuples.data());
    benchmark::ClobberMemory();
  }
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(t1 - t0).count() / kPasses;
}

void run(benchmark::State& state, const char* rule_text, const char* start, const char* zone,
         int64_t seek_to = INT64_MIN) {
  const vorelane::Result<EngineRule> rule =
      vorelane::expansion::testing::engine_rule(rule_text, start, zone);
  if (!rule) {
    state.SkipWithError(rule.error().c_str());
    return;
  }
  const auto expand_into = [&](std::vector<int32_t>& tuples, std::vector<Occurrence>* keep) {
    RuleIterator it(*rule);
    if (seek_to != INT64_MIN) it.seek(seek_to);
    size_t n = 0;
    while (n < kOccurrences) {
      const std::optional<Occurrence> o = it.next();
      if (!o) break;
      write_tuple(*o, &tuples[n * 7]);
      if (keep) keep->push_back(*o);
      ++n;
    }
    return n;
  };
  std::vector<int32_t> tuples(kOccurrences * 7);
  std::vector<Occurrence> occurrences;
  const size_t n = expand_into(tuples, &occurrences);
  const double bound = lower_bound_seconds(occurrences);

  double engine = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(expand_into(tuples, nullptr));
    benchmark::ClobberMemory();
    engine += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
  state.counters["ratio"] = engine / static_cast<double>(state.iterations()) / bound;
}

void BM_DailyBerlin(benchmark::State& s) {
  run(s, "FREQ=DAILY", "20240101T090000", "Europe/Berlin");
}
void BM_WeeklyThreeDaysNewYork(benchmark::State& s) {
  run(s, "FREQ=WEEKLY;BYDAY=MO,WE,FR", "20240101T090000", "America/New_York");
}
void BM_MonthlyLastFriday(benchmark::State& s) {
  run(s, "FREQ=MONTHLY;BYDAY=-1FR", "20240101T090000", "Europe/Berlin");
}
void BM_YearlyLeapDay(benchmark::State& s) {
  run(s, "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "20240229T090000", "Europe/Berlin");
}
void BM_HourlySetpos(benchmark::State& s) {
  run(s, "FREQ=HOURLY;BYMINUTE=0,15,30,45;BYSETPOS=1,-1", "20240101T000000", "Europe/Berlin");
}
void BM_LateStartFarAway(benchmark::State& s) {
  // 10 occurrences of a daily rule, 800 years after its start.
  const vorelane::Result<EngineRule> rule = vorelane::expansion::testing::engine_rule(
      "FREQ=DAILY;BYDAY=MO,TH", "20240101T090000", "America/New_York");
  if (!rule) {
    s.SkipWithError(rule.error().c_str());
    return;
  }
  const int64_t t = civil::seconds_from_civil(2824, 6, 1, 0, 0, 0);
  for (auto _ : s) {
    RuleIterator it(*rule);
    it.seek(t);
    for (int i = 0; i < 10; ++i) benchmark::DoNotOptimize(it.next());
  }
}

BENCHMARK(BM_DailyBerlin);
BENCHMARK(BM_WeeklyThreeDaysNewYork);
BENCHMARK(BM_MonthlyLastFriday);
BENCHMARK(BM_YearlyLeapDay);
BENCHMARK(BM_HourlySetpos);
BENCHMARK(BM_LateStartFarAway);

}  // namespace

BENCHMARK_MAIN();
