'use strict';
// Shared by the tests of the occurrence queries.

// A date-time list as an array of 7-number arrays.
function tuples(list) {
  if (!(list instanceof Int32Array) || list.length % 7 !== 0) {
    throw new Error(`not a date-time list: ${list}`);
  }
  const out = [];
  for (let i = 0; i < list.length; i += 7) out.push(Array.from(list.subarray(i, i + 7)));
  return out;
}

module.exports = { tuples };
