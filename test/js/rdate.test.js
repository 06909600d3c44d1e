'use strict';
// The twin classes RDate and ExDate: construction, the kind rule, the zone lookup, the order of
// checks, getters that copy.
const test = require('node:test');
const assert = require('node:assert');
const { addon, assertThrows, i32 } = require('./helpers.js');

const CLASSES = [
  { cls: addon.RDate, property: 'RDATE' },
  { cls: addon.ExDate, property: 'EXDATE' },
];

const DATE = [2024, 3, 1, -1, 0, 0, -1];
const FLOATING = [2024, 3, 1, 9, 30, 0, -1];
const UTC = [2024, 3, 2, 8, 0, 0, 0];

for (const { cls, property } of CLASSES) {
  const kindMessage = `All ${property} instances must have the same value type as specified in ${property}`;

  test(`${cls.name}: values and zone read back as given`, () => {
    const empty = new cls(new Int32Array(0));
    assert.deepStrictEqual([empty.values, empty.tzid], [new Int32Array(0), null]);
    const rows = [
      // [values given, tzid, values read back]
      [[...DATE, ...DATE], undefined, [...DATE.slice(0, 3), -1, -1, -1, -1,
        ...DATE.slice(0, 3), -1, -1, -1, -1]],
      [[2024, 3, 1, -1, 9, 9, 9], null, [2024, 3, 1, -1, -1, -1, -1]],
      // Floating and UTC date-times are of one kind.
      [[...FLOATING, ...UTC], 'Europe/Berlin', [...FLOATING, ...UTC]],
      [[2024, 3, 1, 9, 30, 0, 3600, ...FLOATING], 'America/New_York',
        [2024, 3, 1, 9, 30, 0, 3600, ...FLOATING]],
      // Repeats are kept; nothing is validated yet.
      [[...UTC, ...UTC, 2023, 2, 30, 25, 0, 0, -1], 'UTC', [...UTC, ...UTC, 2023, 2, 30, 25, 0, 0, -1]],
    ];
    for (const [given, tzid, back] of rows) {
      const entry = new cls(i32(...given), tzid);
      assert.deepStrictEqual(entry.values, i32(...back), `${given}`);
      assert.strictEqual(entry.tzid, tzid ?? null);
    }
  });

  test(`${cls.name}: errors in the order of the checks`, () => {
    const rows = [
      [[undefined], 'InvalidArg', 'Failed to create reference from TypedArray'],
      [[[1, 2, 3, 4, 5, 6, 7]], 'InvalidArg', 'Get TypedArray info failed'],
      [[new Uint16Array(7)], 'InvalidArg', 'Expected Int32Array, got Uint16Array'],
      [[new Int32Array(8), 'nowhere'], 'InvalidArg',
        'Expected Int32Array length to be a multiple of 7, got 8'],
      [[new Int32Array(0), {}], 'StringExpected', 'Expected String, got Object {}'],
      // The zone is looked up even for an empty list, and before the kind rule.
      [[new Int32Array(0), 'Mars/Olympus'], 'GenericFailure', 'failed to parse timezone'],
      [[i32(...DATE, ...FLOATING), 'europe/berlin'], 'GenericFailure', 'failed to parse timezone'],
      [[i32(...DATE, ...DATE, ...FLOATING)], 'GenericFailure', kindMessage],
      [[i32(...UTC, ...DATE), 'UTC'], 'GenericFailure', kindMessage],
    ];
    for (const [args, code, message] of rows) assertThrows(() => new cls(...args), code, message);
  });

  test(`${cls.name}: getters copy`, () => {
    const given = i32(...FLOATING);
    const entry = new cls(given, 'Europe/Berlin');
    given[0] = 1999;
    const first = entry.values;
    first[0] = 1888;
    assert.notStrictEqual(entry.values, first);
    assert.deepStrictEqual(entry.values, i32(...FLOATING));
  });
}

test('a link name is a zone of its own name', () => {
  assert.strictEqual(new addon.RDate(i32(...FLOATING), 'US/Eastern').tzid, 'US/Eastern');
});
