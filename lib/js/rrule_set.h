// The RRuleSet and RRuleSetIterator classes.
//
// An RRuleSet object owns one core set. It copies the rules and entries it is given, hands out
// new objects holding copies, and changes only through setFromString, which replaces its set
// as a whole and never reports a problem with the document. Occurrences leave as one flat
// date-time list per call; each query prepares its own occurrence stream.
//
// An RRuleSetIterator comes only from RRuleSet.prototype.iterator. It holds the iteration
// state (prepared from the set as it was when iterator() ran) and a strong reference to its
// set object, released when the iterator is collected, so the set outlives its iterators.
// next(buffer) writes one tuple into buffer[0..6] and never touches anything past index 6.
//
//   const set = RRuleSet.parse('DTSTART:20240101T090000Z\nRRULE:FREQ=DAILY;COUNT=3');
//   set.all()                 -> Int32Array of 21: three tuples, 09:00:00 UTC (offset 0)
//   set.iterator(2).next(buf) -> true, buf holds 2024-01-03 09:00:00 offset 0
#pragma once

#include <node_api.h>

#include "lib/js/conversion.h"
#include "lib/js/registry.h"
#include "lib/rrule/rrule_set.h"

namespace vorelane::js::rrule_set {

struct RRuleSet {
  vorelane::RRuleSet value;
};

extern const ClassInfo kRRuleSetClass;
extern const ClassInfo kRRuleSetIteratorClass;

JsStatus init_rrule_set(napi_env env, napi_value exports);
JsStatus init_rrule_set_iterator(napi_env env, napi_value exports);

}  // namespace vorelane::js::rrule_set
