'use strict';
// The next few occurrences after a moment: "what's coming up". `now` is a parameter, so the
// answer for a given moment can be checked; call it with `new Date()`.
//
//   node examples/next-occurrences.js                        # after the present moment
//   node examples/next-occurrences.js 2024-03-26T09:00:00Z   # after a moment of your choice
const { RRuleSet } = require('..');
const { DAY_MS, fromDate, split, toDate, toISO } = require('./tuples.js');

// The first `count` occurrences after `now` (a Date); with `inclusive`, one at exactly `now`
// counts too. Works on endless sets: all() would refuse them (or, with a limit, give the
// first occurrences since the start, not those after now).
//
// between() skips ahead to its window (a rule with COUNT counts what it passes over), while an
// iterator walks every occurrence from the start (a minutely rule started years ago:
// millions). But between() needs an upper bound, so the window starts at a week and grows
// until it holds enough occurrences. A set that has ended gives fewer than
// `count`, once the window reaches `horizonDays` (by default 400 years).
function nextOccurrences(set, now, count = 5, { inclusive = false, horizonDays = 146400 } = {}) {
  const after = fromDate(now); // UTC: compared as an instant, whatever the set's zone
  for (let days = 7; ; days *= 8) {
    const before = fromDate(new Date(now.getTime() + Math.min(days, horizonDays) * DAY_MS));
    const found = set.between(after, before, inclusive);
    if (found.length >= 7 * count || days >= horizonDays) return found.slice(0, 7 * count);
  }
}

module.exports = { nextOccurrences };

if (require.main === module) {
  const now = process.argv[2] ? new Date(process.argv[2]) : new Date();
  // Every Tuesday at 10:00 in Berlin, without end; one Tuesday off.
  const standup = RRuleSet.parse([
    'DTSTART;TZID=Europe/Berlin:20240102T100000',
    'RRULE:FREQ=WEEKLY;BYDAY=TU',
    'EXDATE;TZID=Europe/Berlin:20240402T100000',
  ].join('\n'));
  console.log(`After ${now.toISOString()}:`);
  for (const occurrence of split(nextOccurrences(standup, now, 5))) {
    console.log(`  ${toISO(occurrence)}  (${toDate(occurrence).toISOString()})`);
  }
  const [first] = split(nextOccurrences(standup, now, 1, { inclusive: true }));
  console.log(`At or after it, the first is ${toISO(first)}`);
}
