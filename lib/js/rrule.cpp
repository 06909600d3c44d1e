/*
 * Exposes recurrence rules to JavaScript as the RRule class. A rule comes in through the
 * constructor's positional arguments, through parsed text, or as a copy of a core rule passed to
 * new_rrule; each path wraps a heap-allocated Rule and reports its byte count. For reads, the
 * shared read_member template unwraps the receiver and hands the model to one small reader
 * function. Nothing here changes a rule after it is wrapped, so its size is reported once.
 */
#include "lib/js/rrule.h"

#include <iterator>
#include <memory>
#include <string>

#include "lib/js/model_bytes.h"
#include "lib/rrule/rrule_text.h"
#include "lib/serialization/property.h"

namespace vorelane::js::rrule {

// RRule still means this namespace's wrapper here; inside the unnamed namespace below, the same
// name is the core model and the wrapper is called Rule. The deleter must be for the wrapper,
// since that is what gets allocated and wrapped.
const ClassInfo kRRuleClass{ClassId::RRule, "RRule", "vorelane::js::rrule::RRule",
                            &destroy_native<RRule>};

namespace {

using vorelane::RRule;
using Rule = vorelane::js::rrule::RRule;

// Gives to_integer the two-parameter form whose address the optional and list converters below
// accept.
template <typename T>
JsResult<T> read_number(napi_env env, napi_value value) {
  return to_integer<T>(env, value);
}

// Positions 0 to 13, converted in this order; the first failure ends the call.
// Filled in place: a rule is a few hundred bytes, built once where it will live.
JsStatus rule_from_arguments(napi_env env, const CallArgs<kMaxArguments>& call, RRule& rule) {
  // Frequency is the one required argument; the other positions are read through call.optional.
  // The order decides which error a script sees: if both byHour (6) and byMonth (11) are bad,
  // byHour is reported.
  VORELANE_TRY(frequency, to_frequency(env, call[0]));
  rule.frequency = *frequency;
  VORELANE_TRY(interval, to_optional<uint16_t>(env, call.optional(1), &read_number<uint16_t>));
  rule.interval = *interval;
  VORELANE_TRY(count, to_optional<uint32_t>(env, call.optional(2), &read_number<uint32_t>));
  rule.count = *count;
  VORELANE_TRY(weekstart, to_optional<Weekday>(env, call.optional(3), &to_weekday));
  rule.weekstart = *weekstart;
  VORELANE_TRY(until, to_optional<DateTime>(env, call.optional(4), &to_datetime));
  rule.until = *until;
  VORELANE_TRY(by_weekday, to_optional_vector<NWeekday>(env, call.optional(5), &to_nweekday));
  rule.byWeekday = std::move(*by_weekday);
  VORELANE_TRY(by_hour, to_optional_vector<uint8_t>(env, call.optional(6), &read_number<uint8_t>));
  rule.byHour = std::move(*by_hour);
  VORELANE_TRY(by_minute,
               to_optional_vector<uint8_t>(env, call.optional(7), &read_number<uint8_t>));
  rule.byMinute = std::move(*by_minute);
  VORELANE_TRY(by_second,
               to_optional_vector<uint8_t>(env, call.optional(8), &read_number<uint8_t>));
  rule.bySecond = std::move(*by_second);
  // Signed, because iCalendar lets month days, week numbers and year days count back from the end:
  // -1 is the last day of the month. Eight bits hold -31 to 31 and -53 to 53, while year days
  // reach -366 to 366 and need sixteen.
  VORELANE_TRY(by_monthday,
               to_optional_vector<int8_t>(env, call.optional(9), &read_number<int8_t>));
  rule.byMonthday = std::move(*by_monthday);
  VORELANE_TRY(by_setpos,
               to_optional_vector<int32_t>(env, call.optional(10), &read_number<int32_t>));
  rule.bySetpos = std::move(*by_setpos);
  VORELANE_TRY(by_month, to_optional_vector<Month>(env, call.optional(11), &to_month));
  rule.byMonth = std::move(*by_month);
  VORELANE_TRY(by_weekno, to_optional_vector<int8_t>(env, call.optional(12), &read_number<int8_t>));
  rule.byWeekno = std::move(*by_weekno);
  VORELANE_TRY(by_yearday,
               to_optional_vector<int16_t>(env, call.optional(13), &read_number<int16_t>));
  rule.byYearday = std::move(*by_yearday);
  return {};
}

JsResult<napi_value> construct(napi_env env, napi_callback_info info) {
  // The instance comes from new_instance, which attaches the value itself once this returns; going
  // on would find no arguments and fail.
  if (native_construction()) return nullptr;
  VORELANE_TRY(construct_call, require_construct_call(env, info, kRRuleClass));
  VORELANE_TRY(call, read_call<kMaxArguments>(env, info));
  // The rule is filled before it is wrapped, so a failed conversion frees it through the
  // unique_ptr and leaves `this` without a native value.
  auto native = std::make_unique<Rule>();
  VORELANE_TRY(filled, rule_from_arguments(env, *call, native->value));
  // Measured in its own statement, after filling and before the move: inside the wrap call,
  // `native` might already be empty when its size is read.
  const std::size_t bytes = rule_bytes(native->value);
  VORELANE_TRY(wrapped, wrap(env, call->self, kRRuleClass, std::move(native), bytes));
  return nullptr;
}

JsResult<napi_value> parse(napi_env env, napi_callback_info info) {
  VORELANE_TRY(call, read_call<1>(env, info));
  VORELANE_TRY(text, to_string(env, call->argv[0]));
  Result<RRule> rule = parse_rrule_text(*text);
  if (!rule) return core_failure(rule.error());
  // Taken before the move below, which may run first within that call and would leave the rule's
  // lists moved out.
  const std::size_t bytes = rule_bytes(*rule);
  return new_instance(env, kRRuleClass, std::make_unique<Rule>(Rule{std::move(*rule)}), bytes);
}

JsResult<napi_value> to_text(napi_env env, const RRule& r) {
  return from_string(env, format_rrule(r));
}

// These writers widen small integers and give from_vector a function for each element type. The
// signed ones go through from_int32 so that a month day of -1 arrives as -1 and not as a large
// positive number.
JsResult<napi_value> write_u8(napi_env env, uint8_t value) {
  return from_uint32(env, value);
}
JsResult<napi_value> write_i8(napi_env env, int8_t value) {
  return from_int32(env, value);
}
JsResult<napi_value> write_i16(napi_env env, int16_t value) {
  return from_int32(env, value);
}
JsResult<napi_value> write_i32(napi_env env, int32_t value) {
  return from_int32(env, value);
}

// In this reader and the other list readers, the writer has to fit the element type: plain numbers
// use the write functions above, while months and weekdays have converters of their own.
JsResult<napi_value> read_by_hour(napi_env env, const RRule& r) {
  return from_vector(env, r.byHour, &write_u8);
}
JsResult<napi_value> read_by_minute(napi_env env, const RRule& r) {
  return from_vector(env, r.byMinute, &write_u8);
}
JsResult<napi_value> read_by_month(napi_env env, const RRule& r) {
  return from_vector(env, r.byMonth, &from_month);
}
JsResult<napi_value> read_by_monthday(napi_env env, const RRule& r) {
  return from_vector(env, r.byMonthday, &write_i8);
}
JsResult<napi_value> read_by_second(napi_env env, const RRule& r) {
  return from_vector(env, r.bySecond, &write_u8);
}
JsResult<napi_value> read_by_setpos(napi_env env, const RRule& r) {
  return from_vector(env, r.bySetpos, &write_i32);
}
JsResult<napi_value> read_by_weekday(napi_env env, const RRule& r) {
  return from_vector(env, r.byWeekday, &from_nweekday);
}
JsResult<napi_value> read_by_weekno(napi_env env, const RRule& r) {
  return from_vector(env, r.byWeekno, &write_i8);
}
JsResult<napi_value> read_by_yearday(napi_env env, const RRule& r) {
  return from_vector(env, r.byYearday, &write_i16);
}
// An unset count reads as null, which keeps "no limit given" distinct from any number.
JsResult<napi_value> read_count(napi_env env, const RRule& r) {
  return r.count ? from_uint32(env, *r.count) : null_value(env);
}
JsResult<napi_value> read_frequency(napi_env env, const RRule& r) {
  return from_frequency(env, r.frequency);
}
// Null means that no interval was set; the default of 1 that iCalendar defines is not filled in
// here.
JsResult<napi_value> read_interval(napi_env env, const RRule& r) {
  return r.interval ? from_uint32(env, *r.interval) : null_value(env);
}
JsResult<napi_value> read_until(napi_env env, const RRule& r) {
  return r.until ? from_datetime(env, *r.until) : null_value(env);
}
JsResult<napi_value> read_weekstart(napi_env env, const RRule& r) {
  return r.weekstart ? from_weekday(env, *r.weekstart) : null_value(env);
}

// Fixes the wrapper type and class identity, so a row of the table below names just a reader and
// its property.
template <JsResult<napi_value> (*Read)(napi_env, const RRule&)>
constexpr Member field(const char* name) {
  return getter<Rule, kRRuleClass, Read>(name);
}

// In the order of registration: alphabetical by name.
const Member kMembers[] = {
    field<&read_by_hour>("byHour"),
    field<&read_by_minute>("byMinute"),
    field<&read_by_month>("byMonth"),
    field<&read_by_monthday>("byMonthday"),
    field<&read_by_second>("bySecond"),
    field<&read_by_setpos>("bySetpos"),
    field<&read_by_weekday>("byWeekday"),
    field<&read_by_weekno>("byWeekno"),
    field<&read_by_yearday>("byYearday"),
    field<&read_count>("count"),
    field<&read_frequency>("frequency"),
    field<&read_interval>("interval"),
    Member{"parse", MemberKind::static_method, &callback<&parse>},
    reading_method<Rule, kRRuleClass, &to_text>("toString"),
    field<&read_until>("until"),
    field<&read_weekstart>("weekstart"),
};

}  // namespace

// Needs install_registry to have run in this environment, as define_class stores the constructor
// there.
JsStatus init_rrule(napi_env env, napi_value exports) {
  return define_class(env, exports, kRRuleClass, &callback<&construct>, kMembers);
}

// Copies the rule, so the object does not depend on the caller's. Nothing is moved from, so unlike
// in parse the size can be taken within the same call.
JsResult<napi_value> new_rrule(napi_env env, const vorelane::RRule& rule) {
  return new_instance(env, kRRuleClass, std::make_unique<Rule>(Rule{rule}), rule_bytes(rule));
}

// The pointer leads into the wrapper that the JavaScript object owns. It is valid only while that
// object is alive, so a caller that keeps the rule longer must copy it.
JsResult<const vorelane::RRule*> rrule_argument(napi_env env, napi_value value) {
  VORELANE_TRY(rule, unwrap_argument<Rule>(env, value, kRRuleClass));
  return &(*rule)->value;
}

}  // namespace vorelane::js::rrule
