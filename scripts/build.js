'use strict';
// Configures and builds the addon with CMake (and, with --tests, the native tests).
//
//   node scripts/build.js [--tests] [--sanitize] [--debug] [--build-dir DIR]
//                         [--target PLATFORM-ARCH] [--static-runtime] [--quiet]
//
// The addon lands in <build-dir>/Release/vorelane.node, where index.js (node-gyp-build) looks
// first. Nothing is downloaded: the Node-API headers are those of the running Node.js, or of
// the node-api-headers package when it is installed (on Windows that package also gives the
// import definitions of node.exe). --target cross-compiles: linux-arm64 and win32-x64 from a
// Linux x64 machine (Debian's g++-aarch64-linux-gnu, g++-mingw-w64-x86-64-posix), darwin-x64
// and darwin-arm64 from either Mac. --quiet sends CMake's output to <build-dir>/build.log.
//
// When the build cannot start or fails, the CLI prints one line, "vorelane: ...", naming what
// is missing and how to get it, and exits with 1 (BuildError). Never a stack trace.

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const CMAKE_MINIMUM = [3, 22];

class BuildError extends Error {}

function parseArgs(argv) {
  const options = {
    tests: false, sanitize: false, debug: false, buildDir: null, target: null,
    staticRuntime: false, quiet: false,
  };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === '--tests') options.tests = true;
    else if (arg === '--sanitize') options.sanitize = true;
    else if (arg === '--debug') options.debug = true;
    else if (arg === '--static-runtime') options.staticRuntime = true;
    else if (arg === '--quiet') options.quiet = true;
    else if (arg === '--build-dir' && i + 1 < argv.length) options.buildDir = path.resolve(argv[++i]);
    else if (arg === '--target' && i + 1 < argv.length) options.target = argv[++i];
    else throw new BuildError(`unknown option ${arg} (see the head of scripts/build.js)`);
  }
  if (!options.buildDir) {
    options.buildDir = path.join(root, options.sanitize ? 'build-sanitize' : 'build');
  }
  return options;
}

const hostTarget = () => `${process.platform}-${process.arch}`;

// How to get a missing tool, for the platform the user is on.
const HINTS = {
  cmake: {
    linux: 'apt-get install cmake, dnf install cmake, or pip install cmake',
    darwin: 'brew install cmake, or pip install cmake',
    win32: 'winget install Kitware.CMake, or the "Desktop development with C++" workload of Visual Studio',
  },
  compiler: {
    linux: 'apt-get install g++ make (or dnf install gcc-c++ make), or set CXX',
    darwin: 'xcode-select --install',
    win32: 'Visual Studio 2022 with the "Desktop development with C++" workload',
  },
};
const hint = (tool) => HINTS[tool][process.platform] || HINTS[tool].linux;

// The first of `names` found as an executable file on PATH, or null.
function onPath(names, env) {
  const dirs = (env.PATH || env.Path || '').split(path.delimiter).filter(Boolean);
  const exts = process.platform === 'win32' ? (env.PATHEXT || '.EXE;.CMD;.BAT').split(';') : [''];
  for (const name of names) {
    for (const dir of dirs) {
      for (const ext of exts) {
        const file = path.join(dir, name + ext);
        try {
          fs.accessSync(file, fs.constants.X_OK);
          if (fs.statSync(file).isFile()) return file;
        } catch {
          // not here
        }
      }
    }
  }
  return null;
}

function checkCMake(env) {
  const result = spawnSync('cmake', ['--version'], { env, encoding: 'utf8' });
  if (result.error) {
    throw new BuildError(`CMake was not found on PATH: install CMake ${CMAKE_MINIMUM.join('.')} or newer (${hint('cmake')})`);
  }
  const match = /cmake version (\d+)\.(\d+)(\.\d+)?/.exec(result.stdout || '');
  if (!match) {
    throw new BuildError(`\`cmake --version\` did not name a version: install CMake ${CMAKE_MINIMUM.join('.')} or newer (${hint('cmake')})`);
  }
  const [major, minor] = [Number(match[1]), Number(match[2])];
  if (major < CMAKE_MINIMUM[0] || (major === CMAKE_MINIMUM[0] && minor < CMAKE_MINIMUM[1])) {
    throw new BuildError(`CMake ${CMAKE_MINIMUM.join('.')} or newer is needed, found ${match[1]}.${match[2]}${match[3] || ''}: install a newer one (${hint('cmake')})`);
  }
}

