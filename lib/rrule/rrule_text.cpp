#include "lib/rrule/rrule_text.h"

#include <array>
#include <charconv>
#include <string>

#include "lib/rrule/rrule_parts.h"
#include "lib/serialization/unicode.h"

namespace vorelane {
namespace {

constexpr std::string_view kPrefix = "RRULE:";
constexpr std::string_view kRuleName = "RRULE";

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

// The parts in reading order, which decides the part reported when several are bad.
enum class Part : uint8_t {
  Freq,
  Interval,
  Until,
  Count,
  ByHour,
  ByMinute,
  BySecond,
  ByMonth,
  Wkst,
  ByDay,
  BySetpos,
  ByMonthday,
  ByYearday,
  ByWeekno,
};
constexpr std::array<std::string_view, 14> kPartNames = {
    "FREQ",    "INTERVAL", "UNTIL", "COUNT",    "BYHOUR",     "BYMINUTE",  "BYSECOND",
    "BYMONTH", "WKST",     "BYDAY", "BYSETPOS", "BYMONTHDAY", "BYYEARDAY", "BYWEEKNO",
};
constexpr std::size_t kNoPart = kPartNames.size();

std::string_view part_name(Part part) {
  return kPartNames[static_cast<std::size_t>(part)];
}

// The part an upper-case key names, or kNoPart.
std::size_t part_named(std::string_view upper) {
  for (std::size_t i = 0; i < kPartNames.size(); ++i) {
    if (kPartNames[i] == upper) return i;
  }
  return kNoPart;
}

// The same for a key as written.
std::size_t part_written(std::string_view key) {
  if (unicode::is_ascii_upper(key)) return part_named(key);
  return part_named(unicode::to_upper(key));
}

// The text given for each known part; a later text replaces an earlier one, as in a
// Parameters map. The texts are views: what they point into must outlive the reading.
class PartTexts {
 public:
  void set(std::size_t part, std::string_view text) {
    if (part == kNoPart) return;  // unknown parts are ignored
    texts_[part] = text;
    given_[part] = true;
  }
  const std::string_view* get(Part part) const {
    const auto at = static_cast<std::size_t>(part);
    return given_[at] ? &texts_[at] : nullptr;
  }

 private:
  std::array<std::string_view, kPartNames.size()> texts_{};
  std::array<bool, kPartNames.size()> given_{};
};

// A single-valued part: the whole text is reported when it does not read.
template <typename T, typename Read>
Result<void> read_single(const PartTexts& parts, Part part, Read read, std::optional<T>& field) {
  const std::string_view* text = parts.get(part);
  if (text == nullptr) return {};
  auto value = read(*text);
  if (!value) return invalid_part(part_name(part), *text);
  field = std::move(*value);
  return {};
}

// A list part: the first item that does not read is reported.
template <typename T, typename Read>
Result<void> read_list(const PartTexts& parts, Part part, Read read, std::vector<T>& field) {
  const std::string_view* text = parts.get(part);
  if (text == nullptr) return {};
  field.reserve(rrule_parts::list_size(*text));
  for (std::size_t at = 0; at != std::string_view::npos;) {
    const std::string_view item = rrule_parts::next_item(*text, at);
    auto value = read(item);
    if (!value) return invalid_part(part_name(part), item);
    field.push_back(std::move(*value));
  }
  return {};
}

Result<RRule> read_parts(const PartTexts& parts) {
  RRule rule;
  const std::string_view* frequency = parts.get(Part::Freq);
  if (frequency == nullptr) return missing_frequency();
  const Result<Frequency> named = rrule_parts::read_frequency(*frequency);
  if (!named) return invalid_part(part_name(Part::Freq), *frequency);
  rule.frequency = *named;

  using namespace rrule_parts;
  std::string failure;
  // Keeps the message of a failed step; success costs no string operation.
  const auto passes = [&failure](Result<void>&& step) {
    if (step) return true;
    failure = std::move(step).error();
    return false;
  };
  if (!passes(read_single(parts, Part::Interval, read_number<uint16_t>, rule.interval)) ||
      !passes(read_single(parts, Part::Until, parse_datetime, rule.until)) ||
      !passes(read_single(parts, Part::Count, read_number<uint32_t>, rule.count)) ||
      !passes(read_list(parts, Part::ByHour, read_number<uint8_t>, rule.byHour)) ||
      !passes(read_list(parts, Part::ByMinute, read_number<uint8_t>, rule.byMinute)) ||
      !passes(read_list(parts, Part::BySecond, read_number<uint8_t>, rule.bySecond)) ||
      !passes(read_list(parts, Part::ByMonth, read_month, rule.byMonth)) ||
      !passes(read_single(parts, Part::Wkst, read_weekday, rule.weekstart)) ||
      !passes(read_list(parts, Part::ByDay, read_nweekday, rule.byWeekday)) ||
      !passes(read_list(parts, Part::BySetpos, read_number<int32_t>, rule.bySetpos)) ||
      !passes(read_list(parts, Part::ByMonthday, read_number<int8_t>, rule.byMonthday)) ||
      !passes(read_list(parts, Part::ByYearday, read_number<int16_t>, rule.byYearday)) ||
      !passes(read_list(parts, Part::ByWeekno, read_number<int8_t>, rule.byWeekno))) {
    return unexpected(std::move(failure));
  }
  return rule;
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

void append_number(int64_t value, std::string& out) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  out.append(digits.data(), end);
}

template <typename T>
void append_numbers(const std::vector<T>& items, std::string& out) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out += ',';
    append_number(static_cast<int64_t>(items[i]), out);
  }
}

