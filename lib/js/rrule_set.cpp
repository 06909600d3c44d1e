/*
 * Exposes recurrence sets to scripts through Node-API: one class wraps a core set, the other walks
 * its occurrences one tuple at a time. Callbacks convert their script arguments first, then unwrap
 * the receiver, call the core engine and turn its result or error into a script value. The
 * constructor and parse both end in a wrapped core set whose measured size is passed along with
 * it, and that size is reported again when setFromString changes the set. Queries read the set in
 * place, while iterator() prepares a separate state that next() advances, so a later setFromString
 * does not alter a running iteration.
 */
#include "lib/js/rrule_set.h"

#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lib/evaluation/occurrences.h"
#include "lib/evaluation/tuple.h"
#include "lib/js/exdate.h"
#include "lib/js/model_bytes.h"
#include "lib/js/rdate.h"
#include "lib/js/rrule.h"
#include "lib/rrule/calendar.h"

namespace vorelane::js::rrule_set {

namespace {

// The set object lives at least as long as its iterator object: keep_alive (registry.h) ties
// them with an edge the garbage collector traces, so an iterator stored on its own set, or in
// a WeakMap keyed by it, does not keep the pair alive for ever.
struct RRuleSetIterator {
  IterationState state;   // the set as it was when iterator() ran
  bool resynced = false;  // external bytes measured again after the first next()
};

}  // namespace

// The header declares both descriptors extern, which gives these const objects external linkage.
// Each names the destroy_native instance for its own native type, so type and descriptor must stay
// paired wherever an object is wrapped or unwrapped.
const ClassInfo kRRuleSetClass{ClassId::RRuleSet, "RRuleSet", "vorelane::js::rrule_set::RRuleSet",
                               &destroy_native<RRuleSet>};
const ClassInfo kRRuleSetIteratorClass{ClassId::RRuleSetIterator, "RRuleSetIterator",
                                       "vorelane::js::rrule_set::RRuleSetIterator",
                                       &destroy_native<RRuleSetIterator>};

namespace {

// ---- RRuleSet ----

using Set = vorelane::js::rrule_set::RRuleSet;

// The embedded SetIterator is taken out of the struct size and memory_bytes() is put in its place,
// so the figure follows what the stream holds at the time of the call. It goes stale as the stream
// grows, which is why next() measures again.
std::size_t iterator_bytes(const RRuleSetIterator& iterator) {
  return sizeof(RRuleSetIterator) - sizeof(expansion::SetIterator) +
         iterator.state.stream.occurrences.memory_bytes();
}

// The argument reader yields a pointer to the rule inside the script object. The first * opens the
// result, the second follows that pointer, and returning by value gives the set its own copy,
// independent of the script object's lifetime.
JsResult<vorelane::RRule> copy_rrule(napi_env env, napi_value value) {
  VORELANE_TRY(rule, rrule::rrule_argument(env, value));
  return **rule;
}

JsResult<vorelane::ExDate> copy_exdate(napi_env env, napi_value value) {
  VORELANE_TRY(entry, exdate::exdate_argument(env, value));
  return **entry;
}

JsResult<vorelane::RDate> copy_rdate(napi_env env, napi_value value) {
  VORELANE_TRY(entry, rdate::rdate_argument(env, value));
  return **entry;
}

// A limit or skip: an optional int32 that may not be negative.
JsResult<std::optional<int32_t>> to_count(napi_env env, napi_value value, const char* what) {
  VORELANE_TRY(number, to_optional<int32_t>(env, value, &to_integer<int32_t>));
  // An absent number passes through as nullopt and 0 is accepted. For all(-1) the message reads
  // "Expected a limit of 0 or more, got -1".
  if (*number && **number < 0) {
    return fail(napi_invalid_arg,
                std::string("Expected ") + what + " of 0 or more, got " + std::to_string(**number));
  }
  return *number;
}

JsResult<napi_value> construct(napi_env env, napi_callback_info info) {
  // parse also creates objects of this class, through new_instance with a set already built. Such
  // a construction has no script arguments to convert, so it must leave before the checks and the
  // wrap below.
  if (native_construction()) return nullptr;
  VORELANE_TRY(construct_call, require_construct_call(env, info, kRRuleSetClass));
  VORELANE_TRY(call, read_call<7>(env, info));
  // Conversion follows argument order, so with several bad arguments the error is about the first
  // one. Only dtstart is required; the other six go through the optional converters.
  VORELANE_TRY(dtstart, to_datetime(env, call->argv[0]));
  VORELANE_TRY(tzid, to_optional<std::string>(env, call->optional(1), &to_string));
  VORELANE_TRY(value_type, to_optional<std::string>(env, call->optional(2), &to_string));
  VORELANE_TRY(rrules, to_optional_vector<vorelane::RRule>(env, call->optional(3), &copy_rrule));
  VORELANE_TRY(exrules, to_optional_vector<vorelane::RRule>(env, call->optional(4), &copy_rrule));
  VORELANE_TRY(exdates, to_optional_vector<vorelane::ExDate>(env, call->optional(5), &copy_exdate));
  VORELANE_TRY(rdates, to_optional_vector<vorelane::RDate>(env, call->optional(6), &copy_rdate));
  // The views borrow from the strings held in tzid and value_type, which stay alive until this
  // function returns, past the call that reads them.
  std::optional<std::string_view> tzid_view;
  if (*tzid) tzid_view = **tzid;
  std::optional<std::string_view> value_type_view;
  if (*value_type) value_type_view = **value_type;
  Result<vorelane::RRuleSet> set =
      build_rrule_set(*dtstart, tzid_view, value_type_view, std::move(*rrules), std::move(*exrules),
                      std::move(*exdates), std::move(*rdates));
  if (!set) return core_failure(set.error());
  // Measured before the set is moved into its wrapper; afterwards *set would be a moved-from value
  // and the size wrong.
  const std::size_t bytes = set_bytes(*set);
  VORELANE_TRY(wrapped, wrap(env, call->self, kRRuleSetClass,
                             std::make_unique<Set>(Set{std::move(*set)}), bytes));
  return nullptr;
}

JsResult<napi_value> parse(napi_env env, napi_callback_info info) {
  VORELANE_TRY(call, read_call<1>(env, info));
  VORELANE_TRY(text, to_string(env, call->argv[0]));
  Result<Calendar> calendar = parse_calendar(*text);
  if (!calendar) return core_failure(calendar.error());
  Result<vorelane::RRuleSet> set = rrule_set_from_calendar(std::move(*calendar));
  if (!set) return core_failure(set.error());
  const std::size_t bytes = set_bytes(*set);
  return new_instance(env, kRRuleSetClass, std::make_unique<Set>(Set{std::move(*set)}), bytes);
}

// Only a refused document is silent: an argument that fails string conversion, or a receiver of
// another class, is still an error. Returning the receiver lets calls be chained.
JsResult<napi_value> set_from_string(napi_env env, napi_callback_info info) {
  VORELANE_TRY(call, read_call<1>(env, info));
  VORELANE_TRY(text, to_string(env, call->argv[0]));
  VORELANE_TRY(self, unwrap_receiver<Set>(env, call->self, kRRuleSetClass));
  // A document the reader or the merge refuses leaves the set as it was, silently.
  Result<Calendar> calendar = parse_calendar(*text);
  if (!calendar) return call->self;
  // In place: the set changes only when the merge succeeds, and is not copied to find out.
  if (merge_calendar_into((*self)->value, std::move(*calendar))) {
    // The merge may have changed how much memory the rules and entries take, so the size given at
    // wrapping no longer holds.
    update_external_bytes(env, *self, set_bytes((*self)->value));
  }
  return call->self;
}

JsResult<napi_value> to_text(napi_env env, const vorelane::RRuleSet& set) {
  return from_string(env, format_rrule_set(set));
}

JsResult<napi_value> all(napi_env env, napi_callback_info info) {
  VORELANE_TRY(call, read_call<1>(env, info));
  VORELANE_TRY(limit, to_count(env, call->optional(0), "a limit"));
  VORELANE_TRY(self, unwrap_receiver<Set>(env, call->self, kRRuleSetClass));
  // Refuses, without a limit, a set that would never end.
  const vorelane::RRuleSet& set = (*self)->value;
  // The room counts int32 elements, not occurrences: three occurrences of seven numbers each need
  // 21. Without a known room the vector path at the end does the work.
  if (const std::optional<std::size_t> room = all_occurrences_room(set, *limit)) {
    // Written straight into the result's own buffer when its size is known beforehand; the
    // buffer is handed out only when the answer fills it exactly, so that `.buffer` of the
    // result never holds more than its tuples.
    int32_t* data = nullptr;
    VORELANE_TRY(buffer, new_int32_buffer(env, *room, &data));
    Result<std::optional<std::size_t>> written =
        all_occurrences_into(set, *limit, std::span<int32_t>(data, *room));
    if (!written) return core_failure(written.error());
    if (*written && **written == *room) return int32_array_over(env, *buffer, *room);
    // Fewer elements than foreseen: with room for 21 and 14 written, those 14 are copied into a
    // new array of exactly that size and the larger buffer is dropped.
    if (*written) {
      int32_t* exact = nullptr;
      VORELANE_TRY(array, new_int32_array(env, **written, &exact));
      // An empty array may come with a null data pointer, and memcpy must not be given one even
      // for zero bytes.
      if (**written > 0) std::memcpy(exact, data, **written * sizeof(int32_t));
      return *array;
    }
  }
  // Reached when no room was known or the direct write gave no count. The evaluation starts over
  // from the set, so anything already written to the buffer is ignored.
  std::vector<int32_t> tuples;
  Result<void> done = all_occurrences(set, *limit, tuples);
  if (!done) return core_failure(done.error());
  return from_int32_vector(env, tuples);
}

JsResult<napi_value> between(napi_env env, napi_callback_info info) {
  VORELANE_TRY(call, read_call<3>(env, info));
  VORELANE_TRY(after, to_datetime(env, call->argv[0]));
  VORELANE_TRY(before, to_datetime(env, call->argv[1]));
  VORELANE_TRY(inclusive, to_optional<bool>(env, call->optional(2), &to_bool));
  VORELANE_TRY(self, unwrap_receiver<Set>(env, call->self, kRRuleSetClass));
  std::vector<int32_t> tuples;
  // An omitted third argument means false, leaving the bounds exclusive.
  Result<void> done =
      occurrences_between((*self)->value, *after, *before, inclusive->value_or(false), tuples);
  if (!done) return core_failure(done.error());
  return from_int32_vector(env, tuples);
}

JsResult<napi_value> iterator(napi_env env, napi_callback_info info) {
  VORELANE_TRY(call, read_call<1>(env, info));
  VORELANE_TRY(skip, to_count(env, call->optional(0), "a skip"));
  VORELANE_TRY(self, unwrap_receiver<Set>(env, call->self, kRRuleSetClass));
  Result<IterationState> state = start_iteration((*self)->value, *skip);
  if (!state) return core_failure(state.error());
  auto native = std::make_unique<RRuleSetIterator>(RRuleSetIterator{std::move(*state)});
  // Has to come before the move in the next statement, which leaves native null.
  const std::size_t bytes = iterator_bytes(*native);
  VORELANE_TRY(object, new_instance(env, kRRuleSetIteratorClass, std::move(native), bytes));
  // Without this edge the set object could be collected while a script still holds the iterator.
  // If the call fails, the error is returned and the new iterator never reaches the script.
  VORELANE_TRY(kept, keep_alive(env, *object, call->self));
  return *object;
}

JsResult<napi_value> read_dtstart(napi_env env, const vorelane::RRuleSet& set) {
  return from_datetime(env, set.dtstart);
}

JsResult<napi_value> read_tzid(napi_env env, const vorelane::RRuleSet& set) {
  return set.tzid ? from_string(env, zone_name(*set.tzid)) : null_value(env);
}

// Each read builds new rule objects from the stored ones, so changing the returned list does not
// change the set.
JsResult<napi_value> read_rrules(napi_env env, const vorelane::RRuleSet& set) {
  return from_vector(env, set.rrules, &rrule::new_rrule);
}

JsResult<napi_value> read_exrules(napi_env env, const vorelane::RRuleSet& set) {
  return from_vector(env, set.exrules, &rrule::new_rrule);
}

JsResult<napi_value> read_exdates(napi_env env, const vorelane::RRuleSet& set) {
  return from_vector(env, set.exdates, &exdate::new_exdate_object);
}

JsResult<napi_value> read_rdates(napi_env env, const vorelane::RRuleSet& set) {
  return from_vector(env, set.rdates, &rdate::new_rdate_object);
}

// Taking the reader as a template argument gives each property its own getter, fixed at compile
// time, with no data pointer to carry.
template <JsResult<napi_value> (*Read)(napi_env, const vorelane::RRuleSet&)>
constexpr Member field(const char* name) {
  return getter<Set, kRRuleSetClass, Read>(name);
}

// In the order of registration: alphabetical by name.
const Member kSetMembers[] = {
    Member{"all", MemberKind::instance_method, &callback<&all>},
    Member{"between", MemberKind::instance_method, &callback<&between>},
    field<&read_dtstart>("dtstart"),
    field<&read_exdates>("exdates"),
    field<&read_exrules>("exrules"),
    Member{"iterator", MemberKind::instance_method, &callback<&iterator>},
    Member{"parse", MemberKind::static_method, &callback<&parse>},
    field<&read_rdates>("rdates"),
    field<&read_rrules>("rrules"),
    Member{"setFromString", MemberKind::instance_method, &callback<&set_from_string>},
    reading_method<Set, kRRuleSetClass, &to_text>("toString"),
    field<&read_tzid>("tzid"),
};

// ---- RRuleSetIterator ----

napi_value construct_iterator(napi_env env, napi_callback_info /*info*/) {
  // Script code cannot build an iterator with new; only new_instance, as called by iterator(),
  // gets through. Throwing here just leaves an exception pending, so control still falls to the
  // return.
  if (!native_construction()) {
    napi_throw_error(env, nullptr, "Class contains no `constructor`, can not new it!");
  }
  return nullptr;
}

JsResult<napi_value> next(napi_env env, napi_callback_info info) {
  VORELANE_TRY(call, read_call<1>(env, info));
  // The buffer is checked before the stream moves, so a call with a bad buffer does not use up an
  // occurrence.
  VORELANE_TRY(buffer, to_tuple_buffer(env, call->argv[0]));
  VORELANE_TRY(self, unwrap_receiver<RRuleSetIterator>(env, call->self, kRRuleSetIteratorClass));
  RRuleSetIterator& iterator = **self;
  Result<std::optional<DateTime>> value = next_value(iterator.state);
  if (!iterator.resynced) {
    // The first call spends the skip, which may have grown what the streams hold.
    iterator.resynced = true;
    // Done before the result is examined, so the new size is reported even when the first step
    // fails or finds no occurrence.
    update_external_bytes(env, &iterator, iterator_bytes(iterator));
  }
  if (!value) return core_failure(std::move(value).error());
  // At the end the buffer is left as it was, so a caller must test the returned boolean before
  // reading it.
  if (!*value) return from_bool(env, false);
  write_tuple(**value, buffer->data);  // buffer[0..6] only
  return from_bool(env, true);
}

const Member kIteratorMembers[] = {
    Member{"next", MemberKind::instance_method, &callback<&next>},
};

}  // namespace

JsStatus init_rrule_set(napi_env env, napi_value exports) {
  return define_class(env, exports, kRRuleSetClass, &callback<&construct>, kSetMembers);
}

// construct_iterator already has the raw Node-API signature and throws by itself, so it is
// registered directly rather than through callback<>.
JsStatus init_rrule_set_iterator(napi_env env, napi_value exports) {
  return define_class(env, exports, kRRuleSetIteratorClass, &construct_iterator, kIteratorMembers);
}

}  // namespace vorelane::js::rrule_set
