#include "lib/js/conversion.h"

#include <cstring>
#include <limits>
#include <type_traits>

namespace vorelane::js {

namespace {

template <typename T>
constexpr const char* integer_name() {
  if constexpr (std::is_same_v<T, int32_t>) return "i32";
  if constexpr (std::is_same_v<T, uint32_t>) return "u32";
  if constexpr (std::is_same_v<T, uint16_t>) return "u16";
  if constexpr (std::is_same_v<T, uint8_t>) return "u8";
  if constexpr (std::is_same_v<T, int16_t>) return "i16";
  if constexpr (std::is_same_v<T, int8_t>) return "i8";
}

std::string_view typed_array_kind(napi_typedarray_type type) {
  switch (type) {
    case napi_int8_array:
      return "Int8";
    case napi_uint8_array:
      return "Uint8";
    case napi_uint8_clamped_array:
      return "Uint8Clamped";
    case napi_int16_array:
      return "Int16";
    case napi_uint16_array:
      return "Uint16";
    case napi_int32_array:
      return "Int32";
    case napi_uint32_array:
      return "Uint32";
    case napi_float32_array:
      return "Float32";
    case napi_float64_array:
      return "Float64";
    default:
      return "Unknown";
  }
}

// "Expected Number (u8), got String": the reader's own status is kept.
NativeError wrong_type(napi_env env, napi_status status, std::string_view expected,
                       napi_value value) {
  napi_valuetype type = napi_undefined;
  std::string_view received =
      napi_typeof(env, value, &type) == napi_ok ? type_name(type) : "Unknown";
  std::string message = "Expected ";
  message += expected;
  message += ", got ";
  message += received;
  return NativeError{status, std::move(message), nullptr};
}

// A script value as text for a message; failures (a throwing toString) leave an exception
// pending, which throw_error then rethrows.
JsResult<std::string> coerce_text(napi_env env, napi_value value) {
  napi_value text = nullptr;
  napi_status status = napi_coerce_to_string(env, value, &text);
  if (status != napi_ok) return fail(status, "Failed to convert a value to text");
  std::size_t length = 0;
  status = napi_get_value_string_utf8(env, text, nullptr, 0, &length);
  if (status != napi_ok) return fail(status, "Failed to convert a value to text");
  std::string out(length, '\0');
  status = napi_get_value_string_utf8(env, text, out.data(), length + 1, &length);
  if (status != napi_ok) return fail(status, "Failed to convert a value to text");
  return out;
}

JsResult<std::string> json_text(napi_env env, napi_value value) {
  napi_value global = nullptr;
  napi_value json = nullptr;
  napi_value stringify = nullptr;
  napi_value text = nullptr;
  napi_status status = napi_get_global(env, &global);
  if (status == napi_ok) status = napi_get_named_property(env, global, "JSON", &json);
  if (status == napi_ok) status = napi_get_named_property(env, json, "stringify", &stringify);
  if (status == napi_ok) status = napi_call_function(env, json, stringify, 1, &value, &text);
  if (status != napi_ok) return fail(status, "Failed to describe an object");
  return coerce_text(env, text);  // JSON.stringify may give undefined: "undefined"
}

// What a string parameter received instead: "Number 5", "Object {"a":1}",
// "function f(..) ", "Undefined".
JsResult<std::string> describe(napi_env env, napi_value value, napi_valuetype type) {
  std::string out;
  switch (type) {
    case napi_number:
    case napi_boolean: {
      JsResult<std::string> text = coerce_text(env, value);
      if (!text) return text;
      out = type_name(type);
      out += ' ';
      out += *text;
      return out;
    }
    case napi_object: {
      JsResult<std::string> text = json_text(env, value);
      if (!text) return text;
      return "Object " + *text;
    }
    case napi_function: {
      napi_value name = nullptr;
      napi_valuetype name_type = napi_undefined;
      std::string function_name = "anonymous";
      if (napi_get_named_property(env, value, "name", &name) == napi_ok &&
          napi_typeof(env, name, &name_type) == napi_ok && name_type == napi_string) {
        JsResult<std::string> text = coerce_text(env, name);
        if (!text) return text;
        if (!text->empty()) function_name = std::move(*text);
      }
      return "function " + function_name + "(..) ";
    }
    default:
      return std::string(type_name(type));
  }
}

// Script numbers `base` .. `base + count - 1` are the model's 0 .. count - 1.
template <typename E>
JsResult<E> to_enum(napi_env env, napi_value value, std::string_view name, int32_t base,
                    int32_t count) {
  JsResult<int32_t> number = to_integer<int32_t>(env, value);
  if (!number) {
    const NativeError& inner = number.error();
    std::string message = "Failed to convert napi value into enum `";
    message += name;
    message += "`. ";
    message += status_name(inner.status);
    if (!inner.message.empty()) {
      message += ", ";
      message += inner.message;
    }
    return fail(inner.status, std::move(message));
  }
  if (*number < base || *number >= base + count) {
    return fail(napi_invalid_arg, "value `" + std::to_string(*number) +
                                      "` does not match any variant of enum `" + std::string(name) +
                                      "`");
  }
  return static_cast<E>(*number - base);
}

// Adds " on NWeekday.FIELD" to a field's error, keeping its status.
NativeError on_field(NativeError error, std::string_view field) {
  error.message += " on NWeekday.";
  error.message += field;
  return error;
}

}  // namespace

std::string_view status_name(napi_status status) {
  static constexpr std::array<std::string_view, 23> kNames = {
      "Ok",
      "InvalidArg",
      "ObjectExpected",
      "StringExpected",
      "NameExpected",
      "FunctionExpected",
      "NumberExpected",
      "BooleanExpected",
      "ArrayExpected",
      "GenericFailure",
      "PendingException",
      "Cancelled",
      "EscapeCalledTwice",
      "HandleScopeMismatch",
      "CallbackScopeMismatch",
      "QueueFull",
      "Closing",
      "BigintExpected",
      "DateExpected",
      "ArrayBufferExpected",
      "DetachableArraybufferExpected",
      "WouldDeadlock",
      "NoExternalBuffersAllowed",
  };
  auto index = static_cast<std::size_t>(status);
  return index < kNames.size() ? kNames[index] : "Unknown";
}

std::string_view type_name(napi_valuetype type) {
  switch (type) {
    case napi_undefined:
      return "Undefined";
    case napi_null:
      return "Null";
    case napi_boolean:
      return "Boolean";
    case napi_number:
      return "Number";
    case napi_string:
      return "String";
    case napi_symbol:
      return "Symbol";
    case napi_object:
      return "Object";
    case napi_function:
      return "Function";
    case napi_external:
      return "External";
    default:
      return "Unknown";
  }
}

namespace {

// Builds the JavaScript form of `error` (and of its causes); null when Node-API refuses.
napi_value make_error(napi_env env, const NativeError& error) {
  std::string_view name = status_name(error.status);
  napi_value code = nullptr;
  napi_value message = nullptr;
  napi_value object = nullptr;
  if (napi_create_string_utf8(env, name.data(), name.size(), &code) != napi_ok ||
      napi_create_string_utf8(env, error.message.data(), error.message.size(), &message) !=
          napi_ok ||
      napi_create_error(env, code, message, &object) != napi_ok) {
    return nullptr;
  }
  if (error.cause) {
    napi_value cause = make_error(env, *error.cause);
    if (cause != nullptr) napi_set_named_property(env, object, "cause", cause);
  }
  return object;
}

}  // namespace

void throw_error(napi_env env, const NativeError& error) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    if (error.status == napi_pending_exception) return;
    napi_value exception = nullptr;
    if (napi_get_and_clear_last_exception(env, &exception) == napi_ok) {
      napi_throw(env, exception);
    }
    return;
  }
  napi_value object = make_error(env, error);
  if (object != nullptr) {
    napi_throw(env, object);
  } else {
    // Node-API could not build the error: still leave an exception, never none.
    std::string code(status_name(error.status));
    napi_throw_error(env, code.c_str(), error.message.c_str());
  }
}

