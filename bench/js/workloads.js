'use strict';
// The workloads of the benchmark of record. Every library gets the same rule (a start in a
// zone, an RRULE value) and the same query; drivers/ turn them into each library's own API.
//
//   id      short name, used on the command line (--only)
//   group   expansion | between | far | reading | scaling | calls
//   start   { tzid, wall } : wall time "YYYYMMDDTHHMMSS" in tzid ("UTC" for a UTC start)
//   rule    the RRULE value, per mode (full, smoke)
//   query   { kind: 'all' } | { kind: 'between', after, before, inclusive } (bounds in UTC,
//           [y, m, d, h, min, s]) | { kind: 'iterate' } | { kind: 'skip', skip } | others
//   n       occurrences expected, per mode (the lower bound writes this many tuples)
//   libs    the libraries that run it (default: all)
//   heavy   one run only, with a long time-out; not part of --smoke
//   units   what a sample's time is divided by (default: n occurrences)

const ALL = ['vorelane', 'rrule', 'rrule-temporal', 'ical.js'];
const OURS = ['vorelane'];

function sized(full, smoke) {
  return { full, smoke };
}

function expansion(id, title, tzid, wall, rule, full, smoke, extra = {}) {
  return {
    id,
    group: 'expansion',
    title,
    start: { tzid, wall },
    rule: sized(`${rule};COUNT=${full}`, `${rule};COUNT=${smoke}`),
    query: { kind: 'all' },
    n: sized(full, smoke),
    libs: ALL,
    ...extra,
  };
}

const BERLIN = 'Europe/Berlin';
const NEW_YORK = 'America/New_York';

