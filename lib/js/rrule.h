// The RRule class: one recurrence rule, owned by its script object and never changed.
//
// The constructor takes fourteen positional arguments and stores them without any check or
// default (an hour of 30 is kept; the engine refuses it when a set is evaluated); parse and
// toString go through the RRULE codec; every getter builds a new value from the stored field.
//
//   new RRule(Frequency.Weekly, 2, 10, Weekday.Monday).toString()
//     -> "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=10;WKST=MO"
#pragma once

#include <node_api.h>

#include "lib/js/conversion.h"
#include "lib/js/registry.h"
#include "lib/rrule/rrule.h"

namespace vorelane::js::rrule {

struct RRule {
  vorelane::RRule value;
};

extern const ClassInfo kRRuleClass;

JsStatus init_rrule(napi_env env, napi_value exports);

// A new RRule object holding a copy of `rule`.
JsResult<napi_value> new_rrule(napi_env env, const vorelane::RRule& rule);
// The rule behind an element of an RRule list argument.
JsResult<const vorelane::RRule*> rrule_argument(napi_env env, napi_value value);

}  // namespace vorelane::js::rrule
