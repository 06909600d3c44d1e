'use strict';
// The RRuleSet class: construction and its order of checks, parse, setFromString (which never
// throws for the document), toString, getters that copy, and the occurrence queries all and
// between, with daylight-saving changes and an RDATE in another zone.
const test = require('node:test');
const assert = require('node:assert');
const { addon, assertThrows, i32 } = require('./helpers.js');
const { tuples } = require('./queries.js');

const { RRule, RRuleSet, RDate, ExDate, Frequency } = addon;

const UTC_START = i32(2024, 1, 15, 9, 0, 0, 0);
const FLOATING_START = i32(2024, 1, 15, 9, 0, 0, -1);
const DATE_START = i32(2024, 1, 15, -1, -1, -1, -1);
const dates = new RDate(i32(2024, 2, 1, -1, -1, -1, -1));
const exdates = new ExDate(i32(2024, 2, 2, -1, -1, -1, -1));
const untilDate = new RRule(Frequency.Daily, null, null, null, i32(2024, 3, 1, -1, -1, -1, -1));

test('a UTC start alone: empty lists, no zone, one line', () => {
  const set = new RRuleSet(UTC_START);
  assert.deepStrictEqual([set.rrules, set.exrules, set.exdates, set.rdates, set.tzid],
    [[], [], [], [], null]);
  assert.deepStrictEqual(set.dtstart, UTC_START);
  assert.strictEqual(set.toString(), 'DTSTART:20240115T090000Z');
  // A date start reads back with -1 in the time and offset places, whatever was given there.
  assert.deepStrictEqual(new RRuleSet(i32(2024, 1, 15, -1, 9, 9, 9)).dtstart, DATE_START);
});

test('the constructor copies everything it is given and prints it in document order', () => {
  const rdate = new RDate(i32(2024, 1, 20, 10, 0, 0, -1), 'America/New_York');
  const exdate = new ExDate(i32(2024, 1, 16, 9, 0, 0, -1));
  const set = new RRuleSet(FLOATING_START, 'Europe/Berlin', 'date-time',
    [RRule.parse('FREQ=DAILY;COUNT=5'), RRule.parse('FREQ=WEEKLY;COUNT=2')],
    [RRule.parse('FREQ=DAILY;INTERVAL=2;COUNT=2')], [exdate], [rdate]);
  assert.strictEqual(set.toString(), [
    'DTSTART;TZID=Europe/Berlin;VALUE=DATE-TIME:20240115T090000',
    'RRULE:FREQ=DAILY;COUNT=5',
    'RRULE:FREQ=WEEKLY;COUNT=2',
    'EXRULE:FREQ=DAILY;INTERVAL=2;COUNT=2',
    'EXDATE:20240116T090000',
    'RDATE;TZID=America/New_York:20240120T100000',
  ].join('\n'));
  assert.strictEqual(set.tzid, 'Europe/Berlin');
  const [again] = set.rdates;
  assert.ok(again instanceof RDate);
  assert.notStrictEqual(again, rdate);
  assert.deepStrictEqual([again.values, again.tzid], [rdate.values, rdate.tzid]);
  assert.notStrictEqual(set.rrules, set.rrules);
  assert.notStrictEqual(set.rrules[0], set.rrules[0]);
  assert.deepStrictEqual(set.rrules.map(String), ['RRULE:FREQ=DAILY;COUNT=5',
    'RRULE:FREQ=WEEKLY;COUNT=2']);
  assert.deepStrictEqual(set.exdates.map((e) => e.values), [exdate.values]);
  const start = set.dtstart;
  start[0] = 1999;
  assert.deepStrictEqual(set.dtstart, FLOATING_START);
});

