'use strict';
// The prebuilt binaries that go into the npm package:
//
//   npm run prebuild [-- --target PLATFORM-ARCH ...] [-- --out-dir DIR]
//
// Each target is a release build with the C++ runtime linked in (VORELANE_STATIC_RUNTIME), in
// build-prebuild/<target>/, copied to DIR/<target>/ (default prebuilds/) under the name
// node-gyp-build looks for: vorelane.glibc.node on Linux (glibc; a musl system builds from
// source), vorelane.node elsewhere. Without --target: the host's target, and linux-arm64 too
// on linux-x64 (cross-compiled with Debian's g++-aarch64-linux-gnu). Also possible from
// linux-x64: win32-x64 (MinGW-w64). The Node-API binary works in every Node.js from 18 on.

const fs = require('node:fs');
const path = require('node:path');
const { BuildError, build, hostTarget, root, runCli } = require('./build.js');

function parse(argv) {
  const targets = [];
  let outDir = path.join(root, 'prebuilds');
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--target' && i + 1 < argv.length) targets.push(argv[++i]);
    else if (argv[i] === '--out-dir' && i + 1 < argv.length) outDir = path.resolve(argv[++i]);
    else throw new BuildError(`unknown option ${argv[i]} (see the head of scripts/prebuild.js)`);
  }
  if (!targets.length) {
    targets.push(hostTarget());
    if (hostTarget() === 'linux-x64') targets.push('linux-arm64');
  }
  return { targets, outDir };
}

const fileName = (target) => (target.startsWith('linux-') ? 'vorelane.glibc.node' : 'vorelane.node');

function prebuild({ targets, outDir }) {
  const written = [];
  for (const target of targets) {
    process.stdout.write(`prebuild: ${target}\n`);
    const addon = build({
      target,
      tests: false,
      sanitize: false,
      debug: false,
      staticRuntime: true,
      quiet: false,
      buildDir: path.join(root, 'build-prebuild', target),
    });
    const dir = path.join(outDir, target);
    fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(dir, { recursive: true });
    const file = path.join(dir, fileName(target));
    fs.copyFileSync(addon, file);
    written.push(file);
  }
  for (const file of written) {
    process.stdout.write(`prebuild: ${path.relative(root, file)} (${fs.statSync(file).size} bytes)\n`);
  }
}

module.exports = { fileName };

if (require.main === module) {
  runCli(() => prebuild(parse(process.argv.slice(2))));
}
