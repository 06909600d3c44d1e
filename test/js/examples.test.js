'use strict';
// The recipes of the README and their files in examples/: each file runs as a program and
// prints what the README shows, the README's code lines still occur in the files they quote,
// and the functions the files export give the results worked out by hand.
//
// Expected instants were checked apart from this package with Python's zoneinfo (for example
// python3 -c "from zoneinfo import ZoneInfo; from datetime import datetime, timezone;
// print(datetime(2024, 3, 31, 2, 30, tzinfo=ZoneInfo('Europe/Berlin')).astimezone(timezone.utc))")
// and the recurrences with python-dateutil; the calendar reasoning is noted where it is not
// plain.
//
// The examples load the package as require('..'), so this file does too: both then hold the
// same classes.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

// Another node like this one (VORELANE_NODE under qemu-user: see helpers.js).
const nodeCommand = process.env.VORELANE_NODE || process.execPath;

const root = path.join(__dirname, '..', '..');
const examples = path.join(root, 'examples');
const { RRule, RRuleSet, RDate, ExDate, Frequency, Weekday } = require(root);

const tuples = require('../../examples/tuples.js');
const { nextOccurrences } = require('../../examples/next-occurrences.js');
const { windowOf, monthOccurrences } = require('../../examples/month-window.js');
const addExdate = require('../../examples/add-exdate.js');
const { weeklyMeeting, schedule } = require('../../examples/weekly-meeting.js');
const { firstMondays, FIRST_MONDAYS_2024 } = require('../../examples/all-day.js');
const ics = require('../../examples/ics-file.js');

const { date, floating, utc, split, join, toISO, fromISO, toDate, fromDate, toUTC } = tuples;

// Occurrences as ISO text, the form the expectations below are written in.
const iso = (list) => split(list).map(toISO);

// Runs an example as `node examples/<file> args...` in a host zone far from the ones used, so
// that nothing depends on the zone of the machine.
function run(file, args = []) {
  return spawnSync(nodeCommand, [path.join(root, file), ...args], {
    cwd: root, encoding: 'utf8', env: { ...process.env, TZ: 'Pacific/Chatham' },
  });
}

