'use strict';
// Loads the addon: build/Release/vorelane.node when the package was built from source (or in a
// development tree), else the prebuilt binary under prebuilds/ for this platform, architecture
// and C library, as node-gyp-build chooses it.
module.exports = require('node-gyp-build')(__dirname);