JsResult<CallArgs> read_call(napi_env env, napi_callback_info info, std::size_t count) {
  CallArgs call;
  std::size_t argc = count;
  napi_status status = napi_get_cb_info(env, info, &argc, call.argv.data(), &call.self, nullptr);
  if (status != napi_ok) return fail(status, "Failed to initialize napi function call.");
  if (argc < count) {
    napi_value undefined = nullptr;
    status = napi_get_undefined(env, &undefined);
    if (status != napi_ok) return fail(status, "Failed to initialize napi function call.");
    for (std::size_t i = argc; i < count; ++i) call.argv[i] = undefined;
  }
  return call;
}

JsResult<napi_valuetype> type_of(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  napi_status status = napi_typeof(env, value, &type);
  if (status != napi_ok) return fail(status, "Failed to get the type of a value");
  return type;
}

JsResult<bool> is_absent(napi_env env, napi_value value) {
  JsResult<napi_valuetype> type = type_of(env, value);
  if (!type) return Unexpected<NativeError>(std::move(type).error());
  return *type == napi_undefined || *type == napi_null;
}

template <typename T>
JsResult<T> to_integer(napi_env env, napi_value value) {
  if constexpr (std::is_signed_v<T>) {
    int32_t number = 0;
    napi_status status = napi_get_value_int32(env, value, &number);
    if (status != napi_ok) {
      return Unexpected<NativeError>(
          wrong_type(env, status, std::string("Number (") + integer_name<T>() + ")", value));
    }
    if constexpr (!std::is_same_v<T, int32_t>) {
      if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max()) {
        return fail(napi_generic_failure,
                    std::string("Failed to convert i32 to ") + integer_name<T>());
      }
    }
    return static_cast<T>(number);
  } else {
    uint32_t number = 0;
    napi_status status = napi_get_value_uint32(env, value, &number);
    if (status != napi_ok) {
      return Unexpected<NativeError>(
          wrong_type(env, status, std::string("Number (") + integer_name<T>() + ")", value));
    }
    if constexpr (!std::is_same_v<T, uint32_t>) {
      if (number > std::numeric_limits<T>::max()) {
        return fail(napi_generic_failure,
                    std::string("Failed to convert u32 to ") + integer_name<T>());
      }
    }
    return static_cast<T>(number);
  }
}

