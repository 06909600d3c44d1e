'use strict';
// Configures and builds the addon (and, with --tests, the native tests) with CMake.
// Usage: node scripts/build.js [--tests] [--sanitize] [--build-dir DIR] [--debug]
// Nothing is downloaded: the Node-API headers are those of the running Node.js.

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');

function parseArgs(argv) {
  const options = { tests: false, sanitize: false, debug: false, buildDir: null };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === '--tests') options.tests = true;
    else if (arg === '--sanitize') options.sanitize = true;
    else if (arg === '--debug') options.debug = true;
    else if (arg === '--build-dir') options.buildDir = path.resolve(argv[++i]);
    else throw new Error(`unknown option ${arg}`);
  }
  if (!options.buildDir) {
    options.buildDir = path.join(root, options.sanitize ? 'build-sanitize' : 'build');
  }
  return options;
}

function nodeApiIncludeDir() {
  const candidates = [
    path.join(path.dirname(process.execPath), '..', 'include', 'node'),
    path.join(process.config.variables.node_prefix || '/usr', 'include', 'node'),
  ];
  try {
    // A pinned copy of the headers, when the package happens to be installed.
    candidates.push(require('node-api-headers').include_dir);
  } catch {
    // not installed: the running Node.js's own headers serve
  }
  const found = candidates.find((dir) => fs.existsSync(path.join(dir, 'node_api.h')));
  if (!found) {
    throw new Error(`node_api.h not found; looked in: ${candidates.join(', ')}`);
  }
  return path.resolve(found);
}

function run(command, args) {
  const result = spawnSync(command, args, { stdio: 'inherit', cwd: root });
  if (result.error) throw result.error;
  if (result.status !== 0) {
    process.exit(result.status === null ? 1 : result.status);
  }
}

function build(options) {
  const configure = [
    '-S', root, '-B', options.buildDir,
    `-DCMAKE_BUILD_TYPE=${options.debug || options.sanitize ? 'RelWithDebInfo' : 'Release'}`,
    `-DNODE_API_INCLUDE_DIR=${nodeApiIncludeDir()}`,
    `-DVORELANE_TESTS=${options.tests ? 'ON' : 'OFF'}`,
    `-DVORELANE_SANITIZE=${options.sanitize ? 'ON' : 'OFF'}`,
    // The sanitizer runtime cannot be loaded into an unsanitized node process.
    `-DVORELANE_ADDON=${options.sanitize ? 'OFF' : 'ON'}`,
  ];
  run('cmake', configure);
  const jobs = String(Math.max(1, Math.min(os.cpus().length, 8)));
  run('cmake', ['--build', options.buildDir, '--parallel', jobs]);
}

module.exports = { build, parseArgs, root };

if (require.main === module) {
  build(parseArgs(process.argv.slice(2)));
}
