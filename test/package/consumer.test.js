'use strict';
// The npm package as a user gets it: the tarball of `npm pack`, installed into new empty
// projects, then used with require and with import.
//
//   VORELANE_TARBALL=vorelane-0.1.0.tgz node --test test/package/consumer.test.js
//   VORELANE_TARBALL=... VORELANE_CONSUMER_ARCH=arm64 VORELANE_ARM64_NODE=.../bin/node \
//     node --test test/package/consumer.test.js      (the consumer's node under qemu-user)
//
// The cases: (a) a plain install, (b) --ignore-scripts, (c) no cmake and no compiler on PATH:
// each loads the prebuild and computes occurrences; (d) the tarball without its prebuilds and
// no toolchain: the install fails with one line saying what is missing; (e, x64 only)
// --build-from-source: the package's sources build, and only the addon stays of the build tree.
// npm itself runs on this machine's Node.js; the package's install step and the scripts that
// use the package run on the consumer's (for arm64: an arm64 Node.js under qemu-user).
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { onPath, root } = require('../../scripts/build.js');

const tarball = process.env.VORELANE_TARBALL && path.resolve(process.env.VORELANE_TARBALL);
const arch = process.env.VORELANE_CONSUMER_ARCH || process.arch;
const target = `linux-${arch}`;
const prebuild = `prebuilds/${target}/vorelane.glibc.node`;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), `vorelane-consumer-${arch}-`));
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// What the package must hold, and what it must not.
const REQUIRED = ['package.json', 'README.md', 'LICENSE', 'index.js', 'index.mjs', 'index.d.ts',
  'scripts/install.js', 'scripts/build.js', 'CMakeLists.txt', 'cmake/platform.cmake',
  'cmake/embed_blob.cmake', 'cmake/toolchains/aarch64-linux-gnu.cmake',
  'cmake/toolchains/x86_64-w64-mingw32.cmake', 'lib/js/exports.map', 'lib/js/exports.darwin',
  'lib/compat/glibc.cpp', 'lib/tzdb/CMakeLists.txt', 'lib/tzdb/data/tzdb.bin', 'docs/tzdb.md',
  'prebuilds/linux-x64/vorelane.glibc.node', 'prebuilds/linux-arm64/vorelane.glibc.node'];
const FORBIDDEN = /^(test|bench|fuzz|tools|examples|build[^/]*|\.ci|\.git|node_modules)\/|\.(o|obj|a|lib|log|tgz)$|CMakeCache\.txt|tzdata\.zi$|^scripts\/(test|prebuild)\.js$/;

// The consumer's node: this one, or an arm64 one through qemu-user (a wrapper named `node`
// first on PATH, so that npm's `node scripts/install.js` runs it too).
const bin = path.join(scratch, 'bin');
fs.mkdirSync(bin);
let consumerNode = process.execPath;
if (arch !== process.arch) {
  const qemu = onPath(['qemu-aarch64-static', 'qemu-aarch64'], process.env);
  const arm64 = process.env.VORELANE_ARM64_NODE && path.resolve(process.env.VORELANE_ARM64_NODE);
  assert.ok(arch === 'arm64' && qemu && arm64 && fs.existsSync(arm64),
    `VORELANE_CONSUMER_ARCH=${arch} needs qemu-aarch64(-static) on PATH and VORELANE_ARM64_NODE`);
  consumerNode = path.join(bin, 'node');
  fs.writeFileSync(consumerNode, `#!/bin/sh\nQEMU_LD_PREFIX=\${QEMU_LD_PREFIX:-/usr/aarch64-linux-gnu} exec ${qemu} ${arm64} "$@"\n`, { mode: 0o755 });
} else {
  fs.symlinkSync(process.execPath, path.join(bin, 'node'));
}
// npm's lifecycle scripts need sh; nothing else is on the short PATH.
fs.symlinkSync(onPath(['sh'], process.env), path.join(bin, 'sh'));
const shortPath = bin;
const fullPath = `${bin}${path.delimiter}${process.env.PATH}`;
const npmCli = fs.realpathSync(process.env.npm_execpath && /npm-cli\.js$/.test(process.env.npm_execpath)
  ? process.env.npm_execpath : onPath(['npm'], process.env));

