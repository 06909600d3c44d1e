'use strict';
// The benchmark of record: vorelane against the npm packages rrule, rrule-temporal and ical.js
// (peers of another design, dev dependencies run as black boxes) and against a native lower
// bound (bench/native/tuple_bound), on the workloads of workloads.js.
//
// Every library runs in a child process of its own (child.mjs), one workload at a time, pinned
// to one core; the libraries take turns within each run, in an order that rotates from run to
// run, so a ratio is always of two timings taken moments apart. Each run checks that every
// library returned the same results as vorelane (count, first, last, hash of all instants)
// and says where they differ. Ratios are medians over the runs, with their spread.
//
//   npm run bench:js                       full run, writes docs/benchmarks.md and docs/bench/
//   npm run bench:js -- --smoke            tiny sizes, one run, agreement only (CI)
//   options: --runs N  --only id,id  --libs a,b  --cpu N | --no-pin  --no-heavy  --no-write
//            --timeout S  --max-call S  --bound PATH  --json FILE
//   node bench/js/rivals.js --report FILE   render docs/ again from saved figures
//
// Exit status 1 when a library fails where it should not, or when results differ in a way
// workloads.js does not expect (see EXPECTED_DIFFERENCES below).

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { workloads, documentOf } = require('./workloads.js');
const { writeReport, fmtRatio, fmtTime } = require('./report.js');

const root = path.resolve(__dirname, '..', '..');
const LIBS = ['vorelane', 'rrule', 'rrule-temporal', 'ical.js', 'js'];
const PEERS = ['rrule', 'rrule-temporal', 'ical.js'];

// Differences from vorelane that are known and explained in docs/benchmarks.md, by workload
// and mode. Any other difference fails the run.
const EXPECTED_DIFFERENCES = {
  'daily-0230-berlin': { full: PEERS, smoke: PEERS },
  'hourly-setpos-berlin': { full: ['rrule', 'ical.js'], smoke: ['ical.js'] },
  'hourly-setpos-utc': { full: ['ical.js'], smoke: ['ical.js'] },
};

function parseArgs(argv) {
  const o = {
    smoke: false, runs: null, only: null, libs: null, cpu: 'auto', heavy: true, write: null,
    timeout: null, bound: null, json: null, maxCall: 20,
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--smoke') o.smoke = true;
    else if (a === '--runs') o.runs = Number(value());
    else if (a === '--only') o.only = value().split(',');
    else if (a === '--libs') o.libs = value().split(',');
    else if (a === '--cpu') o.cpu = value();
    else if (a === '--no-pin') o.cpu = null;
    else if (a === '--no-heavy') o.heavy = false;
    else if (a === '--no-write') o.write = false;
    else if (a === '--write') o.write = true;
    else if (a === '--timeout') o.timeout = Number(value());
    else if (a === '--bound') o.bound = value();
    else if (a === '--max-call') o.maxCall = Number(value());
    else if (a === '--json') o.json = value();
    else if (a === '--report') o.report = value();
    else throw new Error(`unknown option ${a}`);
  }
  if (o.runs === null) o.runs = o.smoke ? 1 : 5;
  if (o.write === null) o.write = !o.smoke && !o.only && !o.libs;
  if (o.timeout === null) o.timeout = o.smoke ? 30 : 150;
  return o;
}

// The least busy core over a short look at /proc/stat, so the children share one quiet core.
function quietCore() {
  const read = () => fs.readFileSync('/proc/stat', 'utf8').split('\n')
    .filter((l) => /^cpu\d+ /.test(l))
    .map((l) => {
      const f = l.trim().split(/\s+/);
      const v = f.slice(1).map(Number);
      return { cpu: Number(f[0].slice(3)), idle: v[3] + v[4], total: v.reduce((a, b) => a + b) };
    });
  try {
    const a = read();
    spawnSync('sleep', ['0.5']);
    const b = read();
    let best = null;
    for (let i = 0; i < a.length; i++) {
      const busy = 1 - (b[i].idle - a[i].idle) / Math.max(1, b[i].total - a[i].total);
      if (!best || busy < best.busy) best = { cpu: a[i].cpu, busy };
    }
    return best ? best.cpu : null;
  } catch {
    return null;
  }
}

