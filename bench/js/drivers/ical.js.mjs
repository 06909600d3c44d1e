// The npm package ical.js. It has no zone data: each zone must be registered from a VTIMEZONE
// (vtimezones.mjs), and the start made as an ICAL.Time in that zone; a TZID it does not know
// reads as floating time. Occurrences come one at a time from Recur.iterator(start); each
// one's instant is toUnixTime(), which is where ical.js applies the zone, so the timed run
// asks it of every occurrence. It has no between(): the window is found by iterating from the
// start, as its users do.
import ICAL from 'ical.js';
import { VTIMEZONES } from '../vtimezones.mjs';
import { wallFields, utcSeconds, repeat, packageVersion } from './common.mjs';

const version = packageVersion('ical.js');

export const info = { name: 'ical.js', version };

const zones = new Map();
function zone(tzid) {
  if (tzid === 'UTC') return ICAL.Timezone.utcTimezone;
  if (!zones.has(tzid)) {
    if (!VTIMEZONES[tzid]) return null;
    const tz = new ICAL.Timezone(new ICAL.Component(ICAL.parse(VTIMEZONES[tzid])));
    ICAL.TimezoneService.register(tz);
    zones.set(tzid, tz);
  }
  return zones.get(tzid);
}

function startOf(w) {
  const tz = zone(w.start.tzid);
  if (!tz) return null;
  const [year, month, day, hour, minute, second] = wallFields(w.start.wall);
  return ICAL.Time.fromData({ year, month, day, hour, minute, second }, tz);
}

export function prepare(w, { query, n, texts, mode }) {
  switch (query.kind) {
    case 'all': {
      const start = startOf(w);
      if (!start) return { skip: `no VTIMEZONE for ${w.start.tzid}` };
      const recur = ICAL.Recur.fromString(w.rule[mode]);
      return {
        run: () => {
          const it = recur.iterator(start);
          const out = [];
          for (let t = it.next(); t; t = it.next()) out.push(t.toUnixTime());
          return out;
        },
        keys: (r) => r,
      };
    }
    case 'between': {
      const start = startOf(w);
      if (!start) return { skip: `no VTIMEZONE for ${w.start.tzid}` };
      const recur = ICAL.Recur.fromString(w.rule[mode]);
      const after = utcSeconds(query.after);
      const before = utcSeconds(query.before);
      const inside = query.inclusive ? (s) => s >= after && s <= before : (s) => s > after &&
        s < before;
      return {
        run: () => {
          const it = recur.iterator(start);
          const out = [];
          for (let t = it.next(); t; t = it.next()) {
            const s = t.toUnixTime();
            if (s > before || (!query.inclusive && s === before)) break;
            if (inside(s)) out.push(s);
          }
          return out;
        },
        keys: (r) => r,
      };
    }
    case 'read-print':
      return {
        run: () => texts.map((t) => ICAL.Recur.fromString(t.slice('RRULE:'.length)).toString()),
        keys: (r) => r,
      };
    case 'new-rrule':
      return {
        run: () => repeat(n, () => new ICAL.Recur({ freq: 'WEEKLY', interval: 1, count: 10 })),
        keys: () => null,
      };
    case 'parse-rrule': {
      const text = query.text.slice('RRULE:'.length);
      return { run: () => repeat(n, () => ICAL.Recur.fromString(text)), keys: () => null };
    }
    default:
      return { skip: `no ${query.kind} in ical.js` };
  }
}