const CHECK_CJS = `
const vorelane = require('vorelane');
const { RRuleSet } = vorelane;
const set = RRuleSet.parse('DTSTART;TZID=Europe/Berlin:20240325T090000\\nRRULE:FREQ=WEEKLY;COUNT=2');
const loaded = require('node-gyp-build').resolve(require('path').dirname(require.resolve('vorelane')));
console.log(JSON.stringify({ keys: Object.keys(vorelane).sort(), all: Array.from(set.all()), arch: process.arch,
  loaded: require('path').relative(require('path').dirname(require.resolve('vorelane')), loaded) }));
`;
const CHECK_ESM = `
import { RRule, RRuleSet, Frequency } from 'vorelane';
import * as namespace from 'vorelane';
const set = new RRuleSet(Int32Array.of(2024, 3, 25, 9, 0, 0, -1), 'Europe/Berlin', 'DATE-TIME',
  [new RRule(Frequency.Weekly, null, 2)]);
console.log(JSON.stringify({ keys: Object.keys(namespace).filter((k) => k !== 'default').sort(),
  all: Array.from(set.all()), arch: process.arch, sameDefault: namespace.default.RRule === RRule }));
`;
const NAMES = ['ExDate', 'Frequency', 'Month', 'RDate', 'RRule', 'RRuleSet', 'RRuleSetIterator', 'Weekday'];
// Monday 25 March 2024 at 9:00 in Berlin is still winter time (+1 h); 1 April is summer time.
const OCCURRENCES = [2024, 3, 25, 9, 0, 0, 3600, 2024, 4, 1, 9, 0, 0, 7200];

function project(name) {
  const dir = path.join(scratch, name);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify({ name: `consumer-${name}`, version: '1.0.0', private: true }));
  fs.writeFileSync(path.join(dir, 'check.cjs'), CHECK_CJS);
  fs.writeFileSync(path.join(dir, 'check.mjs'), CHECK_ESM);
  return dir;
}

function npmInstall(dir, file, flags, PATH) {
  return spawnSync(process.execPath, [npmCli, 'install', '--no-audit', '--no-fund', ...flags, file], {
    cwd: dir,
    encoding: 'utf8',
    env: { ...process.env, PATH, npm_config_build_from_source: '' },
  });
}

function use(dir, PATH) {
  const out = {};
  for (const script of ['check.cjs', 'check.mjs']) {
    const result = spawnSync(consumerNode, [script], { cwd: dir, encoding: 'utf8', env: { ...process.env, PATH } });
    assert.strictEqual(result.status, 0, `${script}: ${result.stderr}`);
    out[script] = JSON.parse(result.stdout);
  }
  for (const value of Object.values(out)) {
    assert.deepStrictEqual(value.keys, NAMES);
    assert.deepStrictEqual(value.all, OCCURRENCES);
    assert.strictEqual(value.arch, arch);
  }
  assert.strictEqual(out['check.mjs'].sameDefault, true);
  return out['check.cjs'].loaded;
}

