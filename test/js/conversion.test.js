'use strict';
// Value conversion and error reporting, seen through the constructors that use each rule:
// numbers and their widths, enumerations, strings, arrays, NWeekday entries, date-time tuples
// and lists, class instances, and the pending exception that wins over our own error.
const test = require('node:test');
const assert = require('node:assert');
const { addon, assertThrows, i32, foreignAddon, foreignSkipReason } = require('./helpers.js');

const { RRule, RRuleSet, RDate, ExDate, Frequency } = addon;

// new RRule(Daily, ...) with `value` at `position`.
const ruleWith = (position, value) => {
  const args = [Frequency.Daily];
  args[position] = value;
  return new RRule(...args);
};

test('numbers are read by width; out of range is GenericFailure, non-numbers keep their status', () => {
  const rows = [
    // [position, value, code, message]
    [1, 65536, 'GenericFailure', 'Failed to convert u32 to u16'],
    [1, '2', 'NumberExpected', 'Expected Number (u16), got String'],
    [2, true, 'NumberExpected', 'Expected Number (u32), got Boolean'],
    [6, [24, 256], 'GenericFailure', 'Failed to convert u32 to u8'],
    [6, [-1], 'GenericFailure', 'Failed to convert u32 to u8'],
    [7, [1n], 'NumberExpected', 'Expected Number (u8), got Unknown'],
    [9, [128], 'GenericFailure', 'Failed to convert i32 to i8'],
    [9, [-129], 'GenericFailure', 'Failed to convert i32 to i8'],
    [10, [{}], 'NumberExpected', 'Expected Number (i32), got Object'],
    [12, [null], 'NumberExpected', 'Expected Number (i8), got Null'],
    [13, [32768], 'GenericFailure', 'Failed to convert i32 to i16'],
    [13, [Symbol('x')], 'NumberExpected', 'Expected Number (i16), got Symbol'],
    [8, [() => 1], 'NumberExpected', 'Expected Number (u8), got Function'],
  ];
  for (const [position, value, code, message] of rows) {
    assertThrows(() => ruleWith(position, value), code, message);
  }
  // The limits themselves pass, and Node-API's own reading of fractions is kept.
  const rule = new RRule(Frequency.Daily, 65535, 4294967295, null, null, null, [255], null, null,
    [-128, 127], [-2147483648], null, null, [-32768, 32767.9]);
  assert.deepStrictEqual([rule.interval, rule.count, rule.byHour, rule.byMonthday, rule.bySetpos,
    rule.byYearday], [65535, 4294967295, [255], [-128, 127], [-2147483648], [-32768, 32767]]);
});

test('enumerations: type errors keep the inner status, unknown numbers are InvalidArg', () => {
  const rows = [
    [() => new RRule(), 'NumberExpected',
      'Failed to convert napi value into enum `Frequency`. NumberExpected, Expected Number (i32), got Undefined'],
    [() => new RRule('3'), 'NumberExpected',
      'Failed to convert napi value into enum `Frequency`. NumberExpected, Expected Number (i32), got String'],
    [() => new RRule(7), 'InvalidArg', 'value `7` does not match any variant of enum `Frequency`'],
    [() => new RRule(-1), 'InvalidArg', 'value `-1` does not match any variant of enum `Frequency`'],
    [() => ruleWith(3, 7), 'InvalidArg', 'value `7` does not match any variant of enum `Weekday`'],
    [() => ruleWith(11, [0]), 'InvalidArg', 'value `0` does not match any variant of enum `Month`'],
    [() => ruleWith(11, [13]), 'InvalidArg', 'value `13` does not match any variant of enum `Month`'],
    [() => ruleWith(11, ['1']), 'NumberExpected',
      'Failed to convert napi value into enum `Month`. NumberExpected, Expected Number (i32), got String'],
  ];
  for (const [fn, code, message] of rows) assertThrows(fn, code, message);
  assert.deepStrictEqual(ruleWith(11, [1, 12]).byMonth, [1, 12]);
  assert.strictEqual(new RRule(6).frequency, 6);
});

