// vorelane, through its JavaScript API.
import { createRequire } from 'node:module';
import { tupleInstants, repeat } from './common.mjs';

const require = createRequire(import.meta.url);
const { RRule, RRuleSet, Frequency } = require('../../..');
const { version } = require('../../../package.json');

export const info = { name: 'vorelane', version };

function tuple(fields) {
  return Int32Array.of(...fields, 0);
}

export function prepare(w, { doc, query, n, texts }) {
  switch (query.kind) {
    case 'all': {
      const set = RRuleSet.parse(doc);
      return { run: () => set.all(), keys: tupleInstants };
    }
    case 'between': {
      const set = RRuleSet.parse(doc);
      const after = tuple(query.after);
      const before = tuple(query.before);
      return { run: () => set.between(after, before, query.inclusive), keys: tupleInstants };
    }
    case 'skip': {
      const set = RRuleSet.parse(doc);
      return {
        run: () => {
          const buffer = new Int32Array(7);
          return set.iterator(query.skip).next(buffer) ? buffer : new Int32Array(0);
        },
        keys: tupleInstants,
      };
    }
    case 'iterate': {
      // next(buffer) per occurrence; the instants are gathered outside the timed calls.
      const set = RRuleSet.parse(doc);
      const buffer = new Int32Array(7);
      return {
        run: () => {
          const it = set.iterator(0);
          let sum = 0;
          while (it.next(buffer)) sum += buffer[2];
          return sum;
        },
        keys: () => {
          const it = set.iterator(0);
          const out = [];
          while (it.next(buffer)) out.push(tupleInstants(buffer)[0]);
          return out;
        },
      };
    }
    case 'read-print':
      return { run: () => texts.map((t) => RRule.parse(t).toString()), keys: (r) => r };
    case 'getter': {
      const rule = RRule.parse('FREQ=WEEKLY;COUNT=10');
      return {
        run: () => {
          let sum = 0;
          for (let i = 0; i < n; i++) sum += rule.frequency;
          return sum;
        },
        keys: () => null,
      };
    }
    case 'new-rrule':
      return {
        run: () => repeat(n, () => new RRule(Frequency.Weekly, 1, 10)),
        keys: () => null,
      };
    case 'parse-rrule':
      return { run: () => repeat(n, () => RRule.parse(query.text)), keys: () => null };
    case 'new-rruleset': {
      const rule = new RRule(Frequency.Weekly, 1, 10);
      const start = Int32Array.of(2024, 1, 1, 9, 0, 0, -1);
      return {
        run: () => repeat(n, () => new RRuleSet(start, 'Europe/Berlin', 'DATE-TIME', [rule], [],
          [], [])),
        keys: () => null,
      };
    }
    default:
      return { skip: `no ${query.kind} here` };
  }
}
