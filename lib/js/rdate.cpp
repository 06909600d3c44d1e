/*
 * Binds the RDATE wrapper to the shared date_entry::Class template, supplying the core constructor
 * function and the class identity; the three exported functions forward to that instantiation and
 * add no checks of their own.
 */
#include "lib/js/rdate.h"

#include "lib/js/date_entry.h"

namespace vorelane::js::rdate {

const ClassInfo kRDateClass{ClassId::RDate, "RDate", "vorelane::js::rdate::RDate",
                            &destroy_native<RDate>};

namespace {
using Class = date_entry::Class<RDate, vorelane::RDate, &vorelane::new_rdate, kRDateClass>;
}

JsStatus init_rdate(napi_env env, napi_value exports) {
  return Class::init(env, exports);
}

JsResult<napi_value> new_rdate_object(napi_env env, const vorelane::RDate& entry) {
  return Class::new_object(env, entry);
}

JsResult<const vorelane::RDate*> rdate_argument(napi_env env, napi_value value) {
  return Class::argument(env, value);
}

}  // namespace vorelane::js::rdate
