'use strict';
// The fixed cost of calls into the addon: getters, methods, constructors, parse and print,
// next() against all(), beside a plain JavaScript class doing the same shape of work.
//
// Usage: node bench/js/calls.js [ADDON.node ...]
//   one addon (default build/vorelane.node): nanoseconds per call, and the ratio to the plain
//   JavaScript getter; two or more: the same workloads interleaved round by round across the
//   addons, with each addon's time as a ratio of the first one's. Compare builds in one run;
//   absolute times on a shared machine mean little.
// The npm package `rrule` (a dev dependency, run as a black box) gives the reference for
// reading and printing a rule.

const path = require('node:path');

const ROUNDS = Number(process.env.ROUNDS || 7);
const TARGET_NS = Number(process.env.TARGET_MS || 60) * 1e6;  // per workload per round

const paths = process.argv.slice(2).length > 0
  ? process.argv.slice(2).map((p) => path.resolve(p))
  : [path.join(__dirname, '..', '..', 'build', 'vorelane.node')];
const addons = paths.map((p) => require(p));

let rrulePackage = null;
try {
  rrulePackage = require('rrule');
} catch {
  // not installed: the rival row is left out
}

class PlainRule {
  constructor(frequency) { this.frequency_ = frequency; }
  get frequency() { return this.frequency_; }
  toString() { return 'RRULE:FREQ=DAILY'; }
}

const RULE_TEXT = 'FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,FR;BYHOUR=9,17;COUNT=30';
const SET_TEXT = 'DTSTART;TZID=Europe/Berlin:20240101T090000\nRRULE:FREQ=DAILY;COUNT=100000';
const PER_OCCURRENCE = 1000;  // occurrences per all() call and per iterator walk

// Each workload gets an addon and returns { run, ops }: run() does `ops` operations.
function workloads(addon) {
  const { RRule, RRuleSet, Frequency } = addon;
  const rule = RRule.parse(RULE_TEXT);
  const plain = new PlainRule(3);
  const set = RRuleSet.parse(SET_TEXT);
  const start = Int32Array.of(2024, 1, 1, 9, 0, 0, -1);
  const buffer = new Int32Array(7);
  let sink = 0;
  const list = [
    ['plain JS getter', () => { sink += plain.frequency; }],
    ['plain JS method', () => { sink += plain.toString().length; }],
    ['rule.frequency', () => { sink += rule.frequency; }],
    ['rule.count', () => { sink += rule.count; }],
    ['rule.byHour', () => { sink += rule.byHour.length; }],
    ['set.tzid', () => { sink += set.tzid.length; }],
    ['rule.toString()', () => { sink += rule.toString().length; }],
    ['new RRule(Daily)', () => { sink += new RRule(Frequency.Daily) ? 1 : 0; }],
    ['new RRule(14 args)', () => {
      sink += new RRule(Frequency.Weekly, 2, 10, 0, null, [0, 2], [9], [0], [0], null, null,
        null, null, null) ? 1 : 0;
    }],
    ['RRule.parse', () => { sink += RRule.parse(RULE_TEXT) ? 1 : 0; }],
    ['RRule.parse + toString', () => { sink += RRule.parse(RULE_TEXT).toString().length; }],
    ['new RRuleSet(start, tz, [rule])', () => {
      sink += new RRuleSet(start, 'Europe/Berlin', null, [rule]) ? 1 : 0;
    }],
    ['RRuleSet.parse', () => { sink += RRuleSet.parse(SET_TEXT) ? 1 : 0; }],
    ['set.iterator()', () => { sink += set.iterator() ? 1 : 0; }],
    [`all(${PER_OCCURRENCE}) per occurrence`, () => { sink += set.all(PER_OCCURRENCE).length; },
      PER_OCCURRENCE],
    [`next(buffer) per occurrence`, () => {
      const iterator = set.iterator();
      for (let i = 0; i < PER_OCCURRENCE; i++) iterator.next(buffer);
      sink += buffer[0];
    }, PER_OCCURRENCE],
  ];
  return { list, sink: () => sink };
}

