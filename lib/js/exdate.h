// The ExDate class: one EXDATE entry, dates or date-times removed from a set's occurrences.
// See date_entry.h for the behaviour it shares with RDate.
//
//   new ExDate(Int32Array.of(2024, 3, 1, 9, 0, 0, -1), 'Europe/Berlin').tzid -> 'Europe/Berlin'
#pragma once

#include <node_api.h>

#include "lib/js/conversion.h"
#include "lib/js/registry.h"
#include "lib/rrule/rrule_set.h"

namespace vorelane::js::exdate {

struct ExDate {
  vorelane::ExDate value;
};

extern const ClassInfo kExDateClass;

JsStatus init_exdate(napi_env env, napi_value exports);
// A new ExDate object holding a copy of `entry`.
JsResult<napi_value> new_exdate_object(napi_env env, const vorelane::ExDate& entry);
// The entry behind an element of an ExDate list argument.
JsResult<const vorelane::ExDate*> exdate_argument(napi_env env, napi_value value);

}  // namespace vorelane::js::exdate
