'use strict';
// Date-time tuples to and from JavaScript Dates and ISO 8601 text. The other examples use these
// helpers; copy what you need into your own code (they are not part of the package).
//
// A tuple is [year, month, day, hour, minute, second, offset]. Three kinds, told apart by the
// -1 markers:
//   DATE        hour -1             '2024-03-31'
//   floating    offset -1           '2024-03-31T02:30:00'          (a wall time, no zone)
//   with offset any other offset    '2024-03-31T02:30:00Z'         (offset 0: UTC)
//                                   '2024-03-31T03:30:00+02:00'
//                                   '1890-01-01T12:00:00+00:53:28' (Berlin's mean solar time)
// Only the last kind is an instant, so only it converts to a Date. An offset with seconds is
// printed with its seconds so that the text reads back to the same tuple; `new Date()` cannot
// read that form (it gives an invalid Date), toDate(fromISO(text)) can.
//
// On input the package applies only offset 0: any other offset is carried but ignored, and
// the wall time is read in the zone of the set (or RDate, ExDate) it is given to. To hand an
// instant to the package, give it as UTC: toUTC(tuple) or fromDate(date).
const { RRuleSet } = require('..');

const DAY_MS = 86400000;

const date = (year, month, day) => Int32Array.of(year, month, day, -1, -1, -1, -1);
const floating = (year, month, day, hour = 0, minute = 0, second = 0) =>
  Int32Array.of(year, month, day, hour, minute, second, -1);
const utc = (year, month, day, hour = 0, minute = 0, second = 0) =>
  Int32Array.of(year, month, day, hour, minute, second, 0);

const isDate = (tuple) => tuple[3] === -1;
const isFloating = (tuple) => !isDate(tuple) && tuple[6] === -1;

// Milliseconds since the epoch of a wall time read as if it were UTC. Date.UTC would read the
// years 0 to 99 as 1900 to 1999; setUTCFullYear does not.
function wallMs(year, month, day, hour = 0, minute = 0, second = 0) {
  const d = new Date(0);
  d.setUTCFullYear(year, month - 1, day);
  d.setUTCHours(hour, minute, second, 0);
  return d.getTime();
}

// The instant of a tuple with an offset (an occurrence, a UTC value).
function toDate(tuple) {
  if (isDate(tuple) || isFloating(tuple)) {
    throw new TypeError(`${toISO(tuple)} is a ${isDate(tuple) ? 'DATE' : 'floating time'}, ` +
      'not an instant: read it in a zone first (RRuleSet.between does)');
  }
  const [year, month, day, hour, minute, second, offset] = tuple;
  return new Date(wallMs(year, month, day, hour, minute, second) - offset * 1000);
}

// A Date as a UTC tuple, the one form the package reads as an instant whatever the zone.
// Milliseconds are dropped: tuples hold whole seconds.
function fromDate(when) {
  const ms = when.getTime();
  if (!Number.isFinite(ms)) throw new RangeError('invalid Date');
  const d = new Date(Math.floor(ms / 1000) * 1000);
  return utc(d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate(),
    d.getUTCHours(), d.getUTCMinutes(), d.getUTCSeconds());
}

// The same instant as a UTC tuple; DATE and floating values are returned unchanged (copied).
const toUTC = (tuple) => (isDate(tuple) || isFloating(tuple)
  ? Int32Array.from(tuple.subarray(0, 7)) : fromDate(toDate(tuple)));

const pad = (n, width = 2) => String(n).padStart(width, '0');
// Years outside 0 to 9999 take a sign and six digits, as Date#toISOString writes them.
const year4 = (y) => (y >= 0 && y <= 9999 ? pad(y, 4) : (y < 0 ? '-' : '+') + pad(Math.abs(y), 6));