function hasTaskset() {
  return spawnSync('taskset', ['-c', '0', 'true']).status === 0;
}

function findBound(o) {
  const candidate = o.bound || path.join(root, 'build-bench', 'bench', 'native', 'tuple_bound');
  if (fs.existsSync(candidate)) return candidate;
  if (o.bound || o.smoke) return null; // a smoke run checks agreement only: no build
  // Build it (and only it) in the benchmark build directory.
  const dir = path.join(root, 'build-bench');
  console.log(`building the lower bound (tuple_bound) in ${path.relative(root, dir)}/ ...`);
  const configure = spawnSync('cmake', ['-S', root, '-B', dir, '-DVORELANE_BENCH=ON',
    '-DVORELANE_ADDON=OFF', '-DVORELANE_TESTS=OFF'], { encoding: 'utf8' });
  if (configure.status !== 0) return null;
  const build = spawnSync('cmake', ['--build', dir, '--target', 'tuple_bound', '--parallel', '4'],
    { encoding: 'utf8' });
  return build.status === 0 && fs.existsSync(candidate) ? candidate : null;
}

function runChild(command, args, o, cpu) {
  const full = cpu !== null ? ['taskset', ['-c', String(cpu), command, ...args]] : [command, args];
  const r = spawnSync(full[0], full[1], {
    cwd: root,
    encoding: 'utf8',
    timeout: o.timeout * 1000,
    maxBuffer: 256 * 1024 * 1024,
    env: { ...process.env, TZ: 'UTC' }, // rrule needs the process zone to be UTC (drivers/rrule.mjs)
  });
  if (r.error && r.error.code === 'ETIMEDOUT') return { timeout: o.timeout };
  if (r.status !== 0) {
    const why = (r.stderr || '').trim().split('\n').slice(-3).join(' | ');
    return { error: `exit ${r.status ?? r.signal}: ${why}` };
  }
  const lines = r.stdout.trim().split('\n');
  try {
    return JSON.parse(lines[lines.length - 1]);
  } catch {
    return { error: `unreadable output: ${r.stdout.slice(0, 200)}` };
  }
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

function showKey(k) {
  if (typeof k !== 'number') return JSON.stringify(k);
  const d = new Date(k * 1000);
  return Number.isNaN(d.getTime()) ? String(k) : d.toISOString().replace('.000Z', 'Z');
}

// Where `other` differs from the reference results `ref` (both full key lists).
function describeDifference(ref, other) {
  const parts = [];
  if (ref.count !== other.count) parts.push(`count ${other.count} vs ${ref.count}`);
  if (ref.keys && other.keys) {
    const a = ref.keys;
    const b = other.keys;
    let i = 0;
    while (i < a.length && i < b.length && a[i] === b[i]) i++;
    if (i < Math.max(a.length, b.length)) {
      parts.push(`first difference at #${i + 1}: ${i < b.length ? showKey(b[i]) : 'nothing'} vs ` +
        `${i < a.length ? showKey(a[i]) : 'nothing'}`);
    }
    const inA = new Set(a);
    const inB = new Set(b);
    const extra = b.filter((k) => !inA.has(k));
    const missing = a.filter((k) => !inB.has(k));
    if (missing.length) {
      parts.push(`${missing.length} missing (e.g. ${missing.slice(0, 2).map(showKey).join(', ')})`);
    }
    if (extra.length) {
      parts.push(`${extra.length} not ours (e.g. ${extra.slice(0, 2).map(showKey).join(', ')})`);
    }
  } else {
    if (ref.first !== other.first) parts.push(`first ${showKey(other.first)} vs ${showKey(ref.first)}`);
    if (ref.last !== other.last) parts.push(`last ${showKey(other.last)} vs ${showKey(ref.last)}`);
    if (!parts.length) parts.push(`hash ${other.hash} vs ${ref.hash}`);
  }
  return parts.join('; ');
}

function machine() {
  const cpuinfo = fs.existsSync('/proc/cpuinfo') ? fs.readFileSync('/proc/cpuinfo', 'utf8') : '';
  const model = (/^model name\s*:\s*(.*)$/m.exec(cpuinfo) || [])[1] || os.cpus()[0]?.model || '?';
  const git = (args) => spawnSync('git', args, { cwd: root, encoding: 'utf8' }).stdout.trim();
  const versions = {};
  for (const name of PEERS) {
    try {
      versions[name] = JSON.parse(fs.readFileSync(
        path.join(root, 'node_modules', name, 'package.json'), 'utf8')).version;
    } catch {
      versions[name] = 'not installed';
    }
  }
  return {
    cpu: model.trim(),
    cores: os.cpus().length,
    memory: `${Math.round(os.totalmem() / 2 ** 30)} GiB`,
    os: `${os.type()} ${os.release()}`,
    node: process.version,
    vorelane: require(path.join(root, 'package.json')).version,
    commit: git(['rev-parse', '--short', 'HEAD']) + (git(['status', '--porcelain', '--',
      'lib', 'index.js']) ? ' (modified)' : ''),
    engine: git(['log', '-1', '--format=%h', '--', 'lib', 'index.js']),
    versions,
    date: new Date().toISOString().slice(0, 10),
  };
}

function main() {
  const o = parseArgs(process.argv.slice(2));
  if (o.report) {
    // Only render the docs again from figures saved with --json (or docs/bench/results.json).
    const data = JSON.parse(fs.readFileSync(o.report, 'utf8'));
    const written = writeReport(root, data);
    console.log(`wrote ${written.map((f) => path.relative(root, f)).join(', ')}`);
    return;
  }
  const mode = o.smoke ? 'smoke' : 'full';
  const started = Date.now();
  let list = workloads.filter((w) => (!o.only || o.only.includes(w.id)));
  if (o.smoke || !o.heavy) list = list.filter((w) => !w.heavy);
  if (!list.length) throw new Error('no workload selected');

  const cpu = o.cpu === null || !hasTaskset() ? null
    : o.cpu === 'auto' ? quietCore() : Number(o.cpu);
  const bound = findBound(o);
  const info = machine();
  console.log(`vorelane ${info.vorelane} (${info.commit}), Node ${info.node}, ${info.cpu}, ` +
    `${info.cores} cores; peers ${PEERS.map((p) => `${p} ${info.versions[p]}`).join(', ')}`);
  console.log(`${mode} mode, ${o.runs} run(s), children ${cpu === null ? 'not pinned' :
    `pinned to core ${cpu}`}, lower bound ${bound ? path.relative(root, bound) : 'not available'}`);

  // results[id][lib] = [{ run, seconds, digest... }]
  const results = {};
  const firsts = {}; // the first run's full output per workload and library (with keys)
  const failures = [];
  const givenUp = new Set(); // workload/library pairs that timed out: not run again
  for (let run = 0; run < o.runs; run++) {
    for (const [wi, w] of list.entries()) {
      if (w.heavy && run > 0) continue;
      const libs = w.libs.filter((l) => !o.libs || o.libs.includes(l) || l === 'vorelane');
      const withBound = bound && w.group !== 'reading' && w.group !== 'calls';
      const order = [...libs, ...(withBound ? ['bound'] : [])];
      const shift = (run + wi) % order.length;
      const turn = [...order.slice(shift), ...order.slice(0, shift)];
      results[w.id] ??= {};
      firsts[w.id] ??= {};
      for (const lib of turn) {
        if (givenUp.has(`${w.id}/${lib}`)) continue;
        let r;
        if (lib === 'bound') {
          const args = w.query.kind === 'all' ? ['--doc', documentOf(w, mode)] : [];
          r = runChild(bound, [...args, String(w.n[mode])], o, cpu);
          if (r.seconds_per_pass !== undefined) r = { samples: [r.seconds_per_pass] };
        } else {
          const args = [path.join(__dirname, 'child.mjs'), lib, w.id, mode];
          if (run === 0) args.push('--keys');
          r = runChild(process.execPath, args, o, cpu);
        }
        // Too slow to repeat: one run's ratio has to do.
        if (r.timeout || (r.samples && median(r.samples) > o.maxCall)) givenUp.add(`${w.id}/${lib}`);
        (results[w.id][lib] ??= []).push({ run, ...r, keys: undefined });
        if (run === 0) firsts[w.id][lib] = r;
      }
      if (run === 0) {
        const line = check(w, mode, firsts[w.id], failures);
        console.log(line);
      }
    }
    if (o.runs > 1) console.log(`run ${run + 1}/${o.runs} done (${((Date.now() - started) / 1000).toFixed(0)} s)`);
  }

  // Later runs must give what the first gave.
  for (const w of list) {
    for (const [lib, rs] of Object.entries(results[w.id])) {
      const first = rs[0];
      for (const r of rs.slice(1)) {
        if (first.hash !== undefined && r.hash !== first.hash) {
          failures.push(`${w.id}: ${lib} gave other results in run ${r.run + 1}`);
        }
      }
    }
  }

  const summary = summarize(list, results, firsts, mode);
  printSummary(summary);
  const data = { machine: info, mode, runs: o.runs, cpu, command: commandLine(o), summary,
    seconds: (Date.now() - started) / 1000 };
  if (o.json) fs.writeFileSync(o.json, `${JSON.stringify(data, null, 1)}\n`);
  if (o.write) {
    const written = writeReport(root, data);
    console.log(`wrote ${written.map((f) => path.relative(root, f)).join(', ')}`);
  }
  console.log(`${((Date.now() - started) / 1000).toFixed(0)} s`);
  if (failures.length) {
    console.log(`\nFAILED:\n  ${failures.join('\n  ')}`);
    process.exitCode = 1;
  }
  // One check per workload: it passes when nothing above was recorded against it.
  const failed = new Set(failures.map((f) => f.slice(0, f.indexOf(':'))));
  console.log(`agreement: ${list.length - failed.size} passed, ${failed.size} failed`);
}

function commandLine(o) {
  const args = [];
  if (o.smoke) args.push('--smoke');
  if (o.runs !== (o.smoke ? 1 : 5)) args.push('--runs', String(o.runs));
  if (o.only) args.push('--only', o.only.join(','));
  if (o.libs) args.push('--libs', o.libs.join(','));
  if (!o.heavy) args.push('--no-heavy');
  return `npm run bench:js${args.length ? ` -- ${args.join(' ')}` : ''}`;
}

// Compares every library's first-run results with vorelane's; records unexpected outcomes.
function check(w, mode, first, failures) {
  const ref = first.vorelane;
  const notes = [];
  if (!ref || ref.error || ref.timeout || ref.skip) {
    const why = ref ? ref.error || ref.skip || `timed out after ${ref.timeout} s` : 'not run';
    failures.push(`${w.id}: vorelane ${why}`);
    return `${w.id.padEnd(24)} vorelane: ${why}`;
  }
  w.agreement = {};
  if (ref.count !== undefined && ref.count !== w.n[mode]) {
    failures.push(`${w.id}: vorelane gave ${ref.count} results, ${w.n[mode]} expected`);
  }
  const expected = (EXPECTED_DIFFERENCES[w.id] || {})[mode] || [];
  for (const [lib, r] of Object.entries(first)) {
    if (lib === 'vorelane' || lib === 'bound') continue;
    let status;
    if (r.skip) status = { kind: 'skip', text: r.skip };
    else if (r.error) status = { kind: 'error', text: r.error };
    else if (r.timeout) status = { kind: 'timeout', text: `timed out after ${r.timeout} s` };
    else if (r.hash === undefined || ref.hash === undefined) status = { kind: 'unchecked' };
    else if (r.hash === ref.hash && r.count === ref.count) status = { kind: 'same' };
    else status = { kind: 'differs', text: describeDifference(ref, r) };
    w.agreement[lib] = status;
    if (status.kind === 'differs' && !expected.includes(lib)) {
      failures.push(`${w.id}: ${lib} differs unexpectedly: ${status.text}`);
    }
    if (status.kind === 'same' && expected.includes(lib)) {
      notes.push(`${lib} now agrees (listed as differing)`);
    }
    if (status.kind === 'error' && lib !== 'js') failures.push(`${w.id}: ${lib} failed: ${r.error}`);
    if (status.kind !== 'same' && status.kind !== 'unchecked' && status.kind !== 'skip') {
      notes.push(`${lib} ${status.kind}: ${status.text}`);
    }
  }
  const same = Object.entries(w.agreement).filter(([, s]) => s.kind === 'same').map(([l]) => l);
  const head = ref.count !== undefined ? `${ref.count} results, ${showKey(ref.first)} .. ` +
    `${showKey(ref.last)}, hash ${ref.hash}` : 'not compared';
  return `${w.id.padEnd(24)} ${head}${same.length ? `; same: ${same.join(', ')}` : ''}` +
    (notes.length ? `\n${' '.repeat(25)}${notes.join(`\n${' '.repeat(25)}`)}` : '');
}

// Per workload: vorelane's time per call and per unit, ratio to the bound, ratio of each other
// library to vorelane, each a median over the runs with [min, max].
function summarize(list, results, firsts, mode) {
  return list.map((w) => {
    const per = results[w.id];
    const timeOf = (r) => (r && r.samples && r.samples.length ? median(r.samples) : null);
    const ours = per.vorelane || [];
    const row = {
      id: w.id, group: w.group, title: w.title, n: w.n[mode], unit: w.unit || 'occurrence',
      heavy: !!w.heavy, agreement: w.agreement || {}, ratios: {},
    };
    const oursTimes = ours.map(timeOf).filter((t) => t !== null);
    if (oursTimes.length) {
      row.seconds = median(oursTimes);
      row.secondsRange = [Math.min(...oursTimes), Math.max(...oursTimes)];
    } else {
      const r = ours[0] || {};
      row.failed = r.timeout ? `timed out after ${r.timeout} s` : r.error || r.skip || 'not run';
    }
    for (const [lib, rs] of Object.entries(per)) {
      if (lib === 'vorelane') continue;
      const ratios = [];
      for (const r of rs) {
        const o = ours.find((x) => x.run === r.run);
        const t = timeOf(r);
        const to = timeOf(o);
        if (t === null || to === null) continue;
        ratios.push(lib === 'bound' ? to / t : t / to);
      }
      const r0 = rs[0];
      row.ratios[lib] = ratios.length
        ? { median: median(ratios), min: Math.min(...ratios), max: Math.max(...ratios),
          runs: ratios.length }
        : { none: r0.skip ? 'not supported' : r0.timeout ? `timed out after ${r0.timeout} s`
          : r0.error || 'no time' };
    }
    return row;
  });
}

function printSummary(summary) {
  console.log('\nratios: bound = vorelane time / lower-bound time; peers = peer time / ' +
    'vorelane time (median [min-max] over runs)');
  const cols = ['bound', ...PEERS, 'js'];
  console.log(['workload'.padEnd(24), 'vorelane'.padStart(10), 'per unit'.padStart(10),
    ...cols.map((c) => c.padStart(22))].join(' '));
  for (const row of summary) {
    const perUnit = row.seconds !== undefined ? fmtTime(row.seconds / row.n) : row.failed;
    console.log([row.id.padEnd(24), fmtTime(row.seconds).padStart(10), perUnit.padStart(10),
      ...cols.map((c) => {
        const a = row.agreement[c];
        const mark = a && a.kind === 'differs' ? '≠' : '';
        return `${fmtRatio(row.ratios[c])}${mark}`.slice(0, 22).padStart(22);
      })].join(' '));
  }
}

if (require.main === module) main();
