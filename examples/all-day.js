'use strict';
// An all-day series: the first Monday of every month, as dates, with a holiday taken out.
// Occurrences of a set that starts with a DATE are DATEs: no time, no offset, no zone needed.
const { ExDate, RRule, RRuleSet, Frequency, Weekday } = require('..');
const { date, join, split, toISO } = require('./tuples.js');

// From values. Exdates must be DATEs too, and COUNT counts the occurrences before any is
// excluded. 'DATE' as the value type makes the printed DTSTART say VALUE=DATE, as other
// calendar programs expect; an ExDate built from values has no value type, so its printed
// line lacks VALUE=DATE (this package reads it back all the same).
function firstMondays(start, count, holidays = []) {
  const rule = new RRule(Frequency.Monthly, null, count, null, null,
    [{ weekday: Weekday.Monday, n: 1 }]);
  const exdates = holidays.length ? [new ExDate(join(holidays))] : [];
  return new RRuleSet(start, null, 'DATE', [rule], [], exdates);
}

// The same from text.
const FIRST_MONDAYS_2024 = [
  'DTSTART;VALUE=DATE:20240101',
  'RRULE:FREQ=MONTHLY;COUNT=6;BYDAY=1MO',
  'EXDATE;VALUE=DATE:20240401',
].join('\n');

module.exports = { firstMondays, FIRST_MONDAYS_2024 };

if (require.main === module) {
  // 1 April 2024, the first Monday of April, is Easter Monday.
  const built = firstMondays(date(2024, 1, 1), 6, [date(2024, 4, 1)]);
  const parsed = RRuleSet.parse(FIRST_MONDAYS_2024);
  console.log(built.toString());
  console.log(split(built.all()).map(toISO).join(' '));
  const same = String(built.all()) === String(parsed.all());
  console.log(`read from text: the same occurrences (${same}), printed with ` +
    parsed.toString().split('\n').find((line) => line.startsWith('EXDATE')));
  // An all-day occurrence starts at local midnight; a DATE bound asks from midnight on, so
  // with `inclusive` the occurrence on that very day is included.
  const upcoming = split(parsed.between(date(2024, 5, 6), date(2024, 12, 31), true));
  console.log(`from 2024-05-06 on: ${upcoming.map(toISO).join(' ')}`);
}
