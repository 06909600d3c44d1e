'use strict';
// Every object owns its native value and releases it when collected: a million objects made and
// dropped leave memory flat. Needs --expose-gc (scripts/test.js passes it).
const test = require('node:test');
const assert = require('node:assert');
const { addon, i32 } = require('./helpers.js');

const { RRule, RRuleSet, RDate, ExDate, Frequency } = addon;

const MiB = 1024 * 1024;
const TOTAL = 1_000_000;
const BATCH = 50_000;

// Finalisers of wrapped objects run after the collection that found them, on a later turn of
// the event loop: collect, then let them run, a few times.
async function settle() {
  for (let i = 0; i < 4; i++) {
    global.gc();
    await new Promise((resolve) => setImmediate(resolve));
  }
}

function memory() {
  const usage = process.memoryUsage();
  return { rss: usage.rss, heap: usage.heapUsed, external: usage.external };
}

test('a million objects created and dropped leave memory flat', { skip: typeof global.gc !== 'function' && 'needs --expose-gc' }, async () => {
  const start = i32(2024, 1, 15, 9, 0, 0, -1);
  const rule = new RRule(Frequency.Weekly, 2, 10, 0, null, [0, { weekday: 2, n: 1 }], [9, 10]);
  const entry = i32(2024, 1, 20, 9, 0, 0, -1, 2024, 1, 21, 9, 0, 0, -1);
  const set = new RRuleSet(start, 'Europe/Berlin', null, [rule, rule], [rule],
    [new ExDate(entry)], [new RDate(entry, 'UTC')]);
  // Each step makes objects of every class, with their lists and tuples.
  const steps = [
    () => new RRule(Frequency.Daily, 1, 5, 0, start, [1, 2, 3], [1, 2, 3], [4], [5], [6], [7],
      [8], [9], [10]),
    () => RRule.parse('FREQ=MONTHLY;BYDAY=1MO,-1FR;BYMONTHDAY=1,2,3;COUNT=12'),
    () => new RDate(entry, 'America/New_York'),
    () => new ExDate(entry),
    () => new RRuleSet(start, 'Europe/Berlin', null, [rule], [rule]),
    () => set.rrules.concat(set.exrules, set.rdates, set.exdates),
    () => RRuleSet.parse('DTSTART:20240101T000000Z\nRRULE:FREQ=DAILY;COUNT=2'),
    () => set.toString() + rule.byWeekday.length + set.dtstart.length,
  ];
  // Each iterator holds a reference to its set, dropped when the iterator is collected.
  const buffer = new Int32Array(7);
  steps.push(() => RRuleSet.parse('DTSTART:20240101T000000Z\nRRULE:FREQ=DAILY;COUNT=2')
    .iterator(1).next(buffer));
  steps.push(() => set.all(2) && set.between(start, start, true));
  const round = async (count) => {
    for (let done = 0; done < count; done += BATCH) {
      for (let i = 0; i < BATCH; i++) steps[i % steps.length]();
      await settle();
    }
  };
  // Warm up first: code, caches, and the allocator's high-water mark (an iteration state is
  // several KiB of native memory, and finalisers run a little behind the collections).
  await round(TOTAL / 2);
  const before = memory();
  await round(TOTAL / 2);
  const middle = memory();
  await round(TOTAL / 2);
  const after = memory();
  const mib = (to, from, key) => (to[key] - from[key]) / MiB;
  // Kept objects would need hundreds of MiB; the slack is for the allocator and the GC.
  for (const [from, to, rss, label] of [[before, after, 48, 'in all'],
    [middle, after, 32, 'in the second half']]) {
    assert.ok(mib(to, from, 'rss') < rss,
      `RSS grew by ${mib(to, from, 'rss').toFixed(1)} MiB ${label} of ${TOTAL} objects`);
    assert.ok(mib(to, from, 'heap') < 32, `heap grew by ${mib(to, from, 'heap').toFixed(1)} MiB ${label}`);
    assert.ok(mib(to, from, 'external') < 16,
      `external memory grew by ${mib(to, from, 'external').toFixed(1)} MiB ${label}`);
  }
});