const workloads = [
  expansion('daily-berlin', 'DAILY 09:00 Europe/Berlin', BERLIN, '20240101T090000', 'FREQ=DAILY',
    100000, 1000),
  expansion('weekly-ny', 'WEEKLY MO,WE,FR America/New_York', NEW_YORK, '20240101T090000',
    'FREQ=WEEKLY;BYDAY=MO,WE,FR', 50000, 500),
  expansion('monthly-last-friday', 'MONTHLY last Friday Europe/Berlin', BERLIN, '20240101T090000',
    'FREQ=MONTHLY;BYDAY=-1FR', 10000, 100),
  expansion('leap-day', 'YEARLY 29 February Europe/Berlin', BERLIN, '20240229T090000',
    'FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29', 1000, 20),
  expansion('hourly-setpos-utc', 'HOURLY BYMINUTE=0,15,30,45 BYSETPOS=1,-1 UTC', 'UTC',
    '20240101T000000', 'FREQ=HOURLY;BYMINUTE=0,15,30,45;BYSETPOS=1,-1', 20000, 200),
  expansion('hourly-setpos-berlin', 'HOURLY BYMINUTE=0,15,30,45 BYSETPOS=1,-1 Europe/Berlin',
    BERLIN, '20240101T000000', 'FREQ=HOURLY;BYMINUTE=0,15,30,45;BYSETPOS=1,-1', 20000, 200),
  expansion('daily-0230-berlin', 'DAILY 02:30 Europe/Berlin across both DST changes', BERLIN,
    '20240301T023000', 'FREQ=DAILY', 245, 245),

  // A one-day window a century after the start: every peer iterates there from the start.
  {
    id: 'between-100y',
    group: 'between',
    title: 'between, 1-day window 100 years out, DAILY Europe/Berlin',
    start: { tzid: BERLIN, wall: '20240101T090000' },
    rule: sized('FREQ=DAILY', 'FREQ=DAILY'),
    query: { kind: 'between', after: [2124, 6, 1, 0, 0, 0], before: [2124, 6, 2, 0, 0, 0],
      inclusive: false },
    smokeQuery: { kind: 'between', after: [2026, 6, 1, 0, 0, 0], before: [2026, 6, 2, 0, 0, 0],
      inclusive: false },
    n: sized(1, 1),
    libs: ALL,
  },
  {
    id: 'between-100y-count',
    group: 'between',
    title: 'between, 1-day window 100 years out, DAILY;COUNT=100000 Europe/Berlin',
    start: { tzid: BERLIN, wall: '20240101T090000' },
    rule: sized('FREQ=DAILY;COUNT=100000', 'FREQ=DAILY;COUNT=100000'),
    query: { kind: 'between', after: [2124, 6, 1, 0, 0, 0], before: [2124, 6, 2, 0, 0, 0],
      inclusive: false },
    smokeQuery: { kind: 'between', after: [2026, 6, 1, 0, 0, 0], before: [2026, 6, 2, 0, 0, 0],
      inclusive: false },
    n: sized(1, 1),
    libs: ALL,
  },

  // Far from the start: windows no peer reaches in reasonable time (they iterate from DTSTART).
  {
    id: 'between-100000y',
    group: 'far',
    title: 'between, 1-day window 100,000 years out, DAILY Europe/Berlin',
    start: { tzid: BERLIN, wall: '20240101T090000' },
    rule: sized('FREQ=DAILY', 'FREQ=DAILY'),
    query: { kind: 'between', after: [102024, 6, 1, 0, 0, 0], before: [102024, 6, 2, 0, 0, 0],
      inclusive: false },
    n: sized(1, 1),
    libs: OURS,
  },
  {
    id: 'between-100000y-count',
    group: 'far',
    title: 'between, 1-day window 100,000 years out, DAILY;COUNT=100000000 Europe/Berlin',
    start: { tzid: BERLIN, wall: '20240101T090000' },
    rule: sized('FREQ=DAILY;COUNT=100000000', 'FREQ=DAILY;COUNT=100000000'),
    query: { kind: 'between', after: [102024, 6, 1, 0, 0, 0], before: [102024, 6, 2, 0, 0, 0],
      inclusive: false },
    n: sized(1, 1),
    libs: OURS,
  },
  {
    id: 'secondly-2100',
    group: 'far',
    title: 'between, 1-minute window in 2100, SECONDLY Europe/Berlin',
    start: { tzid: BERLIN, wall: '20240101T090000' },
    rule: sized('FREQ=SECONDLY', 'FREQ=SECONDLY'),
    query: { kind: 'between', after: [2100, 6, 1, 12, 0, 0], before: [2100, 6, 1, 12, 1, 0],
      inclusive: false },
    n: sized(59, 59),
    libs: OURS,
  },
  {
    id: 'secondly-2100-count',
    group: 'far',
    title: 'between, 1-minute window in 2100, SECONDLY;COUNT=4294967295 Europe/Berlin',
    start: { tzid: BERLIN, wall: '20240101T090000' },
    rule: sized('FREQ=SECONDLY;COUNT=4294967295', 'FREQ=SECONDLY;COUNT=4294967295'),
    query: { kind: 'between', after: [2100, 6, 1, 12, 0, 0], before: [2100, 6, 1, 12, 1, 0],
      inclusive: false },
    n: sized(59, 59),
    libs: OURS,
  },
  {
    id: 'iterator-skip-max',
    group: 'far',
    title: 'iterator(2147483647).next(), endless SECONDLY Europe/Berlin',
    start: { tzid: BERLIN, wall: '20240101T090000' },
    rule: sized('FREQ=SECONDLY', 'FREQ=SECONDLY'),
    query: { kind: 'skip', skip: 2147483647 },
    n: sized(1, 1),
    libs: OURS,
  },

  // Reading and printing: RRULE values, parse then toString.
  {
    id: 'read-print',
    group: 'reading',
    title: '10,000 RRULE values read and printed',
    query: { kind: 'read-print' },
    rules: sized(10000, 100),
    n: sized(10000, 100),
    libs: ALL,
    unit: 'rule',
  },

  // Flatness: per-occurrence cost of all() as the count grows (1e5 is daily-berlin).
  ...[1000, 10000, 1000000].map((count) => ({
    ...expansion(`daily-berlin-${count}`, `DAILY 09:00 Europe/Berlin, ${count} occurrences`,
      BERLIN, '20240101T090000', 'FREQ=DAILY', count, Math.min(count, 1000)),
    group: 'scaling',
    libs: OURS,
  })),

  // The cost of single calls.
  {
    id: 'iterator-next',
    group: 'calls',
    title: 'iterator(0).next(buffer) over DAILY;COUNT=100000 Europe/Berlin, per call',
    start: { tzid: BERLIN, wall: '20240101T090000' },
    rule: sized('FREQ=DAILY;COUNT=100000', 'FREQ=DAILY;COUNT=1000'),
    query: { kind: 'iterate' },
    n: sized(100000, 1000),
    libs: OURS,
  },
  {
    id: 'getter',
    group: 'calls',
    title: 'rule.frequency (getter), per call',
    query: { kind: 'getter' },
    n: sized(1000000, 10000),
    libs: ['vorelane', 'js'],
    unit: 'call',
  },
  {
    id: 'new-rrule',
    group: 'calls',
    title: 'new RRule(WEEKLY, 1, 10), per call',
    query: { kind: 'new-rrule' },
    n: sized(100000, 1000),
    libs: ['vorelane', 'rrule', 'ical.js', 'js'],
    unit: 'call',
  },
  {
    id: 'parse-rrule',
    group: 'calls',
    title: 'RRule.parse("FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=10"), per call',
    query: { kind: 'parse-rrule', text: 'RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=10' },
    n: sized(100000, 1000),
    libs: ['vorelane', 'rrule', 'ical.js'],
    unit: 'call',
  },
  {
    id: 'new-rruleset',
    group: 'calls',
    title: 'new RRuleSet(start, "Europe/Berlin", "DATE-TIME", [rule], [], [], []), per call',
    query: { kind: 'new-rruleset' },
    n: sized(100000, 1000),
    libs: ['vorelane', 'js'],
    unit: 'call',
  },
];

