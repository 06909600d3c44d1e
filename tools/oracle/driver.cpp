// Differential-test driver: reads one case per line from stdin,
//   DTSTART ZONE RRULE LIMIT      e.g. "19970902T090000 UTC FREQ=DAILY;COUNT=3 10"
// and prints one line per case: the first LIMIT occurrences as local wall times separated
// by spaces, or "ERROR " and the engine's message. Used by compare.py against an oracle.
#include <iostream>
#include <sstream>
#include <string>

#include "test/native/expansion/expand_util.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string start, zone, rule;
    size_t limit = 0;
    in >> start >> zone >> rule >> limit;
    const std::vector<std::string> values =
        vorelane::expansion::testing::expand(rule, start, zone, limit);
    for (size_t i = 0; i < values.size(); ++i) std::cout << (i ? " " : "") << values[i];
    std::cout << '\n';
  }
  return 0;
}