const COMMAND_AND_OUTPUT = /`node (examples\/[\w-]+\.js)([^`]*)`\s+prints:\s*```text\n([\s\S]*?)```/g;

// The Recipes section of the README, one entry per "### " heading: the example file it points
// to, its js code blocks, and the commands shown with their output.
function readmeRecipes() {
  const readme = fs.readFileSync(path.join(root, 'README.md'), 'utf8');
  const start = readme.indexOf('\n## Recipes\n');
  assert.ok(start >= 0, 'the README has a Recipes section');
  const end = readme.indexOf('\n## ', start + 1);
  const section = readme.slice(start, end < 0 ? undefined : end);
  return section.split('\n### ').slice(1).map((chunk) => ({
    title: chunk.slice(0, chunk.indexOf('\n')),
    file: (/\]\((examples\/[\w-]+\.js)\)/.exec(chunk) || [])[1],
    code: [...chunk.matchAll(/```js\n([\s\S]*?)```/g)].map((m) => m[1]),
    runs: [...chunk.matchAll(COMMAND_AND_OUTPUT)]
      .map((m) => ({ file: m[1], args: m[2].trim().split(/\s+/).filter(Boolean), output: m[3] })),
  }));
}

// A code line without its trailing comment and surrounding blanks, the package named as
// users name it.
const codeLine = (line) => line.replace(/\s+\/\/ .*$/, '').trim().replace("require('vorelane')",
  "require('..')");

test('README recipes: every example has one, each shows code and output', () => {
  const recipes = readmeRecipes();
  const files = fs.readdirSync(examples).filter((name) => name.endsWith('.js') && name !== 'demo.js')
    .map((name) => `examples/${name}`).sort();
  assert.deepStrictEqual(recipes.map((r) => r.file).sort(), files);
  for (const recipe of recipes) {
    assert.ok(recipe.code.length > 0, `${recipe.title}: a js block`);
    assert.ok(recipe.runs.length > 0, `${recipe.title}: a command and its output`);
    for (const { file } of recipe.runs) assert.strictEqual(file, recipe.file, recipe.title);
  }
});

test('README recipes: each quoted code line occurs in the example file', () => {
  for (const recipe of readmeRecipes()) {
    const source = fs.readFileSync(path.join(root, recipe.file), 'utf8').split('\n').map(codeLine);
    for (const block of recipe.code) {
      for (const line of block.split('\n').map(codeLine)) {
        if (line === '' || line.startsWith('//')) continue;
        assert.ok(source.some((have) => have.includes(line)),
          `${recipe.file} no longer has the README line: ${line}`);
      }
    }
  }
});

test('README recipes: each command exits 0 and prints what the README shows', () => {
  for (const recipe of readmeRecipes()) {
    for (const { file, args, output } of recipe.runs) {
      const result = run(file, args);
      assert.strictEqual(result.stderr, '', `${file} ${args.join(' ')}: stderr`);
      assert.strictEqual(result.status, 0, `${file} ${args.join(' ')}: exit status`);
      assert.strictEqual(result.stdout, output, `${file} ${args.join(' ')}: output`);
    }
  }
});

test('examples that read the clock or arguments run without them too', () => {
  // After the present moment: whatever it is, five Tuesdays at 10:00 Berlin time after it.
  const next = run('examples/next-occurrences.js');
  assert.strictEqual(next.status, 0, next.stderr);
  const [head, ...lines] = next.stdout.trim().split('\n');
  const now = Date.parse(/^After (\S+):$/.exec(head)[1]);
  const found = lines.slice(0, 5).map((line) => fromISO(line.trim().split(/\s+/)[0]));
  assert.strictEqual(found.length, 5);
  for (const tuple of found) {
    assert.ok(toDate(tuple).getTime() > now, toISO(tuple));
    const [year, month, day, hour, minute] = tuple;
    assert.deepStrictEqual([new Date(tuples.wallMs(year, month, day)).getUTCDay(), hour, minute],
      [2, 10, 0], toISO(tuple)); // a Tuesday, at 10:00
  }
  assert.strictEqual(run('examples/month-window.js', ['2024', '11']).stdout,
    '2 in 2024-11 (America/New_York):\n  2024-11-01T00:00:00-04:00\n  2024-11-15T00:00:00-05:00\n');
  const named = run('examples/ics-file.js', [path.join(examples, 'fixtures', 'team-sync.ics')]);
  assert.strictEqual(named.status, 0, named.stderr);
  assert.strictEqual(named.stdout, run('examples/ics-file.js').stdout);
  // The demo: Mondays in Berlin, Easter Monday (1 April 2024) excluded.
  const demo = run('examples/demo.js');
  assert.strictEqual(demo.status, 0, demo.stderr);
  assert.match(demo.stdout,
    /2024-03-25 10:00:00 \+01:00 {2}\(09:00 UTC\)\n {2}2024-04-08 10:00:00 \+02:00/);
});

test('tuples: ISO text and tuples round trip, each kind and offset', () => {
  const rows = [
    // [text, tuple]
    ['2024-03-31', [2024, 3, 31, -1, -1, -1, -1]],
    ['2024-03-31T02:30:00', [2024, 3, 31, 2, 30, 0, -1]],
    ['2024-03-31T00:30:00Z', [2024, 3, 31, 0, 30, 0, 0]],
    ['2024-03-31T03:30:00+02:00', [2024, 3, 31, 3, 30, 0, 7200]],
    ['2024-11-03T01:30:00-04:00', [2024, 11, 3, 1, 30, 0, -14400]], // New York, first 01:30
    ['2024-11-03T01:30:00-05:00', [2024, 11, 3, 1, 30, 0, -18000]], // and the second
    ['2024-07-01T12:00:00+05:45', [2024, 7, 1, 12, 0, 0, 20700]], // Kathmandu
    ['2024-07-01T12:00:00-09:30', [2024, 7, 1, 12, 0, 0, -34200]], // Marquesas
    ['1890-01-01T12:00:00+00:53:28', [1890, 1, 1, 12, 0, 0, 3208]], // Berlin mean time
    ['1880-01-01T12:00:00-04:56:02', [1880, 1, 1, 12, 0, 0, -17762]], // New York mean time
    ['0050-06-15T00:00:00Z', [50, 6, 15, 0, 0, 0, 0]],
    ['+010000-01-01T00:00:00Z', [10000, 1, 1, 0, 0, 0, 0]],
  ];
  for (const [text, tuple] of rows) {
    assert.deepStrictEqual(fromISO(text), Int32Array.from(tuple), text);
    assert.strictEqual(toISO(Int32Array.from(tuple)), text);
    // Date reads whole-minute offsets itself: an independent check of toDate.
    if (tuple[3] !== -1 && tuple[6] !== -1 && tuple[6] % 60 === 0) {
      assert.strictEqual(toDate(fromISO(text)).getTime(), new Date(text).getTime(), text);
    }
  }
  // Seconds in an offset: Date cannot read them, toDate can. 12:00 at +00:53:28 is 11:06:32 UTC,
  // 12:00 at -04:56:02 is 16:56:02 UTC.
  assert.ok(Number.isNaN(new Date('1890-01-01T12:00:00+00:53:28').getTime()));
  assert.strictEqual(toDate(fromISO('1890-01-01T12:00:00+00:53:28')).toISOString(),
    '1890-01-01T11:06:32.000Z');
  assert.strictEqual(toDate(fromISO('1880-01-01T12:00:00-04:56:02')).toISOString(),
    '1880-01-01T16:56:02.000Z');
  // A zero offset is UTC however it is written.
  for (const text of ['2024-01-15T10:00:00+00:00', '2024-01-15T10:00:00-00:00']) {
    assert.strictEqual(toISO(fromISO(text)), '2024-01-15T10:00:00Z');
  }
  // A tuple longer than 7 (a caller's iterator buffer) prints by its first 7.
  assert.strictEqual(toISO(Int32Array.of(2024, 1, 2, -1, -1, -1, -1, 99)), '2024-01-02');
});

test('tuples: refusals', () => {
  for (const text of ['20240331', '2024-03-31T02:30', '2024-03-31T02:30:00.5Z',
    '2024-03-31 02:30:00', '2024-03-31T02:30:00+0200', '2024-W13-7', '24-03-31']) {
    assert.throws(() => fromISO(text), SyntaxError, text);
  }
  assert.throws(() => toDate(date(2024, 3, 31)), { name: 'TypeError',
    message: '2024-03-31 is a DATE, not an instant: read it in a zone first (RRuleSet.between does)' });
  assert.throws(() => toDate(floating(2024, 3, 31, 2, 30)), { name: 'TypeError',
    message: '2024-03-31T02:30:00 is a floating time, not an instant: read it in a zone first ' +
      '(RRuleSet.between does)' });
  assert.throws(() => fromDate(new Date(NaN)), RangeError);
});

test('tuples: Dates to UTC tuples and back, milliseconds dropped', () => {
  const rows = [
    // [Date text, UTC tuple]
    ['2024-03-31T00:30:00.750Z', [2024, 3, 31, 0, 30, 0, 0]],
    ['1969-12-31T23:59:59.500Z', [1969, 12, 31, 23, 59, 59, 0]], // before the epoch: not 00:00:00
    ['2024-02-29T23:59:59.999Z', [2024, 2, 29, 23, 59, 59, 0]],
    ['0050-06-15T12:00:00.000Z', [50, 6, 15, 12, 0, 0, 0]],
  ];
  for (const [text, tuple] of rows) {
    assert.deepStrictEqual(fromDate(new Date(text)), Int32Array.from(tuple), text);
    assert.strictEqual(toDate(Int32Array.from(tuple)).getTime(),
      Math.floor(new Date(text).getTime() / 1000) * 1000, text);
  }
  // toUTC keeps the instant and copies DATE and floating values unchanged.
  assert.deepStrictEqual(toUTC(fromISO('2024-11-03T01:30:00-05:00')), utc(2024, 11, 3, 6, 30));
  assert.deepStrictEqual(toUTC(fromISO('1890-01-01T12:00:00+00:53:28')),
    utc(1890, 1, 1, 11, 6, 32));
  const day = date(2024, 3, 31);
  assert.deepStrictEqual(toUTC(day), day);
  assert.notStrictEqual(toUTC(day), day);
  assert.deepStrictEqual(toUTC(floating(2024, 3, 31, 2, 30)), floating(2024, 3, 31, 2, 30));
  // split and join are inverses.
  const list = Int32Array.of(...date(2024, 1, 1), ...utc(2024, 1, 2, 3, 4, 5));
  assert.deepStrictEqual(join(split(list)), list);
  assert.deepStrictEqual(split(new Int32Array(0)), []);
});

test('tuples: occurrences on daylight-saving days give the right instants', () => {
  const rows = [
    // [zone, floating start (a DTSTART value), occurrence, its instant]. A wall time in a gap
    // moves forward by the gap; one that occurs twice takes the earlier instant.
    ['Europe/Berlin', '20240331T023000', '2024-03-31T03:30:00+02:00', '2024-03-31T01:30:00Z'],
    ['Europe/Berlin', '20241027T023000', '2024-10-27T02:30:00+02:00', '2024-10-27T00:30:00Z'],
    ['America/New_York', '20240310T023000', '2024-03-10T03:30:00-04:00', '2024-03-10T07:30:00Z'],
    ['America/New_York', '20241103T013000', '2024-11-03T01:30:00-04:00', '2024-11-03T05:30:00Z'],
    ['Australia/Sydney', '20240407T023000', '2024-04-07T02:30:00+11:00', '2024-04-06T15:30:00Z'],
    ['Australia/Sydney', '20241006T023000', '2024-10-06T03:30:00+11:00', '2024-10-05T16:30:00Z'],
    ['Europe/London', '20240115T100000', '2024-01-15T10:00:00Z', '2024-01-15T10:00:00Z'],
    ['Europe/Berlin', '18900101T120000', '1890-01-01T12:00:00+00:53:28', '1890-01-01T11:06:32Z'],
    ['America/New_York', '18800101T120000', '1880-01-01T12:00:00-04:56:02', '1880-01-01T16:56:02Z'],
  ];
  for (const [zone, start, local, instant] of rows) {
    const set = RRuleSet.parse(`DTSTART;TZID=${zone}:${start}\nRRULE:FREQ=DAILY;COUNT=1`);
    const [occurrence] = split(set.all());
    assert.strictEqual(toISO(occurrence), local, `${zone} ${start}`);
    assert.strictEqual(toDate(occurrence).toISOString().replace('.000', ''), instant);
    assert.deepStrictEqual(fromISO(toISO(occurrence)), occurrence);
    // As UTC, the occurrence finds itself again as a bound.
    assert.deepStrictEqual(iso(set.between(toUTC(occurrence), toUTC(occurrence), true)), [local]);
  }
});

test('tuples: an offset tuple handed back is read in the set zone, a UTC one is exact', () => {
  // An RDATE given in New York, in a Berlin set, comes back at New York time: 10:00 at -05:00,
  // 15:00 UTC. Handed back as it is, its 10:00 is read in Berlin (09:00 UTC) and misses.
  const set = new RRuleSet(floating(2024, 1, 15, 9, 0), 'Europe/Berlin', null,
    [RRule.parse('FREQ=DAILY;COUNT=1')], [], [], [new RDate(floating(2024, 1, 20, 10, 0),
      'America/New_York')]);
  const [, newYork] = split(set.all());
  assert.strictEqual(toISO(newYork), '2024-01-20T10:00:00-05:00');
  assert.deepStrictEqual(iso(set.between(newYork, newYork, true)), []);
  assert.deepStrictEqual(iso(set.between(toUTC(newYork), toUTC(newYork), true)),
    ['2024-01-20T10:00:00-05:00']);
});

// Every Tuesday at 10:00 in Berlin from 2 January 2024, without end, 2 April excluded. Berlin
// moves to summer time on 31 March: 10:00 is 09:00 UTC before, 08:00 UTC after.
const standup = RRuleSet.parse([
  'DTSTART;TZID=Europe/Berlin:20240102T100000',
  'RRULE:FREQ=WEEKLY;BYDAY=TU',
  'EXDATE;TZID=Europe/Berlin:20240402T100000',
].join('\n'));

test('next occurrences: after a moment, exclusive unless asked, across the gap and an EXDATE', () => {
  const rows = [
    // [now, count, inclusive, expected]
    ['2024-03-26T09:00:00Z', 5, false, ['2024-04-09T10:00:00+02:00', '2024-04-16T10:00:00+02:00',
      '2024-04-23T10:00:00+02:00', '2024-04-30T10:00:00+02:00', '2024-05-07T10:00:00+02:00']],
    ['2024-03-26T09:00:00Z', 2, true, ['2024-03-26T10:00:00+01:00', '2024-04-09T10:00:00+02:00']],
    ['2024-03-26T08:59:59Z', 1, false, ['2024-03-26T10:00:00+01:00']],
    ['2024-03-26T09:00:01Z', 1, true, ['2024-04-09T10:00:00+02:00']],
    // Before the start: the first ones.
    ['2023-06-01T00:00:00Z', 2, false, ['2024-01-02T10:00:00+01:00', '2024-01-09T10:00:00+01:00']],
    // Far after it (5 and 12 January 2100 are Tuesdays).
    ['2100-01-01T00:00:00Z', 2, false, ['2100-01-05T10:00:00+01:00', '2100-01-12T10:00:00+01:00']],
    ['2024-03-26T09:00:00Z', 0, false, []],
  ];
  for (const [now, count, inclusive, expected] of rows) {
    assert.deepStrictEqual(iso(nextOccurrences(standup, new Date(now), count, { inclusive })),
      expected, `${now} ${count} ${inclusive}`);
  }
  // all() is not the way: it refuses the endless set, and with a limit starts at the start.
  assert.throws(() => standup.all(), /all\(\) needs a limit/);
  assert.strictEqual(toISO(standup.all(5)), '2024-01-02T10:00:00+01:00');
});

test('next occurrences: sparse, ended, all-day and long-running sets', () => {
  // 29 February, every leap year: the window has to grow far past a week.
  const leap = RRuleSet.parse('DTSTART:20240229T120000Z\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29');
  assert.deepStrictEqual(iso(nextOccurrences(leap, new Date('2024-03-01T00:00:00Z'), 3)),
    ['2028-02-29T12:00:00Z', '2032-02-29T12:00:00Z', '2036-02-29T12:00:00Z']);
  // A set that has ended gives what is left, and ends.
  const three = RRuleSet.parse('DTSTART:20240101T090000Z\nRRULE:FREQ=DAILY;COUNT=3');
  assert.deepStrictEqual(iso(nextOccurrences(three, new Date('2024-01-01T12:00:00Z'), 5)),
    ['2024-01-02T09:00:00Z', '2024-01-03T09:00:00Z']);
  assert.deepStrictEqual(iso(nextOccurrences(three, new Date('2024-06-01T00:00:00Z'))), []);
  assert.deepStrictEqual(iso(nextOccurrences(three, new Date('2023-12-01T00:00:00Z'), 1,
    { horizonDays: 1 })), []);
  // A DATE occurrence begins at midnight (in UTC here, the set has no zone): at noon on 4 March
  // that day's has begun, so the next are in May and June (April's is excluded).
  const mondays = RRuleSet.parse(FIRST_MONDAYS_2024);
  assert.deepStrictEqual(iso(nextOccurrences(mondays, new Date('2024-03-04T12:00:00Z'))),
    ['2024-05-06', '2024-06-03']);
  assert.deepStrictEqual(iso(nextOccurrences(mondays, new Date('2024-03-04T00:00:00Z'), 1,
    { inclusive: true })), ['2024-03-04']);
  // Every minute since 1970: the next ones, found without walking 28 million before them.
  const minutely = RRuleSet.parse('DTSTART:19700101T000000Z\nRRULE:FREQ=MINUTELY');
  assert.deepStrictEqual(iso(nextOccurrences(minutely, new Date('2024-03-26T09:00:30Z'), 2)),
    ['2024-03-26T09:01:00Z', '2024-03-26T09:02:00Z']);
});

test('month window: months tile the year in the set zone', () => {
  // Every day at midnight in Berlin, all of 2024 (366 days): each month holds its own days,
  // from the 1st at midnight, and the months together hold the year, each day once.
  const days = RRuleSet.parse('DTSTART;TZID=Europe/Berlin:20240101T000000\nRRULE:FREQ=DAILY;COUNT=366');
  const lengths = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  const months = lengths.map((_, i) => monthOccurrences(days, 2024, i + 1));
  assert.deepStrictEqual(months.map((m) => m.length / 7), lengths);
  assert.deepStrictEqual(months.map((m) => toISO(m).slice(0, 10)),
    lengths.map((_, i) => `2024-${String(i + 1).padStart(2, '0')}-01`));
  assert.deepStrictEqual(join(months.flatMap(split)), days.all());
  // Berlin changes at 02:00 and 03:00: midnight of 31 March is still winter time, midnight of
  // 27 October still summer time.
  const offsets = (m) => split(m).map((t) => t[6]);
  assert.deepStrictEqual(offsets(months[2]), Array(31).fill(3600));
  assert.deepStrictEqual(offsets(months[3]), Array(30).fill(7200));
  assert.deepStrictEqual(offsets(months[9]), [...Array(27).fill(7200), ...Array(4).fill(3600)]);
  assert.deepStrictEqual(iso(monthOccurrences(days, 2025, 1)), []);
  assert.deepStrictEqual(iso(monthOccurrences(days, 2023, 12)), []);
});

test('month window: the edges between() alone gets wrong, and zones', () => {
  const rent = RRuleSet.parse('DTSTART;TZID=America/New_York:20240101T000000\n' +
    'RRULE:FREQ=MONTHLY;BYMONTHDAY=1,15');
  const [march, april] = [date(2024, 3, 1), date(2024, 4, 1)];
  assert.deepStrictEqual(iso(rent.between(march, april)), ['2024-03-15T00:00:00-04:00']);
  assert.deepStrictEqual(iso(rent.between(march, april, true)), ['2024-03-01T00:00:00-05:00',
    '2024-03-15T00:00:00-04:00', '2024-04-01T00:00:00-04:00']);
  assert.deepStrictEqual(iso(monthOccurrences(rent, 2024, 3)),
    ['2024-03-01T00:00:00-05:00', '2024-03-15T00:00:00-04:00']);
  // December's window ends in the next year.
  assert.deepStrictEqual(iso(monthOccurrences(rent, 2024, 12)),
    ['2024-12-01T00:00:00-05:00', '2024-12-15T00:00:00-05:00']);
  // An empty or reversed window is empty, even with an occurrence on the bound.
  assert.deepStrictEqual(iso(windowOf(rent, march, march)), []);
  assert.deepStrictEqual(iso(windowOf(rent, april, march)), []);
  assert.deepStrictEqual(iso(windowOf(rent, march, date(2024, 3, 2))),
    ['2024-03-01T00:00:00-05:00']);
  // In Asuncion the clocks went from 00:00 to 01:00 on 1 October 2023: that day's midnight is
  // 01:00 (-03:00), for the bound and the occurrence alike, and it belongs to October.
  const asuncion = RRuleSet.parse('DTSTART;TZID=America/Asuncion:20230901T000000\nRRULE:FREQ=DAILY');
  const september = iso(monthOccurrences(asuncion, 2023, 9));
  const october = iso(monthOccurrences(asuncion, 2023, 10));
  assert.deepStrictEqual([september.length, september[29], october.length, october[0], october[1]],
    [30, '2023-09-30T00:00:00-04:00', 31, '2023-10-01T01:00:00-03:00', '2023-10-02T00:00:00-03:00']);
  // Without a zone a month runs in UTC.
  const utcSet = RRuleSet.parse('DTSTART:20240131T230000Z\nRRULE:FREQ=DAILY;COUNT=3');
  assert.deepStrictEqual([1, 2].map((month) => iso(monthOccurrences(utcSet, 2024, month))),
    [['2024-01-31T23:00:00Z'], ['2024-02-01T23:00:00Z', '2024-02-02T23:00:00Z']]);
  // All-day: April's first Monday is excluded, May's is there.
  const mondays = RRuleSet.parse(FIRST_MONDAYS_2024);
  assert.deepStrictEqual([4, 5].map((month) => iso(monthOccurrences(mondays, 2024, month))),
    [[], ['2024-05-06']]);
});

// Mondays at 10:00 in Berlin from 18 March, four of them (18, 25 March, 1, 8 April; summer time
// from 31 March), and 10:00 New York time on 30 March (EDT, 14:00 UTC).
const weekly = RRuleSet.parse([
  'DTSTART;TZID=Europe/Berlin:20240318T100000',
  'RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=4',
  'RDATE;TZID=America/New_York:20240330T100000',
].join('\n'));
const WEEKLY = ['2024-03-18T10:00:00+01:00', '2024-03-25T10:00:00+01:00',
  '2024-03-30T10:00:00-04:00', '2024-04-01T10:00:00+02:00', '2024-04-08T10:00:00+02:00'];
const without = (...gone) => WEEKLY.filter((text) => !gone.includes(text));

test('add exdate: new sets from the getters and from text, the old set unchanged', () => {
  const before = weekly.toString();
  const rows = [
    // [how, set, expected occurrences]
    ['floating, in the set zone', addExdate.withExdates(weekly, [floating(2024, 4, 1, 10, 0)]),
      without('2024-04-01T10:00:00+02:00')],
    // 04:00 in New York on 1 April (EDT) is 08:00 UTC, 10:00 in Berlin.
    ['floating, in another zone', addExdate.withExdates(weekly, [floating(2024, 4, 1, 4, 0)],
      'America/New_York'), without('2024-04-01T10:00:00+02:00')],
    ['UTC, as a list',
      addExdate.withExdates(weekly, join([utc(2024, 3, 18, 9, 0), utc(2024, 3, 25, 9, 0)])),
      without('2024-03-18T10:00:00+01:00', '2024-03-25T10:00:00+01:00')],
    ['one second off excludes nothing', addExdate.withExdates(weekly, [floating(2024, 4, 1, 10, 0, 1)]),
      WEEKLY],
    ['an occurrence, as UTC', addExdate.withoutOccurrences(weekly, split(weekly.all()).slice(2, 4)),
      without('2024-03-30T10:00:00-04:00', '2024-04-01T10:00:00+02:00')],
    // Handed back as is, the New York occurrence's 10:00 is read in Berlin: nothing matches.
    ['an occurrence, as is', addExdate.withExdates(weekly, [split(weekly.all())[2]]), WEEKLY],
    ['text', addExdate.withExdateLine(weekly, 'EXDATE;TZID=America/New_York:20240330T100000'),
      without('2024-03-30T10:00:00-04:00')],
  ];
  for (const [how, set, expected] of rows) assert.deepStrictEqual(iso(set.all()), expected, how);
  assert.strictEqual(weekly.toString(), before);
  assert.deepStrictEqual(iso(weekly.all()), WEEKLY);
  // The new EXDATE line names the set's zone for floating values, none for UTC ones.
  assert.deepStrictEqual(rows.slice(0, 3).map(([, set]) => set.toString().split('\n')[2]), [
    'EXDATE;TZID=Europe/Berlin:20240401T100000',
    'EXDATE;TZID=America/New_York:20240401T040000',
    'EXDATE:20240318T090000Z,20240325T090000Z',
  ]);
  // A zone can still be given, or refused with null: a floating value is then read in the
  // set's zone and printed without TZID.
  const bare = addExdate.withExdates(weekly, [floating(2024, 4, 1, 10, 0)], null);
  assert.strictEqual(bare.toString().split('\n')[2], 'EXDATE:20240401T100000');
  assert.deepStrictEqual(iso(bare.all()), without('2024-04-01T10:00:00+02:00'));
  assert.strictEqual(rows[4][1].toString().split('\n')[2],
    'EXDATE:20240330T140000Z,20240401T080000Z');
});

test('add exdate: the start keeps its VALUE, exdates accumulate, gap times match', () => {
  const rows = [
    // [document, value type read off it]
    ['DTSTART;TZID=Europe/Berlin;VALUE=DATE-TIME:20240318T100000\nRRULE:FREQ=DAILY;COUNT=2',
      'DATE-TIME'],
    ['DTSTART;VALUE=date:20240318\nRRULE:FREQ=DAILY;COUNT=2', 'DATE'],
    ['DTSTART:20240318T100000Z\nRRULE:FREQ=DAILY;COUNT=2', null],
  ];
  for (const [document, valueType] of rows) {
    const set = RRuleSet.parse(document);
    assert.strictEqual(addExdate.dtstartValueType(set), valueType, document);
    const day = set.dtstart[3] === -1 ? date(2024, 3, 19) : utc(2024, 3, 19, 9, 0);
    const rebuilt = addExdate.withExdates(set, [day]);
    assert.strictEqual(rebuilt.toString().split('\n')[0], set.toString().split('\n')[0]);
  }
  // Twice: both EXDATE lines stay.
  const twice = addExdate.withExdates(addExdate.withExdates(weekly, [floating(2024, 3, 18, 10, 0)]),
    [floating(2024, 3, 25, 10, 0)]);
  assert.strictEqual(twice.exdates.length, 2);
  assert.deepStrictEqual(iso(twice.all()), without(WEEKLY[0], WEEKLY[1]));
  // 02:30 on 31 March does not exist in Berlin; as an exdate it moves with the clocks, as the
  // occurrence does (both become 03:30, 01:30 UTC), so it matches.
  const night = RRuleSet.parse('DTSTART;TZID=Europe/Berlin:20240330T023000\nRRULE:FREQ=DAILY;COUNT=3');
  assert.deepStrictEqual(iso(addExdate.withExdates(night, [floating(2024, 3, 31, 2, 30)]).all()),
    ['2024-03-30T02:30:00+01:00', '2024-04-01T02:30:00+02:00']);
});

test('add exdate: the kind must match the start, and setFromString does not check it', () => {
  const kind = 'EXDATE value type does not match DTSTART value type';
  assert.throws(() => addExdate.withExdates(weekly, [date(2024, 4, 1)]),
    { code: 'GenericFailure', message: kind });
  assert.throws(() => addExdate.withExdateLine(weekly, 'EXDATE;VALUE=DATE:20240401'),
    { code: 'GenericFailure', message: kind });
  const mondays = RRuleSet.parse(FIRST_MONDAYS_2024);
  assert.throws(() => addExdate.withExdates(mondays, [floating(2024, 5, 6, 0, 0)]),
    { code: 'GenericFailure', message: kind });
  assert.deepStrictEqual(iso(addExdate.withExdates(mondays, [date(2024, 5, 6)]).all()),
    ['2024-01-01', '2024-02-05', '2024-03-04', '2024-06-03']);
  // setFromString changes the set in place and throws nothing. A DATE in a DATE-TIME set stands
  // for midnight, where there is no occurrence; the set then no longer reads back or rebuilds.
  const copy = RRuleSet.parse(weekly.toString());
  assert.strictEqual(copy.setFromString('EXDATE;VALUE=DATE:20240401'), copy);
  assert.strictEqual(copy.exdates.length, 1);
  assert.deepStrictEqual(iso(copy.all()), WEEKLY);
  assert.throws(() => RRuleSet.parse(copy.toString()), { message: kind });
  assert.throws(() => addExdate.withExdates(copy, [floating(2024, 4, 8, 10, 0)]), { message: kind });
  // A line of the right kind works in place.
  copy.setFromString('EXDATE;TZID=Europe/Berlin:20240408T100000');
  assert.deepStrictEqual(iso(copy.all()), without('2024-04-08T10:00:00+02:00'));
});

test('weekly meeting: local time stays, UTC moves with daylight saving', () => {
  const rows = [
    // [zone, start, weekday, count, [local, UTC]...]
    ['Europe/Berlin', [2024, 3, 19], Weekday.Tuesday, 4, [
      ['2024-03-19T10:00:00+01:00', '2024-03-19T09:00:00Z'],
      ['2024-03-26T10:00:00+01:00', '2024-03-26T09:00:00Z'],
      ['2024-04-02T10:00:00+02:00', '2024-04-02T08:00:00Z'],
      ['2024-04-09T10:00:00+02:00', '2024-04-09T08:00:00Z']]],
    ['Europe/Berlin', [2024, 10, 22], Weekday.Tuesday, 2, [
      ['2024-10-22T10:00:00+02:00', '2024-10-22T08:00:00Z'],
      ['2024-10-29T10:00:00+01:00', '2024-10-29T09:00:00Z']]],
    // New York changes on 10 March, three weeks before Berlin.
    ['America/New_York', [2024, 3, 5], Weekday.Tuesday, 3, [
      ['2024-03-05T10:00:00-05:00', '2024-03-05T15:00:00Z'],
      ['2024-03-12T10:00:00-04:00', '2024-03-12T14:00:00Z'],
      ['2024-03-19T10:00:00-04:00', '2024-03-19T14:00:00Z']]],
    // A start on a Monday is not an occurrence of a Tuesday rule.
    ['Europe/Berlin', [2024, 3, 18], Weekday.Tuesday, 1, [
      ['2024-03-19T10:00:00+01:00', '2024-03-19T09:00:00Z']]],
  ];
  for (const [zone, start, weekday, count, expected] of rows) {
    const meeting = weeklyMeeting(zone, start, [10, 0], weekday, count);
    assert.deepStrictEqual(schedule(meeting).map(({ local, utc: u }) => [local, u]), expected,
      `${zone} ${start}`);
  }
  // A UTC start keeps the UTC time instead, and its occurrences come in UTC.
  const fixed = new RRuleSet(utc(2024, 3, 26, 9, 0), 'Europe/Berlin', null,
    [new RRule(Frequency.Weekly, null, 2, null, null, [Weekday.Tuesday])]);
  assert.deepStrictEqual(iso(fixed.all()), ['2024-03-26T09:00:00Z', '2024-04-02T09:00:00Z']);
});

test('all-day series: first Mondays from values and from text', () => {
  // First Mondays of 2024: 1 January was a Monday, then 5 February, 4 March, 1 April (Easter
  // Monday, excluded), 6 May, 3 June. COUNT=6 counts the excluded one.
  const expected = ['2024-01-01', '2024-02-05', '2024-03-04', '2024-05-06', '2024-06-03'];
  const built = firstMondays(date(2024, 1, 1), 6, [date(2024, 4, 1)]);
  const parsed = RRuleSet.parse(FIRST_MONDAYS_2024);
  assert.deepStrictEqual(iso(built.all()), expected);
  assert.deepStrictEqual(iso(parsed.all()), expected);
  for (const list of [built.all(), parsed.all()]) {
    assert.ok(split(list).every((t) => t.slice(3).every((n) => n === -1)));
  }
  // Only the EXDATE lines differ: one built from values has no value type to print.
  assert.deepStrictEqual(built.toString().split('\n'), ['DTSTART;VALUE=DATE:20240101',
    'RRULE:FREQ=MONTHLY;COUNT=6;BYDAY=1MO', 'EXDATE:20240401']);
  assert.strictEqual(parsed.toString(), FIRST_MONDAYS_2024);
  assert.deepStrictEqual(iso(RRuleSet.parse(built.toString()).all()), expected);
  // Without holidays, and a holiday that is no occurrence.
  assert.strictEqual(firstMondays(date(2024, 1, 1), 6).toString(),
    'DTSTART;VALUE=DATE:20240101\nRRULE:FREQ=MONTHLY;COUNT=6;BYDAY=1MO');
  assert.deepStrictEqual(iso(firstMondays(date(2024, 1, 1), 2, [date(2024, 1, 8)]).all()),
    ['2024-01-01', '2024-02-05']);
  // A start that is no first Monday is not an occurrence: from 2 January, February's is first.
  assert.deepStrictEqual(iso(firstMondays(date(2024, 1, 2), 1).all()), ['2024-02-05']);
  // A DATE bound starts at that day's midnight: inclusive, the day's own occurrence is in.
  assert.deepStrictEqual(iso(parsed.between(date(2024, 5, 6), date(2024, 12, 31), true)),
    ['2024-05-06', '2024-06-03']);
  assert.deepStrictEqual(iso(parsed.between(date(2024, 5, 6), date(2024, 12, 31))), ['2024-06-03']);
  assert.throws(() => firstMondays(date(2024, 1, 1), 6, [floating(2024, 4, 1, 0, 0)]),
    { message: 'EXDATE value type does not match DTSTART value type' });
});

const fixture = fs.readFileSync(path.join(examples, 'fixtures', 'team-sync.ics'));

test('ics: what RRuleSet.parse does with calendar text, which the glue works around', () => {
  // The fixture keeps its CRLF line ends and folded lines (no end-of-line conversion by git).
  assert.ok(fixture.includes('\r\n '));
  assert.ok(!/[^\r]\n/.test(fixture.toString('latin1')));
  const text = fixture.toString('utf8');
  const unfolded = ics.unfold(fixture);
  const rows = [
    // [what, document, message]
    ['a folded line is read as two lines',
      'DTSTART;TZID=Europe/Berlin:20240311T100000\r\nRRULE:FREQ=WEEKLY;\r\n BYDAY=MO;COUNT=3',
      'Invalid parameters: FREQ=WEEKLY;'],
    ['the file as it is: a line with several colons, even of a property it skips', text,
      'Invalid property: DESCRIPTION:Dial in at 09:25 to test the audio.\\nAgenda: https://example.co'],
    // Unfolded, the summary's "Olé: status" is the first line with two colons.
    ['unfolded, the summary has a colon too', unfolded,
      'Invalid property: SUMMARY:Team sync at Café Olé: status\\, blockers\\; next steps'],
    // The VTIMEZONE's own DTSTART lines come first, floating and without TZID.
    ['all rule lines of the file, VTIMEZONE included', unfolded.split('\r\n')
      .filter((line) => /^(DTSTART|RRULE|EXDATE)[;:]/.test(line)).join('\n'),
    'TZID is requred for non-UTC DTSTART'],
    ['quotes stay in a parameter value', 'DTSTART;TZID="America/New_York":20240304T093000',
      'Invalid timezone: "America/New_York"'],
  ];
  for (const [what, document, message] of rows) {
    assert.throws(() => RRuleSet.parse(document), { code: 'GenericFailure', message }, what);
  }
  // Lines of other properties, and the component lines around them, are skipped.
  const bare = 'DTSTART;TZID=Europe/Berlin:20240311T100000\nRRULE:FREQ=WEEKLY;COUNT=2';
  const wrapped = 'BEGIN:VEVENT\r\nUID:1@example.com\r\nSUMMARY:Plan\\, review\r\n' +
    `${bare}\r\nEND:VEVENT\r\n`;
  assert.strictEqual(RRuleSet.parse(wrapped).toString(), bare);
});

test('ics: unfolding, on bytes', () => {
  const rows = [
    // [bytes, text]
    [Buffer.from('SUMMARY:a\r\n b\r\n\tc\r\nX:1'), 'SUMMARY:abc\r\nX:1'],
    [Buffer.from('SUMMARY:a\n b\nX:1'), 'SUMMARY:ab\nX:1'],
    [Buffer.from('SUMMARY:a\r\n  b'), 'SUMMARY:a b'], // one blank is the fold, the next is text
    [Buffer.from('SUMMARY:a\r\nb'), 'SUMMARY:a\r\nb'],
    // "é" is C3 A9: folded between its two bytes, it comes back whole.
    [Buffer.from([0x41, 0xc3, 0x0d, 0x0a, 0x20, 0xa9, 0x42]), 'AéB'],
  ];
  for (const [bytes, text] of rows) assert.strictEqual(ics.unfold(bytes), text);
  // Decoding first would have broken it.
  assert.notStrictEqual(Buffer.from([0x41, 0xc3, 0x0d, 0x0a, 0x20, 0xa9, 0x42]).toString('utf8')
    .replace(/\r\n /g, ''), 'AéB');
});

test('ics: content lines, quoted parameters and nested components', () => {
  const rows = [
    // [line, name, params, value]
    ['DTSTART;TZID="America/New_York":20240304T093000', 'DTSTART',
      [['TZID', 'America/New_York']], '20240304T093000'],
    ['ORGANIZER;CN="Smith, Dana; Ops: West":mailto:dana@example.com', 'ORGANIZER',
      [['CN', 'Smith, Dana; Ops: West']], 'mailto:dana@example.com'],
    ['dtstart;tzid=Europe/Berlin;value=DATE-TIME:20240304T093000', 'DTSTART',
      [['TZID', 'Europe/Berlin'], ['VALUE', 'DATE-TIME']], '20240304T093000'],
    ['DESCRIPTION:at 09:25', 'DESCRIPTION', [], 'at 09:25'],
    ['RRULE:', 'RRULE', [], ''],
  ];
  for (const [line, name, params, value] of rows) {
    const property = ics.parseLine(line);
    assert.deepStrictEqual([property.name, [...property.params], property.value],
      [name, params, value], line);
  }
  assert.throws(() => ics.parseLine('no colon here'), SyntaxError);
  assert.throws(() => ics.parseLine('X;A="quoted:value'), SyntaxError);
  const text = ['BEGIN:VCALENDAR', 'DTSTART:19700308T020000', 'BEGIN:VEVENT', 'UID:a',
    'BEGIN:VALARM', 'DESCRIPTION:alarm', 'END:VALARM', 'SUMMARY:first', 'END:VEVENT',
    'BEGIN:VEVENT', 'UID:b', 'END:VEVENT', 'END:VCALENDAR'].join('\r\n');
  assert.deepStrictEqual(ics.events(text).map((e) => e.map(({ name, value }) => `${name}:${value}`)),
    [['UID:a', 'SUMMARY:first'], ['UID:b']]);
  assert.strictEqual(ics.unescapeText('a\\, b\\; c\\\\d\\ne\\Nf'), 'a, b; c\\d\ne\nf');
});

test('ics: the fixture event, its rule set and occurrences', () => {
  const [event, ...others] = ics.readIcs(fixture);
  assert.deepStrictEqual(others, []);
  assert.strictEqual(event.uid, '20240201T120000Z-team-sync@example.com');
  assert.strictEqual(event.summary, 'Team sync at Café Olé: status, blockers; next steps');
  assert.strictEqual(event.document, [
    'DTSTART;TZID=America/New_York:20240304T093000',
    'RRULE:FREQ=WEEKLY;WKST=SU;BYDAY=MO,WE;UNTIL=20240403T133000Z',
    'EXDATE;TZID=America/New_York:20240311T093000,20240313T093000,20240401T093000',
    'EXDATE;TZID=America/New_York:20240320T093000',
  ].join('\n'));
  // Mondays and Wednesdays from 4 March until 3 April 09:30 EDT (13:30 UTC, inclusive): 4, 6,
  // 11, 13, 18, 20, 25, 27 March, 1, 3 April; less 11, 13, 20 March and 1 April. New York
  // moves to EDT on 10 March.
  assert.deepStrictEqual(iso(event.set.all()), [
    '2024-03-04T09:30:00-05:00', '2024-03-06T09:30:00-05:00', '2024-03-18T09:30:00-04:00',
    '2024-03-25T09:30:00-04:00', '2024-03-27T09:30:00-04:00', '2024-04-03T09:30:00-04:00',
  ]);
  // Saved with bare line feeds, the same.
  const lf = Buffer.from(fixture.toString('latin1').replace(/\r\n/g, '\n'), 'latin1');
  assert.deepStrictEqual(ics.readIcs(lf).map((e) => e.document), [event.document]);
});

test('ics: which events are read', () => {
  const file = Buffer.from([
    'BEGIN:VCALENDAR',
    'BEGIN:VEVENT', 'UID:series', 'DTSTART;VALUE=DATE:20240101', 'RRULE:FREQ=YEARLY;COUNT=2',
    'END:VEVENT',
    // A change to one occurrence of the series: not a series of its own.
    'BEGIN:VEVENT', 'UID:series', 'RECURRENCE-ID;VALUE=DATE:20250101',
    'DTSTART;VALUE=DATE:20250102', 'END:VEVENT',
    // A single event, no rule.
    'BEGIN:VEVENT', 'UID:once', 'DTSTART:20240105T100000Z', 'END:VEVENT',
    'BEGIN:VEVENT', 'UID:dates', 'DTSTART:20240105T100000Z',
    'RDATE:20240105T100000Z,20240106T100000Z', 'END:VEVENT',
    'END:VCALENDAR', '',
  ].join('\r\n'));
  assert.deepStrictEqual(ics.readIcs(file).map((e) => [e.uid, e.summary, iso(e.set.all())]), [
    ['series', null, ['2024-01-01', '2025-01-01']],
    ['dates', null, ['2024-01-05T10:00:00Z', '2024-01-06T10:00:00Z']],
  ]);
  // A zone name the package does not know, as some programs write them, is refused.
  const windows = Buffer.from('BEGIN:VEVENT\r\nDTSTART;TZID=Eastern Standard Time:20240304T093000\r\n' +
    'RRULE:FREQ=DAILY;COUNT=1\r\nEND:VEVENT\r\n');
  assert.throws(() => ics.readIcs(windows), { message: 'Invalid timezone: Eastern Standard Time' });
});