test('constructor errors, in the builder order', () => {
  const rows = [
    // Conversions first, in position order.
    [[UTC_START, 5], 'StringExpected', 'Expected String, got Number 5'],
    [[UTC_START, 'Nowhere/City', 7], 'StringExpected', 'Expected String, got Number 7'],
    [[UTC_START, 'Nowhere/City', 'DATE', {}], 'ArrayExpected', 'Failed to get Array length'],
    // Then the builder: zone, value type text, start, rrules, exrules, exdates, rdates.
    [[UTC_START, 'Nowhere/City', 'bogus'], 'GenericFailure', 'failed to parse timezone'],
    [[UTC_START, 'Europe/berlin'], 'GenericFailure', 'failed to parse timezone'],
    [[UTC_START, null, 'bogus'], 'GenericFailure', 'Invalid value type: bogus'],
    [[FLOATING_START, null, 'DATE'], 'GenericFailure', 'TZID is requred for non-UTC DTSTART'],
    [[i32(2024, 1, 15, 9, 0, 0, 3600)], 'GenericFailure', 'TZID is requred for non-UTC DTSTART'],
    [[DATE_START, null, 'DATE-TIME'], 'GenericFailure', 'DTSTART value and value type do not match'],
    [[UTC_START, null, null, null, null, null, [dates]], 'GenericFailure',
      'RDATE value type does not match DTSTART value type'],
    [[UTC_START, null, null, null, null, [exdates], [dates]], 'GenericFailure',
      'EXDATE value type does not match DTSTART value type'],
    [[UTC_START, null, null, [untilDate], null, [exdates]], 'GenericFailure',
      'RRULE UNTIL value type does not match DTSTART value type'],
    [[DATE_START, null, null, null, [RRule.parse('FREQ=DAILY;UNTIL=20240301T000000Z')]],
      'GenericFailure', 'RRULE UNTIL value type does not match DTSTART value type'],
  ];
  for (const [args, code, message] of rows) assertThrows(() => new RRuleSet(...args), code, message);
  // Accepted: a date start without a zone, a lower-case value type, a UTC start with a zone.
  assert.strictEqual(new RRuleSet(DATE_START, null, 'date').toString(),
    'DTSTART;VALUE=DATE:20240115');
  assert.strictEqual(new RRuleSet(UTC_START, 'Asia/Tokyo').tzid, 'Asia/Tokyo');
});

test('parse: document and set-level messages', () => {
  const rows = [
    ['', 'DTSTART is required'],
    ['\n  \n', 'DTSTART is required'],
    ['RRULE:FREQ=DAILY', 'DTSTART is required'],
    ['DTSTART:20240101T000000Z\nDTSTART:20240102T000000Z\nRDATE;VALUE=DATE:20240101',
      'Only one DTSTART is allowed'],
    ['DTSTART:20240101T000000Z\nRDATE;VALUE=DATE:20240103', 'RDATE value type does not match DTSTART value type'],
    ['DTSTART:20240101T000000Z\nRRULE:FREQ=DAILY;UNTIL=20240301\nEXDATE:20240105',
      'EXDATE value type does not match DTSTART value type'],
    ['DTSTART:20240101T090000', 'TZID is requred for non-UTC DTSTART'],
    ['DTSTART;TZID=europe/paris:20240101T090000', 'Invalid timezone: europe/paris'],
    ['DTSTART;VALUE=PERIOD:20240101T090000Z', 'Invalid value: PERIOD'],
    ['DTSTART:20240101T000000Z\nX-NOTE:a:b', 'Invalid property: X-NOTE:a:b'],
    ['DTSTART:20240101T000000Z\nEXDATE:20240101T000000Z, 20240102T000000Z',
      'Invalid datetime string:  20240102T000000Z'],
    ['DTSTART:', 'Invalid DTSTART value'],
  ];
  for (const [text, message] of rows) assertThrows(() => RRuleSet.parse(text), 'GenericFailure', message);
  assertThrows(() => RRuleSet.parse(), 'StringExpected', 'Expected String, got Undefined');
  const set = RRuleSet.parse('BEGIN:VEVENT\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=10\r\n' +
    'DTSTART;TZID=Europe/Paris:20240101T090000\r\nEND:VEVENT');
  assert.ok(set instanceof RRuleSet);
  assert.strictEqual(set.toString(),
    'DTSTART;TZID=Europe/Paris:20240101T090000\nRRULE:FREQ=WEEKLY;COUNT=10;BYDAY=MO,WE');
  // A date entry read from text keeps its value type through the getters and a new set.
  const dated = RRuleSet.parse('DTSTART;VALUE=DATE:20240101\nRDATE;VALUE=DATE:20240105,20240106');
  assert.strictEqual(new RRuleSet(DATE_START, null, null, null, null, null, dated.rdates).toString(),
    'DTSTART:20240115\nRDATE;VALUE=DATE:20240105,20240106');
});