test('NWeekday entries: object, object without n, bare number; field errors name the field', () => {
  assert.deepStrictEqual(ruleWith(5, [{ weekday: 0, n: 1 }, { weekday: 0 }, 0]).byWeekday,
    [{ weekday: 0, n: 1 }, { weekday: 0 }, { weekday: 0 }]);
  const rows = [
    [[{ weekday: 0, n: null }], 'NumberExpected', 'Expected Number (i16), got Null on NWeekday.n'],
    [[{ weekday: 0, n: 40000 }], 'GenericFailure', 'Failed to convert i32 to i16 on NWeekday.n'],
    [[{ n: 1 }], 'InvalidArg', 'Missing field `weekday`'],
    [[{ weekday: 7 }], 'InvalidArg',
      'value `7` does not match any variant of enum `Weekday` on NWeekday.weekday'],
    [[{ weekday: 'MO' }], 'NumberExpected',
      'Failed to convert napi value into enum `Weekday`. NumberExpected, Expected Number (i32), got String on NWeekday.weekday'],
    // n is read before weekday.
    [[{ n: 'x' }], 'NumberExpected', 'Expected Number (i16), got String on NWeekday.n'],
    [['MO'], 'InvalidArg', 'Value is none of these types `NWeekday`, `Weekday`, '],
    [[null], 'InvalidArg', 'Value is none of these types `NWeekday`, `Weekday`, '],
    [[7], 'InvalidArg', 'value `7` does not match any variant of enum `Weekday`'],
  ];
  for (const [value, code, message] of rows) assertThrows(() => ruleWith(5, value), code, message);
});

test('arrays: a non-array fails with ArrayExpected; the first bad element wins', () => {
  const rows = [
    [6, 9, 'ArrayExpected', 'Failed to get Array length'],
    [6, new Uint8Array([9]), 'ArrayExpected', 'Failed to get Array length'],
    [6, [9, 300, 'x'], 'GenericFailure', 'Failed to convert u32 to u8'],
    // Arguments are converted in position order: byHour (6) fails before byMonth (11).
    [6, ['x'], 'NumberExpected', 'Expected Number (u8), got String'],
  ];
  for (const [position, value, code, message] of rows) {
    assertThrows(() => ruleWith(position, value), code, message);
  }
  assertThrows(() => new RRule(Frequency.Daily, null, null, null, null, null, ['x'], null, null,
    null, null, [0]), 'NumberExpected', 'Expected Number (u8), got String');
  // A hole reads as undefined and fails like one.
  assertThrows(() => ruleWith(6, [1, , 2]), 'NumberExpected', // eslint-disable-line no-sparse-arrays
    'Expected Number (u8), got Undefined');
  // The length of an array says nothing about its memory: the largest sparse array fails at
  // its first hole, as a short one does, and nothing is reserved for the rest.
  const sparse = () => {
    const array = [];
    array.length = 2 ** 32 - 1;
    return array;
  };
  const start = i32(2024, 1, 1, 9, 0, 0, 0);
  const sparseRows = [
    [() => ruleWith(5, sparse()), 'InvalidArg', 'Value is none of these types `NWeekday`, `Weekday`, '],
    [() => ruleWith(13, sparse()), 'NumberExpected', 'Expected Number (i16), got Undefined'],
    [() => new RRuleSet(start, null, null, sparse()), 'InvalidArg',
      'Failed to recover `RRule` type from napi value'],
    [() => new RRuleSet(start, null, null, null, null, sparse()), 'InvalidArg',
      'Failed to recover `ExDate` type from napi value'],
  ];
  for (const [fn, code, message] of sparseRows) assertThrows(fn, code, message);
});

test('strings: the message describes what was received', () => {
  const rows = [
    [undefined, 'Expected String, got Undefined'],
    [null, 'Expected String, got Null'],
    [5, 'Expected String, got Number 5'],
    [false, 'Expected String, got Boolean false'],
    [{ a: [1, 'b'] }, 'Expected String, got Object {"a":[1,"b"]}'],
    [[1, 2], 'Expected String, got Object [1,2]'],
    [function named() {}, 'Expected String, got function named(..) '],
    [() => {}, 'Expected String, got function anonymous(..) '],
    [Symbol('s'), 'Expected String, got Symbol'],
    [10n, 'Expected String, got Unknown'],
  ];
  for (const [value, message] of rows) {
    assertThrows(() => RRule.parse(value), 'StringExpected', message);
  }
  // An optional string: absent is fine, a wrong type is not.
  assertThrows(() => new RDate(new Int32Array(0), 12), 'StringExpected',
    'Expected String, got Number 12');
});

