// Conversion between JavaScript values and the core's plain values, and the error shape.
//
// Every callback runs in three stages: its arguments are read in position order into plain
// C++ values, then its receiver is checked, then the core runs and the result is written
// back. Any failure on the way is a NativeError (a Node-API status and a message shown to
// scripts unchanged), and throw_error is the only road from a NativeError to JavaScript: a
// plain Error whose `code` is the status name, unless an exception is already pending, which
// always wins.
//
// Shapes:
//   date-time tuple  Int32Array [year, month, day, hour, minute, second, offset]; hour -1 is a
//                    DATE, offset -1 a floating time (the layout of tuple.h); elements past
//                    index 6 are ignored
//   date-time list   one Int32Array of 7 elements per value, back to back
//   NWeekday         {weekday, n?} or a bare Weekday number; a result without ordinal has no
//                    n property at all
//   optional         undefined and null are absent; absent results are null
//
//   to_datetime(env, Int32Array [2024, 1, 15, -1, 0, 0, -1]) -> DATE 2024-01-15
//   from_datetime(env, that)        -> Int32Array [2024, 1, 15, -1, -1, -1, -1]
#pragma once

#include <node_api.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/common/expected.h"
#include "lib/evaluation/tuple.h"
#include "lib/rrule/datetime.h"
#include "lib/rrule/rrule.h"

