'use strict';
// Sets whose EXRULEs remove long runs of occurrences: every query gives the same answer, or
// fails with a GenericFailure that says why; none of them ends early as if the set were done.
const test = require('node:test');
const assert = require('node:assert');
const { addon, i32 } = require('./helpers.js');
const { tuples } = require('./queries.js');

const { RRuleSet } = addon;

function iterate(set, count, skip) {
  const iterator = set.iterator(skip);
  const buffer = new Int32Array(7);
  const out = [];
  while (out.length < count && iterator.next(buffer)) out.push(Array.from(buffer));
  return out;
}

test('a run covered up to an UNTIL is skipped, on every path', () => {
  const set = RRuleSet.parse(['DTSTART:20240101T000000Z', 'RRULE:FREQ=MINUTELY',
    'EXRULE:FREQ=MINUTELY;UNTIL=20251231T235900Z'].join('\n'));
  const expected = [0, 1, 2, 3].map((m) => [2026, 1, 1, 0, m, 0, 0]);
  assert.deepStrictEqual(tuples(set.all(4)), expected);
  assert.deepStrictEqual(iterate(set, 4), expected);
  assert.deepStrictEqual(iterate(set, 2, 2), expected.slice(2));
  assert.deepStrictEqual(
    tuples(set.between(i32(2026, 1, 1, 0, 0, 0, 0), i32(2026, 1, 1, 0, 3, 0, 0), true)), expected);

  const seconds = RRuleSet.parse(['DTSTART:20240101T000000Z',
    'RRULE:FREQ=SECONDLY;UNTIL=20240501T000000Z',
    'EXRULE:FREQ=SECONDLY;UNTIL=20240430T000000Z'].join('\n'));
  assert.deepStrictEqual(tuples(seconds.all(2)),
    [[2024, 4, 30, 0, 0, 1, 0], [2024, 4, 30, 0, 0, 2, 0]]);
});

test('a rule every occurrence of an endless EXRULE covers is empty, proven at once', () => {
  const pairs = [['FREQ=DAILY', 'FREQ=SECONDLY'], ['FREQ=DAILY;COUNT=4294967295', 'FREQ=SECONDLY'],
    ['FREQ=MONTHLY', 'FREQ=DAILY'], ['FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU', 'FREQ=DAILY'],
    ['FREQ=WEEKLY;BYDAY=MO', 'FREQ=DAILY;BYDAY=MO,TU']];
  for (const [rule, exrule] of pairs) {
    const lines = ['DTSTART;TZID=Europe/Berlin:20240101T090000', `RRULE:${rule}`];
    for (let i = 0; i < 8; i++) lines.push(`EXRULE:${exrule}`);
    const set = RRuleSet.parse(lines.join('\n'));
    assert.strictEqual(set.all(10).length, 0, rule);
    assert.strictEqual(set.iterator().next(new Int32Array(7)), false, rule);
  }
});

test('a run too long to scan fails loudly instead of ending the set', () => {
  const set = RRuleSet.parse(['DTSTART:20240101T000000Z', 'RRULE:FREQ=MINUTELY',
    'EXRULE:FREQ=SECONDLY;BYSECOND=0;COUNT=10000000'].join('\n'));
  let message;
  assert.throws(() => set.all(1), (error) => {
    assert.strictEqual(error.code, 'GenericFailure');
    assert.match(error.message, /^Gave up: /);
    message = error.message;
    return true;
  });
  const iterator = set.iterator();
  for (let call = 0; call < 2; call++) {
    assert.throws(() => iterator.next(new Int32Array(7)),
      (error) => error.code === 'GenericFailure' && error.message === message);
  }
  // A window inside the run ends with the window.
  assert.strictEqual(set.between(i32(2024, 1, 1, 0, 0, 0, 0), i32(2024, 2, 1, 0, 0, 0, 0)).length, 0);
});