test('a JavaScript exception raised while converting wins over our error', () => {
  const hostile = { toJSON() { throw new RangeError('from toJSON'); } };
  assert.throws(() => RRule.parse(hostile), { name: 'RangeError', message: 'from toJSON' });
  const getter = { get weekday() { throw new SyntaxError('from weekday'); } };
  assert.throws(() => ruleWith(5, [getter]), { name: 'SyntaxError', message: 'from weekday' });
  // Script code that JSON.stringify runs while a value is described: still thrown as it is,
  // even when it throws the very errors JSON.stringify itself would.
  const throwing = [
    { get a() { throw new TypeError('from a getter'); } },
    [{ toJSON() { throw new TypeError('Do not know how to serialize a BigInt'); } }],
    new Proxy({}, { ownKeys() { throw new RangeError('from a trap'); } }),
  ];
  for (const value of throwing) {
    assert.throws(() => RRule.parse(value), (error) => !('code' in error) &&
      (error instanceof TypeError || error instanceof RangeError));
  }
  const named = () => {};
  Object.defineProperty(named, 'name', { get() { throw new EvalError('from name'); } });
  assert.throws(() => RRule.parse(named), { name: 'EvalError', message: 'from name' });
});

test('a value JSON cannot describe by itself is described as "Object"', () => {
  const circular = {};
  circular.self = circular;
  const indirect = { list: [{}] };
  indirect.list[0].back = indirect.list;
  let deep = {};
  for (let i = 0; i < 100000; i++) deep = { deep };
  const { proxy, revoke } = Proxy.revocable({}, {});
  revoke();
  const revokedFunction = Proxy.revocable(() => {}, {});
  revokedFunction.revoke();
  const rows = [
    // [value, what is wrong]
    [{ a: 1n }, 'a BigInt'],
    [[1, [2, [3n]]], 'a nested BigInt'],
    [{ get a() { return 2n; } }, 'a BigInt from a getter'],
    [{ toJSON() { return { b: 3n }; } }, 'a BigInt from toJSON'],
    [{ a: Object(4n) }, 'a BigInt object'],
    [circular, 'a cycle'],
    [indirect, 'a cycle through an array'],
    [{ toJSON() { return circular; } }, 'a cycle from toJSON'],
    [globalThis, 'the global object'],
    [proxy, 'a revoked proxy'],
    [new Proxy(proxy, {}), 'a proxy of a revoked proxy'],
    [deep, 'a nesting deeper than the stack'],
    [{ text: 'x'.repeat(1 << 20) }, 'a text too long to be a message'],
  ];
  for (const [value, what] of rows) {
    assertThrows(() => RRule.parse(value), 'StringExpected', 'Expected String, got Object');
    assert.ok(what);
  }
  assertThrows(() => RRule.parse(revokedFunction.proxy), 'StringExpected',
    'Expected String, got function anonymous(..) ');
  // What JSON can describe still is, shared (not circular) objects and toJSON included.
  const shared = { n: 1 };
  const described = [
    [{ a: shared, b: shared }, 'Object {"a":{"n":1},"b":{"n":1}}'],
    [{ toJSON() { return [1, 'two']; } }, 'Object [1,"two"]'],
    [{ toJSON() { return undefined; } }, 'Object undefined'],
    [{ f() {}, s: Symbol('s'), u: undefined, n: null }, 'Object {"n":null}'],
    [[() => {}, undefined, NaN], 'Object [null,null,null]'],
    [new Proxy({ p: 1 }, {}), 'Object {"p":1}'],
    [{ a: Object(5), b: Object('s'), c: Object(false) }, 'Object {"a":5,"b":"s","c":false}'],
    [new Date(0), 'Object "1970-01-01T00:00:00.000Z"'],
  ];
  for (const [value, text] of described) {
    assertThrows(() => RRule.parse(value), 'StringExpected', `Expected String, got ${text}`);
  }
  let nested = { end: true };
  for (let i = 0; i < 100; i++) nested = { n: nested };
  assertThrows(() => RRule.parse(nested), 'StringExpected',
    `Expected String, got Object ${JSON.stringify(nested)}`);
});

