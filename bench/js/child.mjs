// One library, one workload, one process: prepares the workload with the library's driver,
// calls it once (that result is the one checked), warms up, then times calls and prints one
// JSON line: { lib, version, id, samples (seconds per call), count, first, last, hash, keys? }.
//
//   node bench/js/child.mjs <lib> <workload> <full|smoke> [--keys]
import workloadsModule from './workloads.js';
import { digest, normalizeRule } from './digest.mjs';

const { workloads, documentOf, queryOf, ruleTexts } = workloadsModule;

const [lib, id, mode = 'full', ...flags] = process.argv.slice(2);
const w = workloads.find((x) => x.id === id);
if (!w) throw new Error(`no workload ${id}`);

const driver = await import(`./drivers/${lib}.mjs`);
const context = {
  mode,
  doc: w.start ? documentOf(w, mode) : null,
  query: queryOf(w, mode),
  n: w.n[mode],
  texts: w.rules ? ruleTexts(w.rules[mode]) : null,
};

const out = { lib, version: driver.info.version, id };
const emit = () => process.stdout.write(`${JSON.stringify(out)}\n`);

let prepared;
try {
  prepared = driver.prepare(w, context);
} catch (e) {
  out.error = `prepare: ${e.message}`;
  emit();
  process.exit(0);
}
if (prepared.skip) {
  out.skip = prepared.skip;
  emit();
  process.exit(0);
}

const now = () => Number(process.hrtime.bigint()) / 1e9;
function timed() {
  const t0 = now();
  const result = prepared.run();
  return [now() - t0, result];
}

try {
  const [first, result] = timed();
  let keys = prepared.keys(result);
  if (keys && w.group === 'reading') keys = keys.map(normalizeRule);
  if (keys) Object.assign(out, digest(keys));
  if (keys && flags.includes('--keys')) out.keys = keys;

  const samples = [];
  if (mode === 'smoke' || w.heavy) {
    samples.push(first);
  } else if (first > 1) {
    samples.push(first); // a slow call: warming up is lost in it
  } else {
    const warmEnd = now() + 0.3;
    while (now() < warmEnd) timed();
    const end = now() + 0.5;
    while ((samples.length < 5 || now() < end) && samples.length < 1000) samples.push(timed()[0]);
  }
  out.samples = samples;
} catch (e) {
  out.error = e.message;
}
emit();
