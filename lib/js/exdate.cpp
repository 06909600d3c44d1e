/*
 * Instantiates the shared date-entry class template for EXDATE entries and forwards the functions
 * declared in the header to it.
 */
#include "lib/js/exdate.h"

#include "lib/js/date_entry.h"

namespace vorelane::js::exdate {

const ClassInfo kExDateClass{ClassId::ExDate, "ExDate", "vorelane::js::exdate::ExDate",
                             &destroy_native<ExDate>};

namespace {
using Class = date_entry::Class<ExDate, vorelane::ExDate, &vorelane::new_exdate, kExDateClass>;
}

JsStatus init_exdate(napi_env env, napi_value exports) {
  return Class::init(env, exports);
}

JsResult<napi_value> new_exdate_object(napi_env env, const vorelane::ExDate& entry) {
  return Class::new_object(env, entry);
}

// The pointer leads into the wrapper that the script object owns, so copy the entry if it must
// outlive that object.
JsResult<const vorelane::ExDate*> exdate_argument(napi_env env, napi_value value) {
  return Class::argument(env, value);
}

}  // namespace vorelane::js::exdate
