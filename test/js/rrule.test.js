'use strict';
// The RRule class: construction from positional arguments without checks, parse, toString,
// getters without defaults, copies on every read, no setters.
const test = require('node:test');
const assert = require('node:assert');
const { addon, assertThrows, i32 } = require('./helpers.js');

const { RRule, RRuleSet, Frequency, Weekday, Month } = addon;

const fields = (rule) => ({
  frequency: rule.frequency,
  interval: rule.interval,
  count: rule.count,
  weekstart: rule.weekstart,
  until: rule.until,
  byWeekday: rule.byWeekday,
  byHour: rule.byHour,
  byMinute: rule.byMinute,
  bySecond: rule.bySecond,
  byMonthday: rule.byMonthday,
  bySetpos: rule.bySetpos,
  byMonth: rule.byMonth,
  byWeekno: rule.byWeekno,
  byYearday: rule.byYearday,
});

const EMPTY_DAILY = {
  frequency: Frequency.Daily, interval: null, count: null, weekstart: null, until: null,
  byWeekday: [], byHour: [], byMinute: [], bySecond: [], byMonthday: [], bySetpos: [],
  byMonth: [], byWeekno: [], byYearday: [],
};

test('the frequency alone: no defaults, empty lists', () => {
  const rule = new RRule(Frequency.Daily);
  assert.deepStrictEqual(fields(rule), EMPTY_DAILY);
  assert.strictEqual(rule.toString(), 'RRULE:FREQ=DAILY');
  // null for every optional argument is the same as leaving them out.
  assert.deepStrictEqual(fields(new RRule(Frequency.Daily, ...new Array(13).fill(null))),
    EMPTY_DAILY);
  assert.deepStrictEqual(fields(new RRule(Frequency.Daily, undefined, undefined, undefined,
    undefined, [], [], [], [], [], [], [], [], [])), EMPTY_DAILY);
});

test('every position fills its own field, values stored as given', () => {
  const until = i32(2024, 12, 31, -1, 0, 0, 0);
  const rule = new RRule(Frequency.Monthly, 2, 10, Weekday.Sunday, until,
    [Weekday.Friday, { weekday: Weekday.Monday, n: -1 }, { weekday: Weekday.Monday }],
    [30, 9, 9], [0, 61], [59], [0, -40], [3, -1], [Month.December, Month.January], [53, -1],
    [366, -366, 0]);
  assert.deepStrictEqual(fields(rule), {
    frequency: Frequency.Monthly, interval: 2, count: 10, weekstart: Weekday.Sunday,
    until: i32(2024, 12, 31, -1, -1, -1, -1),
    byWeekday: [{ weekday: 4 }, { weekday: 0, n: -1 }, { weekday: 0 }],
    byHour: [30, 9, 9], byMinute: [0, 61], bySecond: [59], byMonthday: [0, -40],
    bySetpos: [3, -1], byMonth: [12, 1], byWeekno: [53, -1], byYearday: [366, -366, 0],
  });
  assert.ok(!('n' in rule.byWeekday[0]));
  assert.strictEqual(rule.toString(), 'RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=10;UNTIL=20241231;' +
    'BYHOUR=30,9,9;BYMINUTE=0,61;BYSECOND=59;BYMONTHDAY=0,-40;BYYEARDAY=366,-366,0;' +
    'BYSETPOS=3,-1;BYMONTH=12,1;BYWEEKNO=53,-1;BYDAY=FR,-1MO,MO;WKST=SU');
  const weekly = new RRule(Frequency.Weekly, 2, 10, Weekday.Monday);
  assert.deepStrictEqual([weekly.interval, weekly.count, weekly.weekstart], [2, 10, 0]);
  // An interval of 1 and a weekstart of Monday are values, not defaults: both are printed.
  assert.strictEqual(new RRule(Frequency.Daily, 1, null, Weekday.Monday).toString(),
    'RRULE:FREQ=DAILY;INTERVAL=1;WKST=MO');
});

test('until keeps its kind', () => {
  const rows = [
    [[2024, 1, 15, 9, 30, 0, 0], [2024, 1, 15, 9, 30, 0, 0], 'UNTIL=20240115T093000Z'],
    [[2024, 1, 15, 9, 30, 0, -1], [2024, 1, 15, 9, 30, 0, -1], 'UNTIL=20240115T093000'],
    [[2024, 1, 15, 9, 30, 0, 7200], [2024, 1, 15, 9, 30, 0, 7200], 'UNTIL=20240115T093000'],
    [[2024, 1, 15, -1, 5, 5, 5], [2024, 1, 15, -1, -1, -1, -1], 'UNTIL=20240115'],
  ];
  for (const [given, back, text] of rows) {
    const rule = new RRule(Frequency.Daily, null, null, null, i32(...given));
    assert.deepStrictEqual(rule.until, i32(...back));
    assert.strictEqual(rule.toString(), `RRULE:FREQ=DAILY;${text}`);
  }
});

