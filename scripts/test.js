'use strict';
// Builds the addon and the native tests, then runs the native tests (CTest) and the
// JavaScript tests (node --test). With --sanitize, runs only the native tests, built with
// AddressSanitizer and UndefinedBehaviorSanitizer.

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { build, parseArgs, root } = require('./build.js');

const argv = process.argv.slice(2);
const options = parseArgs(['--tests', ...argv]);

function run(command, args, env) {
  const result = spawnSync(command, args, {
    stdio: 'inherit',
    cwd: root,
    env: { ...process.env, ...env },
  });
  if (result.error) throw result.error;
  if (result.status !== 0) process.exit(result.status === null ? 1 : result.status);
}

build(options);

const jobs = String(Math.max(1, os.cpus().length));
run('ctest', ['--test-dir', options.buildDir, '--no-tests=error', '--output-on-failure',
  '--parallel', jobs], options.sanitize ? {
  ASAN_OPTIONS: 'detect_leaks=1:abort_on_error=1:strict_string_checks=1',
  UBSAN_OPTIONS: 'print_stacktrace=1:halt_on_error=1',
} : {});

if (!options.sanitize) {
  const jsDir = path.join(root, 'test', 'js');
  const files = fs.readdirSync(jsDir)
    .filter((name) => name.endsWith('.test.js'))
    .sort()
    .map((name) => path.join('test', 'js', name));
  run(process.execPath, ['--expose-gc', '--test', ...files]);
}
