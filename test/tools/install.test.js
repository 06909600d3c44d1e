'use strict';
// A source build that cannot run stops with one line naming what is missing and how to get it
// (scripts/build.js, which the install step uses when no prebuild fits). Each case runs the
// build in a scratch build directory with a PATH made for it: tools left out, a fake cmake,
// or a compiler that stops at C++17.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { BuildError, build, configureFailure, nodeApiIncludeDir, onPath, root } =
  require('../../scripts/build.js');

const posix = process.platform !== 'win32';
const realCMake = onPath(['cmake'], process.env);
const realCxx = onPath(['g++', 'c++', 'clang++'], process.env);
const realMake = onPath(['make', 'gmake', 'ninja'], process.env);

function scratch() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorelane-install-'));
  const bin = path.join(dir, 'bin');
  fs.mkdirSync(bin);
  return { dir, bin, buildDir: path.join(dir, 'build') };
}

function script(dir, name, body) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, `#!/bin/sh\n${body}\n`, { mode: 0o755 });
  return file;
}

// The message of the BuildError that build() throws with the PATH (and the variables) that
// setup(scratch) makes.
function failure(setup) {
  const s = scratch();
  try {
    const env = { PATH: s.bin, HOME: s.dir, ...setup(s) };
    let thrown;
    try {
      build({ tests: false, sanitize: false, debug: false, staticRuntime: false, quiet: true, buildDir: s.buildDir }, env);
    } catch (error) {
      thrown = error;
    }
    assert.ok(thrown instanceof BuildError, `expected a BuildError, got ${thrown && thrown.stack}`);
    assert.ok(!thrown.message.includes('\n'), `one line: ${thrown.message}`);
    return thrown.message;
  } finally {
    fs.rmSync(s.dir, { recursive: true, force: true });
  }
}

test('missing or unusable tools are named, with how to get them', { skip: !posix && 'POSIX tools' }, () => {
  // [what is wrong, PATH setup, expected message]
  const rows = [
    ['no cmake', () => {}, /^CMake was not found on PATH: install CMake 3\.22 or newer \(.*cmake.*\)$/],
    ['cmake 3.16', (s) => script(s.bin, 'cmake', 'echo "cmake version 3.16.3"'),
      /^CMake 3\.22 or newer is needed, found 3\.16\.3: install a newer one/],
    ['cmake 2.8', (s) => script(s.bin, 'cmake', 'echo "cmake version 2.8.12"'),
      /^CMake 3\.22 or newer is needed, found 2\.8\.12/],
    ['a cmake without a version', (s) => script(s.bin, 'cmake', 'echo hello'),
      /^`cmake --version` did not name a version/],
    ['no compiler, no make', (s) => script(s.bin, 'cmake', 'echo "cmake version 3.22.1"'),
      /^no C\+\+ compiler and no make found on PATH: install a C\+\+20 compiler and make/],
    ['no make', (s) => {
      script(s.bin, 'cmake', 'echo "cmake version 3.25.1"');
      script(s.bin, 'c++', 'exit 1');
    }, /^no make found on PATH/],
  ];
  for (const [what, setup, expected] of rows) {
    assert.match(failure(setup), expected, what);
  }
});

