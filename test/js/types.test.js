'use strict';
// index.d.ts, checked with the TypeScript compiler of devDependencies (in this process, with
// the options of test/types/tsconfig.json):
//   - test/types/usage.ts type-checks as it is;
//   - with its `// @ts-expect-error: ...` directives taken out, the lines after them are the
//     only ones that fail, each for the reason the table below names (so a directive cannot
//     be satisfied by some other error on its line).
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..', '..');
const typesDir = path.join(root, 'test', 'types');

let ts = null;
try {
  ts = require('typescript');
} catch {
  // devDependencies not installed
}

// `node --test` shows a test file's stderr inside its report on stdout; a skip of the type
// test must also reach the stderr of the run, so on Linux the line goes to the runner's too.
function warn(line) {
  process.stderr.write(`${line}\n`);
  if (process.env.NODE_TEST_CONTEXT && process.platform === 'linux') {
    try {
      fs.appendFileSync(`/proc/${process.ppid}/fd/2`, `${line}\n`);
    } catch {
      // the runner's stderr cannot be opened: the line above is in the report
    }
  }
}

const missing = !ts && 'typescript is not installed (npm ci installs the dev dependencies)';
if (missing && !process.env.VORELANE_REQUIRE_ALL_TESTS) {
  warn(`WARNING: ${missing}: the TypeScript declarations (index.d.ts) are NOT tested`);
}

// The expected error of each directive, by a fragment of its reason text: the TypeScript
// diagnostic codes, and words the message must contain.
const EXPECTED = [
  ['the iterator comes only from', [2673], ['private']],
  ['a class constructor needs `new` (', [2348], ['RRule']],
  ['a class constructor needs `new`\n', [2348], ['RDate']],
  ['getters are read-only', [2540], ['frequency']],
  ['frequencies are numbers', [2345], ['"DAILY"']],
  ['7 is no Weekday', [2345], ['7']],
  ['months start at 1', [2322], ['0']],
  ["a set's start is a tuple", [2345], ['Date']],
  ['exdates and rdates swapped', [2322, 2741, 2739, 2345], ['ExDate', 'RDate']],
  ['an object of the right shape is no RDate', [2322, 2741, 2739, 2345], ['RDate']],
  ['value types are DATE or DATE-TIME', [2345], ['"DATETIME"']],
  ['a string may be any text', [2345], ['string']],
];

// Type-checks one source text as test/types/usage.ts; returns the diagnostics.
function check(source) {
  const configFile = path.join(typesDir, 'tsconfig.json');
  const config = ts.readConfigFile(configFile, ts.sys.readFile);
  const parsed = ts.parseJsonConfigFileContent(config.config, ts.sys, typesDir);
  const usage = path.join(typesDir, 'usage.ts');
  const host = ts.createCompilerHost(parsed.options);
  const getSourceFile = host.getSourceFile.bind(host);
  host.getSourceFile = (file, version, ...rest) => (path.resolve(file) === usage
    ? ts.createSourceFile(file, source, version)
    : getSourceFile(file, version, ...rest));
  const program = ts.createProgram([usage], parsed.options, host);
  return ts.getPreEmitDiagnostics(program).map((d) => ({
    code: d.code,
    line: d.file ? d.file.getLineAndCharacterOfPosition(d.start).line : -1,
    file: d.file ? path.resolve(d.file.fileName) : null,
    text: ts.flattenDiagnosticMessageText(d.messageText, '\n'),
  }));
}

const format = (diagnostics) => diagnostics.map((d) => `${d.file ? path.relative(root, d.file) : '?'}:${d.line + 1}: TS${d.code} ${d.text}`).join('\n');

test('the declarations describe the API, and refuse each misuse for its reason',
  { skip: missing && !process.env.VORELANE_REQUIRE_ALL_TESTS && missing }, () => {
    assert.ok(ts, `${missing}; npm test needs every test`);
    const source = fs.readFileSync(path.join(typesDir, 'usage.ts'), 'utf8');
    const asIs = check(source);
    assert.deepStrictEqual(asIs, [], format(asIs));

    // Each directive comments the line after it; blank it out (keeping line numbers).
    const lines = source.split('\n');
    const directives = [];
    lines.forEach((line, index) => {
      const match = /^\s*\/\/ @ts-expect-error: (.*)$/.exec(line);
      if (match) {
        directives.push({ line: index + 1, reason: `${match[1]}\n` });
        lines[index] = '';
      }
    });
    const errors = check(lines.join('\n'));
    assert.ok(errors.every((d) => d.file === path.join(typesDir, 'usage.ts')), format(errors));
    const flagged = new Set(directives.map((d) => d.line));
    const stray = errors.filter((d) => !flagged.has(d.line));
    assert.deepStrictEqual(stray, [], `errors on lines without a directive:\n${format(stray)}`);

    for (const [fragment, codes, words] of EXPECTED) {
      const directive = directives.find((d) => d.reason.includes(fragment));
      assert.ok(directive, `no directive in usage.ts has the reason ${JSON.stringify(fragment)}`);
      const found = errors.filter((d) => d.line === directive.line);
      assert.ok(found.length > 0, `line ${directive.line + 1} (${fragment.trim()}) type-checks`);
      const text = found.map((d) => d.text).join('\n');
      assert.ok(found.some((d) => codes.includes(d.code)),
        `line ${directive.line + 1} (${fragment.trim()}): expected TS${codes.join('/')}, got\n${format(found)}`);
      for (const word of words) {
        assert.ok(text.includes(word), `line ${directive.line + 1}: ${JSON.stringify(word)} not in\n${text}`);
      }
    }
    assert.strictEqual(directives.length, EXPECTED.length,
      'every directive in usage.ts has a row in EXPECTED');
  });