test('Int32Array parameters: checks in order, each refused before any element is used', () => {
  const rows = [
    // Node-API refuses a reference to these (with the Node-API version the module declares).
    [undefined, 'InvalidArg', 'Failed to create reference from TypedArray'],
    [null, 'InvalidArg', 'Failed to create reference from TypedArray'],
    [20240101, 'InvalidArg', 'Failed to create reference from TypedArray'],
    ['20240101', 'InvalidArg', 'Failed to create reference from TypedArray'],
    [10n, 'InvalidArg', 'Failed to create reference from TypedArray'],
    // Objects, functions and symbols can be referenced: they fail at the typed-array test.
    [Symbol('tuple'), 'InvalidArg', 'Get TypedArray info failed'],
    [() => i32(2024, 1, 1, 0, 0, 0, 0), 'InvalidArg', 'Get TypedArray info failed'],
    [[2024, 1, 1, 0, 0, 0, 0], 'InvalidArg', 'Get TypedArray info failed'],
    [new DataView(new ArrayBuffer(28)), 'InvalidArg', 'Get TypedArray info failed'],
    [new Float64Array(7), 'InvalidArg', 'Expected Int32Array, got Float64Array'],
    [new Uint32Array(7), 'InvalidArg', 'Expected Int32Array, got Uint32Array'],
    [new Uint8ClampedArray(7), 'InvalidArg', 'Expected Int32Array, got Uint8ClampedArray'],
    [new BigInt64Array(7), 'InvalidArg', 'Expected Int32Array, got UnknownArray'],
    [new Int32Array(6), 'InvalidArg', 'Expected Int32Array of at least 7 elements, got 6'],
  ];
  for (const [value, code, message] of rows) {
    // `until` is optional: undefined and null are absent there, but the set's start is required.
    if (value != null) assertThrows(() => ruleWith(4, value), code, message);
    assertThrows(() => new RRuleSet(value), code, message);
  }
  assertThrows(() => new RDate(new Int32Array(10)), 'InvalidArg',
    'Expected Int32Array length to be a multiple of 7, got 10');
  assertThrows(() => new ExDate(new Float32Array(7)), 'InvalidArg',
    'Expected Int32Array, got Float32Array');
});

test('date-time tuples: the three kinds, written back as stored', () => {
  const rows = [
    // [tuple given, tuple read back]
    [[2024, 1, 15, -1, 0, 0, -1], [2024, 1, 15, -1, -1, -1, -1]],
    [[2024, 1, 15, -1, 9, 30, 3600], [2024, 1, 15, -1, -1, -1, -1]],
    [[2024, 1, 15, 9, 30, 0, 0], [2024, 1, 15, 9, 30, 0, 0]],
    [[2024, 1, 15, 9, 30, 0, -1], [2024, 1, 15, 9, 30, 0, -1]],
    [[2024, 1, 15, 9, 30, 0, 7200], [2024, 1, 15, 9, 30, 0, 7200]],
    // Past the seventh element nothing is read.
    [[2024, 2, 30, 25, 61, 99, -1, 8, 9], [2024, 2, 30, 25, 61, 99, -1]],
  ];
  for (const [given, back] of rows) {
    assert.deepStrictEqual(ruleWith(4, i32(...given)).until, i32(...back), `${given}`);
  }
  // A view with an offset into its buffer reads its own elements.
  const buffer = new Int32Array([0, 0, 2024, 3, 1, 8, 0, 0, 0]);
  assert.deepStrictEqual(ruleWith(4, buffer.subarray(2)).until, i32(2024, 3, 1, 8, 0, 0, 0));
  // The tuple given is not kept: changing it afterwards changes nothing.
  const tuple = i32(2024, 1, 1, 0, 0, 0, 0);
  const rule = ruleWith(4, tuple);
  tuple[0] = 1999;
  assert.strictEqual(rule.until[0], 2024);
});

test('class-instance lists: elements must wrap a value of that very class', () => {
  const start = i32(2024, 1, 1, 9, 0, 0, 0);
  const daily = new RRule(Frequency.Daily);
  const rdate = new RDate(new Int32Array(0));
  const exdate = new ExDate(new Int32Array(0));
  const rows = [
    [[start, null, null, [{}]], 'InvalidArg', 'Failed to recover `RRule` type from napi value'],
    [[start, null, null, [5]], 'InvalidArg', 'Failed to recover `RRule` type from napi value'],
    [[start, null, null, null, [rdate]], 'InvalidArg', 'Value is not an instance of class `RRule`'],
    [[start, null, null, null, null, [daily]], 'InvalidArg',
      'Value is not an instance of class `ExDate`'],
    [[start, null, null, null, null, [exdate, Object.create(ExDate.prototype)]], 'InvalidArg',
      'Failed to recover `ExDate` type from napi value'],
    [[start, null, null, null, null, null, [exdate]], 'InvalidArg',
      'Value is not an instance of class `RDate`'],
    [[start, null, null, null, null, null, [{}]], 'InvalidArg',
      'Failed to recover `RDate` type from napi value'],
    [[start, null, null, daily], 'ArrayExpected', 'Failed to get Array length'],
  ];
  for (const [args, code, message] of rows) assertThrows(() => new RRuleSet(...args), code, message);
});

