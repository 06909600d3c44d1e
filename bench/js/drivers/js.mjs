// Plain JavaScript references for the call costs: a class with a method, and constructors
// that only store their arguments, as a cost no addon call can undercut.
import { repeat } from './common.mjs';

export const info = { name: 'js', version: process.versions.node };

class PlainRule {
  constructor(frequency, interval, count, weekstart, until, byWeekday, byHour, byMinute,
    bySecond, byMonthday, bySetpos, byMonth, byWeekno, byYearday) {
    this.f = frequency;
    this.interval = interval;
    this.count = count;
    this.weekstart = weekstart;
    this.until = until;
    this.byWeekday = byWeekday;
    this.byHour = byHour;
    this.byMinute = byMinute;
    this.bySecond = bySecond;
    this.byMonthday = byMonthday;
    this.bySetpos = bySetpos;
    this.byMonth = byMonth;
    this.byWeekno = byWeekno;
    this.byYearday = byYearday;
  }

  frequency() {
    return this.f;
  }
}

class PlainSet {
  constructor(dtstart, tzid, valueType, rrules, exrules, exdates, rdates) {
    this.dtstart = Int32Array.from(dtstart);
    this.tzid = tzid;
    this.valueType = valueType;
    this.rrules = [...rrules];
    this.exrules = [...exrules];
    this.exdates = [...exdates];
    this.rdates = [...rdates];
  }
}

export function prepare(w, { query, n }) {
  switch (query.kind) {
    case 'getter': {
      const rule = new PlainRule(3, 1, 10);
      return {
        run: () => {
          let sum = 0;
          for (let i = 0; i < n; i++) sum += rule.frequency();
          return sum;
        },
        keys: () => null,
      };
    }
    case 'new-rrule':
      return { run: () => repeat(n, () => new PlainRule(3, 1, 10)), keys: () => null };
    case 'new-rruleset': {
      const rule = new PlainRule(3, 1, 10);
      const start = Int32Array.of(2024, 1, 1, 9, 0, 0, -1);
      return {
        run: () => repeat(n, () => new PlainSet(start, 'Europe/Berlin', 'DATE-TIME', [rule], [],
          [], [])),
        keys: () => null,
      };
    }
    default:
      return { skip: `no ${query.kind} in plain JS` };
  }
}