namespace vorelane::js {

struct NativeError {
  napi_status status = napi_generic_failure;
  std::string message;
};

template <typename T>
using JsResult = Expected<T, NativeError>;
using JsStatus = Expected<void, NativeError>;

// Evaluates `expr` (a JsResult) into `name`, or returns its error from the enclosing function.
#define VORELANE_TRY(name, expr) \
  auto name = (expr);            \
  if (!name) return ::vorelane::Unexpected<::vorelane::js::NativeError>(std::move(name).error())

inline Unexpected<NativeError> fail(napi_status status, std::string message) {
  return Unexpected<NativeError>(NativeError{status, std::move(message)});
}
// A message of the core: parsing, validation, zones, occurrences.
inline Unexpected<NativeError> core_failure(std::string message) {
  return fail(napi_generic_failure, std::move(message));
}

// "InvalidArg", "GenericFailure", ...; "Unknown" for a status Node-API may add later.
std::string_view status_name(napi_status status);
// "Undefined", "Null", "Boolean", "Number", "String", "Symbol", "Object", "Function",
// "External"; "Unknown" for BigInt and anything newer.
std::string_view type_name(napi_valuetype type);

// The one function that turns a NativeError into a pending JavaScript exception.
void throw_error(napi_env env, const NativeError& error);

// Called only inside a catch block: throws the C++ exception being handled as a GenericFailure
// error, "Out of memory" for std::bad_alloc and "Internal error: " + what() for anything
// else (see exception_message.h), without allocating.
void throw_current_exception(napi_env env) noexcept;

// Wraps a callback body so that its error is thrown and no C++ exception leaves the module.
template <JsResult<napi_value> (*Body)(napi_env, napi_callback_info)>
napi_value callback(napi_env env, napi_callback_info info) noexcept {
#if defined(__cpp_exceptions)
  try {
#endif
    JsResult<napi_value> result = Body(env, info);
    if (result) return *result;
    throw_error(env, result.error());
#if defined(__cpp_exceptions)
  } catch (...) {
    throw_current_exception(env);
  }
#endif
  return nullptr;
}

// `this` and the first Count arguments (at most kMaxArguments); missing ones are undefined
// (Node-API fills them in), and optional(i) tells them apart without asking Node-API.
inline constexpr std::size_t kMaxArguments = 14;
template <std::size_t Count>
struct CallArgs {
  static_assert(Count <= kMaxArguments);
  napi_value self = nullptr;
  std::size_t argc = 0;  // the number the caller passed, perhaps more than Count
  std::array<napi_value, Count> argv;
  napi_value operator[](std::size_t i) const { return argv[i]; }
  // For an optional parameter: null (absent, see is_absent) when the caller passed no
  // argument there.
  napi_value optional(std::size_t i) const { return i < argc ? argv[i] : nullptr; }
};

template <std::size_t Count>
JsResult<CallArgs<Count>> read_call(napi_env env, napi_callback_info info) {
  CallArgs<Count> call;
  std::size_t argc = Count;
  napi_status status = napi_get_cb_info(env, info, &argc, Count == 0 ? nullptr : call.argv.data(),
                                        &call.self, nullptr);
  if (status != napi_ok) return fail(status, "Failed to initialize napi function call.");
  call.argc = argc;
  return call;
}

// `this` alone, for a member without parameters.
JsResult<napi_value> read_receiver(napi_env env, napi_callback_info info);

// ---- arguments ----

JsResult<napi_valuetype> type_of(napi_env env, napi_value value);
// True for undefined and null, and for the null napi_value of an argument not passed
// (CallArgs::optional).
JsResult<bool> is_absent(napi_env env, napi_value value);

// Read with napi_get_value_int32 or _uint32 and then range-checked (GenericFailure).
// Defined for int32_t, uint32_t, uint16_t, uint8_t, int16_t and int8_t.
template <typename T>
JsResult<T> to_integer(napi_env env, napi_value value);
JsResult<bool> to_bool(napi_env env, napi_value value);
JsResult<std::string> to_string(napi_env env, napi_value value);

template <typename T, typename Reader>
JsResult<std::optional<T>> to_optional(napi_env env, napi_value value, Reader read) {
  if (value == nullptr) return std::optional<T>();  // not passed: no need to ask Node-API
  JsResult<bool> absent = is_absent(env, value);
  if (!absent) return Unexpected<NativeError>(std::move(absent).error());
  if (*absent) return std::optional<T>();
  JsResult<T> present = read(env, value);
  if (!present) return Unexpected<NativeError>(std::move(present).error());
  return std::optional<T>(std::move(*present));
}

// Enumerations cross as their script numbers: Month 1..12 here is the model's 0..11.
JsResult<Frequency> to_frequency(napi_env env, napi_value value);
JsResult<Weekday> to_weekday(napi_env env, napi_value value);
JsResult<Month> to_month(napi_env env, napi_value value);
JsResult<NWeekday> to_nweekday(napi_env env, napi_value value);

JsResult<uint32_t> array_length(napi_env env, napi_value value);
JsResult<napi_value> array_element(napi_env env, napi_value array, uint32_t index);

// Room reserved for a list before its elements are read. The length of an array says nothing
// about its memory (a sparse array of 2**32-1 holes is a few bytes), so the list grows as
// elements are actually read.
inline constexpr uint32_t kListReserve = 64;

// Every element read by `read`; the first failure is returned unchanged.
template <typename T, typename Reader>
JsResult<std::vector<T>> to_vector(napi_env env, napi_value value, Reader read) {
  JsResult<uint32_t> length = array_length(env, value);
  if (!length) return Unexpected<NativeError>(std::move(length).error());
  std::vector<T> out;
  out.reserve(*length < kListReserve ? *length : kListReserve);
  for (uint32_t i = 0; i < *length; ++i) {
    JsResult<napi_value> element = array_element(env, value, i);
    if (!element) return Unexpected<NativeError>(std::move(element).error());
    JsResult<T> item = read(env, *element);
    if (!item) return Unexpected<NativeError>(std::move(item).error());
    out.push_back(std::move(*item));
  }
  return out;
}

// An absent list is an empty one.
template <typename T, typename Reader>
JsResult<std::vector<T>> to_optional_vector(napi_env env, napi_value value, Reader read) {
  if (value == nullptr) return std::vector<T>();  // not passed: no need to ask Node-API
  JsResult<bool> absent = is_absent(env, value);
  if (!absent) return Unexpected<NativeError>(std::move(absent).error());
  if (*absent) return std::vector<T>();
  return to_vector<T>(env, value, read);
}

// The elements of an Int32Array, in place: valid while the array is reachable from the call.
struct Int32View {
  int32_t* data = nullptr;
  std::size_t length = 0;  // in elements
};
JsResult<Int32View> to_int32_array(napi_env env, napi_value value);
// An Int32Array of at least 7 elements (InvalidArg otherwise, before any element is read).
JsResult<Int32View> to_tuple_buffer(napi_env env, napi_value value);
JsResult<DateTime> to_datetime(napi_env env, napi_value value);
// Length a multiple of 7 (InvalidArg otherwise, before any element is read).
JsResult<std::vector<DateTime>> to_datetime_list(napi_env env, napi_value value);

// ---- results ----

JsResult<napi_value> from_int32(napi_env env, int32_t value);
JsResult<napi_value> from_uint32(napi_env env, uint32_t value);
JsResult<napi_value> from_bool(napi_env env, bool value);
JsResult<napi_value> from_string(napi_env env, std::string_view value);
JsResult<napi_value> null_value(napi_env env);

JsResult<napi_value> new_array(napi_env env, std::size_t length);
JsStatus set_element(napi_env env, napi_value array, uint32_t index, napi_value value);

template <typename T, typename Writer>
JsResult<napi_value> from_vector(napi_env env, const std::vector<T>& items, Writer write) {
  JsResult<napi_value> array = new_array(env, items.size());
  if (!array) return array;
  for (std::size_t i = 0; i < items.size(); ++i) {
    JsResult<napi_value> item = write(env, items[i]);
    if (!item) return item;
    JsStatus set = set_element(env, *array, static_cast<uint32_t>(i), *item);
    if (!set) return Unexpected<NativeError>(std::move(set).error());
  }
  return array;
}

JsResult<napi_value> from_frequency(napi_env env, Frequency value);
JsResult<napi_value> from_weekday(napi_env env, Weekday value);
JsResult<napi_value> from_month(napi_env env, Month value);
JsResult<napi_value> from_nweekday(napi_env env, const NWeekday& value);

// A new Int32Array of `length` elements; `data` receives its storage.
JsResult<napi_value> new_int32_array(napi_env env, std::size_t length, int32_t** data);
// A new ArrayBuffer of `length` int32, and later an Int32Array over all of it.
JsResult<napi_value> new_int32_buffer(napi_env env, std::size_t length, int32_t** data);
JsResult<napi_value> int32_array_over(napi_env env, napi_value buffer, std::size_t length);
JsResult<napi_value> from_datetime(napi_env env, const DateTime& value);
JsResult<napi_value> from_datetime_list(napi_env env, const std::vector<DateTime>& values);
// Tuples already laid out flat (tuple.h), seven int32 per value, copied into a new
// ArrayBuffer. The vector's memory is not handed over with napi_create_external_arraybuffer:
// Node.js frees such a buffer through a finaliser that runs on a later turn of the event
// loop, so a script calling all() in a synchronous loop would keep every result it dropped
// (20,000 calls of all(2000): 1.1 GB against 79 MB with the copy). An ArrayBuffer that V8
// allocates is freed by the collection itself; the copy (with V8's zero fill) costs about 5% of
// all(1000).
JsResult<napi_value> from_int32_vector(napi_env env, const std::vector<int32_t>& values);

}  // namespace vorelane::js