test('setFromString merges a document, never throws for it, and returns the receiver', () => {
  const base = 'DTSTART;TZID=Europe/Berlin:20240101T090000\nRRULE:FREQ=DAILY;COUNT=3';
  const rows = [
    // [document, resulting text]; a refused document leaves the set as it was.
    ['not a: document: at all', base],
    ['DTSTART:20240101T000000Z\nDTSTART:20240102T000000Z', base],
    ['DTSTART;TZID=nowhere:20240101T090000', base],
    ['RRULE:FREQ=WEEKLY;COUNT=2', `${base}\nRRULE:FREQ=WEEKLY;COUNT=2`],
    // No set-level rule applies: a date RDATE joins a date-time set.
    ['RDATE;VALUE=DATE:20240105', `${base}\nRDATE;VALUE=DATE:20240105`],
    // One DTSTART replaces start, zone and value type together.
    ['DTSTART:20240301T080000Z', 'DTSTART:20240301T080000Z\nRRULE:FREQ=DAILY;COUNT=3'],
    ['DTSTART;VALUE=DATE:20240301\nEXRULE:FREQ=DAILY;COUNT=1',
      'DTSTART;VALUE=DATE:20240301\nRRULE:FREQ=DAILY;COUNT=3\nEXRULE:FREQ=DAILY;COUNT=1'],
  ];
  for (const [text, expected] of rows) {
    const set = RRuleSet.parse(base);
    assert.strictEqual(set.setFromString(text), set, text);
    assert.strictEqual(set.toString(), expected, text);
  }
  const twice = RRuleSet.parse(base);
  twice.setFromString('RRULE:FREQ=HOURLY;COUNT=1').setFromString('RRULE:FREQ=HOURLY;COUNT=1');
  assert.strictEqual(twice.rrules.length, 3);
  assert.strictEqual(twice.tzid, 'Europe/Berlin');
  twice.setFromString('DTSTART:20240301T080000Z');
  assert.strictEqual(twice.tzid, null);
  assert.deepStrictEqual(twice.dtstart, i32(2024, 3, 1, 8, 0, 0, 0));
  // The document that parse refuses for its date RDATE is merged, DTSTART line and all.
  const mixed = 'DTSTART:20240101T090000Z\nRDATE;VALUE=DATE:20240103';
  assertThrows(() => RRuleSet.parse(mixed), 'GenericFailure',
    'RDATE value type does not match DTSTART value type');
  const utc = RRuleSet.parse('DTSTART:20240101T090000Z\nRRULE:FREQ=DAILY;COUNT=2');
  assert.strictEqual(utc.setFromString(mixed), utc);
  assert.strictEqual(utc.toString(),
    'DTSTART:20240101T090000Z\nRRULE:FREQ=DAILY;COUNT=2\nRDATE;VALUE=DATE:20240103');
  assert.deepStrictEqual(utc.rdates.map((entry) => entry.values), [i32(2024, 1, 3, -1, -1, -1, -1)]);
});

test('members convert their arguments before they check the receiver', () => {
  const rows = [
    [() => RRuleSet.prototype.setFromString.call({}, 5), 'StringExpected',
      'Expected String, got Number 5'],
    [() => RRuleSet.prototype.setFromString.call({}, ''), 'InvalidArg',
      'Failed to unwrap exclusive reference of `RRuleSet` type from napi value'],
    [() => RRuleSet.prototype.setFromString.call(new RRule(0), ''), 'InvalidArg',
      'Value is not an instance of class `RRuleSet`'],
    [() => RRuleSet.prototype.all.call({}, 'ten'), 'NumberExpected',
      'Expected Number (i32), got String'],
    [() => RRuleSet.prototype.all.call({}, -1), 'InvalidArg', 'Expected a limit of 0 or more, got -1'],
    [() => RRuleSet.prototype.all.call({}), 'InvalidArg',
      'Failed to unwrap exclusive reference of `RRuleSet` type from napi value'],
    [() => RRuleSet.prototype.between.call({}, UTC_START, [1]), 'InvalidArg',
      'Get TypedArray info failed'],
    [() => RRuleSet.prototype.between.call({}, UTC_START, UTC_START, 1), 'BooleanExpected',
      'Expected Boolean, got Number'],
    [() => RRuleSet.prototype.between.call(new RDate(new Int32Array(0)), UTC_START, UTC_START),
      'InvalidArg', 'Value is not an instance of class `RRuleSet`'],
    [() => RRuleSet.prototype.iterator.call({}, -5), 'InvalidArg',
      'Expected a skip of 0 or more, got -5'],
    [() => RRuleSet.prototype.iterator.call({}, 1.5), 'InvalidArg',
      'Failed to unwrap exclusive reference of `RRuleSet` type from napi value'],
    [() => RRuleSet.prototype.toString.call(new ExDate(new Int32Array(0))), 'InvalidArg',
      'Value is not an instance of class `RRuleSet`'],
  ];
  for (const [fn, code, message] of rows) assertThrows(fn, code, message);
});

