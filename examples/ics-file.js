'use strict';
// Reading the rule of an event from an .ics file.
//
// RRuleSet.parse reads a rule-set document, not a calendar file. It skips lines of other
// properties, but it still reads each of them as a line: it does not unfold continuation
// lines, it refuses a line with more than one colon (a DESCRIPTION with a time or a URL, an
// ORGANIZER with mailto:), and it takes parameter values literally, quotes included. A file
// also holds DTSTART and RRULE lines of its own inside VTIMEZONE, which are not the event's.
// So the glue below unfolds the file, finds each VEVENT, and hands RRuleSet.parse only that
// event's DTSTART, RRULE, EXRULE, RDATE and EXDATE lines, with their TZID and VALUE.
//
//   node examples/ics-file.js [file.ics]     # by default examples/fixtures/team-sync.ics
const fs = require('node:fs');
const path = require('node:path');
const { RRuleSet } = require('..');
const { isDate, split, toDate, toISO } = require('./tuples.js');

const RULE_PROPERTIES = new Set(['DTSTART', 'RRULE', 'EXRULE', 'RDATE', 'EXDATE']);

// A long line is folded by a line break and one space or tab. Unfolding works on the bytes,
// before decoding: a producer may fold inside a multi-byte UTF-8 character.
function unfold(bytes) {
  const blank = (byte) => byte === 0x20 || byte === 0x09;
  const kept = [];
  for (let i = 0; i < bytes.length; i++) {
    if (bytes[i] === 0x0d && bytes[i + 1] === 0x0a && blank(bytes[i + 2])) i += 2;
    else if (bytes[i] === 0x0a && blank(bytes[i + 1])) i += 1; // saved with bare line feeds
    else kept.push(bytes[i]);
  }
  return Buffer.from(kept).toString('utf8');
}

// One content line: NAME;PARAM=value;PARAM="quoted value":value. Colons and semicolons inside
// quotes belong to the parameter; the value is everything after the first colon outside them.
function parseLine(line) {
  let quoted = false;
  let colon = -1;
  for (let i = 0; i < line.length && colon < 0; i++) {
    if (line[i] === '"') quoted = !quoted;
    else if (line[i] === ':' && !quoted) colon = i;
  }
  if (colon < 0) throw new SyntaxError(`not a content line: ${line}`);
  const [name, ...rawParams] = line.slice(0, colon).match(/(?:[^;"]|"[^"]*")+/g) || [''];
  const params = new Map();
  for (const param of rawParams) {
    const eq = param.indexOf('=');
    if (eq < 1) continue;
    params.set(param.slice(0, eq).toUpperCase(), param.slice(eq + 1).replace(/^"(.*)"$/, '$1'));
  }
  return { name: name.toUpperCase(), params, value: line.slice(colon + 1) };
}

// The properties of each VEVENT, without those of the components inside it (VALARM).
function events(text) {
  const found = [];
  let current = null;
  let depth = 0;
  for (const line of text.split(/\r?\n/)) {
    if (line.trim() === '') continue;
    const property = parseLine(line);
    const component = property.value.trim().toUpperCase();
    if (property.name === 'BEGIN') {
      if (current) depth += 1;
      else if (component === 'VEVENT') current = [];
    } else if (property.name === 'END' && current) {
      if (depth > 0) depth -= 1;
      else if (component === 'VEVENT') {
        found.push(current);
        current = null;
      }
    } else if (current && depth === 0) {
      current.push(property);
    }
  }
  return found;
}

// TEXT values escape commas, semicolons, backslashes and line breaks.
const unescapeText = (value) => value.replace(/\\([\\,;nN])/g,
  (_, c) => (c === 'n' || c === 'N' ? '\n' : c));

// The rule-set document of one event: its own rule lines, with only the parameters the
// reader uses.
function ruleDocument(properties) {
  const lines = [];
  for (const { name, params, value } of properties) {
    if (!RULE_PROPERTIES.has(name)) continue;
    const kept = ['TZID', 'VALUE'].filter((key) => params.has(key));
    lines.push(`${name}${kept.map((key) => `;${key}=${params.get(key)}`).join('')}:${value}`);
  }
  return lines.join('\n');
}

// The events of a file (its bytes) that carry a rule, each with its summary and rule set.
// An event with RECURRENCE-ID changes one occurrence of another event: it is not a series of
// its own, and applying it is left out here.
function readIcs(bytes) {
  return events(unfold(bytes))
    .filter((properties) => !properties.some(({ name }) => name === 'RECURRENCE-ID'))
    .filter((properties) => properties.some(({ name }) => name === 'RRULE' || name === 'RDATE'))
    .map((properties) => {
      const get = (wanted) => properties.find(({ name }) => name === wanted);
      const document = ruleDocument(properties);
      return {
        uid: get('UID') ? get('UID').value : null,
        summary: get('SUMMARY') ? unescapeText(get('SUMMARY').value) : null,
        document,
        set: RRuleSet.parse(document),
      };
    });
}

module.exports = { unfold, parseLine, events, unescapeText, ruleDocument, readIcs };

if (require.main === module) {
  const file = process.argv[2] || path.join(__dirname, 'fixtures', 'team-sync.ics');
  for (const { summary, document, set } of readIcs(fs.readFileSync(file))) {
    console.log(`${summary}\n${document.replace(/^/gm, '  ')}`);
    // At most 100: the rule of a file may have no end.
    for (const occurrence of split(set.all(100))) {
      const utc = isDate(occurrence) ? '' : toDate(occurrence).toISOString().replace('.000', '');
      console.log(`  ${toISO(occurrence)}${utc && `  ${utc}`}`);
    }
  }
}
