// Differential-test driver: reads one case per line from stdin,
//   DTSTART ZONE RRULE LIMIT [offsets]   e.g. "19970902T090000 UTC FREQ=DAILY;COUNT=3 10"
// and prints one line per case: the first LIMIT occurrences as local wall times separated
// by spaces (each followed by "@" and its offset in seconds with `offsets`, so that the two
// instants of a repeated wall time differ), or "ERROR " and the engine's message. A line
//   @transitions ZONE FROM TO
// prints instead the UTC instants (seconds from 1970) of the zone's transitions in
// [FROM, TO), from the built-in zone data. Used by compare.py against an oracle.
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/rrule/datetime.h"
#include "test/native/expansion/expand_util.h"

namespace {

void print_transitions(std::istringstream& in) {
  std::string zone_name;
  int64_t from = 0, to = 0;
  in >> zone_name >> from >> to;
  const std::optional<vorelane::Zone> zone = vorelane::find_zone(zone_name);
  if (!zone) {
    std::cout << "ERROR no zone " << zone_name << '\n';
    return;
  }
  std::vector<vorelane::tzdb::Transition> transitions;
  zone->transitions_between(vorelane::UtcSeconds{from}, vorelane::UtcSeconds{to}, transitions);
  for (size_t i = 0; i < transitions.size(); ++i)
    std::cout << (i ? " " : "") << transitions[i].at.value;
  std::cout << '\n';
}

}  // namespace

int main() {
  using namespace vorelane::expansion;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string start, zone, rule, flag;
    size_t limit = 0;
    in >> start;
    if (start == "@transitions") {
      print_transitions(in);
      continue;
    }
    in >> zone >> rule >> limit >> flag;
    const bool offsets = flag == "offsets";
    const vorelane::Result<EngineRule> built = testing::engine_rule(rule, start, zone);
    if (!built) {
      std::cout << "ERROR " << built.error() << '\n';
      continue;
    }
    RuleIterator it(*built);
    for (size_t i = 0; i < limit; ++i) {
      const std::optional<Occurrence> o = it.next();
      if (!o) break;
      std::cout << (i ? " " : "") << testing::wall_text(*o);
      if (offsets) std::cout << '@' << o->offset;
    }
    std::cout << '\n';
  }
  return 0;
}
