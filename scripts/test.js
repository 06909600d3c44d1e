'use strict';
// Builds the addon and the native tests, runs the native tests (CTest), then the JavaScript
// tests (node --test) against that addon and the tests of the scripts, and fails at the end if
// either run failed.
//
// With --sanitize, everything is built with AddressSanitizer and UndefinedBehaviorSanitizer
// into build-sanitize/: the native tests run as they are, the JavaScript tests in a node
// process with the sanitizer runtimes preloaded (a sanitized addon cannot be loaded into a
// process that does not start with them), against build-sanitize/Release/vorelane.node.

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { build, parseArgs, root, runCli } = require('./build.js');

const argv = process.argv.slice(2);
const options = runCli(() => parseArgs(['--tests', ...argv]));

function run(command, args, env) {
  const result = spawnSync(command, args, {
    stdio: 'inherit',
    cwd: root,
    env: { ...process.env, ...env },
  });
  if (result.error) {
    process.stderr.write(`test: ${command} could not be run: ${result.error.message}\n`);
    return 1;
  }
  return result.status === null ? 1 : result.status;
}

// The sanitizer runtimes of the compiler that built the addon, to preload into node.
function sanitizerPreload() {
  const cxx = process.env.CXX || 'c++';
  return ['libasan.so', 'libubsan.so'].map((name) => {
    const result = spawnSync(cxx, [`-print-file-name=${name}`], { encoding: 'utf8' });
    const file = (result.stdout || '').trim();
    if (result.status !== 0 || !path.isAbsolute(file) || !fs.existsSync(file)) {
      process.stderr.write(`test: ${cxx} does not know where ${name} is; cannot run the JavaScript tests under the sanitizers\n`);
      process.exit(1);
    }
    return file;
  }).join(' ');
}

const addon = runCli(() => build(options));

const sanitizerEnv = {
  // halt_on_error: the first report fails the test that caused it.
  ASAN_OPTIONS: 'detect_leaks=1:abort_on_error=1:strict_string_checks=1',
  UBSAN_OPTIONS: 'print_stacktrace=1:halt_on_error=1',
};
const jobs = process.env.CTEST_PARALLEL_LEVEL || String(Math.max(1, Math.min(os.cpus().length, 8)));
const results = [];
results.push(['native tests (ctest)', run('ctest', ['--test-dir', options.buildDir,
  '--no-tests=error', '--output-on-failure', '--parallel', jobs],
options.sanitize ? sanitizerEnv : {})]);

// test/js: the addon's JavaScript API; test/tools: the build, install and data scripts (run
// once, not again under the sanitizers: they do not load the addon).
const testFiles = (dir) => fs.readdirSync(path.join(root, 'test', dir))
  .filter((name) => /\.test\.m?js$/.test(name))
  .sort()
  .map((name) => path.join('test', dir, name));
const files = [...testFiles('js'), ...(options.sanitize ? [] : testFiles('tools'))];
// npm test runs every test: a missing dev dependency fails instead of skipping.
const jsEnv = { VORELANE_REQUIRE_ALL_TESTS: '1' };
if (options.sanitize) {
  Object.assign(jsEnv, {
    VORELANE_ADDON_PATH: addon,
    VORELANE_SANITIZED: '1',
    LD_PRELOAD: sanitizerPreload(),
    // Leak detection is off in node: V8 and Node.js keep memory to the end of the process on
    // purpose, and a sanitizer report of those would hide ours. The native tests run with it.
    ASAN_OPTIONS: 'detect_leaks=0:abort_on_error=1:strict_string_checks=1',
    UBSAN_OPTIONS: sanitizerEnv.UBSAN_OPTIONS,
  });
}
results.push([`JavaScript tests (node --test${options.sanitize ? ', sanitized addon' : ''})`,
  run(process.execPath, ['--expose-gc', '--test', ...files], jsEnv)]);

process.stdout.write('\ntest summary:\n');
for (const [name, status] of results) {
  process.stdout.write(`  ${status === 0 ? 'passed' : `FAILED (exit ${status})`}: ${name}\n`);
}
if (results.some(([, status]) => status !== 0)) process.exit(1);