test('the tarball holds what a user needs and nothing else', { skip: !tarball && 'VORELANE_TARBALL is not set' }, () => {
  const listing = spawnSync('tar', ['tzf', tarball], { encoding: 'utf8' });
  assert.strictEqual(listing.status, 0, listing.stderr);
  const files = listing.stdout.split('\n').filter(Boolean).map((f) => f.replace(/^package\//, ''));
  assert.deepStrictEqual(REQUIRED.filter((f) => !files.includes(f)), [], 'missing from the package');
  assert.deepStrictEqual(files.filter((f) => FORBIDDEN.test(f)), [], 'does not belong in the package');
  // Every committed file a source build reads is there.
  const tracked = spawnSync('git', ['ls-files', 'CMakeLists.txt', 'cmake', 'lib'], { cwd: root, encoding: 'utf8' });
  assert.strictEqual(tracked.status, 0, `git ls-files: ${tracked.stderr}`);
  const sources = tracked.stdout.split('\n').filter((f) => f && !FORBIDDEN.test(f));
  assert.ok(sources.length > 0);
  assert.deepStrictEqual(sources.filter((f) => !files.includes(f)), [], 'sources missing from the package');
  const manifest = JSON.parse(spawnSync('tar', ['xzOf', tarball, 'package/package.json'], { encoding: 'utf8' }).stdout);
  assert.strictEqual(manifest.license, 'MIT');
  const license = spawnSync('tar', ['xzOf', tarball, 'package/LICENSE'], { encoding: 'utf8' }).stdout;
  assert.match(license, /^MIT License/);
});

test('the short PATH has no build tools', () => {
  for (const tool of ['cmake', 'c++', 'g++', 'gcc', 'cc', 'clang++', 'make', 'ninja']) {
    assert.strictEqual(onPath([tool], { PATH: shortPath }), null, tool);
  }
});

const cases = [
  ['(a) a plain install loads the prebuild', [], fullPath],
  ['(b) --ignore-scripts loads the prebuild', ['--ignore-scripts'], fullPath],
  ['(c) without cmake and a compiler on PATH the install uses the prebuild', [], shortPath],
];
for (const [name, flags, PATH] of cases) {
  test(name, { skip: !tarball && 'VORELANE_TARBALL is not set' }, () => {
    const dir = project(name.slice(1, 2));
    const result = npmInstall(dir, tarball, flags, PATH);
    assert.strictEqual(result.status, 0, `npm install: ${result.stdout}${result.stderr}`);
    assert.strictEqual(use(dir, PATH), prebuild);
    assert.ok(!fs.existsSync(path.join(dir, 'node_modules', 'vorelane', 'build')), 'nothing was built');
  });
}

test('(d) without a prebuild and without a toolchain the install stops with one line', { skip: !tarball && 'VORELANE_TARBALL is not set' }, () => {
  // The same package without prebuilds/: a platform nobody built for.
  const unpacked = path.join(scratch, 'unpacked');
  fs.mkdirSync(unpacked);
  assert.strictEqual(spawnSync('tar', ['xzf', tarball, '-C', unpacked]).status, 0);
  fs.rmSync(path.join(unpacked, 'package', 'prebuilds'), { recursive: true, force: true });
  const bare = path.join(scratch, 'vorelane-without-prebuilds.tgz');
  assert.strictEqual(spawnSync('tar', ['czf', bare, '-C', unpacked, 'package']).status, 0);

  const dir = project('d');
  const result = npmInstall(dir, bare, [], shortPath);
  assert.notStrictEqual(result.status, 0, 'the install must fail');
  const output = `${result.stdout}\n${result.stderr}`;
  const ours = output.split('\n').filter((line) => /vorelane:/.test(line));
  assert.strictEqual(ours.length, 1, `one line of ours:\n${output}`);
  assert.match(ours[0], new RegExp(`(^|npm error )vorelane: no prebuilt binary for ${target}, and the build from source failed: CMake was not found on PATH: install CMake 3\\.22 or newer \\(.+\\)$`));
  assert.doesNotMatch(output, /^\s+at .+:\d+:\d+\)?$/m, `no stack trace:\n${output}`);

  // With --ignore-scripts the same package installs, and loading it says what is missing.
  const ignored = project('d2');
  assert.strictEqual(npmInstall(ignored, bare, ['--ignore-scripts'], shortPath).status, 0);
  const load = spawnSync(consumerNode, ['check.cjs'], { cwd: ignored, encoding: 'utf8', env: { ...process.env, PATH: shortPath } });
  assert.notStrictEqual(load.status, 0);
  assert.match(load.stderr, new RegExp(`No native build was found for platform=linux arch=${arch}`));
});

test('(e) --build-from-source builds the package from its sources and keeps only the addon', { skip: (!tarball && 'VORELANE_TARBALL is not set') || (arch !== process.arch && 'no native toolchain for this architecture here') }, () => {
  const dir = project('e');
  const result = npmInstall(dir, tarball, ['--build-from-source'], fullPath);
  assert.strictEqual(result.status, 0, `npm install: ${result.stdout}${result.stderr}`);
  assert.strictEqual(use(dir, fullPath), path.join('build', 'Release', 'vorelane.node'));
  const buildDir = path.join(dir, 'node_modules', 'vorelane', 'build');
  const left = fs.readdirSync(buildDir, { recursive: true }).sort();
  assert.deepStrictEqual(left, ['Release', path.join('Release', 'vorelane.node')]);
});
