'use strict';
// Loads the compiled addon. `npm install` builds it into build/.
module.exports = require('./build/vorelane.node');