function rivalWorkload() {
  if (rrulePackage === null) return null;
  const { RRule } = rrulePackage;
  let sink = 0;
  return () => { sink += RRule.fromString(`RRULE:${RULE_TEXT}`).toString().length; };
}

// Nanoseconds per operation of one timed batch of about TARGET_NS.
function timeBatch(fn, ops, batch) {
  const start = process.hrtime.bigint();
  for (let i = 0; i < batch; i++) fn();
  return Number(process.hrtime.bigint() - start) / (batch * ops);
}

function calibrate(fn, ops) {
  let batch = 1;
  for (;;) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < batch; i++) fn();
    const elapsed = Number(process.hrtime.bigint() - start);
    if (elapsed > TARGET_NS / 8) return Math.max(1, Math.round(batch * TARGET_NS / elapsed));
    batch *= 4;
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const sets = addons.map(workloads);
const names = sets[0].list.map(([name]) => name);
const rival = rivalWorkload();
const results = names.map(() => addons.map(() => []));
const rivalTimes = [];
const batches = names.map((_, w) => {
  const [, fn, ops = 1] = sets[0].list[w];
  return calibrate(fn, ops);
});
const rivalBatch = rival ? calibrate(rival, 1) : 0;

// Node.js runs the finalisers of collected objects on a later turn of the event loop, so a
// script that never yields keeps every native value it made. Between timed batches the
// benchmark yields, as a real program does, so that each batch starts from a settled heap.
const settle = () => new Promise((resolve) => setImmediate(resolve));

async function main() {
  for (let round = 0; round < ROUNDS; round++) {
    for (let w = 0; w < names.length; w++) {
      // Alternate which addon goes first, so drift in the machine's load falls on both.
      const order = addons.map((_, a) => a);
      if (round % 2 === 1) order.reverse();
      for (const a of order) {
        const [, fn, ops = 1] = sets[a].list[w];
        await settle();
        results[w][a].push(timeBatch(fn, ops, batches[w]));
      }
    }
    if (rival) {
      await settle();
      rivalTimes.push(timeBatch(rival, 1, rivalBatch));
    }
  }
  report();
}

function report() {

const plainIndex = names.indexOf('plain JS getter');
const header = ['workload'.padEnd(36)];
if (addons.length === 1) {
  header.push('ns/op'.padStart(10), 'x plain getter'.padStart(15));
} else {
  for (let a = 0; a < addons.length; a++) header.push(`#${a} ns/op`.padStart(11));
  for (let a = 1; a < addons.length; a++) header.push(`#${a}/#0`.padStart(8));
}
console.log(header.join(' '));
const medians = results.map((perAddon) => perAddon.map(median));
for (let w = 0; w < names.length; w++) {
  const row = [names[w].padEnd(36)];
  if (addons.length === 1) {
    row.push(medians[w][0].toFixed(1).padStart(10),
      (medians[w][0] / medians[plainIndex][0]).toFixed(1).padStart(15));
  } else {
    for (let a = 0; a < addons.length; a++) row.push(medians[w][a].toFixed(1).padStart(11));
    for (let a = 1; a < addons.length; a++) {
      // The median of the per-round ratios: each round's pair ran back to back.
      const ratios = results[w][a].map((t, r) => t / results[w][0][r]);
      row.push(median(ratios).toFixed(2).padStart(8));
    }
  }
  console.log(row.join(' '));
}

const nextName = 'next(buffer) per occurrence';
const allName = `all(${PER_OCCURRENCE}) per occurrence`;
const parsePrint = names.indexOf('RRule.parse + toString');
for (let a = 0; a < addons.length; a++) {
  const next = medians[names.indexOf(nextName)][a];
  const all = medians[names.indexOf(allName)][a];
  const line = [`#${a} ${paths[a]}:`, `next/all ${(next / all).toFixed(2)}`];
  if (rival) {
    line.push(`rrule parse+print / ours ${(median(rivalTimes) / medians[parsePrint][a]).toFixed(1)}`);
  }
  console.log(line.join('  '));
}
if (rival) console.log(`rrule RRule.fromString().toString(): ${median(rivalTimes).toFixed(1)} ns/op`);
// Keeps every sink live.
if (sets.reduce((s, x) => s + x.sink(), 0) === -1) console.log('');
}

main();
