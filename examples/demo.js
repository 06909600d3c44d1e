'use strict';
// npm run demo: a weekly meeting in Berlin, read from text, printed back, and walked across the
// change to summer time on 31 March 2024.
const { RRuleSet, Weekday } = require('..');

const document = [
  'DTSTART;TZID=Europe/Berlin:20240311T100000',
  'RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=8',
  'EXDATE;TZID=Europe/Berlin:20240401T100000', // Easter Monday
].join('\n');

const pad = (n, width = 2) => String(Math.abs(n)).padStart(width, '0');

// [year, month, day, hour, minute, second, offset] as local time with its UTC offset.
function format(tuple) {
  const [year, month, day, hour, minute, second, offset] = tuple;
  const date = `${pad(year, 4)}-${pad(month)}-${pad(day)}`;
  if (hour === -1) return date;
  const sign = offset < 0 ? '-' : '+';
  const zone = `${sign}${pad(Math.trunc(Math.abs(offset) / 3600))}:${pad((Math.abs(offset) % 3600) / 60)}`;
  const utc = new Date(Date.UTC(year, month - 1, day, hour, minute, second) - offset * 1000);
  return `${date} ${pad(hour)}:${pad(minute)}:${pad(second)} ${zone}  (${utc.toISOString().slice(11, 16)} UTC)`;
}

const set = RRuleSet.parse(document);
console.log('The rule set, printed back:\n');
console.log(set.toString().replace(/^/gm, '  '));
const [rule] = set.rrules;
const day = Object.keys(Weekday).find((name) => Weekday[name] === rule.byWeekday[0].weekday);
console.log(`\n${set.tzid}, every ${day}, ${rule.count} times, one date excluded.\n`);

console.log('Occurrences, in local time:\n');
const iterator = set.iterator();
const buffer = new Int32Array(7); // reused: next() writes each occurrence into it
while (iterator.next(buffer)) console.log(`  ${format(buffer)}`);