// The rule of a workload as a document: DTSTART line, RRULE line.
function documentOf(w, mode) {
  const { tzid, wall } = w.start;
  const dtstart = tzid === 'UTC' ? `DTSTART:${wall}Z` : `DTSTART;TZID=${tzid}:${wall}`;
  return `${dtstart}\nRRULE:${w.rule[mode]}`;
}

function queryOf(w, mode) {
  return mode === 'smoke' && w.smokeQuery ? w.smokeQuery : w.query;
}

// Deterministic RRULE values for the reading workload: every part, lists, ordinals, UNTIL.
function ruleTexts(count) {
  let seed = 0x5eed1234;
  const random = () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));
  const pick = (list) => list[int(0, list.length - 1)];
  const some = (make, max) => {
    const values = new Set();
    const k = int(1, max);
    while (values.size < k) values.add(make());
    return [...values].join(',');
  };
  const days = ['MO', 'TU', 'WE', 'TH', 'FR', 'SA', 'SU'];
  const pad = (v) => String(v).padStart(2, '0');
  const out = [];
  for (let i = 0; i < count; i++) {
    const freq = pick(['YEARLY', 'MONTHLY', 'WEEKLY', 'DAILY', 'HOURLY', 'MINUTELY']);
    const parts = [`FREQ=${freq}`];
    if (random() < 0.5) parts.push(`INTERVAL=${int(2, 12)}`);
    if (random() < 0.4) parts.push(`COUNT=${int(1, 1000)}`);
    else if (random() < 0.5) {
      parts.push(`UNTIL=${int(2025, 2099)}${pad(int(1, 12))}${pad(int(1, 28))}T` +
        `${pad(int(0, 23))}${pad(int(0, 59))}00Z`);
    }
    if (freq === 'MONTHLY' || freq === 'YEARLY') {
      if (random() < 0.5) {
        parts.push(`BYDAY=${some(() => `${pick(['', '1', '2', '-1', '3', '-2'])}${pick(days)}`, 3)}`);
      } else {
        parts.push(`BYMONTHDAY=${some(() => pick([int(1, 28), -int(1, 7)]), 3)}`);
      }
    } else if (random() < 0.6) {
      parts.push(`BYDAY=${some(() => pick(days), 4)}`);
    }
    if (freq === 'YEARLY' && random() < 0.7) parts.push(`BYMONTH=${some(() => int(1, 12), 3)}`);
    if (freq !== 'HOURLY' && freq !== 'MINUTELY' && random() < 0.5) {
      parts.push(`BYHOUR=${some(() => int(0, 23), 3)}`);
    }
    if (freq !== 'MINUTELY' && random() < 0.3) parts.push(`BYMINUTE=${some(() => int(0, 59), 2)}`);
    if ((freq === 'MONTHLY' || freq === 'WEEKLY') && random() < 0.25) {
      parts.push(`BYSETPOS=${some(() => pick([1, 2, -1, -2]), 2)}`);
    }
    if (random() < 0.2) parts.push(`WKST=${pick(['MO', 'SU', 'SA'])}`);
    out.push(`RRULE:${parts.join(';')}`);
  }
  return out;
}

module.exports = { workloads, documentOf, queryOf, ruleTexts, ALL };
