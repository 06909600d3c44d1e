'use strict';
// Occurrences per second of vorelane and of the npm package `rrule` (a peer of another
// design, installed as a dev dependency and run as a black box) on the same workloads.
// Usage: npm run bench:js     (after npm install)

const { RRuleSet } = require('../..');
const { rrulestr } = require('rrule');

const workloads = [
  { name: 'DAILY, UTC, 1000', text: 'DTSTART:20240101T090000Z\nRRULE:FREQ=DAILY;COUNT=1000' },
  {
    name: 'WEEKLY MO,WE,FR, UTC, 1000',
    text: 'DTSTART:20240101T090000Z\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=1000',
  },
  {
    name: 'MONTHLY last Friday, UTC, 500',
    text: 'DTSTART:20240101T090000Z\nRRULE:FREQ=MONTHLY;BYDAY=-1FR;COUNT=500',
  },
  {
    name: 'DAILY, Europe/Berlin, 1000',
    text: 'DTSTART;TZID=Europe/Berlin:20240101T090000\nRRULE:FREQ=DAILY;COUNT=1000',
  },
];

function measure(fn) {
  for (let i = 0; i < 5; i++) fn(); // warm-up
  let runs = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (elapsed < 500_000_000n) {
    fn();
    runs++;
    elapsed = process.hrtime.bigint() - start;
  }
  return Number(elapsed) / runs / 1e3; // microseconds per run
}

console.log('workload'.padEnd(32), 'vorelane µs', '  rrule µs', ' speed-up');
for (const { name, text } of workloads) {
  const ours = RRuleSet.parse(text);
  const theirs = rrulestr(text, { forceset: true });
  const oursCount = ours.all().length / 7;
  const theirsCount = theirs.all().length;
  if (oursCount !== theirsCount) {
    console.log(`${name}: counts differ (${oursCount} vs ${theirsCount})`);
  }
  const a = measure(() => ours.all());
  const b = measure(() => theirs.all());
  console.log(name.padEnd(32), a.toFixed(1).padStart(11), b.toFixed(1).padStart(10),
    `${(b / a).toFixed(1)}x`.padStart(9));
}