template JsResult<int32_t> to_integer<int32_t>(napi_env, napi_value);
template JsResult<uint32_t> to_integer<uint32_t>(napi_env, napi_value);
template JsResult<uint16_t> to_integer<uint16_t>(napi_env, napi_value);
template JsResult<uint8_t> to_integer<uint8_t>(napi_env, napi_value);
template JsResult<int16_t> to_integer<int16_t>(napi_env, napi_value);
template JsResult<int8_t> to_integer<int8_t>(napi_env, napi_value);

JsResult<bool> to_bool(napi_env env, napi_value value) {
  bool out = false;
  napi_status status = napi_get_value_bool(env, value, &out);
  if (status != napi_ok) return Unexpected<NativeError>(wrong_type(env, status, "Boolean", value));
  return out;
}

JsResult<std::string> to_string(napi_env env, napi_value value) {
  std::size_t length = 0;
  napi_status status = napi_get_value_string_utf8(env, value, nullptr, 0, &length);
  if (status != napi_ok) {
    JsResult<napi_valuetype> type = type_of(env, value);
    if (!type) return Unexpected<NativeError>(std::move(type).error());
    JsResult<std::string> received = describe(env, value, *type);
    if (!received) return received;
    return fail(status, "Expected String, got " + *received);
  }
  std::string out(length, '\0');
  status = napi_get_value_string_utf8(env, value, out.data(), length + 1, &length);
  if (status != napi_ok) return fail(status, "Failed to read a String");
  return out;
}

JsResult<Frequency> to_frequency(napi_env env, napi_value value) {
  return to_enum<Frequency>(env, value, "Frequency", 0, 7);
}

JsResult<Weekday> to_weekday(napi_env env, napi_value value) {
  return to_enum<Weekday>(env, value, "Weekday", 0, 7);
}

JsResult<Month> to_month(napi_env env, napi_value value) {
  return to_enum<Month>(env, value, "Month", 1, 12);
}

