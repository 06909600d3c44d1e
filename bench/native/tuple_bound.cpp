// tuple_bound: the lower bound of the JavaScript benchmark, timed natively. For each count N
// on the command line it fills a table with the first N occurrences of a rule set (DAILY at
// 09:00 in Europe/Berlin unless --doc names another; a shorter set is repeated to N) and
// prints, as one JSON line, the median time of the bound (tuple_bound.h) over that table:
//
//   tuple_bound 100000
//   {"tuples":100000,"seconds_per_pass":0.00011,"ns_per_tuple":1.1}
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/native/tuple_bound.h"
#include "lib/evaluation/occurrences.h"
#include "lib/rrule/calendar.h"

namespace {

constexpr const char* kDefaultDocument =
    "DTSTART;TZID=Europe/Berlin:20240101T090000\nRRULE:FREQ=DAILY";

bool fill_table(const std::string& document, std::size_t count, std::vector<int32_t>& table) {
  const vorelane::Result<vorelane::Calendar> calendar = vorelane::parse_calendar(document);
  if (!calendar) {
    std::fprintf(stderr, "tuple_bound: %s\n", calendar.error().c_str());
    return false;
  }
  const vorelane::Result<vorelane::RRuleSet> set = vorelane::rrule_set_from_calendar(*calendar);
  if (!set) {
    std::fprintf(stderr, "tuple_bound: %s\n", set.error().c_str());
    return false;
  }
  std::vector<int32_t> tuples;
  const auto limit = static_cast<int32_t>(std::min<std::size_t>(count, INT32_MAX));
  if (const vorelane::Result<void> done = vorelane::all_occurrences(*set, limit, tuples); !done) {
    std::fprintf(stderr, "tuple_bound: %s\n", done.error().c_str());
    return false;
  }
  if (tuples.empty()) tuples.assign(vorelane::bench::kTupleInts, 0);
  table.clear();
  table.reserve(count * vorelane::bench::kTupleInts);
  while (table.size() < count * vorelane::bench::kTupleInts) {
    const std::size_t left = count * vorelane::bench::kTupleInts - table.size();
    table.insert(table.end(), tuples.begin(),
                 tuples.begin() + static_cast<std::ptrdiff_t>(std::min(left, tuples.size())));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string document = kDefaultDocument;
  std::vector<std::size_t> counts;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--doc") == 0 && i + 1 < argc) {
      document = argv[++i];
      continue;
    }
    char* end = nullptr;
    const unsigned long long n = std::strtoull(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || n == 0 || n > 100000000ull) {
      std::fprintf(stderr, "usage: tuple_bound [--doc TEXT] N...  (1 <= N <= 100000000)\n");
      return 2;
    }
    counts.push_back(static_cast<std::size_t>(n));
  }
  if (counts.empty()) counts.push_back(100000);
  for (const std::size_t n : counts) {
    std::vector<int32_t> table;
    if (!fill_table(document, n, table)) return 1;
    const double seconds = vorelane::bench::tight_bound_seconds(table);
    std::printf("{\"tuples\":%zu,\"seconds_per_pass\":%.9g,\"ns_per_tuple\":%.4g}\n", n, seconds,
                seconds * 1e9 / static_cast<double>(n));
  }
  return 0;
}
