// The module entry. Node.js calls it once per JavaScript environment (the main thread and every
// worker) that loads the addon; each call builds that environment's registry, its five classes
// and its three enumeration objects. A failure is thrown, so loading the module throws.
#include <node_api.h>

#include "lib/js/conversion.h"
#include "lib/js/exdate.h"
#include "lib/js/rdate.h"
#include "lib/js/registry.h"
#include "lib/js/rrule.h"
#include "lib/js/rrule_set.h"

namespace {

using namespace vorelane::js;

// The order of the class registry: the classes as their descriptors were registered
// (RRule, ExDate, RRuleSetIterator, RDate, RRuleSet), then the enumerations (Month, Frequency,
// Weekday). Scripts must not depend on it; it only fixes which failure a broken load reports.
JsStatus init(napi_env env, napi_value exports) {
  JsStatus status = install_registry(env);
  if (status) status = rrule::init_rrule(env, exports);
  if (status) status = exdate::init_exdate(env, exports);
  if (status) status = rrule_set::init_rrule_set_iterator(env, exports);
  if (status) status = rdate::init_rdate(env, exports);
  if (status) status = rrule_set::init_rrule_set(env, exports);
  if (status) status = define_enumerations(env, exports);
  return status;
}

}  // namespace

// Written out rather than through NAPI_MODULE_INIT, whose newer forms export a second symbol:
// this is the only one the module exports.
extern "C" NAPI_MODULE_EXPORT napi_value napi_register_module_v1(napi_env env, napi_value exports) {
#if defined(__cpp_exceptions)
  try {
#endif
    JsStatus status = init(env, exports);
    if (status) return exports;
    throw_error(env, status.error());
#if defined(__cpp_exceptions)
  } catch (...) {
    throw_current_exception(env);
  }
#endif
  return nullptr;
}