JsResult<NWeekday> to_nweekday(napi_env env, napi_value value) {
  JsResult<napi_valuetype> type = type_of(env, value);
  if (!type) return Unexpected<NativeError>(std::move(type).error());
  if (*type == napi_number) {
    JsResult<Weekday> weekday = to_weekday(env, value);
    if (!weekday) return Unexpected<NativeError>(std::move(weekday).error());
    return NWeekday{*weekday, std::nullopt};
  }
  if (*type != napi_object) {
    return fail(napi_invalid_arg, "Value is none of these types `NWeekday`, `Weekday`, ");
  }
  NWeekday out{Weekday::Monday, std::nullopt};
  napi_value field = nullptr;
  napi_status status = napi_get_named_property(env, value, "n", &field);
  if (status != napi_ok) return fail(status, "Failed to get property");
  JsResult<napi_valuetype> field_type = type_of(env, field);
  if (!field_type) return Unexpected<NativeError>(std::move(field_type).error());
  if (*field_type != napi_undefined) {
    JsResult<int16_t> n = to_integer<int16_t>(env, field);
    if (!n) return Unexpected<NativeError>(on_field(std::move(n).error(), "n"));
    out.n = *n;
  }
  status = napi_get_named_property(env, value, "weekday", &field);
  if (status != napi_ok) return fail(status, "Failed to get property");
  field_type = type_of(env, field);
  if (!field_type) return Unexpected<NativeError>(std::move(field_type).error());
  if (*field_type == napi_undefined) return fail(napi_invalid_arg, "Missing field `weekday`");
  JsResult<Weekday> weekday = to_weekday(env, field);
  if (!weekday) return Unexpected<NativeError>(on_field(std::move(weekday).error(), "weekday"));
  out.weekday = *weekday;
  return out;
}

JsResult<uint32_t> array_length(napi_env env, napi_value value) {
  uint32_t length = 0;
  napi_status status = napi_get_array_length(env, value, &length);
  if (status != napi_ok) return fail(status, "Failed to get Array length");
  return length;
}

JsResult<napi_value> array_element(napi_env env, napi_value array, uint32_t index) {
  napi_value element = nullptr;
  napi_status status = napi_get_element(env, array, index, &element);
  if (status != napi_ok) {
    return fail(status, "Failed to get element with index `" + std::to_string(index) + "`");
  }
  return element;
}

JsResult<Int32View> to_int32_array(napi_env env, napi_value value) {
  // The conversion takes a reference first and reads the typed-array information second.
  // A typed array is an object, which Node-API can always reference, so the reference
  // decides the outcome only for a value that is not a typed array: that value is offered to
  // napi_create_reference (Node-API itself says what can be referenced; with the version
  // declared here, objects, functions, externals and symbols) before the info failure is
  // reported. The messages are those of that order, without a reference (an allocation)
  // on the path of every next(). The view is used within the call, while the argument keeps the
  // array alive.
  napi_typedarray_type kind = napi_int8_array;
  std::size_t length = 0;
  void* data = nullptr;
  napi_status status =
      napi_get_typedarray_info(env, value, &kind, &length, &data, nullptr, nullptr);
  if (status != napi_ok) {
    napi_ref reference = nullptr;
    napi_status referenced = napi_create_reference(env, value, 1, &reference);
    if (referenced != napi_ok) {
      return fail(referenced, "Failed to create reference from TypedArray");
    }
    napi_delete_reference(env, reference);
    return fail(status, "Get TypedArray info failed");
  }
  if (kind != napi_int32_array) {
    return fail(napi_invalid_arg,
                "Expected Int32Array, got " + std::string(typed_array_kind(kind)) + "Array");
  }
  return Int32View{static_cast<int32_t*>(data), length};
}

JsResult<Int32View> to_tuple_buffer(napi_env env, napi_value value) {
  JsResult<Int32View> view = to_int32_array(env, value);
  if (!view) return view;
  if (view->length < kTupleSize) {
    return fail(napi_invalid_arg,
                "Expected Int32Array of at least 7 elements, got " + std::to_string(view->length));
  }
  return view;
}

JsResult<DateTime> to_datetime(napi_env env, napi_value value) {
  JsResult<Int32View> view = to_tuple_buffer(env, value);
  if (!view) return Unexpected<NativeError>(std::move(view).error());
  return read_tuple(view->data);
}

JsResult<std::vector<DateTime>> to_datetime_list(napi_env env, napi_value value) {
  JsResult<Int32View> view = to_int32_array(env, value);
  if (!view) return Unexpected<NativeError>(std::move(view).error());
  if (view->length % kTupleSize != 0) {
    return fail(napi_invalid_arg, "Expected Int32Array length to be a multiple of 7, got " +
                                      std::to_string(view->length));
  }
  std::vector<DateTime> out;
  out.reserve(view->length / kTupleSize);
  for (std::size_t i = 0; i < view->length; i += kTupleSize) {
    out.push_back(read_tuple(view->data + i));
  }
  return out;
}

JsResult<napi_value> from_int32(napi_env env, int32_t value) {
  napi_value out = nullptr;
  napi_status status = napi_create_int32(env, value, &out);
  if (status != napi_ok) return fail(status, "Failed to create Number from i32");
  return out;
}

