#include "lib/js/conversion.h"

#include <cstring>
#include <limits>
#include <type_traits>

#include "lib/js/exception_message.h"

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
  return NativeError{status, std::move(message)};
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

// Describing an object by its JSON text runs script code (getters, toJSON, proxy traps), and
// a failure there is thrown as it is. JSON.stringify can also fail on its own, with no
// script code to blame: a BigInt, a cycle, a revoked proxy given to it, a nesting too deep
// for the stack, a text too long for a string. Such a value is one JSON cannot describe, and the
// message then says "Object" alone. To tell the two apart, JSON.stringify is given a
// replacer of ours that sees every value it is about to write (after getters and toJSON)
// and refuses, before JSON.stringify would fail, every value it would fail on; it refuses
// by throwing a token that only this walk knows. Depth and length are bounded well below
// what JSON.stringify itself survives, so each value is compared with at most
// kDescribeDepth ancestors: linear in the size of the value.
constexpr std::size_t kDescribeDepth = 128;
constexpr std::size_t kDescribeBudget = std::size_t{1} << 16;  // bound on the text, in chars

// Array.isArray runs no script code and throws only for a revoked proxy (or a proxy whose
// target is one).
bool is_revoked_proxy(napi_env env, napi_value is_array, napi_value value) {
  napi_value global = nullptr;
  napi_value result = nullptr;
  if (napi_get_global(env, &global) != napi_ok) return true;
  if (napi_call_function(env, global, is_array, 1, &value, &result) == napi_ok) return false;
  napi_value ignored = nullptr;
  napi_get_and_clear_last_exception(env, &ignored);
  return true;
}

struct JsonWalk {
  napi_ref token = nullptr;            // thrown to refuse a value
  napi_ref is_array = nullptr;         // Array.isArray
  napi_ref bigint_value_of = nullptr;  // BigInt.prototype.valueOf
  std::vector<napi_ref> ancestors;     // the objects being written, outermost first
  std::size_t budget = kDescribeBudget;
  bool started = false;

  void release(napi_env env) {
    for (napi_ref ref : {token, is_array, bigint_value_of}) {
      if (ref != nullptr) napi_delete_reference(env, ref);
    }
    for (napi_ref ref : ancestors) napi_delete_reference(env, ref);
    ancestors.clear();
  }

  static napi_value held(napi_env env, napi_ref ref) {
    napi_value value = nullptr;
    return napi_get_reference_value(env, ref, &value) == napi_ok ? value : nullptr;
  }

  static bool same(napi_env env, napi_ref ref, napi_value value) {
    napi_value object = held(env, ref);
    bool equal = false;
    return object != nullptr && napi_strict_equals(env, object, value, &equal) == napi_ok && equal;
  }

  bool charge(std::size_t chars) {
    if (chars > budget) return false;
    budget -= chars;
    return true;
  }

  bool charge_string(napi_env env, napi_value text, std::size_t quotes) {
    std::size_t units = 0;
    if (napi_get_value_string_utf16(env, text, nullptr, 0, &units) != napi_ok) return false;
    return units <= budget / 6 && charge(units * 6 + quotes);  // "\uXXXX" at worst
  }

  // Whether JSON.stringify may go on with `value`, the property `key` of `holder`.
  bool admit(napi_env env, napi_value holder, napi_value key, napi_value value) {
    // The holder is the object being written: every ancestor after it is finished.
    if (started) {
      while (!ancestors.empty() && !same(env, ancestors.back(), holder)) {
        napi_delete_reference(env, ancestors.back());
        ancestors.pop_back();
      }
      if (ancestors.empty()) return false;  // not a place JSON.stringify can be: refuse
    }
    started = true;
    if (!charge_string(env, key, 4)) return false;
    napi_valuetype type = napi_undefined;
    if (napi_typeof(env, value, &type) != napi_ok) return false;
    switch (type) {
      case napi_bigint:
        return false;
      case napi_string:
        return charge_string(env, value, 2);
      case napi_number:
      case napi_boolean:
      case napi_null:
        return charge(24);
      case napi_object:
        break;
      default:  // undefined, functions, symbols: left out, or written as null
        return charge(4);
    }
    if (!charge(2)) return false;
    napi_value array_test = held(env, is_array);
    napi_value value_of = held(env, bigint_value_of);
    if (array_test == nullptr || value_of == nullptr) return false;
    if (is_revoked_proxy(env, array_test, value)) return false;
    // A BigInt object is written as its BigInt, which JSON refuses. BigInt.prototype.valueOf
    // runs no script code: it gives the BigInt of such an object and throws for any other.
    napi_value unwrapped = nullptr;
    if (napi_call_function(env, value, value_of, 0, nullptr, &unwrapped) == napi_ok) return false;
    napi_value ignored = nullptr;
    napi_get_and_clear_last_exception(env, &ignored);
    for (napi_ref ancestor : ancestors) {
      if (same(env, ancestor, value)) return false;  // a cycle
    }
    if (ancestors.size() >= kDescribeDepth) return false;
    napi_ref ref = nullptr;
    if (napi_create_reference(env, value, 1, &ref) != napi_ok) return false;
    ancestors.push_back(ref);
    return true;
  }
};