// A native build on Unix needs a compiler and make or ninja; CMake would find them on PATH.
// Checked here first so that both are named in one line. Windows is left to CMake, which
// finds Visual Studio without PATH.
function checkTools(env) {
  if (process.platform === 'win32') return;
  const missing = [];
  if (!env.CXX && !onPath(['c++', 'g++', 'clang++'], env)) missing.push('no C++ compiler');
  if (!env.CMAKE_GENERATOR && !onPath(['make', 'gmake', 'ninja'], env)) missing.push('no make');
  if (missing.length) {
    throw new BuildError(`${missing.join(' and ')} found on PATH: install a C++20 compiler and make (${hint('compiler')})`);
  }
}

// The directory of node_api.h: the running Node.js's own headers, else node-api-headers.
function nodeApiIncludeDir({ execPath = process.execPath, prefix = process.config.variables.node_prefix, headersPackage = requireHeadersPackage } = {}) {
  const candidates = [
    path.join(path.dirname(execPath), '..', 'include', 'node'),
    path.join(prefix || '/usr', 'include', 'node'),
  ];
  const headers = headersPackage();
  if (headers) candidates.push(headers.include_dir);
  const found = candidates.find((dir) => fs.existsSync(path.join(dir, 'node_api.h')));
  if (!found) {
    throw new BuildError(`the Node-API headers (node_api.h) were not found next to this Node.js: install them with \`npm install node-api-headers\``);
  }
  return path.resolve(found);
}

function requireHeadersPackage() {
  try {
    return require('node-api-headers');
  } catch {
    return null;
  }
}

function nodeApiDef() {
  const headers = requireHeadersPackage();
  const def = headers && headers.def_paths && headers.def_paths.node_api_def;
  if (!def || !fs.existsSync(def)) {
    throw new BuildError('the import definitions of node.exe (node_api.def) were not found: install them with `npm install node-api-headers`');
  }
  return def;
}

// CMake arguments for a target other than the host, and for Mac deployment targets.
function targetArgs(target) {
  const host = hostTarget();
  const [platform, arch] = target.split('-');
  const args = [];
  const toolchain = (file) => [`-DCMAKE_TOOLCHAIN_FILE=${path.join(root, 'cmake', 'toolchains', file)}`];
  if (platform === 'darwin') {
    if (process.platform !== 'darwin') throw new BuildError(`${target} is built on a Mac only`);
    args.push(`-DCMAKE_OSX_ARCHITECTURES=${arch === 'arm64' ? 'arm64' : 'x86_64'}`);
    // The first macOS releases for each architecture that the C++ library features suffice on.
    args.push(`-DCMAKE_OSX_DEPLOYMENT_TARGET=${arch === 'arm64' ? '11.0' : '10.15'}`);
  } else if (target === host) {
    // native
  } else if (host === 'linux-x64' && target === 'linux-arm64') {
    args.push(...toolchain('aarch64-linux-gnu.cmake'));
  } else if (host === 'linux-x64' && target === 'win32-x64') {
    args.push(...toolchain('x86_64-w64-mingw32.cmake'));
  } else if (process.platform === 'win32' && platform === 'win32') {
    args.push('-A', { x64: 'x64', arm64: 'ARM64', ia32: 'Win32' }[arch] || arch);
  } else {
    throw new BuildError(`cannot build ${target} on ${host}`);
  }
  if (platform === 'win32') args.push(`-DNODE_API_DEF=${nodeApiDef()}`);
  return args;
}

// The cross compiler a target needs, checked before CMake would fail on it.
function checkCrossCompiler(target, env) {
  const needs = {
    'linux-arm64': ['aarch64-linux-gnu-g++', 'apt-get install g++-aarch64-linux-gnu'],
    'win32-x64': ['x86_64-w64-mingw32-g++-posix', 'apt-get install g++-mingw-w64-x86-64-posix'],
  }[target];
  if (hostTarget() === 'linux-x64' && needs && !onPath([needs[0]], env)) {
    throw new BuildError(`${needs[0]} was not found on PATH: install it (${needs[1]})`);
  }
}

