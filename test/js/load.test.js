'use strict';
// Loading: the exports, the enumerations, the member lists with their property attributes,
// and independent loads in worker threads.
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { addon, addonPath, assertThrows, indexSkipReason } = require('./helpers.js');

const CLASSES = ['RRule', 'RRuleSet', 'RRuleSetIterator', 'RDate', 'ExDate'];
const ENUMERATIONS = {
  Frequency: [['Yearly', 0], ['Monthly', 1], ['Weekly', 2], ['Daily', 3], ['Hourly', 4],
    ['Minutely', 5], ['Secondly', 6]],
  Weekday: [['Monday', 0], ['Tuesday', 1], ['Wednesday', 2], ['Thursday', 3], ['Friday', 4],
    ['Saturday', 5], ['Sunday', 6]],
  Month: [['January', 1], ['February', 2], ['March', 3], ['April', 4], ['May', 5], ['June', 6],
    ['July', 7], ['August', 8], ['September', 9], ['October', 10], ['November', 11],
    ['December', 12]],
};

// Prototype members in registration order; `parse` lives on the class itself.
const MEMBERS = {
  RRule: {
    getters: ['byHour', 'byMinute', 'byMonth', 'byMonthday', 'bySecond', 'bySetpos',
      'byWeekday', 'byWeekno', 'byYearday', 'count', 'frequency', 'interval', 'until',
      'weekstart'],
    methods: ['toString'],
    statics: ['parse'],
    order: ['byHour', 'byMinute', 'byMonth', 'byMonthday', 'bySecond', 'bySetpos', 'byWeekday',
      'byWeekno', 'byYearday', 'count', 'frequency', 'interval', 'toString', 'until',
      'weekstart'],
  },
  RRuleSet: {
    getters: ['dtstart', 'exdates', 'exrules', 'rdates', 'rrules', 'tzid'],
    methods: ['all', 'between', 'iterator', 'setFromString', 'toString'],
    statics: ['parse'],
    order: ['all', 'between', 'dtstart', 'exdates', 'exrules', 'iterator', 'rdates', 'rrules',
      'setFromString', 'toString', 'tzid'],
  },
  RRuleSetIterator: { getters: [], methods: ['next'], statics: [], order: ['next'] },
  RDate: { getters: ['tzid', 'values'], methods: [], statics: [], order: ['tzid', 'values'] },
  ExDate: { getters: ['tzid', 'values'], methods: [], statics: [], order: ['tzid', 'values'] },
};

test('index.js loads the addon under test', { skip: indexSkipReason() }, () => {
  const viaIndex = require('../../index.js');
  assert.strictEqual(viaIndex, addon);
});

test('the exports are exactly the five classes and three enumerations', () => {
  assert.deepStrictEqual(Object.keys(addon).sort(),
    [...CLASSES, ...Object.keys(ENUMERATIONS)].sort());
  // Defined in the order of the class registry: the classes, then the enumerations.
  // Scripts must not rely on it; it is pinned so that the load follows the registry.
  assert.deepStrictEqual(Object.keys(addon), ['RRule', 'ExDate', 'RRuleSetIterator', 'RDate',
    'RRuleSet', 'Month', 'Frequency', 'Weekday']);
  for (const name of CLASSES) {
    assert.strictEqual(typeof addon[name], 'function', name);
    assert.strictEqual(addon[name].name, name);
  }
});

test('enumerations are plain objects of writable, enumerable, configurable numbers', () => {
  for (const [name, members] of Object.entries(ENUMERATIONS)) {
    const object = addon[name];
    assert.strictEqual(Object.getPrototypeOf(object), Object.prototype, name);
    assert.deepStrictEqual(Object.entries(object), members, name);
    for (const [member, value] of members) {
      assert.deepStrictEqual(Object.getOwnPropertyDescriptor(object, member),
        { value, writable: true, enumerable: true, configurable: true }, `${name}.${member}`);
    }
  }
  // No reverse mapping from number to name.
  assert.ok(!(1 in addon.Month));
  assert.ok(!(0 in addon.Frequency));
});

test('members have the kinds and attributes of their registration', () => {
  for (const [name, kinds] of Object.entries(MEMBERS)) {
    const cls = addon[name];
    const proto = cls.prototype;
    assert.deepStrictEqual(Object.getOwnPropertyNames(proto).filter((k) => k !== 'constructor'),
      kinds.order, `${name}.prototype`);
    for (const getter of kinds.getters) {
      const d = Object.getOwnPropertyDescriptor(proto, getter);
      assert.strictEqual(typeof d.get, 'function', `${name}.${getter}`);
      assert.strictEqual(d.set, undefined, `${name}.${getter}`);
      assert.strictEqual(d.enumerable, true, `${name}.${getter}`);
      assert.strictEqual(d.configurable, true, `${name}.${getter}`);
    }
    for (const method of kinds.methods) {
      const d = Object.getOwnPropertyDescriptor(proto, method);
      assert.strictEqual(typeof d.value, 'function', `${name}.${method}`);
      assert.deepStrictEqual([d.writable, d.enumerable, d.configurable], [true, true, true],
        `${name}.${method}`);
    }
    for (const method of kinds.statics) {
      const d = Object.getOwnPropertyDescriptor(cls, method);
      assert.strictEqual(typeof d.value, 'function', `${name}.${method}`);
      assert.deepStrictEqual([d.writable, d.enumerable, d.configurable], [false, false, false],
        `${name}.${method}`);
    }
    assert.strictEqual(Object.getPrototypeOf(proto), Object.prototype, name);
    assert.strictEqual(proto[Symbol.iterator], undefined, name);
  }
});