const berlinDaily = (start, extra = '') =>
  RRuleSet.parse(`DTSTART;TZID=Europe/Berlin:${start}\nRRULE:FREQ=DAILY;COUNT=5${extra}`);

test('all: up to the limit, date-times with offsets, dates for a date start', () => {
  const set = berlinDaily('20240115T090000');
  const five = [15, 16, 17, 18, 19].map((day) => [2024, 1, day, 9, 0, 0, 3600]);
  assert.deepStrictEqual(tuples(set.all()), five);
  assert.deepStrictEqual(tuples(set.all(3)), five.slice(0, 3));
  assert.deepStrictEqual(set.all(0), new Int32Array(0));
  assert.deepStrictEqual(tuples(set.all(2147483647)), five);
  const dated = RRuleSet.parse('DTSTART;VALUE=DATE:20240115\nRRULE:FREQ=DAILY;COUNT=5');
  assert.deepStrictEqual(tuples(dated.all()),
    [15, 16, 17, 18, 19].map((day) => [2024, 1, day, -1, -1, -1, -1]));
  const utc = RRuleSet.parse('DTSTART:20240115T090000Z\nRRULE:FREQ=HOURLY;COUNT=2');
  assert.deepStrictEqual(tuples(utc.all()), [[2024, 1, 15, 9, 0, 0, 0], [2024, 1, 15, 10, 0, 0, 0]]);
});

test('all: the result owns a buffer of exactly its tuples, whichever way it was sized', () => {
  // Sized from the COUNT and filled, sized and left short (an EXDATE, a limit above the
  // COUNT), sized from the limit of an endless set, and grown (UNTIL): each answer equals
  // what the iterator gives, and its ArrayBuffer holds nothing past it.
  const cases = [
    ['DTSTART;TZID=Europe/Berlin:20240101T090000\nRRULE:FREQ=DAILY;COUNT=3000', undefined],
    ['DTSTART;TZID=Europe/Berlin:20240101T090000\nRRULE:FREQ=DAILY;COUNT=3000\n' +
      'EXDATE;TZID=Europe/Berlin:20240102T090000', undefined],
    ['DTSTART;TZID=Europe/Berlin:20240101T090000\nRRULE:FREQ=DAILY;COUNT=30', 5000],
    ['DTSTART:20240101T000000Z\nRRULE:FREQ=MINUTELY', 2500],
    ['DTSTART:20240101T000000Z\nRRULE:FREQ=MINUTELY;UNTIL=20240103T000000Z', undefined],
    ['DTSTART:20240101T000000Z\nRRULE:FREQ=DAILY;COUNT=2\nEXRULE:FREQ=DAILY', undefined],
  ];
  for (const [doc, limit] of cases) {
    const set = RRuleSet.parse(doc);
    const list = set.all(limit);
    assert.strictEqual(list.buffer.byteLength, list.byteLength, doc);
    assert.strictEqual(list.byteOffset, 0, doc);
    const stepped = [];
    const it = set.iterator();
    const one = new Int32Array(7);
    while (stepped.length < (limit ?? Infinity) && it.next(one)) stepped.push(Array.from(one));
    assert.deepStrictEqual(tuples(list), stepped, doc);
  }
});

test('all: an endless set needs a limit', () => {
  const endless = RRuleSet.parse('DTSTART:20240101T000000Z\nRRULE:FREQ=DAILY');
  const message = 'all() needs a limit for a set with an RRULE that has neither COUNT nor ' +
    'UNTIL: pass a limit, or use between() or an iterator';
  assertThrows(() => endless.all(), 'GenericFailure', message);
  assertThrows(() => endless.all(null), 'GenericFailure', message);
  assert.strictEqual(endless.all(4).length, 28);
  // Bounded by UNTIL, or producing nothing (interval 0), all() is fine.
  const until = RRuleSet.parse('DTSTART:20240101T000000Z\nRRULE:FREQ=DAILY;UNTIL=20240103T000000Z');
  assert.strictEqual(until.all().length, 21);
  const idle = new RRuleSet(UTC_START, null, null, [new RRule(Frequency.Daily, 0)]);
  assert.doesNotThrow(() => idle.all());
});

test('all: engine validation errors are GenericFailure', () => {
  const set = new RRuleSet(UTC_START, null, null, [new RRule(Frequency.Daily, null, 3, null, null,
    null, [30])]);
  assert.throws(() => set.all(), (error) => error.code === 'GenericFailure' &&
    error.message.startsWith('RRule validation error: '));
});

