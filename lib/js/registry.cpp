/*
 * Keeps the addon's per-environment state and ties native values to the JavaScript objects that
 * own them. install_registry has to succeed first, because defining classes, wrapping and
 * unwrapping fetch the Registry from the instance data. A native pointer enters the Natives table
 * before napi_wrap, is looked up there when an object is unwrapped, and leaves when the finaliser
 * runs. The table is held by the registry and by the live values, so it can outlast the Registry.
 * Instances the module makes itself go through new_instance_native, which raises a thread-local
 * flag that constructors test.
 */
#include "lib/js/registry.h"

#include <string>
#include <vector>

namespace vorelane::js {

// Reports `external_bytes` for a live value in place of what its entry held.
void report_external_bytes(napi_env env, NativeEntry& entry, std::size_t external_bytes);

namespace {

// Set only between napi_new_instance and its return, on the thread that creates the
// instance; each worker thread has its own.
thread_local bool g_native_construction = false;

// Gives up the registry's own hold on the natives table and no more. Values whose finalisers have
// not run yet keep theirs, so the table stays usable after the Registry is deleted.
void delete_registry(napi_env env, void* data, void* /*hint*/) {
  auto* registry = static_cast<Registry*>(data);
  // A slot is still null if its class was not registered, for example when loading stopped at an
  // earlier class.
  for (napi_ref ref : registry->constructors) {
    if (ref != nullptr) napi_delete_reference(env, ref);
  }
  if (registry->keep_alive != nullptr) napi_delete_reference(env, registry->keep_alive);
  registry->natives->release();
  delete registry;
}

// The finaliser of every wrapped value; `hint` is the table it was inserted into.
void finalize_native(napi_env env, void* data, void* hint) {
  // The table comes from the hint and not from the instance data, because the Registry may already
  // be deleted.
  auto* natives = static_cast<Natives*>(hint);
  // Taking the entry out first means that a later value allocated at the same address cannot be
  // mistaken for this one. Without an info there is no deleter to call, so nothing is destroyed.
  const NativeEntry entry = natives->take(data);
  if (entry.info != nullptr) {
    if (entry.external_bytes != 0) {
      int64_t total = 0;
      napi_adjust_external_memory(env, -static_cast<int64_t>(entry.external_bytes), &total);
    }
    entry.info->destroy(data);
  }
  // Comes last, since giving up this value's hold may free the table used above.
  natives->release();
}

JsResult<Registry*> current_registry(napi_env env) {
  void* data = nullptr;
  napi_status status = napi_get_instance_data(env, &data);
  // A successful call can still yield null, when install_registry has not run here. napi_ok cannot
  // describe a failure, so that case is reported as napi_generic_failure.
  if (status != napi_ok || data == nullptr) {
    return fail(status == napi_ok ? napi_generic_failure : status,
                "The module was not loaded in this environment");
  }
  return static_cast<Registry*>(data);
}

JsResult<napi_value> constructor_of(napi_env env, const ClassInfo& info) {
  // A missing registry, an empty slot and a failed reference read all leave `constructor` null and
  // end in the same napi_invalid_arg message; the status of the underlying failure is dropped.
  JsResult<Registry*> registry = current_registry(env);
  napi_value constructor = nullptr;
  if (registry) {
    napi_ref ref = (*registry)->constructors[static_cast<std::size_t>(info.id)];
    if (ref != nullptr) napi_get_reference_value(env, ref, &constructor);
  }
  if (constructor == nullptr) {
    return fail(napi_invalid_arg,
                std::string("Failed to get constructor of class `") + info.name + "`");
  }
  return constructor;
}

struct Enumerator {
  const char* name;
  int32_t value;
};

// Puts the object on `exports` as the last step, so a failure on the way leaves no half-filled
// enumeration visible to scripts.
JsStatus define_enumeration(napi_env env, napi_value exports, const char* name,
                            std::span<const Enumerator> members) {
  napi_value object = nullptr;
  napi_status status = napi_create_object(env, &object);
  if (status != napi_ok) return fail(status, "Failed to create object");
  std::vector<napi_property_descriptor> properties;
  properties.reserve(members.size());
  for (const Enumerator& member : members) {
    napi_value number = nullptr;
    status = napi_create_int32(env, member.value, &number);
    if (status != napi_ok) return fail(status, "Failed to define properties");
    // These attributes match what a plain assignment would give, so scripts can list and change
    // the members.
    properties.push_back(napi_property_descriptor{
        member.name, nullptr, nullptr, nullptr, nullptr, number,
        static_cast<napi_property_attributes>(napi_writable | napi_enumerable | napi_configurable),
        nullptr});
  }
  status = napi_define_properties(env, object, properties.size(), properties.data());
  if (status != napi_ok) return fail(status, "Failed to define properties");
  status = napi_set_named_property(env, exports, name, object);
  if (status != napi_ok) return fail(status, "Failed to set property");
  return {};
}

constexpr Enumerator kFrequency[] = {
    {"Yearly", 0}, {"Monthly", 1},  {"Weekly", 2},   {"Daily", 3},
    {"Hourly", 4}, {"Minutely", 5}, {"Secondly", 6},
};
constexpr Enumerator kWeekday[] = {
    {"Monday", 0}, {"Tuesday", 1},  {"Wednesday", 2}, {"Thursday", 3},
    {"Friday", 4}, {"Saturday", 5}, {"Sunday", 6},
};
// Counts from 1, unlike the two tables above, which count from 0: March, the third month, is 3,
// but Wednesday, the third weekday, is 2.
constexpr Enumerator kMonth[] = {
    {"January", 1},   {"February", 2}, {"March", 3},     {"April", 4},
    {"May", 5},       {"June", 6},     {"July", 7},      {"August", 8},
    {"September", 9}, {"October", 10}, {"November", 11}, {"December", 12},
};

}  // namespace

JsStatus install_registry(napi_env env) {
  auto* registry = new Registry();
  registry->natives = Natives::create();
  if (registry->natives == nullptr) {
    delete registry;
    return fail(napi_generic_failure, "Out of memory");
  }
  // Ownership passes to Node-API when this succeeds, and delete_registry then frees the registry.
  // After a failure that finaliser is not called for it, so the table's hold and the registry are
  // given up by hand below.
  napi_status status = napi_set_instance_data(env, registry, &delete_registry, nullptr);
  if (status != napi_ok) {
    registry->natives->release();
    delete registry;
    return fail(status, "Failed to set instance data");
  }
  return {};
}

// Works from the class to its prototype, then the registry slot, then `exports`, so scripts see
// the name only once constructor_of can find the constructor. Failures share one message but keep
// the status of the step that failed.
JsStatus define_class(napi_env env, napi_value exports, const ClassInfo& info,
                      napi_callback constructor, std::span<const Member> members) {
  // Static members go through napi_define_class; prototype members are defined on the
  // prototype afterwards, as plain functions. napi_define_class would give prototype methods
  // a V8 signature, which refuses a foreign receiver ("Illegal invocation") before the
  // arguments are converted; our own receiver check runs after them, with our messages.
  std::vector<napi_property_descriptor> statics;
  std::vector<napi_property_descriptor> prototype_members;
  for (const Member& member : members) {
    napi_property_descriptor property{member.name, nullptr, nullptr,      nullptr,
                                      nullptr,     nullptr, napi_default, nullptr};
    switch (member.kind) {
      case MemberKind::instance_method:
        property.method = member.callback;
        property.attributes = static_cast<napi_property_attributes>(
            napi_writable | napi_enumerable | napi_configurable);
        prototype_members.push_back(property);
        break;
      case MemberKind::static_method:
        property.method = member.callback;
        // Without napi_static, napi_define_class would place the member on the prototype.
        property.attributes = napi_static;
        statics.push_back(property);
        break;
      case MemberKind::getter:
        property.getter = member.callback;
        property.attributes =
            static_cast<napi_property_attributes>(napi_enumerable | napi_configurable);
        prototype_members.push_back(property);
        break;
    }
  }
  const std::string failure = std::string("Failed to register class `") + info.name + "`";
  napi_value cls = nullptr;
  napi_status status = napi_define_class(env, info.name, NAPI_AUTO_LENGTH, constructor, nullptr,
                                         statics.size(), statics.data(), &cls);
  if (status != napi_ok) return fail(status, failure);
  napi_value prototype = nullptr;
  status = napi_get_named_property(env, cls, "prototype", &prototype);
  if (status != napi_ok) return fail(status, failure);
  status =
      napi_define_properties(env, prototype, prototype_members.size(), prototype_members.data());
  if (status != napi_ok) return fail(status, failure);
  JsResult<Registry*> registry = current_registry(env);
  if (!registry) return fail(registry.error().status, failure);
  // Bound by reference so that napi_create_reference writes straight into the slot;
  // ClassId::RDate, for instance, has the value 3 and uses the fourth one. The initial count of 1
  // makes the reference strong, so the constructor survives even if a script deletes it from
  // `exports`.
  napi_ref& ref = (*registry)->constructors[static_cast<std::size_t>(info.id)];
  status = napi_create_reference(env, cls, 1, &ref);
  if (status != napi_ok) return fail(status, failure);
  status = napi_set_named_property(env, exports, info.name, cls);
  if (status != napi_ok) return fail(status, failure);
  return {};
}

// Stops at the first failure; enumerations defined before it stay on `exports`.
JsStatus define_enumerations(napi_env env, napi_value exports) {
  JsStatus status = define_enumeration(env, exports, "Month", kMonth);
  if (status) status = define_enumeration(env, exports, "Frequency", kFrequency);
  if (status) status = define_enumeration(env, exports, "Weekday", kWeekday);
  return status;
}

bool native_construction() {
  return g_native_construction;
}

JsStatus require_construct_call(napi_env env, napi_callback_info info, const ClassInfo& info_of) {
  napi_value new_target = nullptr;
  napi_status status = napi_get_new_target(env, info, &new_target);
  if (status != napi_ok) return fail(status, "Failed to initialize napi function call.");
  // A call without `new` is no error to Node-API: the status is napi_ok and new_target is null,
  // hence the separate test.
  if (new_target == nullptr) {
    return fail(napi_invalid_arg, std::string("Class constructor `") + info_of.name +
                                      "` cannot be invoked without `new`");
  }
  return {};
}

// Takes over `native` on entry. Each failure path deletes it once, and after a successful
// napi_wrap the finaliser does, so callers must not delete it whatever the result.
JsStatus wrap_native(napi_env env, napi_value object, const ClassInfo& info, void* native,
                     std::size_t external_bytes) {
  const std::string failure =
      std::string("Failed to wrap native object of class `") + info.type_name + "`";
  JsResult<Registry*> registry = current_registry(env);
  if (!registry) {
    info.destroy(native);
    return fail(registry.error().status, failure);
  }
  Natives* natives = (*registry)->natives;
  // In the table before it is wrapped: a wrapped value is always found by its finaliser.
  if (!natives->insert(native, NativeEntry{&info, 0})) {
    info.destroy(native);
    return fail(napi_generic_failure, "Out of memory");
  }
  napi_status status = napi_wrap(env, object, native, &finalize_native, natives, nullptr);
  if (status != napi_ok) {
    // No finaliser runs for a failed wrap, so its work is done here: remove the entry, give back
    // the hold that came with the insert, then delete the value.
    natives->take(native);
    natives->release();
    info.destroy(native);
    return fail(status, failure);
  }
  if (external_bytes != 0) {
    // Looked up again because the amount must be recorded in the table's own entry, not in the
    // temporary passed to insert.
    NativeEntry* entry = natives->find(native);
    if (entry != nullptr) report_external_bytes(env, *entry, external_bytes);
  }
  return {};
}

// Reports the difference from the last amount: going from 640 bytes to 1000 reports +360, and from
// 1000 to 400 reports -600. An unchanged size makes no call.
void report_external_bytes(napi_env env, NativeEntry& entry, std::size_t external_bytes) {
  if (entry.external_bytes == external_bytes) return;
  // What is reported stays what the entry says, so the finaliser takes back exactly that.
  int64_t total = 0;
  // Both sides are made signed before subtracting, as an unsigned difference would wrap around
  // when the value shrinks.
  const int64_t change =
      static_cast<int64_t>(external_bytes) - static_cast<int64_t>(entry.external_bytes);
  // The entry changes only if the adjustment was accepted, so it still matches what the engine was
  // told after a failure.
  if (napi_adjust_external_memory(env, change, &total) == napi_ok) {
    entry.external_bytes = external_bytes;
  }
}

// Does nothing, and tells the caller nothing, when there is no registry or `native` is not in the
// table.
void update_external_bytes(napi_env env, const void* native, std::size_t external_bytes) {
  JsResult<Registry*> registry = current_registry(env);
  if (!registry) return;
  NativeEntry* entry = (*registry)->natives->find(native);
  if (entry != nullptr) report_external_bytes(env, *entry, external_bytes);
}

// Uses one symbol per environment, so a holder can keep a single value: a second call with a
// different `kept` fails, because the first property can be neither rewritten nor redefined. A
// holder that is not extensible fails as well.
JsStatus keep_alive(napi_env env, napi_value holder, napi_value kept) {
  const char* failure = "Failed to ref napi reference";
  JsResult<Registry*> registry = current_registry(env);
  if (!registry) return fail(registry.error().status, failure);
  Registry& r = **registry;
  napi_value key = nullptr;
  napi_status status = napi_ok;
  // The symbol is held by a strong reference, so later calls get the same key back. In the chain
  // below, a failed step skips those after it and its status reaches the common check.
  if (r.keep_alive == nullptr) {
    napi_value description = nullptr;
    status = napi_create_string_utf8(env, "set", NAPI_AUTO_LENGTH, &description);
    if (status == napi_ok) status = napi_create_symbol(env, description, &key);
    if (status == napi_ok) status = napi_create_reference(env, key, 1, &r.keep_alive);
  } else {
    status = napi_get_reference_value(env, r.keep_alive, &key);
  }
  if (status != napi_ok || key == nullptr) {
    return fail(status == napi_ok ? napi_generic_failure : status, failure);
  }
  // napi_default: not writable, not enumerable, not configurable. Defined, not assigned, so
  // no setter of the script's on a prototype is called.
  const napi_property_descriptor property{nullptr, key,  nullptr,      nullptr,
                                          nullptr, kept, napi_default, nullptr};
  status = napi_define_properties(env, holder, 1, &property);
  if (status != napi_ok) return fail(status, failure);
  return {};
}

// Owns `native` from the start, as wrap_native does, and returns the object only once the value is
// attached.
JsResult<napi_value> new_instance_native(napi_env env, const ClassInfo& info, void* native,
                                         std::size_t external_bytes) {
  JsResult<napi_value> constructor = constructor_of(env, info);
  if (!constructor) {
    info.destroy(native);
    return constructor;
  }
  napi_value object = nullptr;
  // Raised just around the call and lowered before the status is examined, so a failure cannot
  // leave it set. If it stayed set, the next `new` from a script on this thread would skip its
  // arguments and give an object with no native value.
  g_native_construction = true;
  napi_status status = napi_new_instance(env, *constructor, 0, nullptr, &object);
  g_native_construction = false;
  if (status != napi_ok) {
    info.destroy(native);
    return fail(status, std::string("Failed to construct class `") + info.type_name + "`");
  }
  JsStatus wrapped = wrap_native(env, object, info, native, external_bytes);
  // wrap_native has already deleted the value by now; destroying it here would free it twice.
  if (!wrapped) return Unexpected<NativeError>(std::move(wrapped).error());
  return object;
}

namespace {

// Checks in two stages: first that the object wraps some pointer, then that the pointer is in this
// environment's table under the expected class. The pointer is returned only after both.
JsResult<void*> unwrap_checked(napi_env env, napi_value value, const ClassInfo& info,
                               const char* missing_prefix, const char* missing_suffix) {
  void* native = nullptr;
  napi_status status = napi_unwrap(env, value, &native);
  if (status != napi_ok || native == nullptr) {
    return fail(status == napi_ok ? napi_invalid_arg : status,
                std::string(missing_prefix) + info.name + missing_suffix);
  }
  // Another addon's pointer, or one of ours of another class: looked up, never read.
  void* data = nullptr;
  // Read directly and not through current_registry, so a missing registry gives the same "not an
  // instance" answer as an unknown pointer.
  status = napi_get_instance_data(env, &data);
  const NativeEntry* entry = status == napi_ok && data != nullptr
                                 ? static_cast<Registry*>(data)->natives->find(native)
                                 : nullptr;
  // Classes are told apart by the address of their ClassInfo, so a copy with equal fields would
  // not match. An ExDate object passed where an RDate is expected has an entry, but fails here.
  if (entry == nullptr || entry->info != &info) {
    return fail(napi_invalid_arg,
                std::string("Value is not an instance of class `") + info.name + "`");
  }
  return native;
}

}  // namespace

// Differs from the argument check only in the wording used when no native value is found; the
// wrong-class message is shared.
JsResult<void*> unwrap_receiver_native(napi_env env, napi_value self, const ClassInfo& info) {
  return unwrap_checked(env, self, info, "Failed to unwrap exclusive reference of `",
                        "` type from napi value");
}

JsResult<void*> unwrap_argument_native(napi_env env, napi_value value, const ClassInfo& info) {
  return unwrap_checked(env, value, info, "Failed to recover `", "` type from napi value");
}

}  // namespace vorelane::js
