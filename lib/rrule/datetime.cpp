#include "lib/rrule/datetime.h"

#include <array>
#include <cstdint>
#include <string>

#include "lib/common/civil.h"
#include "lib/serialization/unicode.h"

namespace vorelane {

namespace {

struct Field {
  std::size_t begin;  // byte offset, inclusive
  std::size_t end;    // byte offset, exclusive
  const char* cut_message;
  const char* number_message;
};

// Byte positions of the basic text form YYYYMMDDTHHMMSS[Z]; byte 8 (the 'T') is never read.
constexpr std::array<Field, 6> kFields = {{
    {0, 4, "Can not extract year from: ", "Invalid year: "},
    {4, 6, "Can not extract month from: ", "Invalid month: "},
    {6, 8, "Can not extract day from: ", "Invalid day: "},
    {9, 11, "Can not extract hour from: ", "Invalid hour: "},
    {11, 13, "Can not extract minute from: ", "Invalid minute: "},
    {13, 15, "Can not extract second from: ", "Invalid second: "},
}};

using civil::kMaxYear;
using civil::kMinYear;
constexpr int64_t kMinLocal = civil::seconds_from_civil(kMinYear, 1, 1, 0, 0, 0);
constexpr int64_t kMaxLocal = civil::seconds_from_civil(kMaxYear, 12, 31, 23, 59, 59);

bool is_char_boundary(std::string_view text, std::size_t at) {
  return at == 0 || at >= text.size() ||
         !unicode::is_continuation(static_cast<unsigned char>(text[at]));
}

// An optional single '+', then ASCII digits only. Fields are at most four digits wide, so
// the value always fits.
bool read_unsigned(std::string_view text, uint32_t& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  out = value;
  return true;
}

void append_padded(std::string& out, int64_t value, int width) {
  // printf("%0*d") semantics: the sign counts towards the width.
  std::string digits = std::to_string(value < 0 ? -value : value);
  const int sign = value < 0 ? 1 : 0;
  if (sign) out.push_back('-');
  for (int i = static_cast<int>(digits.size()) + sign; i < width; ++i) out.push_back('0');
  out += digits;
}

Unexpected<std::string> invalid(const DateTime& value) {
  return unexpected("Invalid datetime: " + format_datetime(value));
}

bool in_local_range(LocalSeconds local) {
  return local.value >= kMinLocal && local.value <= kMaxLocal;
}

}  // namespace

Result<DateTime> parse_datetime(std::string_view text) {
  if (text.size() != 8 && text.size() != 15 && text.size() != 16) {
    return unexpected("Invalid datetime string: " + std::string(text));
  }
  const std::size_t field_count = text.size() == 8 ? 3 : 6;
  std::array<uint32_t, 6> numbers{};
  for (std::size_t i = 0; i < field_count; ++i) {
    const Field& field = kFields[i];
    if (!is_char_boundary(text, field.begin) || !is_char_boundary(text, field.end)) {
      return unexpected(field.cut_message + std::string(text));
    }
    const std::string_view cut = text.substr(field.begin, field.end - field.begin);
    if (!read_unsigned(cut, numbers[i])) return unexpected(field.number_message + std::string(cut));
  }

  DateTime value;
  value.year = static_cast<int32_t>(numbers[0]);
  value.month = numbers[1];
  value.day = numbers[2];
  if (field_count == 6) {
    TimeOfDay time{numbers[3], numbers[4], numbers[5], std::nullopt};
    if (text.size() == 16 && text[15] == 'Z') time.offset = 0;
    value.time = time;
  }
  return value;
}

std::string format_datetime(const DateTime& value) {
  std::string out;
  out.reserve(16);
  append_padded(out, value.year, 4);
  append_padded(out, value.month, 2);
  append_padded(out, value.day, 2);
  if (value.time) {
    out.push_back('T');
    append_padded(out, value.time->hour, 2);
    append_padded(out, value.time->minute, 2);
    append_padded(out, value.time->second, 2);
    if (value.time->offset && *value.time->offset == 0) out.push_back('Z');
  }
  return out;
}

Result<ZonedDateTime> to_zoned(const DateTime& value, const Zone& given) {
  const Zone zone = value.is_utc() ? tzdb::utc_zone() : given;

  const TimeOfDay time = value.time.value_or(TimeOfDay{});
  if (value.month < 1 || value.month > 12) return invalid(value);
  if (value.day < 1 || value.day > civil::days_in_month(value.year, value.month)) {
    return invalid(value);
  }
  if (value.year < kMinYear || value.year > kMaxYear) return invalid(value);
  if (time.hour > 23 || time.minute > 59 || time.second > 59) return invalid(value);

  const LocalSeconds wall = wall_seconds(value);
  const tzdb::LocalInfo info = zone.lookup_local(wall);
  if (info.kind != tzdb::LocalKind::gap) {
    // Unique, or repeated: the earlier instant, read with the offset before the change.
    const UtcSeconds instant = to_utc(wall, info.before);
    return ZonedDateTime{instant, zone, zone.offset_at(instant)};
  }

  // A gap at transition T: the old period ends (in local time T + old) at or before the wall
  // time and the new one begins (T + new) after it. The instant is the wall time read with
  // the old offset, whose wall time is the value's moved forward by the length of the gap;
  // that moved wall time only has to exist once, its own offset is not used.
  const LocalSeconds old_end = to_local(info.transition, info.before);
  const LocalSeconds new_begin = to_local(info.transition, info.after);
  if (!in_local_range(old_end) || !in_local_range(new_begin)) return invalid(value);
  if (!(old_end <= wall && wall < new_begin)) return invalid(value);
  if (zone.lookup_local(new_begin).kind != tzdb::LocalKind::unique) return invalid(value);
  const LocalSeconds shifted = wall + (static_cast<int64_t>(info.after) - info.before);
  if (zone.lookup_local(shifted).kind != tzdb::LocalKind::unique) return invalid(value);
  const UtcSeconds instant = to_utc(wall, info.before);
  return ZonedDateTime{instant, zone, zone.offset_at(instant)};
}

LocalSeconds wall_seconds(const DateTime& value) {
  const TimeOfDay time = value.time.value_or(TimeOfDay{});
  return LocalSeconds{civil::seconds_from_civil(value.year, value.month, value.day, time.hour,
                                                time.minute, time.second)};
}

DateTime from_zoned(const ZonedDateTime& value) {
  const int64_t local = to_local(value.instant, value.offset).value;
  const int64_t days = civil::floor_div(local, civil::kSecondsPerDay);
  const int64_t seconds = local - days * civil::kSecondsPerDay;  // [0, 86399]
  const civil::Date date = civil::civil_from_days(days);
  DateTime out;
  out.year = static_cast<int32_t>(date.year);
  out.month = date.month;
  out.day = date.day;
  out.time =
      TimeOfDay{static_cast<uint32_t>(seconds / 3600), static_cast<uint32_t>(seconds / 60 % 60),
                static_cast<uint32_t>(seconds % 60), value.offset};
  return out;
}

std::optional<Zone> find_zone(std::string_view name) {
  return tzdb::find_zone(name);
}

std::string_view zone_name(const Zone& zone) {
  return zone.name();
}

}  // namespace vorelane