test('a compiler CMake cannot find or that lacks C++20 is named', { skip: (!posix && 'POSIX tools') || ((!realCMake || !realCxx || !realMake) && 'needs cmake, a C++ compiler and make') }, () => {
  const link = (s, file) => fs.symlinkSync(file, path.join(s.bin, path.basename(file)));
  const toolsOnly = (s) => {
    link(s, realCMake);
    link(s, realMake);
  };
  assert.match(failure((s) => {
    toolsOnly(s);
    return { CXX: '/nonexistent/c++' };
  }),
    /^the C\+\+ compiler \/nonexistent\/c\+\+ \(CXX\) does not exist: install a C\+\+20 compiler/);

  // A real compiler that is handed -std=c++17 whatever CMake asks for: CMake knows its C++20
  // flag, but the project's own check of the features it uses fails.
  const stuck = (s) => {
    const cxx17 = script(s.bin, 'cxx17', [
      'for arg do',
      '  shift',
      '  case $arg in',
      '    -std=c++2a|-std=c++20|-std=gnu++2a|-std=gnu++20) set -- "$@" -std=c++17 ;;',
      '    *) set -- "$@" "$arg" ;;',
      '  esac',
      'done',
      `exec ${realCxx} "$@"`,
    ].join('\n'));
    // The compiler needs the assembler and linker of the full PATH.
    return { CXX: cxx17, PATH: process.env.PATH };
  };
  const message = failure(stuck);
  assert.match(message, /^the C\+\+ compiler \w+ [\d.]+ lacks C\+\+20 features this code needs: install a C\+\+20 compiler/);
});

test('missing Node-API headers point to the node-api-headers package', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorelane-headers-'));
  try {
    const lookup = { execPath: path.join(dir, 'bin', 'node'), prefix: dir, headersPackage: () => null };
    assert.throws(() => nodeApiIncludeDir(lookup), (error) => error instanceof BuildError &&
      error.message === 'the Node-API headers (node_api.h) were not found next to this Node.js: install them with `npm install node-api-headers`');
    // The package is used when the Node.js has no headers of its own.
    fs.mkdirSync(path.join(dir, 'pkg'));
    fs.writeFileSync(path.join(dir, 'pkg', 'node_api.h'), '');
    assert.strictEqual(nodeApiIncludeDir({ ...lookup, headersPackage: () => ({ include_dir: path.join(dir, 'pkg') }) }),
      path.join(dir, 'pkg'));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('CMake failures are told in one line however CMake wraps them', () => {
  const none = fs.mkdtempSync(path.join(os.tmpdir(), 'vorelane-configure-'));
  try {
    const rows = [
      ['CMake Error at CMakeLists.txt:2 (project):\n  No CMAKE_CXX_COMPILER could be found.\n\n  Tell CMake where to find\n',
        /^no C\+\+ compiler was found: install a C\+\+20 compiler/],
      ['CMake Error: CMake was unable to find a build program corresponding to "Unix Makefiles".\n  CMAKE_MAKE_PROGRAM is not set.',
        /^no build tool for CMake \(make or ninja\) was found/],
      ['CMake Error at x:\n  The C++ compiler\n\n    "/usr/bin/c++"\n\n  is not able to compile a simple test program.',
        /^the C\+\+ compiler \/usr\/bin\/c\+\+ cannot build a program \(see LOG\)/],
      ['CMake Error: something else', /^CMake could not configure the build; its output is in LOG$/],
    ];
    for (const [output, expected] of rows) {
      assert.match(configureFailure(output, none, 'LOG'), expected, output);
    }
    // The project's own reason wins.
    fs.writeFileSync(path.join(none, 'vorelane-configure-error.txt'), 'the reason\n');
    assert.strictEqual(configureFailure('No CMAKE_CXX_COMPILER could be found.', none, 'LOG'), 'the reason');
  } finally {
    fs.rmSync(none, { recursive: true, force: true });
  }
});

test('the build command prints one line and exits with 1, with no stack trace', { skip: !posix && 'POSIX tools' }, () => {
  const s = scratch();
  try {
    const result = spawnSync(process.execPath, [path.join(root, 'scripts', 'build.js'), '--quiet', '--build-dir', s.buildDir],
      { env: { PATH: s.bin, HOME: s.dir }, encoding: 'utf8' });
    assert.ifError(result.error);
    assert.strictEqual(result.status, 1);
    assert.strictEqual(result.stdout, '');
    assert.match(result.stderr, /^vorelane: CMake was not found on PATH: [^\n]*\n$/);
  } finally {
    fs.rmSync(s.dir, { recursive: true, force: true });
  }
});
