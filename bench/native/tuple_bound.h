// The lower bound every expansion benchmark is measured against: hand out N occurrences as
// flat 7-int tuples (year, month, day, hour, minute, second, offset) in a buffer allocated
// for the call, as the queries do, when every occurrence is already known as a wall time and
// an offset computed in advance. A pass costs one allocation and, per tuple, what any query
// must do at least: turn the wall time into its fields (with the library's stepping civil
// cursor, the cheapest way it has) and store seven numbers. No search, no zone, no merge.
//
// copy_tuples, the same tuples copied from a finished table, is the floor below even that
// (memory bandwidth alone); the benchmarks report it as ratio_copy.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/common/civil.h"
#include "lib/common/time.h"
#include "lib/evaluation/tuple.h"

namespace vorelane::bench {

inline constexpr std::size_t kTupleInts = 7;

// Keeps the compiler from dropping a store to `p` or folding passes together.
inline void escape(const void* p) {
  asm volatile("" : : "g"(p) : "memory");
}

// One pass of the bound: a fresh buffer holding the `count` tuples of `table`.
inline std::unique_ptr<int32_t[]> copy_tuples(const int32_t* table, std::size_t count) {
  auto out = std::make_unique_for_overwrite<int32_t[]>(count * kTupleInts);
  int32_t* to = out.get();
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t* from = table + i * kTupleInts;
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = from[3];
    to[4] = from[4];
    to[5] = from[5];
    to[6] = from[6];
    to += kTupleInts;
  }
  escape(out.get());
  return out;
}

// The occurrences of a tuple table as wall times and offsets, the input of the bound.
struct Occurrences {
  std::vector<int64_t> walls;  // local seconds
  std::vector<int32_t> offsets;
  bool dates = false;  // the tuples are DATEs
};
inline Occurrences occurrences_of(const std::vector<int32_t>& table) {
  Occurrences o;
  for (std::size_t i = 0; i + kTupleInts <= table.size(); i += kTupleInts) {
    const int32_t* t = &table[i];
    o.dates = t[3] == -1;
    o.walls.push_back(civil::seconds_from_civil(t[0], static_cast<uint32_t>(t[1]),
                                                static_cast<uint32_t>(t[2]), o.dates ? 0 : t[3],
                                                o.dates ? 0 : t[4], o.dates ? 0 : t[5]));
    o.offsets.push_back(o.dates ? 0 : t[6]);
  }
  return o;
}

// One pass of the bound: a fresh buffer holding the tuples of `o`.
inline std::unique_ptr<int32_t[]> write_tuples(const Occurrences& o) {
  const std::size_t count = o.walls.size();
  auto out = std::make_unique_for_overwrite<int32_t[]>(count * kTupleInts);
  civil::CivilCursor cursor;
  for (std::size_t i = 0; i < count; ++i) {
    write_occurrence(to_utc(LocalSeconds{o.walls[i]}, o.offsets[i]), o.offsets[i], o.dates, cursor,
                     out.get() + i * kTupleInts);
  }
  escape(out.get());
  return out;
}

// Median seconds per pass of `pass` over `count` tuples: samples of a millisecond or so each,
// as many as fit in `budget` (at least `min_samples`).
template <typename Pass>
double median_pass_seconds(std::size_t count, Pass pass, std::chrono::duration<double> budget,
                           int min_samples) {
  using clock = std::chrono::steady_clock;
  // About a millisecond of work per sample, whatever the size.
  const std::size_t passes = count >= 100000 ? 1 : 100000 / (count + 1) + 1;
  std::vector<double> samples;
  const auto start = clock::now();
  while (static_cast<int>(samples.size()) < min_samples || clock::now() - start < budget) {
    const auto t0 = clock::now();
    for (std::size_t p = 0; p < passes; ++p) pass();
    samples.push_back(std::chrono::duration<double>(clock::now() - t0).count() /
                      static_cast<double>(passes));
    if (samples.size() >= 100000) break;
  }
  std::vector<double> sorted = samples;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
}

// Median seconds per pass of the bound over the occurrences of `table`.
inline double tight_bound_seconds(
    const std::vector<int32_t>& table,
    std::chrono::duration<double> budget = std::chrono::milliseconds(100), int min_samples = 5) {
  const Occurrences o = occurrences_of(table);
  return median_pass_seconds(
      o.walls.size(), [&] { escape(write_tuples(o).get()); }, budget, min_samples);
}

// Median seconds per pass of copy_tuples over `table`.
inline double copy_floor_seconds(
    const std::vector<int32_t>& table,
    std::chrono::duration<double> budget = std::chrono::milliseconds(100), int min_samples = 5) {
  const std::size_t count = table.size() / kTupleInts;
  return median_pass_seconds(
      count, [&] { escape(copy_tuples(table.data(), count).get()); }, budget, min_samples);
}

}  // namespace vorelane::bench
