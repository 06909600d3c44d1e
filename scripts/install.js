'use strict';
// The package's install step. The prebuilt binary for this platform (prebuilds/, chosen by
// node-gyp-build as index.js will choose it) is used when it loads here; otherwise the addon
// is built from source with scripts/build.js, and only build/Release/vorelane.node is kept.
// `npm install --build-from-source` (npm_config_build_from_source) skips the prebuild.
//
// Every outcome is one line; a failure is "vorelane: ..." on stderr and exit code 1.

const fs = require('node:fs');
const path = require('node:path');
const { BuildError, build, hostTarget, root, runCli } = require('./build.js');

// Only prebuilds: a build/Release/ of an earlier source build is not what this step decides on.
process.env.PREBUILDS_ONLY = '1';

const firstLine = (text) => String(text).split('\n')[0].trim();
const relative = (file) => path.relative(root, file);
const fromSource = /^(1|true|yes)$/i.test(process.env.npm_config_build_from_source || '');

// The prebuild node-gyp-build would load for this process, with the reason when there is none.
function findPrebuild() {
  try {
    return { file: require('node-gyp-build').resolve(root) };
  } catch (error) {
    return { reason: `no prebuilt binary for ${hostTarget()}` };
  }
}

// Loads a binary into this process. The process only installs and exits, so a binary that
// loads is left loaded.
function loads(file) {
  try {
    require(file);
    return { ok: true };
  } catch (error) {
    return { ok: false, reason: firstLine(error.message) };
  }
}

// Everything of the build tree but the addon itself.
function removeIntermediates(buildDir, addon) {
  for (const entry of fs.readdirSync(buildDir)) {
    const full = path.join(buildDir, entry);
    if (full === path.dirname(addon)) {
      for (const inner of fs.readdirSync(full)) {
        if (path.join(full, inner) !== addon) fs.rmSync(path.join(full, inner), { recursive: true, force: true });
      }
    } else {
      fs.rmSync(full, { recursive: true, force: true });
    }
  }
}

function install() {
  let why = 'building from source was asked for';
  if (!fromSource) {
    const prebuild = findPrebuild();
    if (prebuild.file) {
      const loaded = loads(prebuild.file);
      if (loaded.ok) {
        process.stdout.write(`vorelane: using the prebuilt binary ${relative(prebuild.file)}\n`);
        return;
      }
      why = `the prebuilt binary ${relative(prebuild.file)} does not load here (${loaded.reason})`;
    } else {
      why = prebuild.reason;
    }
  }
  const buildDir = path.join(root, 'build');
  let addon;
  try {
    addon = build({ tests: false, sanitize: false, debug: false, staticRuntime: false, quiet: true, buildDir });
  } catch (error) {
    if (error instanceof BuildError) throw new BuildError(`${why}, and the build from source failed: ${error.message}`);
    throw error;
  }
  const loaded = loads(addon);
  if (!loaded.ok) {
    throw new BuildError(`${why}; the addon built from source does not load (${loaded.reason}); the build is kept in ${relative(buildDir)}`);
  }
  removeIntermediates(buildDir, addon);
  process.stdout.write(`vorelane: ${why}; built ${relative(addon)} from source\n`);
}

runCli(install);
