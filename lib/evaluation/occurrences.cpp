#include "lib/evaluation/occurrences.h"

#include <algorithm>
#include <string>
#include <utility>

#include "lib/evaluation/tuple.h"
#include "lib/expansion/engine_rule.h"

namespace vorelane {

namespace {

// Reserving for a huge limit would claim memory the set may never fill; beyond this the
// buffer grows as occurrences come, unless the set's own counts bound it (see below).
constexpr std::size_t kMaxReservedOccurrences = 4096;
constexpr std::size_t kDefaultReservedOccurrences = 100;
// The most occurrences reserved at once when the set's COUNTs bound them: a set that
// promises that many will deliver them, unless exclusions remove some.
constexpr std::size_t kMaxCountedReservation = std::size_t{1} << 22;

bool starts_as_date(const RRuleSet& set) {
  if (set.dtstartValueType) return *set.dtstartValueType == ValueType::Date;
  return set.dtstart.is_date();
}

Result<std::vector<expansion::EngineRule>> engine_rules(const std::vector<RRule>& rules,
                                                        const ZonedDateTime& start,
                                                        LocalSeconds start_wall, const Zone& zone) {
  std::vector<expansion::EngineRule> out;
  out.reserve(rules.size());
  for (const RRule& rule : rules) {
    std::optional<UtcSeconds> until;
    if (rule.until) {
      Result<ZonedDateTime> zoned = to_zoned(*rule.until, zone);
      if (!zoned) return unexpected(std::move(zoned).error());
      until = zoned->instant;
    }
    Result<expansion::EngineRule> built =
        expansion::build_engine_rule(rule, start, start_wall, until);
    if (!built) return unexpected(std::move(built).error());
    out.push_back(std::move(built).value());
  }
  return out;
}

template <typename Entry>
Result<std::vector<ZonedDateTime>> instants(const std::vector<Entry>& entries, const Zone& zone) {
  std::vector<ZonedDateTime> out;
  for (const Entry& entry : entries) {
    const Zone entry_zone = entry.tzid.value_or(zone);
    for (const DateTime& value : entry.values) {
      Result<ZonedDateTime> zoned = to_zoned(value, entry_zone);
      if (!zoned) return unexpected(std::move(zoned).error());
      out.push_back(*zoned);
    }
  }
  return out;
}

bool unbounded(const RRuleSet& set) {
  return std::any_of(set.rrules.begin(), set.rrules.end(), [](const RRule& rule) {
    return !rule.count && !rule.until && rule.interval.value_or(1) != 0;
  });
}

// The most occurrences the set can have, when every RRULE has a COUNT (or yields nothing).
std::optional<std::size_t> counted_bound(const RRuleSet& set) {
  std::size_t bound = 0;
  for (const RRule& rule : set.rrules) {
    if (rule.interval.value_or(1) == 0) continue;
    if (!rule.count) return std::nullopt;
    bound += *rule.count;
  }
  for (const RDate& entry : set.rdates) bound += entry.values.size();
  return bound;
}

// Room for the tuples of `limit` occurrences (none: all of them): exactly as many as the
// set's COUNTs allow when they bound it, else a modest start that grows.
void reserve_tuples(const RRuleSet& set, std::optional<int32_t> limit, std::vector<int32_t>& out) {
  std::size_t occurrences = limit ? static_cast<std::size_t>(*limit) : kDefaultReservedOccurrences;
  if (const std::optional<std::size_t> bound = counted_bound(set)) {
    occurrences = std::min({limit ? occurrences : *bound, *bound, kMaxCountedReservation});
  } else {
    occurrences = std::min(occurrences, kMaxReservedOccurrences);
  }
  out.reserve(out.size() + occurrences * kTupleSize);
}

}  // namespace

Result<OccurrenceStream> prepare_occurrences(const RRuleSet& set) {
  const Zone zone = set.tzid.value_or(tzdb::utc_zone());
  Result<ZonedDateTime> start = to_zoned(set.dtstart, zone);
  if (!start) return unexpected(std::move(start).error());
  const bool date_only = starts_as_date(set);

  // Rules take their defaults and first period from the start as written, not as resolved.
  const LocalSeconds start_wall = wall_seconds(set.dtstart);
  Result<std::vector<expansion::EngineRule>> rules =
      engine_rules(set.rrules, *start, start_wall, zone);
  if (!rules) return unexpected(std::move(rules).error());
  Result<std::vector<expansion::EngineRule>> exrules =
      engine_rules(set.exrules, *start, start_wall, zone);
  if (!exrules) return unexpected(std::move(exrules).error());
  Result<std::vector<ZonedDateTime>> rdates = instants(set.rdates, zone);
  if (!rdates) return unexpected(std::move(rdates).error());
  Result<std::vector<ZonedDateTime>> exdates = instants(set.exdates, zone);
  if (!exdates) return unexpected(std::move(exdates).error());

  return OccurrenceStream{
      expansion::SetIterator(*start, *rules, *exrules, std::move(rdates).value(),
                             std::move(exdates).value()),
      date_only};
}

std::optional<ZonedDateTime> next_occurrence(OccurrenceStream& stream) {
  return stream.occurrences.next();
}

const std::string& stream_failure(const OccurrenceStream& stream) {
  return stream.occurrences.failure();
}

DateTime occurrence_value(const OccurrenceStream& stream, const ZonedDateTime& occurrence) {
  DateTime value = from_zoned(occurrence);
  if (stream.dateOnly) value.time.reset();
  return value;
}

namespace {

// The checks every all() makes, in their order, and the stream they leave.
Result<OccurrenceStream> start_all(const RRuleSet& set, std::optional<int32_t> limit) {
  if (limit && *limit < 0) return unexpected(std::string("limit must not be negative"));
  // A set that cannot be converted reports that first, as the other queries do.
  Result<OccurrenceStream> stream = prepare_occurrences(set);
  if (!stream) return stream;
  if (!limit && unbounded(set)) return unexpected(std::string(kUnboundedAllMessage));
  return stream;
}

// Writes at most `wanted` of the stream's occurrences, the first at int32 offset `filled`:
// room(at) gives kTupleSize free int32 at offset `at`, or null when there is no more, and
// then `full` is set (an occurrence was left unwritten). Returns the offset after the last.
template <typename Room>
std::size_t write_tuples(OccurrenceStream& stream, std::size_t wanted, std::size_t filled,
                         Room&& room, bool& full) {
  civil::CivilCursor cursor;
  for (std::size_t taken = 0; taken < wanted; ++taken) {
    const std::optional<ZonedDateTime> occurrence = next_occurrence(stream);
    if (!occurrence) break;
    int32_t* const at = room(filled);
    if (at == nullptr) {
      full = true;
      break;
    }
    write_occurrence(occurrence->instant, occurrence->offset, stream.dateOnly, cursor, at);
    filled += kTupleSize;
  }
  return filled;
}

}  // namespace

Result<void> all_occurrences(const RRuleSet& set, std::optional<int32_t> limit,
                             std::vector<int32_t>& out) {
  Result<OccurrenceStream> stream = start_all(set, limit);
  if (!stream) return unexpected(std::move(stream).error());
  reserve_tuples(set, limit, out);
  const std::size_t wanted = limit ? static_cast<std::size_t>(*limit) : SIZE_MAX;
  // Tuples are written in place; the vector grows a block at a time, never per tuple.
  bool full = false;
  const std::size_t filled = write_tuples(
      *stream, wanted, out.size(),
      [&out](std::size_t at) {
        if (at + kTupleSize > out.size())
          out.resize(std::max(out.capacity(), at + kTupleSize * kDefaultReservedOccurrences));
        return out.data() + at;
      },
      full);
  out.resize(filled);
  if (!stream_failure(*stream).empty()) return unexpected(stream_failure(*stream));
  return {};
}

std::optional<std::size_t> all_occurrences_room(const RRuleSet& set, std::optional<int32_t> limit) {
  if (limit && *limit < 0) return std::nullopt;
  std::optional<std::size_t> bound = counted_bound(set);
  // An endless set fills its limit (an exclusion or the last supported year aside).
  if (limit && (bound || unbounded(set)))
    bound = std::min(bound.value_or(SIZE_MAX), static_cast<std::size_t>(*limit));
  if (!bound || *bound > kMaxCountedReservation) return std::nullopt;
  return *bound * kTupleSize;
}

Result<std::optional<std::size_t>> all_occurrences_into(const RRuleSet& set,
                                                        std::optional<int32_t> limit,
                                                        std::span<int32_t> room) {
  Result<OccurrenceStream> stream = start_all(set, limit);
  if (!stream) return unexpected(std::move(stream).error());
  const std::size_t wanted = limit ? static_cast<std::size_t>(*limit) : SIZE_MAX;
  bool full = false;
  const std::size_t filled = write_tuples(
      *stream, wanted, 0,
      [room](std::size_t at) {
        return at + kTupleSize <= room.size() ? room.data() + at : nullptr;
      },
      full);
  if (full) return std::optional<std::size_t>{};
  if (!stream_failure(*stream).empty()) return unexpected(stream_failure(*stream));
  return std::optional<std::size_t>{filled};
}

Result<void> occurrences_between(const RRuleSet& set, const DateTime& after, const DateTime& before,
                                 bool inclusive, std::vector<int32_t>& out) {
  const Zone zone = set.tzid.value_or(tzdb::utc_zone());
  const Result<ZonedDateTime> lower = to_zoned(after, zone);
  if (!lower) return unexpected(lower.error());
  const Result<ZonedDateTime> upper = to_zoned(before, zone);
  if (!upper) return unexpected(upper.error());
  Result<OccurrenceStream> stream = prepare_occurrences(set);
  if (!stream) return unexpected(std::move(stream).error());

  // Instants are whole seconds: the last one that can match.
  const UtcSeconds last = inclusive ? upper->instant : upper->instant - 1;
  if (last < lower->instant) return {};
  // Nothing before `after` can match, so the expansion may begin at the period holding it,
  // and nothing after `last`, so it ends at the first candidate past it, excluded or not.
  stream->occurrences.seek(lower->instant);
  stream->occurrences.stop_after(last);
  while (const std::optional<ZonedDateTime> occurrence = next_occurrence(*stream)) {
    const UtcSeconds t = occurrence->instant;
    if (t > last) break;
    if (inclusive ? t >= lower->instant : t > lower->instant) {
      append_tuple(occurrence_value(*stream, *occurrence), out);
    }
  }
  if (!stream_failure(*stream).empty()) return unexpected(stream_failure(*stream));
  return {};
}

Result<IterationState> start_iteration(const RRuleSet& set, std::optional<int32_t> skip) {
  if (skip && *skip < 0) return unexpected(std::string("skip must not be negative"));
  Result<OccurrenceStream> stream = prepare_occurrences(set);
  if (!stream) return unexpected(std::move(stream).error());
  return IterationState{std::move(stream).value(), static_cast<uint32_t>(skip.value_or(0))};
}

Result<std::optional<DateTime>> next_value(IterationState& state) {
  const std::string& failure = stream_failure(state.stream);
  if (state.ended) {
    if (!failure.empty()) return unexpected(failure);
    return std::optional<DateTime>();
  }
  if (state.pending_skip > 0) {
    const uint32_t skip = state.pending_skip;
    state.pending_skip = 0;
    if (!state.stream.occurrences.skip(skip)) {
      state.ended = true;
      if (!failure.empty()) return unexpected(failure);
      return std::optional<DateTime>();
    }
  }
  const std::optional<ZonedDateTime> occurrence = next_occurrence(state.stream);
  if (!occurrence) {
    state.ended = true;
    if (!failure.empty()) return unexpected(failure);
    return std::optional<DateTime>();
  }
  return std::optional<DateTime>(occurrence_value(state.stream, *occurrence));
}

}  // namespace vorelane
