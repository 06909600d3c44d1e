// Registry: the module's classes, their identity, and the per-environment state.
//
// Node.js calls the module entry once per JavaScript environment (the main thread and every
// worker). Each environment gets its own class constructors, held as strong references in one
// Registry stored with napi_set_instance_data and released with the environment. Each class
// is identified by a Node-API type tag that every object it wraps carries: the receiver check
// unwraps first (no native value: the unwrap status) and then compares tags (another class:
// InvalidArg).
//
// The module creates instances itself (getters that hand out copies, RRule.parse,
// RRuleSet.iterator) by setting the thread's construction flag around napi_new_instance; a
// constructor that sees the flag returns at once and the caller attaches the native value.
#pragma once

#include <node_api.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "lib/js/conversion.h"

namespace vorelane::js {

enum class ClassId : uint8_t { RRule, RRuleSet, RRuleSetIterator, RDate, ExDate };
inline constexpr std::size_t kClassCount = 5;

struct ClassInfo {
  ClassId id;
  const char* name;       // the JavaScript name: "RRule"
  const char* type_name;  // the native type it wraps: "vorelane::js::rrule::RRule"
  napi_type_tag tag;
};

struct Registry {
  std::array<napi_ref, kClassCount> constructors{};  // null until the class is defined
};

// Creates this environment's Registry and hands it to Node-API.
JsStatus install_registry(napi_env env);

enum class MemberKind : uint8_t {
  instance_method,  // writable, enumerable, configurable, on the prototype
  static_method,    // on the class, none of the three
  getter,           // enumerable, configurable, no setter, on the prototype
};
struct Member {
  const char* name;
  MemberKind kind;
  napi_callback callback;
};

// Defines the class, remembers its constructor and stores it on `exports` under its name.
// Fails with "Failed to register class `NAME`".
JsStatus define_class(napi_env env, napi_value exports, const ClassInfo& info,
                      napi_callback constructor, std::span<const Member> members);

// Defines the three enumeration objects on `exports`: Month, Frequency, Weekday.
JsStatus define_enumerations(napi_env env, napi_value exports);

// True while the module itself creates an instance.
bool native_construction();

// Constructors called by scripts refuse a call without `new` ("Class constructor `NAME`
// cannot be invoked without `new`", InvalidArg): Node-API class constructors are plain
// functions, so such a call would attach a native value to whatever `this` the caller gave
// (globalThis for a plain call, any object through `call`), and the receiver checks would
// then accept an object this class never created. Checked after the construction flag and
// before any argument is read.
JsStatus require_construct_call(napi_env env, napi_callback_info info, const ClassInfo& info_of);

// The finaliser of a wrapped T.
template <typename T>
void delete_native(napi_env /*env*/, void* data, void* /*hint*/) {
  delete static_cast<T*>(data);
}

// Attaches `native` to `object` and tags it; `object` then owns it, released by `finalize`.
// On failure `native` is released here (with `finalize`).
JsStatus wrap_native(napi_env env, napi_value object, const ClassInfo& info, void* native,
                     napi_finalize finalize);

template <typename T>
JsStatus wrap(napi_env env, napi_value object, const ClassInfo& info, std::unique_ptr<T> native,
              napi_finalize finalize = &delete_native<T>) {
  return wrap_native(env, object, info, native.release(), finalize);
}

// A new object of the class owning `native`, created without running the constructor's
// argument handling.
JsResult<napi_value> new_instance_native(napi_env env, const ClassInfo& info, void* native,
                                         napi_finalize finalize);

template <typename T>
JsResult<napi_value> new_instance(napi_env env, const ClassInfo& info, std::unique_ptr<T> native,
                                  napi_finalize finalize = &delete_native<T>) {
  return new_instance_native(env, info, native.release(), finalize);
}

// The receiver check of methods and getters: "Failed to unwrap exclusive reference of `NAME`
// type from napi value" (unwrap status) or "Value is not an instance of class `NAME`".
JsResult<void*> unwrap_receiver_native(napi_env env, napi_value self, const ClassInfo& info);
// The same check for an argument: "Failed to recover `NAME` type from napi value" or
// "Value is not an instance of class `NAME`".
JsResult<void*> unwrap_argument_native(napi_env env, napi_value value, const ClassInfo& info);

template <typename T>
JsResult<T*> unwrap_receiver(napi_env env, napi_value self, const ClassInfo& info) {
  JsResult<void*> native = unwrap_receiver_native(env, self, info);
  if (!native) return Unexpected<NativeError>(std::move(native).error());
  return static_cast<T*>(*native);
}

template <typename T>
JsResult<const T*> unwrap_argument(napi_env env, napi_value value, const ClassInfo& info) {
  JsResult<void*> native = unwrap_argument_native(env, value, info);
  if (!native) return Unexpected<NativeError>(std::move(native).error());
  return static_cast<const T*>(*native);
}

}  // namespace vorelane::js