napi_value json_replacer(napi_env env, napi_callback_info info) {
  std::size_t argc = 2;
  napi_value argv[2] = {nullptr, nullptr};
  napi_value holder = nullptr;
  void* data = nullptr;
  if (napi_get_cb_info(env, info, &argc, argv, &holder, &data) != napi_ok) return nullptr;
  auto* walk = static_cast<JsonWalk*>(data);
  bool admitted = false;
#if defined(__cpp_exceptions)
  try {
#endif
    admitted = walk->admit(env, holder, argv[0], argv[1]);
#if defined(__cpp_exceptions)
  } catch (...) {
    admitted = false;  // no memory for the walk: refuse, and the message says "Object"
  }
#endif
  if (admitted) return argv[1];
  napi_value token = JsonWalk::held(env, walk->token);
  if (token != nullptr) napi_throw(env, token);
  return nullptr;
}

// The JSON text of `value`, or nothing when JSON cannot describe it by itself. A failure of
// script code that JSON.stringify ran is left pending (status napi_pending_exception).
JsResult<std::optional<std::string>> json_text(napi_env env, napi_value value) {
  JsonWalk walk;
  napi_value global = nullptr;
  napi_value json = nullptr;
  napi_value stringify = nullptr;
  napi_value array = nullptr;
  napi_value is_array = nullptr;
  napi_value bigint = nullptr;
  napi_value bigint_prototype = nullptr;
  napi_value value_of = nullptr;
  napi_value token = nullptr;
  napi_value replacer = nullptr;
  napi_status status = napi_get_global(env, &global);
  if (status == napi_ok) status = napi_get_named_property(env, global, "JSON", &json);
  if (status == napi_ok) status = napi_get_named_property(env, json, "stringify", &stringify);
  if (status == napi_ok) status = napi_get_named_property(env, global, "Array", &array);
  if (status == napi_ok) status = napi_get_named_property(env, array, "isArray", &is_array);
  if (status == napi_ok) status = napi_get_named_property(env, global, "BigInt", &bigint);
  if (status == napi_ok) {
    status = napi_get_named_property(env, bigint, "prototype", &bigint_prototype);
  }
  if (status == napi_ok) {
    status = napi_get_named_property(env, bigint_prototype, "valueOf", &value_of);
  }
  if (status == napi_ok) status = napi_create_object(env, &token);
  if (status == napi_ok) status = napi_create_reference(env, token, 1, &walk.token);
  if (status == napi_ok) status = napi_create_reference(env, is_array, 1, &walk.is_array);
  if (status == napi_ok) status = napi_create_reference(env, value_of, 1, &walk.bigint_value_of);
  if (status == napi_ok) {
    status = napi_create_function(env, "", 0, &json_replacer, &walk, &replacer);
  }
  if (status != napi_ok) {
    walk.release(env);
    return fail(status, "Failed to describe an object");
  }
  // JSON.stringify reads toJSON of a value before the replacer sees it, which fails for a
  // revoked proxy; the value described is tested here first. (One nested in the value fails
  // the same way before the walk can see it, and is thrown as it is.)
  if (is_revoked_proxy(env, is_array, value)) {
    walk.release(env);
    return std::optional<std::string>();
  }
  napi_value argv[2] = {value, replacer};
  napi_value text = nullptr;
  status = napi_call_function(env, json, stringify, 2, argv, &text);
  walk.release(env);
  if (status != napi_ok) {
    napi_value exception = nullptr;
    if (napi_get_and_clear_last_exception(env, &exception) != napi_ok || exception == nullptr) {
      return fail(status, "Failed to describe an object");
    }
    bool refused = false;
    if (napi_strict_equals(env, exception, token, &refused) == napi_ok && refused) {
      return std::optional<std::string>();
    }
    napi_throw(env, exception);  // script code failed: its exception is the one thrown
    return fail(napi_pending_exception, "");
  }
  JsResult<std::string> out = coerce_text(env, text);  // JSON.stringify may give undefined
  if (!out) return Unexpected<NativeError>(std::move(out).error());
  return std::optional<std::string>(std::move(*out));
}