test('between: bounds, inclusive or not, and an endless rule', () => {
  const set = berlinDaily('20240115T090000');
  const second = i32(2024, 1, 16, 9, 0, 0, -1);
  const fourth = i32(2024, 1, 18, 9, 0, 0, -1);
  const day = (d) => [2024, 1, d, 9, 0, 0, 3600];
  const rows = [
    [[second, fourth, true], [day(16), day(17), day(18)]],
    [[second, fourth], [day(17)]],
    [[second, fourth, false], [day(17)]],
    [[second, fourth, null], [day(17)]],
    [[fourth, second, true], []],
    [[second, second, true], [day(16)]],
    [[second, second], []],
    // A UTC bound is read in UTC: 08:00Z is 09:00 in Berlin.
    [[i32(2024, 1, 16, 8, 0, 0, 0), i32(2024, 1, 17, 8, 0, 0, 0), true], [day(16), day(17)]],
    // A date bound is local midnight.
    [[i32(2024, 1, 18, -1, -1, -1, -1), i32(2024, 1, 30, -1, -1, -1, -1)], [day(18), day(19)]],
  ];
  for (const [args, expected] of rows) {
    assert.deepStrictEqual(tuples(set.between(...args)), expected, `${args.map(String)}`);
  }
  const endless = RRuleSet.parse('DTSTART;TZID=Europe/Berlin:20240101T090000\nRRULE:FREQ=DAILY');
  assert.deepStrictEqual(tuples(endless.between(i32(2030, 1, 1, 0, 0, 0, -1),
    i32(2030, 1, 2, 23, 0, 0, -1))), [[2030, 1, 1, 9, 0, 0, 3600], [2030, 1, 2, 9, 0, 0, 3600]]);
  assertThrows(() => set.between(i32(2024, 2, 30, 9, 0, 0, -1), fourth), 'GenericFailure',
    'Invalid datetime: 20240230T090000');
  assertThrows(() => set.between(second, i32(2024, 1, 16, 24, 0, 0, 0)), 'GenericFailure',
    'Invalid datetime: 20240116T240000Z');
});

test('daylight-saving changes: wall time kept, offset follows, gaps move forward', () => {
  const weekly = RRuleSet.parse(
    'DTSTART;TZID=Europe/Berlin:20240317T093000\nRRULE:FREQ=WEEKLY;COUNT=3');
  assert.deepStrictEqual(tuples(weekly.all()), [
    [2024, 3, 17, 9, 30, 0, 3600], [2024, 3, 24, 9, 30, 0, 3600], [2024, 3, 31, 9, 30, 0, 7200]]);
  const gap = RRuleSet.parse('DTSTART;TZID=Europe/Berlin:20240330T023000\nRRULE:FREQ=DAILY;COUNT=3');
  assert.deepStrictEqual(tuples(gap.all()), [
    [2024, 3, 30, 2, 30, 0, 3600], [2024, 3, 31, 3, 30, 0, 7200], [2024, 4, 1, 2, 30, 0, 7200]]);
  const autumn = RRuleSet.parse(
    'DTSTART;TZID=America/New_York:20241102T013000\nRRULE:FREQ=DAILY;COUNT=3');
  assert.deepStrictEqual(tuples(autumn.all()), [
    [2024, 11, 2, 1, 30, 0, -14400], [2024, 11, 3, 1, 30, 0, -14400],
    [2024, 11, 4, 1, 30, 0, -18000]]);
});

test('an RDATE in another zone keeps its own wall time and offset', () => {
  const set = new RRuleSet(i32(2024, 1, 15, 9, 0, 0, -1), 'Europe/Berlin', null,
    [new RRule(Frequency.Daily, null, 2)], null,
    [new ExDate(i32(2024, 1, 16, 9, 0, 0, -1))],
    [new RDate(i32(2024, 1, 15, 10, 0, 0, -1), 'America/New_York')]);
  // 10:00 in New York is 16:00 in Berlin: after the first rule occurrence.
  assert.deepStrictEqual(tuples(set.all()), [
    [2024, 1, 15, 9, 0, 0, 3600], [2024, 1, 15, 10, 0, 0, -18000]]);
});

test('every query works on its own copy: nothing is cached between calls', () => {
  const set = berlinDaily('20240115T090000');
  const before = set.all();
  set.setFromString('EXDATE;TZID=Europe/Berlin:20240116T090000');
  assert.strictEqual(set.all().length, before.length - 7);
});
