// The package's two entries: `import` (index.mjs, through the exports map of package.json)
// and `require` (index.js) give the same eight exports, and the named imports work.
import test from 'node:test';
import assert from 'node:assert';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { indexSkipReason } = require('./helpers.js');

const NAMES = ['ExDate', 'Frequency', 'Month', 'RDate', 'RRule', 'RRuleSet', 'RRuleSetIterator',
  'Weekday'];

test('import and require of the package give the same eight exports', { skip: indexSkipReason() }, async () => {
  const required = require('vorelane');
  assert.strictEqual(required, require('../../index.js'));
  assert.deepStrictEqual(Object.keys(required).sort(), NAMES);

  const namespace = await import('vorelane');
  assert.deepStrictEqual(Object.keys(namespace).sort(), [...NAMES, 'default'].sort());
  assert.strictEqual(namespace.default, required);
  for (const name of NAMES) assert.strictEqual(namespace[name], required[name], name);
});

test('named imports compute occurrences', { skip: indexSkipReason() }, async () => {
  const { RRule, RRuleSet, Frequency } = await import('vorelane');
  const rule = new RRule(Frequency.Daily, null, 2);
  const set = new RRuleSet(Int32Array.of(2024, 3, 30, 9, 0, 0, -1), 'Europe/Berlin', 'DATE-TIME',
    [rule]);
  // The second day is the first of summer time in Berlin.
  assert.deepStrictEqual(Array.from(set.all()),
    [2024, 3, 30, 9, 0, 0, 3600, 2024, 3, 31, 9, 0, 0, 7200]);
  assert.strictEqual(RRuleSet.parse(set.toString()).toString(), set.toString());
});