void append_months(const std::vector<Month>& months, std::string& out) {
  for (std::size_t i = 0; i < months.size(); ++i) {
    if (i != 0) out += ',';
    append_number(static_cast<int64_t>(months[i]) + 1, out);
  }
}

void append_weekdays(const std::vector<NWeekday>& entries, std::string& out) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i != 0) out += ',';
    if (entries[i].n) append_number(*entries[i].n, out);
    out += weekday_code(entries[i].weekday);
  }
}

// The writing order and the value texts, for both writers: calls part(name, write) for each
// part present, where write(out) appends the value text to `out`.
template <typename OnPart>
void write_parts(const RRule& rule, OnPart&& part) {
  part("FREQ", [&](std::string& out) { out += frequency_name(rule.frequency); });
  if (rule.interval)
    part("INTERVAL", [&](std::string& out) { append_number(*rule.interval, out); });
  if (rule.count) part("COUNT", [&](std::string& out) { append_number(*rule.count, out); });
  if (rule.until) part("UNTIL", [&](std::string& out) { out += format_datetime(*rule.until); });
  const auto list = [&part](std::string_view name, const auto& items) {
    if (!items.empty()) part(name, [&items](std::string& out) { append_numbers(items, out); });
  };
  list("BYHOUR", rule.byHour);
  list("BYMINUTE", rule.byMinute);
  list("BYSECOND", rule.bySecond);
  list("BYMONTHDAY", rule.byMonthday);
  list("BYYEARDAY", rule.byYearday);
  list("BYSETPOS", rule.bySetpos);
  if (!rule.byMonth.empty()) {
    part("BYMONTH", [&](std::string& out) { append_months(rule.byMonth, out); });
  }
  list("BYWEEKNO", rule.byWeekno);
  if (!rule.byWeekday.empty()) {
    part("BYDAY", [&](std::string& out) { append_weekdays(rule.byWeekday, out); });
  }
  if (rule.weekstart) {
    part("WKST", [&](std::string& out) { out += weekday_code(*rule.weekstart); });
  }
}

// Enough for every part of `rule` when its UNTIL prints in at most 16 bytes (any year from 0
// to 9999), so that the text is built in one allocation.
std::size_t printed_size_bound(const RRule& rule) {
  std::size_t size = 0;
  for (const std::string_view name : kPartNames) size += name.size() + 2;  // ';' and '='
  size += 8 + 5 + 10 + 16;  // FREQ, INTERVAL, COUNT, UNTIL
  size += 4 * (rule.byHour.size() + rule.byMinute.size() + rule.bySecond.size());
  size += 5 * (rule.byMonthday.size() + rule.byWeekno.size());
  size += 7 * rule.byYearday.size() + 12 * rule.bySetpos.size() + 3 * rule.byMonth.size();
  size += 9 * rule.byWeekday.size() + 2;  // "-32768SU,"; WKST's code
  return size;
}

}  // namespace

Result<RRule> rrule_from_property(const Property& property) {
  if (property.name != "RRULE" && property.name != "EXRULE") {
    return invalid_property_name(property.name);
  }
  if (const auto* text = std::get_if<std::string>(&property.value)) {
    return plain_text_value(property.name, *text);
  }
  const auto* parts = std::get_if<Parameters>(&property.value);
  if (parts == nullptr) return plain_text_value(property.name, "");  // valueless variant only

  PartTexts texts;
  for (const auto& [key, text] : parts->entries()) texts.set(part_named(key), text);
  return read_parts(texts);
}

Property rrule_to_property(const RRule& rule) {
  Parameters parts;
  write_parts(rule, [&parts](std::string_view name, const auto& write) {
    std::string value;
    write(value);
    parts.insert(name, std::move(value));
  });
  return Property{std::string(kRuleName), Parameters{}, std::move(parts)};
}

void append_rrule(const RRule& rule, std::string_view name, std::string& out) {
  out += name;
  out += ':';
  bool first = true;
  write_parts(rule, [&out, &first](std::string_view part, const auto& write) {
    if (!first) out += ';';
    first = false;
    out += part;
    out += '=';
    write(out);
  });
}

std::string format_rrule(const RRule& rule, std::string_view name) {
  std::string out;
  out.reserve(name.size() + 1 + printed_size_bound(rule));
  append_rrule(rule, name, out);
  return out;
}

// The same as reading the line "RRULE:" + text (or text, when it has the prefix) with
// parse_property and then rrule_from_property, without building the property: the name is
// RRULE and there are no parameters, so the line has one colon exactly when the text after
// the prefix has none, and the value is that text, trimmed.
Result<RRule> parse_rrule_text(std::string_view text) {
  const bool prefixed = starts_with_prefix(text);
  const std::string_view rest = prefixed ? text.substr(kPrefix.size()) : text;
  if (rest.find(':') != std::string_view::npos) {
    std::string line(prefixed ? std::string_view() : kPrefix);
    line += text;
    return unexpected(
        PropertyError{PropertyError::Kind::InvalidProperty, std::move(line)}.message());
  }
  PartTexts texts;
  auto read =
      scan_parameters(unicode::trim(rest), [&texts](std::string_view key, std::string_view value) {
        texts.set(part_written(key), value);
      });
  if (!read) return unexpected(read.error().message());
  if (*read) return plain_text_value(kRuleName, **read);
  return read_parts(texts);
}

}  // namespace vorelane