test('receiver checks: no native value, or the value of another class', () => {
  const set = new RRuleSet(i32(2024, 1, 1, 9, 0, 0, 0));
  const rule = new RRule(Frequency.Daily);
  const get = (cls, name) => Object.getOwnPropertyDescriptor(cls.prototype, name).get;
  const rows = [
    [() => get(RRule, 'frequency').call(set), 'InvalidArg', 'Value is not an instance of class `RRule`'],
    [() => get(RRule, 'byHour').call({}), 'InvalidArg',
      'Failed to unwrap exclusive reference of `RRule` type from napi value'],
    [() => RRule.prototype.toString.call(RRule.prototype), 'InvalidArg',
      'Failed to unwrap exclusive reference of `RRule` type from napi value'],
    [() => get(RRuleSet, 'tzid').call(rule), 'InvalidArg', 'Value is not an instance of class `RRuleSet`'],
    [() => RRuleSet.prototype.toString.call(7), 'InvalidArg',
      'Failed to unwrap exclusive reference of `RRuleSet` type from napi value'],
    [() => get(RDate, 'values').call(new ExDate(new Int32Array(0))), 'InvalidArg',
      'Value is not an instance of class `RDate`'],
    [() => get(ExDate, 'tzid').call({}), 'InvalidArg',
      'Failed to unwrap exclusive reference of `ExDate` type from napi value'],
  ];
  for (const [fn, code, message] of rows) assertThrows(fn, code, message);
});

test('values only another addon can make: an External, a foreign wrapped object', { skip: foreignSkipReason() }, () => {
  const foreign = foreignAddon();
  const external = foreign.external();
  const wrapped = foreign.wrapped();
  const start = i32(2024, 1, 1, 9, 0, 0, 0);
  const rows = [
    // The type-name table names an External "External".
    [() => RRule.parse(external), 'StringExpected', 'Expected String, got External'],
    [() => ruleWith(6, [external]), 'NumberExpected', 'Expected Number (u8), got External'],
    [() => new RRule(external), 'NumberExpected',
      'Failed to convert napi value into enum `Frequency`. NumberExpected, Expected Number (i32), got External'],
    [() => ruleWith(5, [external]), 'InvalidArg',
      'Value is none of these types `NWeekday`, `Weekday`, '],
    // An External can be referenced: it fails at the typed-array test, not at the reference.
    [() => ruleWith(4, external), 'InvalidArg', 'Get TypedArray info failed'],
    [() => new RRuleSet(external), 'InvalidArg', 'Get TypedArray info failed'],
    [() => new RDate(external), 'InvalidArg', 'Get TypedArray info failed'],
    [() => RRuleSet.parse('DTSTART:20240101T000000Z').iterator().next(external), 'InvalidArg',
      'Get TypedArray info failed'],
    // An External carries no native value of ours.
    [() => new RRuleSet(start, null, null, [external]), 'InvalidArg',
      'Failed to recover `RRule` type from napi value'],
    [() => RRule.prototype.toString.call(external), 'InvalidArg',
      'Failed to unwrap exclusive reference of `RRule` type from napi value'],
    // Another addon's native value is found by the unwrap, and refused because it is not in
    // the table of our own values (its pointer is never read).
    [() => new RRuleSet(start, null, null, [wrapped]), 'InvalidArg',
      'Value is not an instance of class `RRule`'],
    [() => new RRuleSet(start, null, null, null, null, null, [wrapped]), 'InvalidArg',
      'Value is not an instance of class `RDate`'],
    [() => RRuleSet.prototype.toString.call(wrapped), 'InvalidArg',
      'Value is not an instance of class `RRuleSet`'],
    [() => Object.getOwnPropertyDescriptor(ExDate.prototype, 'tzid').get.call(wrapped),
      'InvalidArg', 'Value is not an instance of class `ExDate`'],
    [() => Object.getOwnPropertyDescriptor(RRule.prototype, 'frequency').get.call(wrapped),
      'InvalidArg', 'Value is not an instance of class `RRule`'],
    [() => addon.RRuleSetIterator.prototype.next.call(wrapped, new Int32Array(7)), 'InvalidArg',
      'Value is not an instance of class `RRuleSetIterator`'],
    // Each of our classes refuses the others' values, the iterator included.
    [() => addon.RRuleSetIterator.prototype.next.call(RRuleSet.parse('DTSTART:20240101T000000Z'),
      new Int32Array(7)), 'InvalidArg', 'Value is not an instance of class `RRuleSetIterator`'],
    [() => RRuleSet.prototype.all.call(RRuleSet.parse('DTSTART:20240101T000000Z').iterator()),
      'InvalidArg', 'Value is not an instance of class `RRuleSet`'],
    [() => new RRuleSet(start, null, null, [RRuleSet.parse('DTSTART:20240101T000000Z').iterator()]),
      'InvalidArg', 'Value is not an instance of class `RRule`'],
  ];
  for (const [fn, code, message] of rows) assertThrows(fn, code, message);
});
