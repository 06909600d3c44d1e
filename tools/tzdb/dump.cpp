// tzdb_dump: answers zone queries read from stdin, one answer line per query line; used by the
// oracle test (test/native/tzdb/oracle.py) and handy for looking at the data.
//
//   v                  -> version and number of names
//   n                  -> every name, one per line, then "."
//   i NAME             -> initial offset
//   o NAME UTC         -> offset at the UTC instant
//   l NAME LOCAL       -> "unique O O 0" | "repeated BEFORE AFTER T" | "gap BEFORE AFTER T"
//   t NAME FROM TO     -> count, then " AT:OFFSET:DST" for each transition in [FROM, TO)
//
// An unknown name answers "?".
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lib/tzdb/inspect.h"
#include "lib/tzdb/tzdb.h"

namespace tzdb = vorelane::tzdb;

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  std::string cached_name;
  std::optional<tzdb::Zone> cached;
  std::vector<tzdb::Transition> transitions;
  std::string out;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    std::string name;
    in >> command;
    if (command == "v") {
      out += std::string(tzdb::version()) + " " + std::to_string(tzdb::zone_count()) + "\n";
      continue;
    }
    if (command == "n") {
      for (std::size_t i = 0; i < tzdb::zone_count(); ++i) {
        out += std::string(tzdb::zone_at(i).name()) + "\n";
      }
      out += ".\n";
      continue;
    }
    in >> name;
    if (name != cached_name || !cached) {
      cached_name = name;
      cached = tzdb::find_zone(name);
    }
    if (!cached) {
      out += "?\n";
      continue;
    }
    const tzdb::Zone zone = *cached;
    int64_t a = 0;
    int64_t b = 0;
    if (command == "i") {
      out += std::to_string(tzdb::initial_offset(zone)) + "\n";
    } else if (command == "o" && in >> a) {
      out += std::to_string(zone.offset_at(vorelane::UtcSeconds{a})) + "\n";
    } else if (command == "l" && in >> a) {
      const tzdb::LocalInfo info = zone.lookup_local(vorelane::LocalSeconds{a});
      const char* kind = info.kind == tzdb::LocalKind::unique     ? "unique"
                         : info.kind == tzdb::LocalKind::repeated ? "repeated"
                                                                  : "gap";
      out += std::string(kind) + " " + std::to_string(info.before) + " " +
             std::to_string(info.after) + " " + std::to_string(info.transition.value) + "\n";
    } else if (command == "t" && in >> a >> b) {
      transitions.clear();
      zone.transitions_between(vorelane::UtcSeconds{a}, vorelane::UtcSeconds{b}, transitions);
      out += std::to_string(transitions.size());
      for (const tzdb::Transition& t : transitions) {
        out += ' ';
        out += std::to_string(t.at.value);
        out += ':';
        out += std::to_string(t.offset);
        out += t.is_dst ? ":1" : ":0";
      }
      out += "\n";
    } else {
      out += "!\n";
    }
    if (out.size() > (1u << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
