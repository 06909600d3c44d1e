// The npm package rrule-temporal (Temporal-based; on a Node without Temporal it brings its own
// polyfill). The document goes to `rruleString`; occurrences are Temporal.ZonedDateTime
// values in the DTSTART zone, so instants and offsets come with them. Two options must be
// set for a fair run: `cache: false` (otherwise a repeated all() is answered from a cache)
// and a raised `maxIterations` (by default it gives up after 10,000 periods, short of the
// larger workloads). It omits wall times that fall in a daylight-saving gap instead of
// moving them forward, so the 02:30 workload differs on the day clocks go forward.
import { RRuleTemporal } from 'rrule-temporal';
import { utcDate, packageVersion } from './common.mjs';

const version = packageVersion('rrule-temporal');

export const info = { name: 'rrule-temporal', version };

const LIMITS = { cache: false, maxIterations: 1e9, maxCandidateEvaluations: 1e12 };
const instants = (values) => values.map((z) => z.epochMilliseconds / 1000);

export function prepare(w, { doc, query, n, texts }) {
  switch (query.kind) {
    case 'all': {
      const rule = new RRuleTemporal({ rruleString: doc, ...LIMITS });
      return { run: () => rule.all(), keys: instants };
    }
    case 'between': {
      const rule = new RRuleTemporal({ rruleString: doc, ...LIMITS });
      const after = utcDate(query.after);
      const before = utcDate(query.before);
      return { run: () => rule.between(after, before, query.inclusive), keys: instants };
    }
    case 'read-print': {
      // It reads no RRULE without a start: one start, made once, serves every rule.
      const dtstart = new RRuleTemporal({
        rruleString: 'DTSTART:20240101T090000Z\nRRULE:FREQ=DAILY;COUNT=1',
      }).options().dtstart;
      return {
        run: () => texts.map((t) => new RRuleTemporal({ rruleString: t, dtstart }).toString()),
        keys: (r) => r.map((text) => text.split('\n').find((l) => l.startsWith('RRULE:'))),
      };
    }
    default:
      return { skip: `no ${query.kind} in rrule-temporal` };
  }
}
