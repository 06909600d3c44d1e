#include "lib/rrule/rrule.h"

#include <array>
#include <string>

#include "lib/serialization/rrule_parts.h"

namespace vorelane {
namespace {

constexpr std::array<std::string_view, 7> kFrequencyNames = {
    "YEARLY", "MONTHLY", "WEEKLY", "DAILY", "HOURLY", "MINUTELY", "SECONDLY",
};
constexpr std::array<std::string_view, 7> kWeekdayCodes = {"MO", "TU", "WE", "TH",
                                                           "FR", "SA", "SU"};
constexpr std::string_view kPrefix = "RRULE:";

// Every message of the codec.
Unexpected<std::string> invalid_property_name(std::string_view name) {
  return unexpected("Invalid property name: " + std::string(name));
}
Unexpected<std::string> plain_text_value(std::string_view name, std::string_view text) {
  return unexpected("Invalid " + std::string(name) + ": " + std::string(text));
}
Unexpected<std::string> missing_frequency() {
  return unexpected(std::string("FREQ is required"));
}
Unexpected<std::string> invalid_part(std::string_view part, std::string_view text) {
  return unexpected("Invalid " + std::string(part) + " value: " + std::string(text));
}

using Step = Expected<void, std::string>;

// A single-valued part: the whole text is reported when it does not read.
template <typename T, typename Read>
Step read_single(const Parameters& parts, std::string_view part, Read read,
                 std::optional<T>& field) {
  const std::string* text = parts.find(part);
  if (text == nullptr) return {};
  auto value = read(*text);
  if (!value) return invalid_part(part, *text);
  field = std::move(*value);
  return {};
}

// A list part: the first item that does not read is reported.
template <typename T, typename Read>
Step read_list(const Parameters& parts, std::string_view part, Read read, std::vector<T>& field) {
  const std::string* text = parts.find(part);
  if (text == nullptr) return {};
  for (const std::string_view item : rrule_parts::split_list(*text)) {
    auto value = read(item);
    if (!value) return invalid_part(part, item);
    field.push_back(std::move(*value));
  }
  return {};
}

// Any letter case. Folding ASCII is enough: no other character upper-cases to a letter of
// the prefix.
bool starts_with_prefix(std::string_view text) {
  if (text.size() < kPrefix.size()) return false;
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kPrefix[i]) return false;
  }
  return true;
}

template <typename T>
std::string join_numbers(const std::vector<T>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out += ',';
    out += std::to_string(static_cast<int64_t>(items[i]));
  }
  return out;
}

std::string join_months(const std::vector<Month>& months) {
  std::string out;
  for (std::size_t i = 0; i < months.size(); ++i) {
    if (i != 0) out += ',';
    out += std::to_string(static_cast<unsigned>(months[i]) + 1);
  }
  return out;
}

std::string join_weekdays(const std::vector<NWeekday>& entries) {
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i != 0) out += ',';
    if (entries[i].n) out += std::to_string(*entries[i].n);
    out += weekday_code(entries[i].weekday);
  }
  return out;
}

}  // namespace

// A number outside the enumeration (only a cast can make one) has no name.
std::string_view frequency_name(Frequency frequency) {
  const auto index = static_cast<std::size_t>(frequency);
  return index < kFrequencyNames.size() ? kFrequencyNames[index] : std::string_view();
}

std::string_view weekday_code(Weekday weekday) {
  const auto index = static_cast<std::size_t>(weekday);
  return index < kWeekdayCodes.size() ? kWeekdayCodes[index] : std::string_view();
}

Result<RRule> rrule_from_property(const Property& property) {
  if (property.name != "RRULE" && property.name != "EXRULE") {
    return invalid_property_name(property.name);
  }
  if (const auto* text = std::get_if<std::string>(&property.value)) {
    return plain_text_value(property.name, *text);
  }
  const auto* parts = std::get_if<Parameters>(&property.value);
  if (parts == nullptr) return plain_text_value(property.name, "");  // valueless variant only

  RRule rule;
  const std::string* frequency = parts->find("FREQ");
  if (frequency == nullptr) return missing_frequency();
  const Result<Frequency> named = rrule_parts::read_frequency(*frequency);
  if (!named) return invalid_part("FREQ", *frequency);
  rule.frequency = *named;

  // The order decides which part is reported when several are bad.
  using namespace rrule_parts;
  Step step;
  if (!(step = read_single(*parts, "INTERVAL", read_number<uint16_t>, rule.interval)) ||
      !(step = read_single(*parts, "UNTIL", parse_datetime, rule.until)) ||
      !(step = read_single(*parts, "COUNT", read_number<uint32_t>, rule.count)) ||
      !(step = read_list(*parts, "BYHOUR", read_number<uint8_t>, rule.byHour)) ||
      !(step = read_list(*parts, "BYMINUTE", read_number<uint8_t>, rule.byMinute)) ||
      !(step = read_list(*parts, "BYSECOND", read_number<uint8_t>, rule.bySecond)) ||
      !(step = read_list(*parts, "BYMONTH", read_month, rule.byMonth)) ||
      !(step = read_single(*parts, "WKST", read_weekday, rule.weekstart)) ||
      !(step = read_list(*parts, "BYDAY", read_nweekday, rule.byWeekday)) ||
      !(step = read_list(*parts, "BYSETPOS", read_number<int32_t>, rule.bySetpos)) ||
      !(step = read_list(*parts, "BYMONTHDAY", read_number<int8_t>, rule.byMonthday)) ||
      !(step = read_list(*parts, "BYYEARDAY", read_number<int16_t>, rule.byYearday)) ||
      !(step = read_list(*parts, "BYWEEKNO", read_number<int8_t>, rule.byWeekno))) {
    return unexpected(step.error());
  }
  return rule;
}

Property rrule_to_property(const RRule& rule) {
  Parameters parts;
  parts.insert("FREQ", std::string(frequency_name(rule.frequency)));
  if (rule.interval) parts.insert("INTERVAL", std::to_string(*rule.interval));
  if (rule.count) parts.insert("COUNT", std::to_string(*rule.count));
  if (rule.until) parts.insert("UNTIL", format_datetime(*rule.until));
  if (!rule.byHour.empty()) parts.insert("BYHOUR", join_numbers(rule.byHour));
  if (!rule.byMinute.empty()) parts.insert("BYMINUTE", join_numbers(rule.byMinute));
  if (!rule.bySecond.empty()) parts.insert("BYSECOND", join_numbers(rule.bySecond));
  if (!rule.byMonthday.empty()) parts.insert("BYMONTHDAY", join_numbers(rule.byMonthday));
  if (!rule.byYearday.empty()) parts.insert("BYYEARDAY", join_numbers(rule.byYearday));
  if (!rule.bySetpos.empty()) parts.insert("BYSETPOS", join_numbers(rule.bySetpos));
  if (!rule.byMonth.empty()) parts.insert("BYMONTH", join_months(rule.byMonth));
  if (!rule.byWeekno.empty()) parts.insert("BYWEEKNO", join_numbers(rule.byWeekno));
  if (!rule.byWeekday.empty()) parts.insert("BYDAY", join_weekdays(rule.byWeekday));
  if (rule.weekstart) parts.insert("WKST", std::string(weekday_code(*rule.weekstart)));
  return Property{"RRULE", Parameters{}, std::move(parts)};
}

Result<RRule> parse_rrule_text(std::string_view text) {
  std::string line;
  if (!starts_with_prefix(text)) line = kPrefix;
  line += text;
  auto property = parse_property(line);
  if (!property) return unexpected(property.error().message());
  return rrule_from_property(*property);
}

}  // namespace vorelane