function offsetText(offset) {
  if (offset === 0) return 'Z';
  const abs = Math.abs(offset);
  const [h, m, s] = [Math.floor(abs / 3600), Math.floor(abs / 60) % 60, abs % 60];
  return `${offset < 0 ? '-' : '+'}${pad(h)}:${pad(m)}${s ? `:${pad(s)}` : ''}`;
}

function toISO(tuple) {
  const [year, month, day, hour, minute, second, offset] = tuple;
  const text = `${year4(year)}-${pad(month)}-${pad(day)}`;
  if (hour === -1) return text;
  const time = `${text}T${pad(hour)}:${pad(minute)}:${pad(second)}`;
  return offset === -1 ? time : time + offsetText(offset);
}

const ISO = new RegExp('^([+-]\\d{6}|\\d{4})-(\\d{2})-(\\d{2})' +
  '(?:T(\\d{2}):(\\d{2}):(\\d{2})(Z|([+-])(\\d{2}):(\\d{2})(?::(\\d{2}))?)?)?$');

// The inverse of toISO. '+00:00' reads as offset 0, so it prints back as 'Z'. Fractions of a
// second, basic forms without separators and week dates are refused rather than guessed at.
function fromISO(text) {
  const m = ISO.exec(text);
  if (!m) throw new SyntaxError(`not an ISO 8601 date or date-time this helper reads: ${text}`);
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (m[4] === undefined) return date(year, month, day);
  const [hour, minute, second] = [Number(m[4]), Number(m[5]), Number(m[6])];
  let offset = -1;
  if (m[7] === 'Z') offset = 0;
  else if (m[7] !== undefined) {
    const seconds = Number(m[9]) * 3600 + Number(m[10]) * 60 + Number(m[11] || 0);
    offset = m[8] === '-' ? -seconds : seconds;
  }
  return Int32Array.of(year, month, day, hour, minute, second, offset);
}

// A date-time list (7 numbers per value, back to back) as an array of tuples (copies).
function split(list) {
  const out = [];
  for (let i = 0; i < list.length; i += 7) out.push(list.slice(i, i + 7));
  return out;
}

// Tuples back into one date-time list, for RDate and ExDate.
function join(tuples) {
  const list = new Int32Array(7 * tuples.length);
  tuples.forEach((tuple, i) => list.set(tuple.subarray(0, 7), 7 * i));
  return list;
}

module.exports = {
  DAY_MS, date, floating, utc, isDate, isFloating, wallMs, toDate, fromDate, toUTC, toISO,
  fromISO, split, join,
};

if (require.main === module) {
  // Each kind, printed and read back.
  for (const text of ['2024-03-31', '2024-03-31T02:30:00', '2024-03-31T00:30:00Z',
    '2024-03-31T03:30:00+02:00', '2024-11-03T01:30:00-04:00', '1890-01-01T12:00:00+00:53:28']) {
    const tuple = fromISO(text);
    const instant = isDate(tuple) || isFloating(tuple) ? '-' : toDate(tuple).toISOString();
    console.log(`${text.padEnd(28)} [${tuple.join(', ')}] ${instant}`);
  }
  // Occurrences carry the offset in force. A floating 02:30 in Berlin on the day the clocks go
  // forward falls into the gap and moves to 03:30 summer time; in 1890 Berlin kept local mean
  // time.
  console.log();
  for (const document of [
    'DTSTART;TZID=Europe/Berlin:20240330T023000\nRRULE:FREQ=DAILY;COUNT=2',
    'DTSTART;TZID=Europe/Berlin:18900101T120000\nRRULE:FREQ=DAILY;COUNT=1',
  ]) {
    for (const occurrence of split(RRuleSet.parse(document).all())) {
      console.log(`${toISO(occurrence).padEnd(28)} ${toDate(occurrence).toISOString()}`);
    }
  }
  const now = new Date('2024-03-31T00:30:00.750Z');
  console.log(`\nfromDate(${now.toISOString()}) = [${fromDate(now).join(', ')}]`);
}
