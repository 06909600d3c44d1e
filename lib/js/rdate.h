// The RDate class: one RDATE entry, dates or date-times added to a set's occurrences.
// See date_entry.h for the behaviour it shares with ExDate.
//
//   new RDate(Int32Array.of(2024, 3, 1, 9, 0, 0, -1), 'Europe/Berlin').tzid -> 'Europe/Berlin'
#pragma once

#include <node_api.h>

#include "lib/js/conversion.h"
#include "lib/js/registry.h"
#include "lib/rrule/rrule_set.h"

namespace vorelane::js::rdate {

struct RDate {
  vorelane::RDate value;
};

extern const ClassInfo kRDateClass;

JsStatus init_rdate(napi_env env, napi_value exports);
// A new RDate object holding a copy of `entry`.
JsResult<napi_value> new_rdate_object(napi_env env, const vorelane::RDate& entry);
// The entry behind an element of an RDate list argument.
JsResult<const vorelane::RDate*> rdate_argument(napi_env env, napi_value value);

}  // namespace vorelane::js::rdate
