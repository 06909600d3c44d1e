// Helpers the drivers share: wall-time text, UTC seconds, tuple reading, versions.
import { readFileSync } from 'node:fs';

// "20240101T090000" -> [2024, 1, 1, 9, 0, 0]
export function wallFields(wall) {
  const m = /^(\d{4})(\d\d)(\d\d)T(\d\d)(\d\d)(\d\d)$/.exec(wall);
  if (!m) throw new Error(`bad wall time ${wall}`);
  return m.slice(1).map(Number);
}

// Seconds since 1970 of a UTC [y, m, d, h, min, s] (any year Date can hold).
export function utcSeconds([y, mo, d, h, mi, s]) {
  const date = new Date(0);
  date.setUTCFullYear(y, mo - 1, d);
  date.setUTCHours(h, mi, s, 0);
  return date.getTime() / 1000;
}

export function utcDate(fields) {
  return new Date(utcSeconds(fields) * 1000);
}

// Instants (seconds) of a flat list of [y, m, d, h, min, s, offset] tuples.
export function tupleInstants(tuples) {
  const out = new Array(tuples.length / 7);
  for (let i = 0, k = 0; i < tuples.length; i += 7, k++) {
    out[k] = utcSeconds([tuples[i], tuples[i + 1], tuples[i + 2], tuples[i + 3], tuples[i + 4],
      tuples[i + 5]]) - tuples[i + 6];
  }
  return out;
}

// Time repeated calls of `once`; the last result is returned so nothing is optimised away.
export function repeat(count, once) {
  let last;
  for (let i = 0; i < count; i++) last = once(i);
  return last;
}

// The installed version of an npm package (read from its package.json in node_modules).
export function packageVersion(name) {
  const url = new URL(`../../../node_modules/${name}/package.json`, import.meta.url);
  return JSON.parse(readFileSync(url, 'utf8')).version;
}
