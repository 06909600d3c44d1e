'use strict';
// Every object owns its native value and releases it when collected: a million objects made and
// dropped leave memory flat; an iterator and its set that refer to each other are collected;
// the native memory of large values is reported, so the collector runs when it grows. Needs
// --expose-gc (scripts/test.js passes it); the memory scenarios run in child processes of
// their own, for a clean measure.
const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const { addon, addonPath, i32, nodeCommand } = require('./helpers.js');

const { RRule, RRuleSet, RDate, ExDate, Frequency } = addon;

const needsGc = typeof global.gc !== 'function' && 'needs --expose-gc';
// AddressSanitizer keeps freed memory in quarantine and maps shadow memory, so bounds on the
// process's RSS say nothing under it; those tests run in the plain build.
const underSanitizer =
  process.env.VORELANE_SANITIZED === '1' && 'RSS bounds do not hold under AddressSanitizer';
if (needsGc) {
  process.stderr.write('WARNING: test/js/gc.test.js runs without --expose-gc: the garbage ' +
    'collection tests are SKIPPED. Run them with `npm test` or `node --expose-gc --test`.\n');
}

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

test('a million objects created and dropped leave memory flat', { skip: needsGc }, async () => {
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

// How many of `make()`'s objects (each kept only by what make() ties to it) are collected.
async function collected(count, make) {
  let finalized = 0;
  const registry = new FinalizationRegistry(() => { finalized++; });
  for (let i = 0; i < count; i++) registry.register(make(), null);
  for (let i = 0; i < 10 && finalized < count; i++) await settle();
  return finalized;
}

const DAILY = 'DTSTART:20240101T000000Z\nRRULE:FREQ=DAILY;COUNT=5';

test('an iterator and its set that refer to each other are collected', { skip: needsGc }, async () => {
  const cache = new WeakMap();
  const rows = [
    ['stored on its own set', () => {
      const set = RRuleSet.parse(DAILY);
      set.cached = set.iterator();
      return set;
    }],
    ['in a WeakMap keyed by its set', () => {
      const set = RRuleSet.parse(DAILY);
      cache.set(set, set.iterator());
      return set;
    }],
    ['holding its set through a closure on the iterator', () => {
      const set = RRuleSet.parse(DAILY);
      const iterator = set.iterator();
      iterator.owner = () => set;
      set.cached = iterator;
      return iterator;
    }],
  ];
  for (const [how, make] of rows) {
    const count = await collected(1000, make);
    // Unreachable pairs are all collected; the slack is for the collector's own timing.
    assert.ok(count >= 900, `${count} of 1000 pairs collected with the iterator ${how}`);
  }
  assert.ok(cache);  // the WeakMap itself stays reachable throughout
});

test('a set lives at least as long as any iterator made from it', { skip: needsGc }, async () => {
  let finalized = 0;
  const registry = new FinalizationRegistry(() => { finalized++; });
  const iterators = [];
  for (let i = 0; i < 1000; i++) {
    const set = RRuleSet.parse(DAILY);
    registry.register(set, null);
    iterators.push(set.iterator(i % 5));
  }
  for (let i = 0; i < 6; i++) await settle();
  assert.strictEqual(finalized, 0, 'a set was collected while its iterator lived');
  const buffer = new Int32Array(7);
  assert.ok(iterators.every((iterator) => iterator.next(buffer)));
  iterators.length = 0;
  for (let i = 0; i < 10 && finalized < 1000; i++) await settle();
  assert.ok(finalized >= 900, `${finalized} of 1000 sets collected once their iterators went`);
});

// Runs `body` (the text of an async function of the addon and two helpers, mib() the RSS in
// MiB and pause() a turn of the event loop) in a fresh process with --expose-gc, and gives
// back the object it resolves to. The scenarios stop early once past their bound (LIMIT), so
// that a failing one does not take the machine's memory with it.
function inChild(body, limit) {
  const script = `
    const LIMIT = ${limit};
    const addon = require(${JSON.stringify(addonPath)});
    const mib = () => process.memoryUsage().rss / 1048576;
    const pause = () => new Promise((resolve) => setImmediate(resolve));
    (${body})(addon, mib, pause).then((result) => console.log(JSON.stringify(result)));`;
  const child = spawnSync(nodeCommand, ['--expose-gc', '-e', script], { encoding: 'utf8' });
  assert.strictEqual(child.status, 0, child.stderr);
  return JSON.parse(child.stdout);
}

test('sets holding large lists are collected under pressure, without gc()', { skip: underSanitizer }, () => {
  // Each set copies 100,000 RDATE values (some MB of native memory) behind a JavaScript object
  // of a few dozen bytes: only the reported size makes the collector run. Unreported, 300 of
  // them grow RSS by about 700 MB.
  const { growth } = inChild(`async ({ RRuleSet, RDate }, mib, pause) => {
    const values = new Int32Array(7 * 100000);
    for (let i = 0; i < 100000; i++) values.set([2024, 1, 1 + (i % 28), 9, 0, 0, 0], 7 * i);
    const rdate = new RDate(values);
    const start = Int32Array.of(2024, 1, 1, 9, 0, 0, 0);
    await pause();
    const before = mib();
    let peak = before;
    for (let i = 0; i < 300 && peak - before < LIMIT; i++) {
      new RRuleSet(start, null, null, null, null, null, [rdate]);
      await pause();
      peak = Math.max(peak, mib());
    }
    return { growth: peak - before };
  }`, 300);
  assert.ok(growth < 300, `RSS grew by ${growth.toFixed(0)} MiB`);
});

// 300,000 iterators of a short set, with gc() every 1,000; `yieldEvery` turns of the event
// loop let the finalisers run.
const ITERATOR_LOOP = `async ({ RRuleSet }, mib, pause, yields) => {
    const set = RRuleSet.parse('DTSTART:20240101T000000Z\\nRRULE:FREQ=DAILY;COUNT=10');
    await pause();
    const before = mib();
    let peak = before;
    for (let i = 1; i <= 300000 && peak - before < LIMIT; i++) {
      set.iterator(3);
      if (i % 1000 === 0) {
        global.gc();
        if (YIELDS) await pause();
        peak = Math.max(peak, mib());
      }
    }
    return { growth: peak - before };
  }`;

test('iterators made in a loop that yields leave memory flat', { skip: underSanitizer }, () => {
  const { growth } = inChild(ITERATOR_LOOP.replace('YIELDS', 'true'), 64);
  assert.ok(growth < 64, `RSS grew by ${growth.toFixed(0)} MiB`);
});

// Node.js runs finalisers only on a later turn of the event loop, so a loop that never yields
// keeps every iteration state it made: 300,000 of them were 2 GB while the engine held 6.5 KiB
// per stream, and fit now that a stream holds about a kilobyte.
test('iterators made in a synchronous loop stay within a few hundred MB', { skip: underSanitizer }, () => {
  const { growth } = inChild(ITERATOR_LOOP.replace('YIELDS', 'false'), 640);
  assert.ok(growth < 640, `RSS grew by ${growth.toFixed(0)} MiB`);
});

test('the results of all() in a synchronous loop are freed by the collector', { skip: underSanitizer }, () => {
  // Each result is an ArrayBuffer that V8 allocates and frees as it collects. (A buffer handed
  // over with napi_create_external_arraybuffer would wait for a turn of the event loop: 5,000
  // calls of all(2000) would keep 280 MB.)
  const { growth } = inChild(`async ({ RRuleSet }, mib, pause) => {
    const set = RRuleSet.parse('DTSTART:20240101T090000Z\\nRRULE:FREQ=DAILY;COUNT=100000');
    await pause();
    const before = mib();
    let peak = before;
    for (let i = 0; i < 5000 && peak - before < LIMIT; i++) {
      if (set.all(2000).length !== 14000) throw new Error('short result');
      if (i % 100 === 0) peak = Math.max(peak, mib());
    }
    return { growth: peak - before };
  }`, 128);
  assert.ok(growth < 128, `RSS grew by ${growth.toFixed(0)} MiB`);
});