// What a string parameter received instead: "Number 5", "Object {"a":1}", "Object" (an
// object JSON cannot describe), "function f(..) ", "Undefined".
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
      JsResult<std::optional<std::string>> text = json_text(env, value);
      if (!text) return Unexpected<NativeError>(std::move(text).error());
      if (!*text) return std::string("Object");
      return "Object " + **text;
    }
    case napi_function: {
      std::string function_name = "anonymous";
      // A revoked proxy has no name to read, and reading it would throw with no script code
      // to blame; any other failure to read the name comes from a getter or trap of the
      // script's, and is thrown.
      napi_value global = nullptr;
      napi_value array = nullptr;
      napi_value is_array = nullptr;
      napi_status status = napi_get_global(env, &global);
      if (status == napi_ok) status = napi_get_named_property(env, global, "Array", &array);
      if (status == napi_ok) status = napi_get_named_property(env, array, "isArray", &is_array);
      if (status != napi_ok) return fail(status, "Failed to describe a function");
      if (!is_revoked_proxy(env, is_array, value)) {
        napi_value name = nullptr;
        status = napi_get_named_property(env, value, "name", &name);
        if (status != napi_ok) return fail(status, "Failed to describe a function");
        napi_valuetype name_type = napi_undefined;
        if (napi_typeof(env, name, &name_type) == napi_ok && name_type == napi_string) {
          JsResult<std::string> text = coerce_text(env, name);
          if (!text) return text;
          if (!text->empty()) function_name = std::move(*text);
        }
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

// Builds the JavaScript form of `error`; null when Node-API refuses.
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

void throw_current_exception(napi_env env) noexcept {
  char message[kExceptionMessageSize];
  exception_message(message);
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_value exception = nullptr;
    if (napi_get_and_clear_last_exception(env, &exception) == napi_ok) napi_throw(env, exception);
    return;
  }
  napi_throw_error(env, "GenericFailure", message);
}

JsResult<napi_value> read_receiver(napi_env env, napi_callback_info info) {
  napi_value self = nullptr;
  napi_status status = napi_get_cb_info(env, info, nullptr, nullptr, &self, nullptr);
  if (status != napi_ok) return fail(status, "Failed to initialize napi function call.");
  return self;
}

JsResult<napi_valuetype> type_of(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  napi_status status = napi_typeof(env, value, &type);
  if (status != napi_ok) return fail(status, "Failed to get the type of a value");
  return type;
}

JsResult<bool> is_absent(napi_env env, napi_value value) {
  if (value == nullptr) return true;  // an argument the caller did not pass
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

JsResult<napi_value> new_int32_buffer(napi_env env, std::size_t length, int32_t** data) {
  napi_value buffer = nullptr;
  void* storage = nullptr;
  const napi_status status =
      napi_create_arraybuffer(env, length * sizeof(int32_t), &storage, &buffer);
  if (status != napi_ok) return fail(status, "Create ArrayBuffer failed");
  *data = static_cast<int32_t*>(storage);
  return buffer;
}

JsResult<napi_value> int32_array_over(napi_env env, napi_value buffer, std::size_t length) {
  napi_value array = nullptr;
  const napi_status status =
      napi_create_typedarray(env, napi_int32_array, length, buffer, 0, &array);
  if (status != napi_ok) return fail(status, "Create TypedArray failed");
  return array;
}

JsResult<napi_value> new_int32_array(napi_env env, std::size_t length, int32_t** data) {
  JsResult<napi_value> buffer = new_int32_buffer(env, length, data);
  if (!buffer) return buffer;
  return int32_array_over(env, *buffer, length);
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
