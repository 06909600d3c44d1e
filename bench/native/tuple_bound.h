// The lower bound every expansion benchmark is measured against: hand out N occurrences as
// flat 7-int tuples (year, month, day, hour, minute, second, offset) in a buffer allocated
// for the call, as the queries do, when every number is already known. The tuples come from
// a table filled in advance, so a pass costs one allocation and one write of each number and
// nothing else; no real query can do less.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

// Median seconds per pass over `table` (count = table.size() / 7): samples of `passes`
// passes each, as many samples as fit in `budget` (at least `min_samples`).
inline double tight_bound_seconds(
    const std::vector<int32_t>& table,
    std::chrono::duration<double> budget = std::chrono::milliseconds(100), int min_samples = 5) {
  using clock = std::chrono::steady_clock;
  const std::size_t count = table.size() / kTupleInts;
  // About a millisecond of work per sample, whatever the size.
  const std::size_t passes = count >= 100000 ? 1 : 100000 / (count + 1) + 1;
  std::vector<double> samples;
  const auto start = clock::now();
  while (static_cast<int>(samples.size()) < min_samples || clock::now() - start < budget) {
    const auto t0 = clock::now();
    for (std::size_t p = 0; p < passes; ++p) {
      const std::unique_ptr<int32_t[]> out = copy_tuples(table.data(), count);
      escape(out.get());
    }
    samples.push_back(std::chrono::duration<double>(clock::now() - t0).count() /
                      static_cast<double>(passes));
    if (samples.size() >= 100000) break;
  }
  std::vector<double> sorted = samples;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
}

}  // namespace vorelane::bench
