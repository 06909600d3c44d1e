// Registry: the module's classes, their identity, and the per-environment state.
//
// Node.js calls the module entry once per JavaScript environment (the main thread and every
// worker). Each environment gets its own class constructors, held as strong references in one
// Registry stored with napi_set_instance_data and released with the environment, and its own
// table of the native values its objects own (natives.h). The receiver check unwraps (no
// native value: the unwrap status) and then looks the pointer up in that table (not one of
// ours, or of another class: InvalidArg): one property lookup per call, and a pointer that
// another addon wrapped is never read through.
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
#include "lib/js/natives.h"

namespace vorelane::js {

enum class ClassId : uint8_t { RRule, RRuleSet, RRuleSetIterator, RDate, ExDate };
inline constexpr std::size_t kClassCount = 5;

struct ClassInfo {
  ClassId id;
  const char* name;               // the JavaScript name: "RRule"
  const char* type_name;          // the native type it wraps: "vorelane::js::rrule::RRule"
  void (*destroy)(void* native);  // deletes a value of that type
};

// The deleter of ClassInfo::destroy for a wrapped T.
template <typename T>
void destroy_native(void* native) {
  delete static_cast<T*>(native);
}

struct Registry {
  std::array<napi_ref, kClassCount> constructors{};  // null until the class is defined
  Natives* natives = nullptr;                        // held by the registry and by every live value
  napi_ref keep_alive = nullptr;  // the symbol of keep_alive(), made on first use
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

// Attaches `native` (of the type info.destroy deletes) to `object`, which then owns it until
// it is collected. `external_bytes` (the native memory the value holds beyond what the
// garbage collector sees) are reported with napi_adjust_external_memory and taken back, to
// the byte, when the object is finalised. On failure `native` is deleted here.
JsStatus wrap_native(napi_env env, napi_value object, const ClassInfo& info, void* native,
                     std::size_t external_bytes);

template <typename T>
JsStatus wrap(napi_env env, napi_value object, const ClassInfo& info, std::unique_ptr<T> native,
              std::size_t external_bytes = 0) {
  return wrap_native(env, object, info, native.release(), external_bytes);
}

// A new object of the class owning `native`, created without running the constructor's
// argument handling.
JsResult<napi_value> new_instance_native(napi_env env, const ClassInfo& info, void* native,
                                         std::size_t external_bytes);

template <typename T>
JsResult<napi_value> new_instance(napi_env env, const ClassInfo& info, std::unique_ptr<T> native,
                                  std::size_t external_bytes = 0) {
  return new_instance_native(env, info, native.release(), external_bytes);
}

// Reports that the live value `native` of ours now holds `external_bytes` (replacing what was
// reported for it before).
void update_external_bytes(napi_env env, const void* native, std::size_t external_bytes);

// Makes `kept` live at least as long as `holder`, through an edge the garbage collector
// traces (a strong napi_ref would be a root, and a cycle back from `kept` to `holder`, such as
// an iterator stored on its own set, would then never be collected): a property of `holder`
// keyed by a symbol that only this registry holds, defined not writable, not enumerable and
// not configurable. Node-API has no private symbols, so a script can find it
// (Object.getOwnPropertySymbols) and read `kept` through it, which only gives it an object it
// could have kept itself; it cannot change, delete or redefine it, and it cannot get at
// `holder` before the property exists. An entry of a WeakMap only the registry holds would be
// invisible too, but costs four times as much per iterator. Fails with "Failed to ref napi
// reference".
JsStatus keep_alive(napi_env env, napi_value holder, napi_value kept);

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

// A member without arguments that only reads the model of its receiver: a getter, or a method
// like toString. Wrapper is the wrapped type of class `info`, holding the model as `value`;
// Read converts the model into the result.
template <typename Wrapper, const ClassInfo& info,
          JsResult<napi_value> (*Read)(napi_env, const decltype(Wrapper::value)&)>
JsResult<napi_value> read_member(napi_env env, napi_callback_info cb) {
  VORELANE_TRY(self, read_receiver(env, cb));
  VORELANE_TRY(native, unwrap_receiver<Wrapper>(env, *self, info));
  return Read(env, (*native)->value);
}

template <typename Wrapper, const ClassInfo& info,
          JsResult<napi_value> (*Read)(napi_env, const decltype(Wrapper::value)&)>
constexpr Member getter(const char* name) {
  return Member{name, MemberKind::getter, &callback<&read_member<Wrapper, info, Read>>};
}

template <typename Wrapper, const ClassInfo& info,
          JsResult<napi_value> (*Read)(napi_env, const decltype(Wrapper::value)&)>
constexpr Member reading_method(const char* name) {
  return Member{name, MemberKind::instance_method, &callback<&read_member<Wrapper, info, Read>>};
}

}  // namespace vorelane::js