JsResult<napi_value> from_uint32(napi_env env, uint32_t value) {
  napi_value out = nullptr;
  napi_status status = napi_create_uint32(env, value, &out);
  if (status != napi_ok) return fail(status, "Failed to create Number from u32");
  return out;
}

JsResult<napi_value> from_bool(napi_env env, bool value) {
  napi_value out = nullptr;
  napi_status status = napi_get_boolean(env, value, &out);
  if (status != napi_ok) return fail(status, "Failed to create Boolean");
  return out;
}

JsResult<napi_value> from_string(napi_env env, std::string_view value) {
  napi_value out = nullptr;
  napi_status status = napi_create_string_utf8(env, value.data(), value.size(), &out);
  if (status != napi_ok) return fail(status, "Failed to create String");
  return out;
}

JsResult<napi_value> null_value(napi_env env) {
  napi_value out = nullptr;
  napi_status status = napi_get_null(env, &out);
  if (status != napi_ok) return fail(status, "Failed to get null");
  return out;
}

JsResult<napi_value> new_array(napi_env env, std::size_t length) {
  napi_value out = nullptr;
  napi_status status = napi_create_array_with_length(env, length, &out);
  if (status != napi_ok) return fail(status, "Failed to create napi Array");
  return out;
}

JsStatus set_element(napi_env env, napi_value array, uint32_t index, napi_value value) {
  napi_status status = napi_set_element(env, array, index, value);
  if (status != napi_ok) {
    return fail(status, "Failed to set element with index `" + std::to_string(index) + "`");
  }
  return {};
}

JsResult<napi_value> from_frequency(napi_env env, Frequency value) {
  return from_int32(env, static_cast<int32_t>(value));
}

JsResult<napi_value> from_weekday(napi_env env, Weekday value) {
  return from_int32(env, static_cast<int32_t>(value));
}

JsResult<napi_value> from_month(napi_env env, Month value) {
  return from_int32(env, static_cast<int32_t>(value) + 1);
}

JsResult<napi_value> from_nweekday(napi_env env, const NWeekday& value) {
  napi_value object = nullptr;
  napi_status status = napi_create_object(env, &object);
  if (status != napi_ok) return fail(status, "Failed to create object");
  JsResult<napi_value> weekday = from_weekday(env, value.weekday);
  if (!weekday) return weekday;
  status = napi_set_named_property(env, object, "weekday", *weekday);
  if (status != napi_ok) return fail(status, "Failed to set property");
  if (value.n) {
    JsResult<napi_value> n = from_int32(env, *value.n);
    if (!n) return n;
    status = napi_set_named_property(env, object, "n", *n);
    if (status != napi_ok) return fail(status, "Failed to set property");
  }
  return object;
}

JsResult<napi_value> new_int32_array(napi_env env, std::size_t length, int32_t** data) {
  napi_value buffer = nullptr;
  void* storage = nullptr;
  napi_status status = napi_create_arraybuffer(env, length * sizeof(int32_t), &storage, &buffer);
  if (status != napi_ok) return fail(status, "Create ArrayBuffer failed");
  napi_value array = nullptr;
  status = napi_create_typedarray(env, napi_int32_array, length, buffer, 0, &array);
  if (status != napi_ok) return fail(status, "Create TypedArray failed");
  *data = static_cast<int32_t*>(storage);
  return array;
}

JsResult<napi_value> from_datetime(napi_env env, const DateTime& value) {
  int32_t* data = nullptr;
  JsResult<napi_value> array = new_int32_array(env, kTupleSize, &data);
  if (array) write_tuple(value, data);
  return array;
}

JsResult<napi_value> from_int32_vector(napi_env env, const std::vector<int32_t>& values) {
  int32_t* data = nullptr;
  JsResult<napi_value> array = new_int32_array(env, values.size(), &data);
  if (array && !values.empty()) std::memcpy(data, values.data(), values.size() * sizeof(int32_t));
  return array;
}

JsResult<napi_value> from_datetime_list(napi_env env, const std::vector<DateTime>& values) {
  int32_t* data = nullptr;
  JsResult<napi_value> array = new_int32_array(env, values.size() * kTupleSize, &data);
  if (!array) return array;
  for (const DateTime& value : values) {
    write_tuple(value, data);
    data += kTupleSize;
  }
  return array;
}

}  // namespace vorelane::js
