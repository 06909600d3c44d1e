'use strict';
// index.d.ts: test/types/usage.ts type-checks with the TypeScript compiler from
// devDependencies (tsc --noEmit), misuses included as expected errors.
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

let tsc = null;
try {
  tsc = require.resolve('typescript/bin/tsc');
} catch {
  // devDependencies not installed
}

test('the declarations describe the API', { skip: !tsc && 'typescript is not installed (npm ci)' }, () => {
  const root = path.join(__dirname, '..', '..');
  const result = spawnSync(process.execPath, [tsc, '-p', path.join('test', 'types')], {
    cwd: root,
    encoding: 'utf8',
  });
  assert.strictEqual(result.status, 0, `${result.stdout}${result.stderr}`);
});
