// The shared body of the twin classes RDate and ExDate: one RDATE or EXDATE entry, a list of
// explicit date-times with an optional zone, owned by its script object and never changed.
//
// The constructor converts the values (a date-time list) and then the zone name, looks the
// zone up ("failed to parse timezone") and builds the entry with no value type, so the first
// value decides the kind every other value must have. Getters build new values each time.
#pragma once

#include <node_api.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/js/conversion.h"
#include "lib/js/model_bytes.h"
#include "lib/js/registry.h"
#include "lib/rrule/datetime.h"
#include "lib/rrule/rrule_set.h"

namespace vorelane::js::date_entry {

// Wrapper: the script-side type (holding `value`); Entry: the core entry; build: new_rdate or
// new_exdate; info: the class.
template <typename Wrapper, typename Entry,
          Result<Entry> (*build)(std::vector<DateTime>, std::optional<Zone>,
                                 std::optional<ValueType>),
          const ClassInfo& info>
struct Class {
  static JsResult<napi_value> construct(napi_env env, napi_callback_info cb) {
    if (native_construction()) return nullptr;
    VORELANE_TRY(construct_call, require_construct_call(env, cb, info));
    VORELANE_TRY(call, read_call<2>(env, cb));
    VORELANE_TRY(values, to_datetime_list(env, call->argv[0]));
    VORELANE_TRY(name, to_optional<std::string>(env, call->optional(1), &to_string));
    std::optional<Zone> zone;
    if (*name) {
      zone = find_zone(**name);
      if (!zone) return core_failure("failed to parse timezone");
    }
    Result<Entry> entry = build(std::move(*values), zone, std::nullopt);
    if (!entry) return core_failure(entry.error());
    const std::size_t bytes = entry_bytes(*entry);
    VORELANE_TRY(wrapped, wrap(env, call->self, info,
                               std::make_unique<Wrapper>(Wrapper{std::move(*entry)}), bytes));
    return nullptr;
  }

  static JsResult<napi_value> tzid(napi_env env, const Entry& entry) {
    return entry.tzid ? from_string(env, zone_name(*entry.tzid)) : null_value(env);
  }

  static JsResult<napi_value> values(napi_env env, const Entry& entry) {
    return from_datetime_list(env, entry.values);
  }

  static JsStatus init(napi_env env, napi_value exports) {
    static const Member members[] = {
        getter<Wrapper, info, &tzid>("tzid"),
        getter<Wrapper, info, &values>("values"),
    };
    return define_class(env, exports, info, &callback<&construct>, members);
  }

  static JsResult<napi_value> new_object(napi_env env, const Entry& entry) {
    return new_instance(env, info, std::make_unique<Wrapper>(Wrapper{entry}), entry_bytes(entry));
  }

  static JsResult<const Entry*> argument(napi_env env, napi_value value) {
    VORELANE_TRY(wrapper, unwrap_argument<Wrapper>(env, value, info));
    return &(*wrapper)->value;
  }
};

}  // namespace vorelane::js::date_entry
