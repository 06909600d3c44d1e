#include "lib/js/rrule_set.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/evaluation/occurrences.h"
#include "lib/evaluation/tuple.h"
#include "lib/js/exdate.h"
#include "lib/js/rdate.h"
#include "lib/js/rrule.h"
#include "lib/rrule/calendar.h"
#include "lib/serialization/properties.h"

namespace vorelane::js::rrule_set {

const ClassInfo kRRuleSetClass{ClassId::RRuleSet, "RRuleSet", "vorelane::js::rrule_set::RRuleSet",
                               napi_type_tag{0x7652536574000002ULL, 0xc47a19e2086b3d02ULL}};
const ClassInfo kRRuleSetIteratorClass{ClassId::RRuleSetIterator, "RRuleSetIterator",
                                       "vorelane::js::rrule_set::RRuleSetIterator",
                                       napi_type_tag{0x7652497465720003ULL, 0x2e95d4b7f10c6a03ULL}};

namespace {

// ---- RRuleSet ----

using Set = vorelane::js::rrule_set::RRuleSet;

struct RRuleSetIterator {
  IterationState state;  // the set as it was when iterator() ran
  napi_ref set;          // strong: the set object lives at least as long as this iterator
};

void delete_iterator(napi_env env, void* data, void* /*hint*/) {
  auto* iterator = static_cast<RRuleSetIterator*>(data);
  if (iterator->set != nullptr) napi_delete_reference(env, iterator->set);
  delete iterator;
}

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
  if (*number && **number < 0) {
    return fail(napi_invalid_arg,
                std::string("Expected ") + what + " of 0 or more, got " + std::to_string(**number));
  }
  return *number;
}

JsResult<napi_value> construct(napi_env env, napi_callback_info info) {
  if (native_construction()) return nullptr;
  VORELANE_TRY(construct_call, require_construct_call(env, info, kRRuleSetClass));
  VORELANE_TRY(call, read_call(env, info, 7));
  VORELANE_TRY(dtstart, to_datetime(env, call->argv[0]));
  VORELANE_TRY(tzid, to_optional<std::string>(env, call->argv[1], &to_string));
  VORELANE_TRY(value_type, to_optional<std::string>(env, call->argv[2], &to_string));
  VORELANE_TRY(rrules, to_optional_vector<vorelane::RRule>(env, call->argv[3], &copy_rrule));
  VORELANE_TRY(exrules, to_optional_vector<vorelane::RRule>(env, call->argv[4], &copy_rrule));
  VORELANE_TRY(exdates, to_optional_vector<vorelane::ExDate>(env, call->argv[5], &copy_exdate));
  VORELANE_TRY(rdates, to_optional_vector<vorelane::RDate>(env, call->argv[6], &copy_rdate));
  std::optional<std::string_view> tzid_view;
  if (*tzid) tzid_view = **tzid;
  std::optional<std::string_view> value_type_view;
  if (*value_type) value_type_view = **value_type;
  Result<vorelane::RRuleSet> set =
      build_rrule_set(*dtstart, tzid_view, value_type_view, std::move(*rrules), std::move(*exrules),
                      std::move(*exdates), std::move(*rdates));
  if (!set) return core_failure(set.error());
  VORELANE_TRY(wrapped,
               wrap(env, call->self, kRRuleSetClass, std::make_unique<Set>(Set{std::move(*set)})));
  return nullptr;
}

JsResult<napi_value> parse(napi_env env, napi_callback_info info) {
  VORELANE_TRY(call, read_call(env, info, 1));
  VORELANE_TRY(text, to_string(env, call->argv[0]));
  Result<Calendar> calendar = parse_calendar(*text);
  if (!calendar) return core_failure(calendar.error());
  Result<vorelane::RRuleSet> set = rrule_set_from_calendar(*calendar);
  if (!set) return core_failure(set.error());
  return new_instance(env, kRRuleSetClass, std::make_unique<Set>(Set{std::move(*set)}));
}

JsResult<napi_value> set_from_string(napi_env env, napi_callback_info info) {
  VORELANE_TRY(call, read_call(env, info, 1));
  VORELANE_TRY(text, to_string(env, call->argv[0]));
  VORELANE_TRY(self, unwrap_receiver<Set>(env, call->self, kRRuleSetClass));
  // A document the reader or the merge refuses leaves the set as it was, silently.
  Result<Calendar> calendar = parse_calendar(*text);
  if (!calendar) return call->self;
  Result<vorelane::RRuleSet> merged = merge_calendar((*self)->value, *calendar);
  if (merged) (*self)->value = std::move(*merged);
  return call->self;
}

JsResult<napi_value> to_text(napi_env env, napi_callback_info info) {
  VORELANE_TRY(call, read_call(env, info, 0));
  VORELANE_TRY(self, unwrap_receiver<Set>(env, call->self, kRRuleSetClass));
  return from_string(env, format_rrule_set((*self)->value));
}

JsResult<napi_value> all(napi_env env, napi_callback_info info) {
  VORELANE_TRY(call, read_call(env, info, 1));
  VORELANE_TRY(limit, to_count(env, call->argv[0], "a limit"));
  VORELANE_TRY(self, unwrap_receiver<Set>(env, call->self, kRRuleSetClass));
  // Refuses, without a limit, a set that would never end.
  std::vector<int32_t> tuples;
  Result<void> done = all_occurrences((*self)->value, *limit, tuples);
  if (!done) return core_failure(done.error());
  return from_int32_vector(env, tuples);
}

JsResult<napi_value> between(napi_env env, napi_callback_info info) {
  VORELANE_TRY(call, read_call(env, info, 3));
  VORELANE_TRY(after, to_datetime(env, call->argv[0]));
  VORELANE_TRY(before, to_datetime(env, call->argv[1]));
  VORELANE_TRY(inclusive, to_optional<bool>(env, call->argv[2], &to_bool));
  VORELANE_TRY(self, unwrap_receiver<Set>(env, call->self, kRRuleSetClass));
  std::vector<int32_t> tuples;
  Result<void> done =
      occurrences_between((*self)->value, *after, *before, inclusive->value_or(false), tuples);
  if (!done) return core_failure(done.error());
  return from_int32_vector(env, tuples);
}

JsResult<napi_value> iterator(napi_env env, napi_callback_info info) {
  VORELANE_TRY(call, read_call(env, info, 1));
  VORELANE_TRY(skip, to_count(env, call->argv[0], "a skip"));
  VORELANE_TRY(self, unwrap_receiver<Set>(env, call->self, kRRuleSetClass));
  napi_ref set_ref = nullptr;
  napi_status status = napi_create_reference(env, call->self, 1, &set_ref);
  if (status != napi_ok) return fail(status, "Failed to ref napi reference");
  Result<IterationState> state = start_iteration((*self)->value, *skip);
  if (!state) {
    napi_delete_reference(env, set_ref);
    return core_failure(state.error());
  }
  // From here on the iterator's finaliser owns the reference, whatever happens.
  return new_instance(
      env, kRRuleSetIteratorClass,
      std::make_unique<RRuleSetIterator>(RRuleSetIterator{std::move(*state), set_ref}),
      &delete_iterator);
}

JsResult<napi_value> read_dtstart(napi_env env, const vorelane::RRuleSet& set) {
  return from_datetime(env, set.dtstart);
}

JsResult<napi_value> read_tzid(napi_env env, const vorelane::RRuleSet& set) {
  return set.tzid ? from_string(env, zone_name(*set.tzid)) : null_value(env);
}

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

template <JsResult<napi_value> (*Read)(napi_env, const vorelane::RRuleSet&)>
JsResult<napi_value> get(napi_env env, napi_callback_info info) {
  VORELANE_TRY(call, read_call(env, info, 0));
  VORELANE_TRY(self, unwrap_receiver<Set>(env, call->self, kRRuleSetClass));
  return Read(env, (*self)->value);
}

template <JsResult<napi_value> (*Read)(napi_env, const vorelane::RRuleSet&)>
constexpr Member getter(const char* name) {
  return Member{name, MemberKind::getter, &callback<&get<Read>>};
}

// In the order of registration: alphabetical by name.
const Member kSetMembers[] = {
    Member{"all", MemberKind::instance_method, &callback<&all>},
    Member{"between", MemberKind::instance_method, &callback<&between>},
    getter<&read_dtstart>("dtstart"),
    getter<&read_exdates>("exdates"),
    getter<&read_exrules>("exrules"),
    Member{"iterator", MemberKind::instance_method, &callback<&iterator>},
    Member{"parse", MemberKind::static_method, &callback<&parse>},
    getter<&read_rdates>("rdates"),
    getter<&read_rrules>("rrules"),
    Member{"setFromString", MemberKind::instance_method, &callback<&set_from_string>},
    Member{"toString", MemberKind::instance_method, &callback<&to_text>},
    getter<&read_tzid>("tzid"),
};

// ---- RRuleSetIterator ----

napi_value construct_iterator(napi_env env, napi_callback_info /*info*/) {
  if (!native_construction()) {
    napi_throw_error(env, nullptr, "Class contains no `constructor`, can not new it!");
  }
  return nullptr;
}

JsResult<napi_value> next(napi_env env, napi_callback_info info) {
  VORELANE_TRY(call, read_call(env, info, 1));
  VORELANE_TRY(buffer, to_tuple_buffer(env, call->argv[0]));
  VORELANE_TRY(self, unwrap_receiver<RRuleSetIterator>(env, call->self, kRRuleSetIteratorClass));
  Result<std::optional<DateTime>> value = next_value((*self)->state);
  if (!value) return core_failure(std::move(value).error());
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

JsStatus init_rrule_set_iterator(napi_env env, napi_value exports) {
  return define_class(env, exports, kRRuleSetIteratorClass, &construct_iterator, kIteratorMembers);
}

}  // namespace vorelane::js::rrule_set