// One line from a failed configure: the reason the project wrote, or one CMake is known for.
function configureFailure(output, buildDir, logFile) {
  try {
    const text = fs.readFileSync(path.join(buildDir, 'vorelane-configure-error.txt'), 'utf8').trim();
    if (text) return text;
  } catch {
    // the project did not get as far as its own checks
  }
  const flat = output.replace(/\s+/g, ' ');
  let match;
  if (/No CMAKE_CXX_COMPILER could be found/.test(flat)) {
    return `no C++ compiler was found: install a C++20 compiler (${hint('compiler')})`;
  }
  if ((match = /Could not find compiler set in environment variable CXX: (.+?)\.? Call Stack/.exec(flat)) ||
      (match = /The CMAKE_CXX_COMPILER: (.+?) is not a full path to an existing compiler tool/.exec(flat))) {
    return `the C++ compiler ${match[1]} (CXX) does not exist: install a C++20 compiler (${hint('compiler')})`;
  }
  if ((match = /The C\+\+ compiler "(.+?)" is not able to compile a simple test program/.exec(flat))) {
    return `the C++ compiler ${match[1]} cannot build a program${logFile ? ` (see ${logFile})` : ''}: check its installation (${hint('compiler')})`;
  }
  if (/CMAKE_MAKE_PROGRAM is not set|unable to find a build program/.test(flat)) {
    return `no build tool for CMake (make or ninja) was found: install one (${hint('compiler')})`;
  }
  if (/Generator .* could not find any instance of Visual Studio/.test(flat)) {
    return `Visual Studio was not found: install ${HINTS.compiler.win32}`;
  }
  return `CMake could not configure the build; ${logFile ? `its output is in ${logFile}` : 'its messages are above'}`;
}

function build(options, env = process.env) {
  const target = options.target || hostTarget();
  checkCMake(env);
  if (target === hostTarget()) checkTools(env);
  else checkCrossCompiler(target, env);
  const includeDir = nodeApiIncludeDir();
  const configure = [
    '-S', root, '-B', options.buildDir,
    `-DCMAKE_BUILD_TYPE=${options.debug || options.sanitize ? 'RelWithDebInfo' : 'Release'}`,
    `-DNODE_API_INCLUDE_DIR=${includeDir}`,
    `-DVORELANE_TESTS=${options.tests ? 'ON' : 'OFF'}`,
    `-DVORELANE_SANITIZE=${options.sanitize ? 'ON' : 'OFF'}`,
    `-DVORELANE_STATIC_RUNTIME=${options.staticRuntime ? 'ON' : 'OFF'}`,
    ...targetArgs(target),
  ];
  fs.mkdirSync(options.buildDir, { recursive: true });
  const logFile = options.quiet ? path.join(options.buildDir, 'build.log') : null;
  if (logFile) fs.writeFileSync(logFile, '');

  // Quiet: the output goes to the log, and a configure failure is read from it. Otherwise
  // CMake talks to the terminal and only the project's own reason file is read.
  const run = (args) => {
    const result = spawnSync('cmake', args, {
      cwd: root,
      env,
      encoding: 'utf8',
      stdio: logFile ? ['ignore', 'pipe', 'pipe'] : 'inherit',
      maxBuffer: 256 * 1024 * 1024,
    });
    const output = `${result.stdout || ''}${result.stderr || ''}`;
    if (logFile) fs.appendFileSync(logFile, `$ cmake ${args.join(' ')}\n${output}`);
    if (result.error) throw new BuildError(`cmake could not be run: ${result.error.message}`);
    return { ok: result.status === 0, output };
  };

  const configured = run(configure);
  if (!configured.ok) throw new BuildError(configureFailure(configured.output, options.buildDir, logFile));
  const jobs = env.CMAKE_BUILD_PARALLEL_LEVEL || String(Math.max(1, Math.min(os.cpus().length, 8)));
  const built = run(['--build', options.buildDir, '--config', options.debug || options.sanitize ? 'RelWithDebInfo' : 'Release', '--parallel', jobs]);
  if (!built.ok) {
    throw new BuildError(`the C++ build failed; ${logFile ? `the compiler's output is in ${logFile}` : 'its messages are above'}`);
  }
  return path.join(options.buildDir, 'Release', 'vorelane.node');
}

// Runs fn and turns a failure into one line on stderr and exit code 1.
function runCli(fn) {
  try {
    return fn();
  } catch (error) {
    process.stderr.write(`vorelane: ${error instanceof BuildError ? '' : 'unexpected failure: '}${error.message}\n`);
    process.exit(1);
  }
}

module.exports = {
  BuildError, build, configureFailure, hostTarget, nodeApiIncludeDir, onPath, parseArgs, root,
  runCli,
};

if (require.main === module) {
  runCli(() => build(parseArgs(process.argv.slice(2))));
}
