'use strict';
// tools/tzdb/update.sh keeps the committed tz release from going backwards: run in a scratch
// copy of the tree (its own lib/tzdb/data, a stand-in for gen_blob.py that records its call),
// with a tzdata.zi of each release against a committed 2026f.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const root = path.join(__dirname, '..', '..');

function scratchTree(committed) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorelane-tzdb-'));
  fs.mkdirSync(path.join(dir, 'tools', 'tzdb'), { recursive: true });
  fs.mkdirSync(path.join(dir, 'lib', 'tzdb', 'data'), { recursive: true });
  fs.copyFileSync(path.join(root, 'tools', 'tzdb', 'update.sh'), path.join(dir, 'tools', 'tzdb', 'update.sh'));
  fs.writeFileSync(path.join(dir, 'tools', 'tzdb', 'gen_blob.py'),
    'import sys\nopen(sys.argv[sys.argv.index("--out") + 1], "w").write("blob of " + open(sys.argv[sys.argv.index("--tzdata") + 1]).readline())\n');
  const data = path.join(dir, 'lib', 'tzdb', 'data');
  fs.writeFileSync(path.join(data, 'version'), `${committed}\n`);
  fs.writeFileSync(path.join(data, 'tzdata.zi'), `# version ${committed}\n`);
  fs.writeFileSync(path.join(data, 'tzdb.bin'), `blob of # version ${committed}\n`);
  return { dir, data };
}

function update(tree, release, ...flags) {
  const source = path.join(tree.dir, 'source.zi');
  fs.writeFileSync(source, `# version ${release}\nZ Etc/UTC 0 - UTC\n`);
  const result = spawnSync('sh', [path.join(tree.dir, 'tools', 'tzdb', 'update.sh'), ...flags, source],
    { encoding: 'utf8' });
  const read = (name) => fs.readFileSync(path.join(tree.data, name), 'utf8');
  return { status: result.status, stderr: result.stderr, version: read('version').trim(), blob: read('tzdb.bin') };
}

test('an older tz release is refused unless forced; the same or a newer one is taken', { skip: process.platform === 'win32' && 'a POSIX shell script' }, () => {
  // [release offered, flags, taken]
  const rows = [
    ['2025b', [], false],
    ['2026a', [], false],
    ['2025z', [], false],
    ['2026f', [], true],
    ['2026g', [], true],
    ['2026za', [], true],
    ['2027a', [], true],
    ['2025b', ['--force'], true],
    ['2026', [], false],
    ['latest', [], false],
    ['latest', ['--force'], true],
  ];
  for (const [release, flags, taken] of rows) {
    const tree = scratchTree('2026f');
    try {
      const result = update(tree, release, ...flags);
      const label = `${release} ${flags.join(' ')}`;
      if (taken) {
        assert.strictEqual(result.status, 0, `${label}: ${result.stderr}`);
        assert.strictEqual(result.version, release, label);
        assert.strictEqual(result.blob, `blob of # version ${release}\n`, label);
      } else {
        assert.notStrictEqual(result.status, 0, label);
        assert.match(result.stderr, /--force/, label);
        assert.strictEqual(result.stderr.trim().split('\n').length, 1, `${label}: one line`);
        // Nothing of the committed data was touched.
        assert.strictEqual(result.version, '2026f', label);
        assert.strictEqual(result.blob, 'blob of # version 2026f\n', label);
      }
    } finally {
      fs.rmSync(tree.dir, { recursive: true, force: true });
    }
  }
  const tree = scratchTree('2026f');
  try {
    assert.match(update(tree, '2025b').stderr, /tz 2025b, older than the committed 2026f/);
  } finally {
    fs.rmSync(tree.dir, { recursive: true, force: true });
  }
});