test('RRuleSetIterator cannot be constructed from script', () => {
  assertThrows(() => new addon.RRuleSetIterator(), undefined,
    'Class contains no `constructor`, can not new it!');
  assertThrows(() => addon.RRuleSetIterator(), undefined,
    'Class contains no `constructor`, can not new it!');
});

test('a constructor called without new refuses, and attaches nothing to its this', () => {
  const tuple = Int32Array.of(2024, 1, 1, 9, 0, 0, 0);
  // [class, arguments that `new` accepts, a getter to read the receiver with]
  const rows = [
    [addon.RRule, [addon.Frequency.Daily], 'frequency'],
    [addon.RRuleSet, [tuple], 'dtstart'],
    [addon.RDate, [tuple], 'values'],
    [addon.ExDate, [tuple], 'values'],
  ];
  for (const [cls, args, getter] of rows) {
    assert.doesNotThrow(() => new cls(...args), cls.name);
    const message = `Class constructor \`${cls.name}\` cannot be invoked without \`new\``;
    const plain = {};
    const calls = [
      () => cls(...args),
      () => cls.call(plain, ...args),
      () => Reflect.apply(cls, new cls(...args), args),
      // Refused before any argument is read.
      () => cls(),
    ];
    for (const call of calls) assertThrows(call, 'InvalidArg', message);
    // Neither the plain object nor the global object became an instance.
    const read = Object.getOwnPropertyDescriptor(cls.prototype, getter).get;
    const unwrap = `Failed to unwrap exclusive reference of \`${cls.name}\` type from napi value`;
    assertThrows(() => read.call(plain), 'InvalidArg', unwrap);
    assertThrows(() => read.call(globalThis), 'InvalidArg', unwrap);
    assertThrows(() => read.call(undefined), 'InvalidArg', unwrap);
  }
  // Reflect.construct is a call with new: a subclass's new.target is fine.
  class Weekly extends addon.RRule {
    constructor() { super(addon.Frequency.Weekly); }
  }
  assert.strictEqual(new Weekly().toString(), 'RRULE:FREQ=WEEKLY');
  assert.strictEqual(Reflect.construct(addon.RRule, [addon.Frequency.Daily], Weekly).frequency,
    addon.Frequency.Daily);
});

test('the addon loads in the main thread and in two workers at once, each with its own classes',
  async () => {
    const helpers = path.join(__dirname, 'helpers.js');
    const source = `
      const { parentPort, workerData } = require('node:worker_threads');
      const { addon } = require(workerData.helpers);
      // Changing this environment's enumeration must not reach the others.
      addon.Frequency.Daily = 42;
      const rule = new addon.RRule(2, 3, 4);
      // Objects still alive when the worker ends are released with its environment.
      const set = addon.RRuleSet.parse('DTSTART:20240101T000000Z\\nRRULE:FREQ=DAILY;COUNT=3');
      globalThis.kept = [rule, set, set.rrules, new addon.RDate(new Int32Array(7), 'UTC')];
      globalThis.kept.push(set.iterator());
      parentPort.postMessage({
        keys: Object.keys(addon).sort(),
        rule: rule.toString(),
        parsed: addon.RRule.parse('FREQ=HOURLY').frequency,
        daily: addon.Frequency.Daily,
      });
    `;
    const env = { ...process.env, VORELANE_ADDON_PATH: addonPath };
    const results = await Promise.all([0, 1].map(() => new Promise((resolve, reject) => {
      const worker = new Worker(source, { eval: true, env, workerData: { helpers } });
      worker.once('message', resolve);
      worker.once('error', reject);
    })));
    for (const result of results) {
      assert.deepStrictEqual(result, {
        keys: [...CLASSES, ...Object.keys(ENUMERATIONS)].sort(),
        rule: 'RRULE:FREQ=WEEKLY;INTERVAL=3;COUNT=4',
        parsed: 4,
        daily: 42,
      });
    }
    assert.strictEqual(addon.Frequency.Daily, 3);
    assert.strictEqual(new addon.RRule(addon.Frequency.Daily).toString(), 'RRULE:FREQ=DAILY');
  });
