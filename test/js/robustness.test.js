'use strict';
// The module never takes the process down: every member, called with hostile values in every
// argument position and with receivers of every class, either returns or throws an Error.
const test = require('node:test');
const assert = require('node:assert');
const { addon, i32 } = require('./helpers.js');

const { RRule, RRuleSet, RDate, ExDate, Frequency } = addon;

function detached() {
  const buffer = new ArrayBuffer(28);
  const view = new Int32Array(buffer);
  structuredClone(buffer, { transfer: [buffer] });
  return view;
}

const HOSTILE = [
  undefined, null, true, 0, -1, 1.5, NaN, Infinity, -2147483649, 4294967296, 2 ** 53, 10n,
  '', 'FREQ=DAILY', '\u0000\uffff', 'x'.repeat(10000), Symbol('s'), {}, [], [null], [{}],
  [undefined, 2], { weekday: -1, n: 99999 }, () => {}, new Proxy([], {}), new Proxy({}, {}),
  new Int32Array(0), new Int32Array(6), i32(0x7fffffff, -1, -1, 0, 0, 0, -2147483648),
  i32(-262144, 13, 32, 24, 60, 60, 1, 5), new Float64Array(7), new BigInt64Array(7),
  new DataView(new ArrayBuffer(8)), detached(), new Int32Array(new SharedArrayBuffer(28)),
  new Date(0), /re/, new Error('e'), Object.create(null),
];

test('hostile arguments and receivers give errors, never a crash', () => {
  const set = RRuleSet.parse('DTSTART;TZID=Europe/Berlin:20240101T090000\nRRULE:FREQ=DAILY;COUNT=3');
  const receivers = [
    new RRule(Frequency.Daily), set, new RDate(new Int32Array(0)), new ExDate(new Int32Array(0)),
    set.iterator(), {}, null, 5, RRule.prototype,
  ];
  const classes = [RRule, RRuleSet, RDate, ExDate];
  const attempt = (fn) => {
    try {
      fn();
    } catch (error) {
      assert.ok(error instanceof Error, `threw a non-Error: ${String(error)}`);
    }
  };
  for (const cls of [...classes, addon.RRuleSetIterator]) {
    const members = Object.getOwnPropertyNames(cls.prototype).filter((n) => n !== 'constructor');
    for (const name of members) {
      const d = Object.getOwnPropertyDescriptor(cls.prototype, name);
      for (const receiver of receivers) {
        if (d.get) {
          attempt(() => d.get.call(receiver));
          continue;
        }
        for (const value of HOSTILE) {
          for (let position = 0; position < 3; position++) {
            const args = [i32(2024, 1, 2, 0, 0, 0, 0), i32(2024, 1, 5, 0, 0, 0, 0), 3];
            args[position] = value;
            attempt(() => d.value.apply(receiver, args));
          }
        }
      }
    }
    if (typeof cls.parse === 'function') {
      for (const value of HOSTILE) attempt(() => cls.parse(value));
    }
  }
  for (const cls of classes) {
    for (const value of HOSTILE) {
      for (let position = 0; position < 14; position++) {
        const args = [Frequency.Daily];
        args[position] = value;
        attempt(() => new cls(...args));
      }
    }
  }
});
