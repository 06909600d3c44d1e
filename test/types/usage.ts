// Compiled with `tsc -p test/types` (never run): the declarations accept the API as documented
// and refuse the misuses marked @ts-expect-error.
import {
  ExDate,
  Frequency,
  Month,
  NWeekday,
  RDate,
  RRule,
  RRuleSet,
  RRuleSetIterator,
  ValueType,
  VorelaneError,
  Weekday,
} from '../../index';

const daily: Frequency = Frequency.Daily;
const sunday: 6 = Weekday.Sunday;
const december: 12 = Month.December;

const rule = new RRule(Frequency.Weekly, 2, 10, Weekday.Monday, null,
  [Weekday.Friday, { weekday: Weekday.Monday, n: -1 }], [9], null, undefined, [1, -1], [1],
  [Month.January, december]);
const parsed: RRule = RRule.parse('FREQ=DAILY;COUNT=3');
const text: string = rule.toString() + parsed.toString();
const interval: number | null = rule.interval;
const weekdays: NWeekday[] = rule.byWeekday;
const n: number | undefined = weekdays[0]?.n;
const months: Month[] = rule.byMonth;
const until: Int32Array | null = rule.until;

const start = Int32Array.of(2024, 3, 29, 9, 0, 0, -1);
const set = new RRuleSet(start, 'Europe/Berlin', 'DATE-TIME', [rule], [], [
  new ExDate(Int32Array.of(2024, 3, 30, 9, 0, 0, -1)),
], [new RDate(Int32Array.of(2024, 4, 1, 12, 0, 0, -1), 'America/New_York')]);
const same: RRuleSet = RRuleSet.parse(set.toString()).setFromString('RRULE:FREQ=DAILY;COUNT=1');
const list: Int32Array = set.all(10);
const window: Int32Array = set.between(start, Int32Array.of(2024, 5, 1, 0, 0, 0, -1), true);
const iterator: RRuleSetIterator = set.iterator(2);
const buffer = new Int32Array(7);
while (iterator.next(buffer)) {
  const [year, month, day, hour, minute, second, offset] = buffer;
  void [year, month, day, hour, minute, second, offset];
}
const allDay = new RRuleSet(Int32Array.of(2024, 3, 1, -1, -1, -1, -1), null, 'DATE');
const valueType: ValueType = 'DATE-TIME';
const plain = new RRuleSet(Int32Array.of(2024, 3, 1, 9, 0, 0, 0), 'UTC', valueType, null, undefined);
const zone: string | null = same.tzid;
const entries: RDate[] = set.rdates;
const values: Int32Array = entries[0].values;

try {
  RRule.parse('COUNT=3');
} catch (error) {
  const code: string = (error as VorelaneError).code;
  void code;
}

// @ts-expect-error: the iterator comes only from RRuleSet.prototype.iterator
new RRuleSetIterator();
// @ts-expect-error: a class constructor needs `new` (the module throws InvalidArg)
RRule(Frequency.Daily);
// @ts-expect-error: a class constructor needs `new`
RDate(Int32Array.of(2024, 3, 1, -1, -1, -1, -1));
// @ts-expect-error: getters are read-only
rule.frequency = Frequency.Daily;
// @ts-expect-error: frequencies are numbers, not names
new RRule('DAILY');
// @ts-expect-error: 7 is no Weekday
new RRule(Frequency.Daily, null, null, 7);
// @ts-expect-error: months start at 1
const noMonth: Month = 0;
// @ts-expect-error: a set's start is a tuple, not a Date
new RRuleSet(new Date());

const exdate = new ExDate(Int32Array.of(2024, 3, 30, 9, 0, 0, -1));
const rdate = new RDate(Int32Array.of(2024, 4, 1, 12, 0, 0, -1));
new RRuleSet(start, 'Europe/Berlin', 'DATE-TIME', [rule], [], [exdate], [rdate]);
// @ts-expect-error: exdates and rdates swapped (EXDATEs come before RDATEs)
new RRuleSet(start, 'Europe/Berlin', 'DATE-TIME', [rule], [], [rdate], [exdate]);
// @ts-expect-error: an object of the right shape is no RDate
const lookalike: RDate = { values: Int32Array.of(2024, 4, 1, 12, 0, 0, -1), tzid: null };
// @ts-expect-error: value types are DATE or DATE-TIME
new RRuleSet(start, 'Europe/Berlin', 'DATETIME');
const anyText: string = 'DATE';
// @ts-expect-error: a string may be any text, not only a value type
new RRuleSet(start, 'Europe/Berlin', anyText);

void [daily, sunday, text, interval, n, months, until, list, window, zone, values, noMonth, allDay,
  plain, lookalike];
