'use strict';
// The RRuleSetIterator class: one occurrence per next() into the caller's buffer, the skip, the
// end, the buffer checks, and the set kept alive and frozen as it was.
const test = require('node:test');
const assert = require('node:assert');
const { addon, assertThrows, i32 } = require('./helpers.js');
const { tuples } = require('./queries.js');

const { RRuleSet, RRuleSetIterator } = addon;

const FIVE = 'DTSTART;TZID=Europe/Berlin:20240329T090000\nRRULE:FREQ=DAILY;COUNT=5';
const MARK = 0x5a5a5a5a;

// Every tuple an iterator delivers, until next() says there is none.
function drain(iterator, buffer = new Int32Array(7)) {
  const out = [];
  while (iterator.next(buffer)) out.push(Array.from(buffer.subarray(0, 7)));
  return out;
}

test('next walks the same occurrences as all(), then returns false for good', () => {
  const set = RRuleSet.parse(FIVE);
  const iterator = set.iterator();
  assert.ok(iterator instanceof RRuleSetIterator);
  const walked = drain(iterator);
  assert.deepStrictEqual(walked, tuples(set.all()));
  // Across the change to summer time on 31 March: 09:00 stays, the offset moves.
  assert.deepStrictEqual(walked.map((t) => t[6]), [3600, 3600, 7200, 7200, 7200]);
  const buffer = new Int32Array(7).fill(MARK);
  assert.strictEqual(iterator.next(buffer), false);
  assert.strictEqual(iterator.next(buffer), false);
  assert.deepStrictEqual(buffer, new Int32Array(7).fill(MARK));
});

test('skip: the first next() delivers the occurrence at that position', () => {
  const set = RRuleSet.parse(FIVE);
  const all = tuples(set.all());
  const rows = [[null, 0], [0, 0], [2, 2], [3, 3], [4, 4], [5, 5], [6, 5], [2147483647, 5]];
  for (const [skip, first] of rows) {
    assert.deepStrictEqual(drain(set.iterator(skip)), all.slice(first), `skip ${skip}`);
  }
  const buffer = new Int32Array(7).fill(MARK);
  assert.strictEqual(set.iterator(5).next(buffer), false);
  assert.deepStrictEqual(buffer, new Int32Array(7).fill(MARK));
});

test('a date start writes -1 at indexes 3 to 6; nothing past index 6 is touched', () => {
  const set = RRuleSet.parse('DTSTART;VALUE=DATE:20240115\nRRULE:FREQ=WEEKLY;COUNT=2');
  const buffer = new Int32Array(10).fill(MARK);
  const iterator = set.iterator();
  assert.strictEqual(iterator.next(buffer), true);
  assert.deepStrictEqual(Array.from(buffer), [2024, 1, 15, -1, -1, -1, -1, MARK, MARK, MARK]);
  // A view into a larger buffer: its neighbours stay as they were.
  const backing = new Int32Array(9).fill(MARK);
  assert.strictEqual(iterator.next(backing.subarray(1, 8)), true);
  assert.deepStrictEqual(Array.from(backing), [MARK, 2024, 1, 22, -1, -1, -1, -1, MARK]);
});

const BAD_BUFFERS = [
  [undefined, 'InvalidArg', 'Failed to create reference from TypedArray'],
  [[0, 0, 0, 0, 0, 0, 0], 'InvalidArg', 'Get TypedArray info failed'],
  [new Float64Array(7), 'InvalidArg', 'Expected Int32Array, got Float64Array'],
  [new Int16Array(7), 'InvalidArg', 'Expected Int32Array, got Int16Array'],
  [new Uint32Array(7), 'InvalidArg', 'Expected Int32Array, got Uint32Array'],
  [new Int32Array(6), 'InvalidArg', 'Expected Int32Array of at least 7 elements, got 6'],
];

test('next checks its buffer before its receiver', () => {
  for (const [buffer, code, message] of BAD_BUFFERS) {
    assertThrows(() => RRuleSetIterator.prototype.next.call({}, buffer), code, message);
  }
  const buffer = new Int32Array(7);
  assertThrows(() => RRuleSetIterator.prototype.next.call({}, buffer), 'InvalidArg',
    'Failed to unwrap exclusive reference of `RRuleSetIterator` type from napi value');
  assertThrows(() => RRuleSetIterator.prototype.next.call(RRuleSet.parse(FIVE), buffer),
    'InvalidArg', 'Value is not an instance of class `RRuleSetIterator`');
});

test('a refused buffer does not advance the iterator', () => {
  const set = RRuleSet.parse(FIVE);
  const iterator = set.iterator(1);
  for (const [buffer, code, message] of BAD_BUFFERS) {
    assertThrows(() => iterator.next(buffer), code, message);
  }
  assert.deepStrictEqual(drain(iterator), tuples(set.all()).slice(1));
});

test('an iterator delivers the set as it was when it was made', () => {
  const set = RRuleSet.parse(FIVE);
  const before = set.iterator();
  const all = tuples(set.all());
  set.setFromString('DTSTART:20300101T000000Z\nEXRULE:FREQ=DAILY');
  const after = set.iterator();
  assert.deepStrictEqual(drain(before), all);
  assert.deepStrictEqual(drain(after), []);
  // Two iterators of one set are independent.
  const again = RRuleSet.parse(FIVE);
  const a = again.iterator();
  const b = again.iterator();
  const buffer = new Int32Array(7);
  a.next(buffer);
  a.next(buffer);
  assert.deepStrictEqual(drain(b), all);
  assert.deepStrictEqual(drain(a), all.slice(2));
});

test('an iterator keeps its set alive after every other reference is gone', { skip: typeof global.gc !== 'function' && 'needs --expose-gc' }, async () => {
  const make = () => RRuleSet.parse(FIVE).iterator();
  const iterator = make();
  for (let i = 0; i < 3; i++) {
    global.gc();
    await new Promise((resolve) => setImmediate(resolve));
  }
  assert.strictEqual(drain(iterator).length, 5);
});

test('the link from an iterator to its set cannot be changed or removed by a script', () => {
  'use strict';
  const set = RRuleSet.parse(FIVE);
  const iterator = set.iterator();
  // A script can find the link (Node-API has no private symbols) but only reads the set
  // through it: it is neither enumerable, writable nor configurable.
  assert.deepStrictEqual(Object.keys(iterator), []);
  assert.deepStrictEqual(Object.getOwnPropertyNames(iterator), []);
  const [key, ...others] = Object.getOwnPropertySymbols(iterator);
  assert.deepStrictEqual(others, []);
  assert.deepStrictEqual(Object.getOwnPropertyDescriptor(iterator, key),
    { value: set, writable: false, enumerable: false, configurable: false });
  assert.throws(() => { iterator[key] = null; }, TypeError);
  assert.throws(() => { delete iterator[key]; }, TypeError);
  assert.throws(() => Object.defineProperty(iterator, key, { value: null }), TypeError);
  assert.strictEqual(iterator[key], set);
  // Every iterator of the set has its own link under the same key; it is not the set's.
  assert.strictEqual(set.iterator()[key], set);
  assert.deepStrictEqual(Object.getOwnPropertySymbols(set), []);
});

test('iterator() refuses a negative skip', () => {
  const set = RRuleSet.parse(FIVE);
  assertThrows(() => set.iterator(-1), 'InvalidArg', 'Expected a skip of 0 or more, got -1');
  assertThrows(() => set.iterator('1'), 'NumberExpected', 'Expected Number (i32), got String');
});
