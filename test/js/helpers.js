'use strict';
// Shared by the JavaScript tests: the addon under test and the error assertion.
//
// The addon is build/Release/vorelane.node (what `npm test` builds), or the file named by
// VORELANE_ADDON_PATH: the sanitized build of `npm run test:sanitize`, a prebuilt binary
// (CI runs the tests against each), or a private build directory during development.
const assert = require('node:assert');
const path = require('node:path');

const addonPath = process.env.VORELANE_ADDON_PATH
  ? path.resolve(process.env.VORELANE_ADDON_PATH)
  : path.join(__dirname, '..', '..', 'build', 'Release', 'vorelane.node');

const addon = require(addonPath);

// Tests of the package entries (index.js, index.mjs) need them to load the addon under test:
// false when they do, else the reason to skip. The binary they load is the one node-gyp-build
// picks (build/Release/, or with PREBUILDS_ONLY=1 the prebuild for this platform).
function indexSkipReason() {
  let loaded;
  try {
    loaded = require('node-gyp-build').resolve(path.join(__dirname, '..', '..'));
  } catch (error) {
    return `index.js finds no addon: ${error.message.split('\n')[0]}`;
  }
  return path.resolve(loaded) === addonPath ? false
    : `index.js loads ${loaded}, not the addon under test (${addonPath})`;
}

// Asserts that fn() throws a plain Error with exactly this code and message. `code` undefined
// means the error must have no `code` property at all.
function assertThrows(fn, code, message) {
  let thrown;
  try {
    fn();
  } catch (error) {
    thrown = error;
  }
  assert.ok(thrown !== undefined, `expected an error with message ${JSON.stringify(message)}`);
  assert.strictEqual(Object.getPrototypeOf(thrown), Error.prototype,
    `expected a plain Error, got ${thrown && thrown.constructor && thrown.constructor.name}: ${thrown && thrown.message}`);
  assert.strictEqual(thrown.message, message);
  if (code === undefined) {
    assert.ok(!('code' in thrown), `expected no code, got ${thrown.code}`);
  } else {
    assert.strictEqual(thrown.code, code, `code of ${JSON.stringify(message)}`);
  }
}

// Int32Array of the given numbers: a tuple or a flat list of tuples.
const i32 = (...values) => Int32Array.from(values);

// The foreign addon of fixtures/foreign.c, compiled on first use with the C compiler ($CC or
// cc) against the running Node.js's headers, or null (with the reason in `foreignSkip`) when
// it cannot be built here.
let foreign;
let foreignSkip = false;
function foreignAddon() {
  if (foreign !== undefined) return foreign;
  foreign = null;
  const fs = require('node:fs');
  const os = require('node:os');
  const { spawnSync } = require('node:child_process');
  const include = [
    path.join(path.dirname(process.execPath), '..', 'include', 'node'),
    path.join(process.config.variables.node_prefix || '/usr', 'include', 'node'),
  ].find((dir) => fs.existsSync(path.join(dir, 'node_api.h')));
  if (!include) {
    foreignSkip = 'node_api.h not found';
    return foreign;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorelane-foreign-'));
  const output = path.join(dir, 'foreign.node');
  const result = spawnSync(process.env.CC || 'cc', ['-shared', '-fPIC', '-O1', '-I', include,
    '-o', output, path.join(__dirname, 'fixtures', 'foreign.c')], { encoding: 'utf8' });
  if (result.status !== 0) {
    foreignSkip = `the fixture addon does not build: ${result.error || result.stderr}`;
    return foreign;
  }
  foreign = require(output);
  fs.rmSync(dir, { recursive: true, force: true });  // loaded: the file is no longer needed
  return foreign;
}
const foreignSkipReason = () => (foreignAddon() ? false : foreignSkip);

// The command that starts another node like this one: VORELANE_NODE when set (under qemu-user,
// where an arm64 node cannot start another without going through qemu), else this one.
const nodeCommand = process.env.VORELANE_NODE || process.execPath;

module.exports = {
  addon, addonPath, assertThrows, i32, foreignAddon, foreignSkipReason, indexSkipReason,
  nodeCommand,
};
