// A loaded window must answer every question exactly as its zone does: inside the stretch from
// its copy, outside it (or straddling an end) from the zone. Checked on every zone of the
// database, with stretches around a present-day date, the zone's last listed transition (where
// its rule takes over), and far into the past and the future.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "lib/common/civil.h"
#include "lib/tzdb/inspect.h"
#include "lib/tzdb/internal.h"
#include "lib/tzdb/tzdb.h"
#include "lib/tzdb/zone_window.h"

namespace vorelane::tzdb {
namespace {

constexpr int64_t kDay = civil::kSecondsPerDay;

int64_t pick(std::mt19937_64& random, int64_t lo, int64_t hi) {
  return std::uniform_int_distribution<int64_t>(lo, hi)(random);
}

void expect_same(const Zone& zone, const ZoneWindow& window, int64_t probe) {
  const UtcSeconds utc{probe};
  ASSERT_EQ(window.offset_at(utc), zone.offset_at(utc)) << zone.name() << " at " << probe;
  for (int64_t shift = -26 * 3600; shift <= 26 * 3600; shift += 1800) {
    const LocalSeconds local{probe + shift};
    const LocalInfo a = window.lookup_local(local);
    const LocalInfo b = zone.lookup_local(local);
    ASSERT_TRUE(a.kind == b.kind && a.before == b.before && a.after == b.after &&
                a.transition == b.transition)
        << zone.name() << " local " << local.value;
  }
}

TEST(tzdbZoneWindow, AnswersAsItsZoneDoes) {
  std::mt19937_64 random(20261225);
  const int64_t present = civil::seconds_from_civil(2024, 3, 1, 0, 0, 0);
  for (std::size_t z = 0; z < zone_count(); ++z) {
    const Zone zone = zone_at(z);
    ZoneWindow window(zone);
    const int64_t periodic = zone.periodic_from().value;
    std::vector<int64_t> starts = {present, civil::seconds_from_civil(100000, 6, 1, 0, 0, 0),
                                   civil::seconds_from_civil(-200000, 1, 1, 0, 0, 0)};
    if (periodic > -(int64_t{1} << 40)) starts.push_back(periodic - 2 * 365 * kDay);
    // Stretches of the resolver's shape, and stretches that end right at a transition or a
    // second either side of one, where an answer is most easily taken from the wrong side.
    std::vector<std::pair<int64_t, int64_t>> stretches;
    for (const int64_t start : starts) {
      stretches.emplace_back(start - 203 * kDay, start + 6 * 366 * kDay);
      std::vector<Transition> near;
      zone.transitions_between(UtcSeconds{start}, UtcSeconds{start + 3 * 366 * kDay}, near);
      if (near.size() < 2) continue;
      for (const int64_t d : {-1, 0, 1})
        stretches.emplace_back(near.front().at.value + d, near.back().at.value + d);
    }
    for (const auto& [from, to] : stretches) {
      window.load(UtcSeconds{from}, UtcSeconds{to});

      std::vector<Transition> inside;
      zone.transitions_between(UtcSeconds{from - 2 * kDay}, UtcSeconds{to + 2 * kDay}, inside);
      std::vector<int64_t> probes = {from, from + 1, from - 1, to - 1, to, to + 1};
      for (int64_t hour = -30; hour <= 30; ++hour) {
        probes.push_back(from + hour * 3600);
        probes.push_back(to + hour * 3600);
      }
      for (const Transition& t : inside)
        for (const int64_t d : {-3601, -1, 0, 1, 1800, 3599, 3600})
          probes.push_back(t.at.value + d);
      for (int i = 0; i < 40; ++i) probes.push_back(pick(random, from - kDay, to + kDay));
      for (const int64_t probe : probes) expect_same(zone, window, probe);

      // Ranges inside, straddling either end and outside.
      for (int i = 0; i < 40; ++i) {
        int64_t a = pick(random, from - 2 * kDay, to + 2 * kDay);
        int64_t b = pick(random, from - 2 * kDay, to + 2 * kDay);
        if (i % 4 == 0 && !inside.empty())
          a = inside[static_cast<std::size_t>(pick(random, 0, std::ssize(inside) - 1))].at.value;
        if (a > b) std::swap(a, b);
        std::vector<Transition> got, want;
        window.transitions_between(UtcSeconds{a}, UtcSeconds{b}, got);
        zone.transitions_between(UtcSeconds{a}, UtcSeconds{b}, want);
        ASSERT_EQ(got, want) << zone.name() << " [" << a << ", " << b << ")";
      }
    }
  }
}

// Past a zone's list its changes are worked out a year at a time instead of span by span:
// the same list as a walk from span to span, for every zone, over a millennium from the end of
// its list, a stretch a hundred thousand years on, and ranges that start or end on a change.
TEST(tzdbZoneWindow, FooterChangesAreThoseOfASpanWalk) {
  const auto walk = [](const detail::ZoneData& data, int64_t from, int64_t to) {
    std::vector<Transition> out;
    detail::Span span = data.span_at(from);
    if (span.start == from && data.span_at(from - 1).local != span.local)
      out.push_back(Transition{UtcSeconds{from}, span.local.offset, span.local.is_dst});
    while (span.end < to) {
      const detail::Span next = data.span_at(span.end);
      if (next.local != span.local)
        out.push_back(Transition{UtcSeconds{span.end}, next.local.offset, next.local.is_dst});
      span = next;
    }
    return out;
  };
  const int64_t far = civil::seconds_from_civil(100000, 1, 1, 0, 0, 0);
  for (std::size_t z = 0; z < zone_count(); ++z) {
    const Zone zone = zone_at(z);
    const detail::ZoneData& data = *zone.entry().data;
    if (!data.footer || !data.footer->daylight) continue;
    const int64_t end = data.at.empty() ? 0 : data.at.back();
    std::vector<std::pair<int64_t, int64_t>> ranges = {
        {end - 3 * 366 * kDay, end + 1000 * 366 * kDay},
        {end, end + 2},
        {end + 1, end + kDay},
        {far, far + 100 * 366 * kDay}};
    const std::vector<Transition> first = walk(data, end + 1, end + 4 * 366 * kDay);
    for (const Transition& t : first) {
      ranges.emplace_back(t.at.value, t.at.value + 366 * kDay);
      ranges.emplace_back(t.at.value - 1, t.at.value);
      ranges.emplace_back(t.at.value + 1, t.at.value + 800 * kDay);
    }
    for (const auto& [from, to] : ranges) {
      std::vector<Transition> got;
      zone.transitions_between(UtcSeconds{from}, UtcSeconds{to}, got);
      ASSERT_EQ(got, walk(data, from, to)) << zone.name() << " [" << from << ", " << to << ")";
    }
  }
}

}  // namespace
}  // namespace vorelane::tzdb
