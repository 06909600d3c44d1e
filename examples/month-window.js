'use strict';
// All occurrences in one calendar month, as a calendar view shows them: the month runs from
// local midnight of its first day to local midnight of the next month's first day, in the
// set's zone (UTC for a set without one).
//
//   node examples/month-window.js            # March 2024
//   node examples/month-window.js 2024 10    # another month
const { RRuleSet } = require('..');
const { date, split, toISO } = require('./tuples.js');

// The occurrences in [from, to): at or after `from`, before `to`. Months, weeks and days
// that follow each other then share no occurrence and lose none. between() has one flag for
// both bounds, so take both and drop the occurrence at exactly `to`, if there is one: it is
// the last of the closed window (each instant occurs once).
function windowOf(set, from, to) {
  const closed = set.between(from, to, true);
  const atTo = set.between(to, to, true);
  return atTo.length > 0 && closed.length > 0 ? closed.slice(0, -7) : closed;
}

// A DATE bound is read as local midnight in the set's zone, which is what a month is; were
// midnight to fall into a daylight-saving gap, the bound moves forward with the clocks.
function monthOccurrences(set, year, month) {
  const next = month === 12 ? date(year + 1, 1, 1) : date(year, month + 1, 1);
  return windowOf(set, date(year, month, 1), next);
}

module.exports = { windowOf, monthOccurrences };

if (require.main === module) {
  const [year, month] = process.argv.length > 3 ? process.argv.slice(2, 4).map(Number) : [2024, 3];
  // Rent is due at midnight, New York time, on the first of the month and on the 15th.
  const rent = RRuleSet.parse([
    'DTSTART;TZID=America/New_York:20240101T000000',
    'RRULE:FREQ=MONTHLY;BYMONTHDAY=1,15',
  ].join('\n'));
  const found = split(monthOccurrences(rent, year, month));
  console.log(`${found.length} in ${year}-${String(month).padStart(2, '0')} (${rent.tzid}):`);
  for (const occurrence of found) console.log(`  ${toISO(occurrence)}`);
}
