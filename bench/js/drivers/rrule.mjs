// The npm package rrule, driven for zoned results: the document goes to rrulestr, which reads
// DTSTART;TZID=... into the rule's tzid. rrule then returns each occurrence as a Date whose
// UTC fields are the wall time *in the process's own zone* at that instant; only with the
// process zone set to UTC (TZ=UTC, which the runner gives every child) is that Date the
// occurrence's true instant. It finds the zone's offset with Intl for each occurrence, at the
// wall time read as if it were UTC, so near a change of offset it may pick the wrong one:
// such occurrences are reported as differing. It has no seek: between() iterates from DTSTART.
import { createRequire } from 'node:module';
import { utcDate, repeat, packageVersion } from './common.mjs';

const require = createRequire(import.meta.url);
const rrule = require('rrule');
const version = packageVersion('rrule');

export const info = { name: 'rrule', version };

const instants = (dates) => dates.map((d) => d.getTime() / 1000);

function zoneCheck() {
  if (Intl.DateTimeFormat().resolvedOptions().timeZone !== 'UTC') {
    return 'the process zone is not UTC (run with TZ=UTC): its results would be local times';
  }
  return null;
}

export function prepare(w, { doc, query, n, texts }) {
  switch (query.kind) {
    case 'all': {
      const problem = zoneCheck();
      if (problem) return { skip: problem };
      const set = rrule.rrulestr(doc, { forceset: true }); // built without a result cache
      return { run: () => set.all(), keys: instants };
    }
    case 'between': {
      const problem = zoneCheck();
      if (problem) return { skip: problem };
      const set = rrule.rrulestr(doc, { forceset: true });
      const after = utcDate(query.after);
      const before = utcDate(query.before);
      return { run: () => set.between(after, before, query.inclusive), keys: instants };
    }
    case 'read-print':
      return {
        run: () => texts.map((t) => rrule.RRule.fromString(t).toString()),
        keys: (r) => r,
      };
    case 'new-rrule':
      return {
        run: () => repeat(n, () => new rrule.RRule({ freq: rrule.RRule.WEEKLY, interval: 1,
          count: 10 })),
        keys: () => null,
      };
    case 'parse-rrule':
      return { run: () => repeat(n, () => rrule.RRule.fromString(query.text)), keys: () => null };
    default:
      return { skip: `no ${query.kind} in rrule` };
  }
}
