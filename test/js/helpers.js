'use strict';
// Shared by the JavaScript tests: the addon under test and the error assertion.
//
// The addon is build/vorelane.node (what `npm test` builds), or the file named by
// VORELANE_ADDON_PATH, for a private build directory during development.
const assert = require('node:assert');
const path = require('node:path');

const addonPath = process.env.VORELANE_ADDON_PATH
  ? path.resolve(process.env.VORELANE_ADDON_PATH)
  : path.join(__dirname, '..', '..', 'build', 'vorelane.node');

const addon = require(addonPath);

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

module.exports = { addon, addonPath, assertThrows, i32 };