test('getters build new values on every read and cannot be assigned', () => {
  const rule = new RRule(Frequency.Daily, null, null, null, i32(2024, 1, 1, 0, 0, 0, 0),
    [{ weekday: 1, n: 2 }], [9]);
  for (const name of ['byHour', 'byWeekday', 'until']) {
    const first = rule[name];
    assert.notStrictEqual(rule[name], first, name);
    assert.deepStrictEqual(rule[name], first, name);
  }
  rule.byHour.push(10);
  rule.until[0] = 1999;
  rule.byWeekday[0].n = 5;
  assert.deepStrictEqual([rule.byHour, rule.until[0], rule.byWeekday],
    [[9], 2024, [{ weekday: 1, n: 2 }]]);
  assert.throws(() => { rule.frequency = 3; }, TypeError); // strict mode: accessor only
  assert.strictEqual(rule.frequency, Frequency.Daily);
  Reflect.set(rule, 'count', 5);
  assert.strictEqual(rule.count, null);
});

test('parse: with or without the RRULE: prefix, in any letter case', () => {
  const rows = [
    ['FREQ=DAILY;COUNT=3', 'RRULE:FREQ=DAILY;COUNT=3'],
    ['rrule:FREQ=DAILY;COUNT=3', 'RRULE:FREQ=DAILY;COUNT=3'],
    ['  FREQ=DAILY', 'RRULE:FREQ=DAILY'],
    ['BYDAY=MO;FREQ=WEEKLY;WKST=SU;COUNT=2', 'RRULE:FREQ=WEEKLY;COUNT=2;BYDAY=MO;WKST=SU'],
    ['FREQ=DAILY;FREQ=WEEKLY', 'RRULE:FREQ=WEEKLY'],
    ['freq=daily;interval=1', 'RRULE:FREQ=DAILY;INTERVAL=1'],
    ['FREQ=MONTHLY;BYDAY=-1fr', 'RRULE:FREQ=MONTHLY;BYDAY=-1FR'],
    ['FREQ=DAILY;BYHOUR=99', 'RRULE:FREQ=DAILY;BYHOUR=99'],
  ];
  for (const [text, printed] of rows) {
    const rule = RRule.parse(text);
    assert.ok(rule instanceof RRule, text);
    assert.strictEqual(rule.toString(), printed, text);
  }
  const parsed = RRule.parse('FREQ=YEARLY;BYMONTH=12;UNTIL=20250101T000000Z;BYDAY=2TU');
  assert.deepStrictEqual([parsed.byMonth, parsed.until, parsed.byWeekday],
    [[12], i32(2025, 1, 1, 0, 0, 0, 0), [{ weekday: 1, n: 2 }]]);
});

test('parse: text errors are GenericFailure with the codec message', () => {
  const rows = [
    ['COUNT=3', 'FREQ is required'],
    ['FREQ=FORTNIGHTLY', 'Invalid FREQ value: FORTNIGHTLY'],
    ['FREQ=DAILY;BYHOUR=1, 2', 'Invalid BYHOUR value:  2'],
    ['FREQ=DAILY;BYHOUR=256', 'Invalid BYHOUR value: 256'],
    ['FREQ=YEARLY;BYMONTH=01', 'Invalid BYMONTH value: 01'],
    ['FREQ=MONTHLY;BYDAY=+1MO;INTERVAL=-1', 'Invalid INTERVAL value: -1'],
    ['EXRULE:FREQ=DAILY', 'Invalid property: RRULE:EXRULE:FREQ=DAILY'],
    ['RRULE;X=1:FREQ=DAILY', 'Invalid property: RRULE:RRULE;X=1:FREQ=DAILY'],
    ['FREQ=DAILY;', 'Invalid parameters: FREQ=DAILY;'],
    ['FREQ', 'Invalid RRULE: FREQ'],
  ];
  for (const [text, message] of rows) {
    assertThrows(() => RRule.parse(text), 'GenericFailure', message);
  }
});

test('a rule is copied into a set: the set hands out new, equal rules', () => {
  const rule = new RRule(Frequency.Weekly, null, 4, null, null, [Weekday.Tuesday]);
  const set = new RRuleSet(i32(2024, 1, 2, 9, 0, 0, 0), null, null, [rule]);
  const [first] = set.rrules;
  const [second] = set.rrules;
  assert.ok(first instanceof RRule);
  assert.notStrictEqual(first, rule);
  assert.notStrictEqual(first, second);
  assert.deepStrictEqual(fields(first), fields(rule));
  assert.strictEqual(second.toString(), rule.toString());
});
