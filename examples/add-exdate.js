'use strict';
// Excluding dates from a set you already have. A set never changes under you (only
// setFromString changes one, below), so excluding means making a new set: from the old one's
// getters, or from its text with an EXDATE line added.
//
// An EXDATE removes an occurrence at exactly its instant, to the second. A DATE-TIME start
// needs DATE-TIME exdates, a DATE start DATE exdates; a floating exdate is read in its own
// TZID, or else in the set's zone.
const { ExDate, RRuleSet } = require('..');
const { isFloating, join, split, toISO, toUTC } = require('./tuples.js');

// The set has no getter for the VALUE parameter of its DTSTART; it shows in the printed DTSTART
// line. Carried over, the new set prints the same DTSTART line as the old one.
function dtstartValueType(set) {
  const line = set.toString().split('\n', 1)[0];
  const match = /;VALUE=([^;:]*)/.exec(line);
  return match ? match[1] : null;
}

// A new set: the old one's contents and one more EXDATE of `values` (a date-time list, or an
// array of tuples). Floating values need a zone: `tzid`, by default the set's, which the
// printed EXDATE line then names. UTC values and dates need none (and other programs refuse a
// TZID beside a UTC value). The constructor checks the kind of the values against the start:
// "EXDATE value type does not match DTSTART value type".
function withExdates(set, values, tzid) {
  const list = Array.isArray(values) ? join(values) : values;
  const zone = tzid !== undefined ? tzid : (split(list).some(isFloating) ? set.tzid : null);
  return new RRuleSet(set.dtstart, set.tzid, dtstartValueType(set), set.rrules, set.exrules,
    [...set.exdates, new ExDate(list, zone)], set.rdates);
}

// Excludes occurrences as the set returned them. An occurrence's offset is ignored on input,
// so its wall time would be read in the set's zone: wrong for an RDATE given in another zone.
// As UTC, the instant is exact whatever the zone.
function withoutOccurrences(set, occurrences) {
  return withExdates(set, occurrences.map(toUTC));
}

// The same through text: the document reader applies the kind rules and throws.
function withExdateLine(set, line) {
  return RRuleSet.parse(`${set.toString()}\n${line}`);
}

module.exports = { dtstartValueType, withExdates, withoutOccurrences, withExdateLine };

if (require.main === module) {
  // Month, day, time and offset of each occurrence; the EXDATE lines of the set.
  const short = (o) => toISO(o).slice(5, 16).replace('T', ' ') + toISO(o).slice(19);
  const print = (title, set) => {
    console.log(`${title}:`);
    for (const line of set.toString().split('\n')) {
      if (line.startsWith('EXDATE')) console.log(`  ${line}`);
    }
    console.log(`  ${split(set.all()).map(short).join('  ')}`);
  };
  const weekly = RRuleSet.parse([
    'DTSTART;TZID=Europe/Berlin:20240318T100000',
    'RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=4',
    'RDATE;TZID=America/New_York:20240330T100000',
  ].join('\n'));
  print('The set', weekly);
  print('Easter Monday off (floating, in the set\'s zone)',
    withExdates(weekly, [Int32Array.of(2024, 4, 1, 10, 0, 0, -1)]));
  const newYork = split(weekly.all())[2];
  print(`${toISO(newYork)} off (an occurrence, as UTC)`, withoutOccurrences(weekly, [newYork]));
  print('The same through text', withExdateLine(weekly, 'EXDATE:20240330T140000Z'));

  // setFromString changes the set in place, applies no kind rule and reports nothing: a DATE
  // EXDATE in this DATE-TIME set is kept, excludes no occurrence (none is at midnight), and
  // the printed set no longer reads back.
  const copy = RRuleSet.parse(weekly.toString());
  copy.setFromString('EXDATE;VALUE=DATE:20240401');
  console.log(`setFromString with a DATE: ${copy.all().length / 7} occurrences, as before`);
  try {
    RRuleSet.parse(copy.toString());
  } catch (error) {
    console.log(`and RRuleSet.parse(copy.toString()) throws: ${error.message}`);
  }
}
