// Reading and printing rule-set documents over a generated family of well-formed documents.
//
// Each generated document comes with the set it must read as, so the reader is checked
// against an independent model, and then the printed text must read back as the same set and
// print as the same text. The documents use every rule part, the three kinds of value, zones,
// value types, several rules, exclusion rules and date lists, and the freedoms of the text
// form: letter case, part order, signs and leading zeros, repeated and unknown parts, ignored
// properties and parameters, blank lines, CRLF and surrounding white space.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lib/rrule/calendar.h"
#include "lib/rrule/rrule_set.h"

namespace vorelane {
namespace {

// value_of turns these into DateTime values: Date leaves the time empty, Floating sets a time
// without touching its offset, and Utc sets the offset to 0.
enum class Kind { Date, Floating, Utc };

// The text and the set it must read as. They are built side by side from the same draws, never by
// running the reader.
struct Document {
  std::string text;
  RRuleSet set;
};

// Writes a document and its model together: a helper draws a value, stores it in the set and
// returns the text for it. The choices all come from one engine, so adding, removing or moving a
// draw changes the documents that follow. A new freedom in the text must leave the model as it is,
// and a new field must be set in both.
class DocumentGenerator {
 public:
  explicit DocumentGenerator(uint32_t seed) : random_(seed) {}

  Document next() {
    Document out;
    // The five lists hold the DTSTART, RRULE, EXRULE, EXDATE and RDATE lines. They stay apart
    // until interleave mixes them, because the set records the order within a kind but not the
    // order between kinds.
    std::vector<std::vector<std::string>> lines(5);  // by kind, each in document order

    const Kind start_kind = pick<Kind>({Kind::Date, Kind::Floating, Kind::Utc});
    const DateTime start = value_of(start_kind);
    // A floating start needs a zone; the others may have one.
    if (start_kind == Kind::Floating || chance(40)) out.set.tzid = zone();
    // The value type follows the kind of the start, so a VALUE parameter does not contradict the
    // text after it.
    if (chance(40)) out.set.dtstartValueType = value_type_of(start_kind);
    out.set.dtstart = start;
    lines[0].push_back(date_line("DTSTART", {start}, out.set.tzid, out.set.dtstartValueType));

    // A date start makes the UNTIL, EXDATE and RDATE values dates too. After any other start they
    // are a mix of floating and UTC times.
    const bool dates = start_kind == Kind::Date;
    // below(4) is drawn once, giving 0 to 3 rules. An empty rule is appended first, and rule_line
    // then fills that stored rule while it writes the text.
    for (int i = below(4); i > 0; --i) {
      out.set.rrules.push_back(RRule{});
      lines[1].push_back(rule_line("RRULE", dates, out.set.rrules.back()));
    }
    for (int i = below(3); i > 0; --i) {
      out.set.exrules.push_back(RRule{});
      lines[2].push_back(rule_line("EXRULE", dates, out.set.exrules.back()));
    }
    for (int i = below(4); i > 0; --i) {
      out.set.exdates.push_back(entry<ExDate>(dates));
      const ExDate& e = out.set.exdates.back();
      lines[3].push_back(date_line("EXDATE", e.values, e.tzid, e.valueType));
    }
    for (int i = below(4); i > 0; --i) {
      out.set.rdates.push_back(entry<RDate>(dates));
      const RDate& r = out.set.rdates.back();
      lines[4].push_back(date_line("RDATE", r.values, r.tzid, r.valueType));
    }
    out.text = interleave(std::move(lines));
    return out;
  }

 private:
  // Gives 0 to n - 1. n must be positive, since the remainder by zero is undefined.
  int below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  // below(100) gives 0 to 99, so chance(15) holds for the 15 values 0 to 14.
  bool chance(int percent) { return below(100) < percent; }
  // Returns a copy, because the braced list ends with the calling expression. The list must not be
  // empty.
  template <typename T>
  T pick(std::initializer_list<T> items) {
    return items.begin()[below(static_cast<int>(items.size()))];
  }
  // Both ends are included. The caller must keep low <= high, with a difference that fits in
  // int64_t.
  int64_t between(int64_t low, int64_t high) {
    // Edges often: they are where widths are decided.
    switch (below(8)) {
      case 0:
        return low;
      case 1:
        return high;
      default:
        break;
    }
    // For -128 to 127 the span is 256, so the remainder is 0 to 255 and the sum runs from -128 to
    // 127. Two draws are joined into 64 bits to keep the remainder nearly even for spans as wide
    // as 4294967296.
    const uint64_t span = static_cast<uint64_t>(high - low) + 1;
    const uint64_t wide = (static_cast<uint64_t>(random_()) << 32) | random_();
    return low + static_cast<int64_t>(wide % span);
  }

  // Letter case changed at random, ASCII only.
  std::string any_case(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
      if (chance(50)) continue;
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }

  // Leading zeros and an explicit '+' read like the plain number.
  std::string number_text(int64_t value, bool plus_allowed = true) {
    // The value is negated as int64_t, so -2147483648 becomes 2147483648 without overflow. The
    // sign goes on after the zeros: -3 with two zeros becomes "003" and then "-003".
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (chance(20)) digits.insert(0, static_cast<std::size_t>(1 + below(3)), '0');
    if (value < 0) return "-" + digits;
    if (plus_allowed && chance(20)) return "+" + digits;
    return digits;
  }

  Zone zone() {
    // The array size and the bound in below(8) must change together.
    static constexpr std::array<const char*, 8> kNames = {
        "Europe/Paris",        "America/New_York", "UTC",        "Asia/Kolkata",
        "Australia/Lord_Howe", "Etc/GMT+5",        "Asia/Tokyo", "America/Argentina/Buenos_Aires",
    };
    const std::optional<Zone> found = find_zone(kNames[static_cast<std::size_t>(below(8))]);
    // If a name is not found, UTC takes its place. The text is printed from the returned zone, so
    // the text and the model still agree.
    return found.value_or(tzdb::utc_zone());
  }

  static ValueType value_type_of(Kind kind) {
    return kind == Kind::Date ? ValueType::Date : ValueType::DateTime;
  }

  // Mostly plausible fields, sometimes ones that only a zone would reject.
  DateTime value_of(Kind kind) {
    // One draw covers the whole value, so an odd value takes its fields from the wide ranges
    // together. Those ranges stop at 9999 and 99 because the text form has fixed widths. Plausible
    // days stop at 28, a day that every month has.
    const bool odd = chance(10);
    DateTime value;
    value.year = static_cast<int32_t>(odd ? between(0, 9999) : between(1900, 2100));
    value.month = static_cast<uint32_t>(odd ? between(0, 99) : between(1, 12));
    value.day = static_cast<uint32_t>(odd ? between(0, 99) : between(1, 28));
    if (kind == Kind::Date) return value;
    TimeOfDay time;
    time.hour = static_cast<uint32_t>(odd ? between(0, 99) : between(0, 23));
    time.minute = static_cast<uint32_t>(odd ? between(0, 99) : between(0, 59));
    time.second = static_cast<uint32_t>(odd ? between(0, 99) : between(0, 59));
    if (kind == Kind::Utc) time.offset = 0;
    value.time = time;
    return value;
  }

  // Pads on the left and never shortens: 7 at width 2 gives "07", while 123 stays "123".
  static std::string padded(uint32_t value, std::size_t width) {
    std::string digits = std::to_string(value);
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
  }

  // The text form with the freedoms the reader allows: '+' in a field, any byte in place of
  // the 'T', and a 16th byte other than 'Z' on a floating value.
  std::string value_text(const DateTime& value) {
    std::string year = padded(static_cast<uint32_t>(value.year), 4);
    // The '+' replaces a leading zero instead of being added, so the field keeps its width: year
    // 987 is "0987" and becomes "+987".
    if (year[0] == '0' && chance(20)) year[0] = '+';
    std::string month = padded(value.month, 2);
    if (month[0] == '0' && chance(10)) month[0] = '+';
    std::string text = year + month + padded(value.day, 2);
    if (!value.time) return text;
    // 'T' is listed three times among six, so about half of the times use the usual separator.
    text += pick<char>({'T', 'T', 'T', 't', 'x', '_'});
    text +=
        padded(value.time->hour, 2) + padded(value.time->minute, 2) + padded(value.time->second, 2);
    if (value.is_utc()) return text + "Z";
    // Eight date digits, the separator and six time digits make 15 bytes, so this is the 16th. The
    // small 'z' is among the choices because it must still read as floating.
    if (chance(15)) text += pick<char>({'z', '1', '!'});
    return text;
  }

  // Writes the name, the shuffled parameters and the comma-separated values. An absent zone or
  // value type gives no parameter, which is how the model's empty optionals are shown in the text.
  std::string date_line(std::string_view name, const std::vector<DateTime>& values,
                        const std::optional<Zone>& tzid, std::optional<ValueType> valueType) {
    std::vector<std::string> parameters;
    // The letter case varies in the parameter name but not in the zone name.
    if (tzid) parameters.push_back(any_case("TZID") + "=" + std::string(zone_name(*tzid)));
    if (valueType) {
      parameters.push_back(any_case("VALUE") + "=" + any_case(value_type_name(*valueType)));
    }
    if (chance(15)) parameters.push_back("X-" + any_case("PARAM") + "=1");
    std::shuffle(parameters.begin(), parameters.end(), random_);
    std::string line = any_case(name);
    for (const std::string& parameter : parameters) line += ";" + parameter;
    line += ":";
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i != 0) line += ",";
      line += value_text(values[i]);
    }
    return line;
  }

  // Serves both ExDate and RDate, which share the members values, tzid and valueType. There are 1
  // to 4 values, so the list in the text is never empty.
  template <typename Entry>
  Entry entry(bool dates) {
    Entry out;
    for (int i = 1 + below(4); i > 0; --i) {
      out.values.push_back(value_of(dates ? Kind::Date : pick<Kind>({Kind::Floating, Kind::Utc})));
    }
    if (chance(40)) out.tzid = zone();
    if (chance(40)) out.valueType = dates ? ValueType::Date : ValueType::DateTime;
    return out;
  }

  // single_byte asks for the plain two-letter code. A bare BYDAY item needs it, because an item
  // longer than two bytes is read as starting with an ordinal. After an ordinal, and in WKST, the
  // longer spelling is allowed.
  std::string weekday_text(Weekday weekday, bool single_byte) {
    // U+017F (long s) upper-cases to S; it makes the item longer than two bytes.
    if (!single_byte && chance(15) &&
        (weekday == Weekday::Sunday || weekday == Weekday::Saturday)) {
      // The Saturday text is split in two because 'a' is a hex digit and would otherwise be taken
      // into the escape before it.
      return weekday == Weekday::Sunday ? "\xC5\xBFu"
                                        : "\xC5\xBF"
                                          "a";
    }
    return any_case(weekday_code(weekday));
  }

  // Fills the given entry and returns its text. Without an ordinal, n stays absent. With one,
  // filler may stand before the code: -2, "X" and "fr" give "-2Xfr", which must read as -2FR.
  std::string byday_item(NWeekday& entry) {
    entry.weekday = static_cast<Weekday>(below(7));
    if (chance(40)) return weekday_text(entry.weekday, true);
    entry.n = static_cast<int16_t>(between(-32768, 32767));
    std::string text = number_text(*entry.n, false);
    if (chance(15)) text += pick<std::string>({"X", "+", " ", "\xC3\xA9"});  // skipped
    return text + weekday_text(entry.weekday, false);
  }

  // low and high must fit T, or the cast would change the number. The text is made from the stored
  // element, so the two cannot differ. Repeats and unsorted numbers stay as drawn.
  template <typename T>
  std::string number_list(std::vector<T>& field, int64_t low, int64_t high) {
    std::string text;
    for (int i = 1 + below(4); i > 0; --i) {
      field.push_back(static_cast<T>(between(low, high)));
      if (!text.empty()) text += ",";
      text += number_text(static_cast<int64_t>(field.back()));
    }
    return text;
  }

  // The rule must arrive empty. A part that is drawn sets its field and adds a name and text pair,
  // and a part that is not drawn does neither. FREQ is added without a draw because a rule without
  // it is an error.
  std::string rule_line(std::string_view name, bool dates, RRule& rule) {
    std::vector<std::pair<std::string, std::string>> parts;
    rule.frequency = static_cast<Frequency>(below(7));
    std::string frequency = any_case(frequency_name(rule.frequency));
    if (rule.frequency == Frequency::Daily && chance(20)) frequency = "da\xC4\xB1ly";  // dotless i
    parts.emplace_back("FREQ", frequency);
    if (chance(40)) {
      rule.interval = static_cast<uint16_t>(between(0, 65535));
      parts.emplace_back("INTERVAL", number_text(*rule.interval));
    }
    if (chance(40)) {
      rule.count = static_cast<uint32_t>(between(0, 4294967295));
      parts.emplace_back("COUNT", number_text(*rule.count));
    }
    if (chance(40)) {
      rule.until = value_of(dates ? Kind::Date : pick<Kind>({Kind::Floating, Kind::Utc}));
      parts.emplace_back("UNTIL", value_text(*rule.until));
    }
    if (chance(30)) parts.emplace_back("BYHOUR", number_list(rule.byHour, 0, 255));
    if (chance(30)) parts.emplace_back("BYMINUTE", number_list(rule.byMinute, 0, 255));
    if (chance(30)) parts.emplace_back("BYSECOND", number_list(rule.bySecond, 0, 255));
    if (chance(30)) parts.emplace_back("BYMONTHDAY", number_list(rule.byMonthday, -128, 127));
    if (chance(30)) parts.emplace_back("BYYEARDAY", number_list(rule.byYearday, -32768, 32767));
    if (chance(30)) parts.emplace_back("BYWEEKNO", number_list(rule.byWeekno, -128, 127));
    if (chance(30)) {
      parts.emplace_back("BYSETPOS", number_list(rule.bySetpos, -2147483648LL, 2147483647));
    }
    if (chance(30)) {
      std::string text;
      for (int i = 1 + below(4); i > 0; --i) {
        rule.byMonth.push_back(static_cast<Month>(below(12)));
        if (!text.empty()) text += ",";
        // Month counts from 0 and the text from 1, so the value 11 is written "12". number_text is
        // not used here, as the reader rejects "01" and "+1" for a month.
        text += std::to_string(static_cast<int>(rule.byMonth.back()) + 1);
      }
      parts.emplace_back("BYMONTH", text);
    }
    if (chance(30)) {
      std::string text;
      for (int i = 1 + below(4); i > 0; --i) {
        rule.byWeekday.emplace_back();
        if (!text.empty()) text += ",";
        text += byday_item(rule.byWeekday.back());
      }
      parts.emplace_back("BYDAY", text);
    }
    if (chance(30)) {
      rule.weekstart = static_cast<Weekday>(below(7));
      parts.emplace_back("WKST", weekday_text(*rule.weekstart, false));
    }
    if (chance(15)) parts.emplace_back("X-" + any_case("NAME"), "anything,at all");

    std::shuffle(parts.begin(), parts.end(), random_);
    std::string value;
    for (const auto& [part, text] : parts) {
      // A part given twice takes its last value, whatever the first one was.
      if (chance(5)) value += any_case(part) + "=bogus;";
      // Drawn once per part, so the blanks stand around the name, the '=' and the text together,
      // as in " freq = DAILY ;".
      const std::string space = chance(10) ? " " : "";
      value += space + any_case(part) + space + "=" + space + text + space + ";";
    }
    // Drops the last ';', since a rule that ends in one is rejected. FREQ is there in any case, so
    // the value is not empty.
    value.pop_back();
    const std::string parameters = chance(15) ? ";X-" + any_case("RULE") + "=1" : "";
    return any_case(name) + parameters + ":" + value;
  }

  // Lines of different kinds in any order, each kind's lines in their own order, with ignored
  // properties, blank lines, CRLF endings and surrounding white space.
  std::string interleave(std::vector<std::vector<std::string>> lines) {
    std::vector<std::string> ordered;
    std::vector<std::size_t> taken(lines.size(), 0);
    while (true) {
      // The kinds that still have lines. The draw is among kinds rather than lines, and taken[k]
      // moves forward one at a time, which keeps the order within a kind.
      std::vector<std::size_t> open;
      for (std::size_t k = 0; k < lines.size(); ++k) {
        if (taken[k] < lines[k].size()) open.push_back(k);
      }
      if (open.empty()) break;
      const std::size_t k = open[static_cast<std::size_t>(below(static_cast<int>(open.size())))];
      ordered.push_back(lines[k][taken[k]++]);
      if (chance(10))
        ordered.push_back(pick<std::string>({"SUMMARY:Team meeting", "X-WR-CALNAME;X-A=b:Name",
                                             "DESCRIPTION:a,b", "UID:1@example.com", ""}));
    }
    if (chance(30)) {
      ordered.insert(ordered.begin(), "BEGIN:VEVENT");
      ordered.push_back("END:VEVENT");
    }
    std::string text;
    const std::string ending = chance(30) ? "\r\n" : "\n";
    for (const std::string& line : ordered) {
      // Endings go between lines. The first line is a property or BEGIN:VEVENT and never blank, so
      // empty text means nothing has been written yet.
      if (!text.empty()) text += ending;
      if (chance(10)) text += pick<std::string>({" ", "\t", "  "});
      text += line;
      if (chance(10)) text += pick<std::string>({" ", "\t"});
    }
    if (chance(20)) text += ending;
    return text;
  }

  std::mt19937 random_;
};

// Runs both reading steps. The prefix on the first error shows which step failed.
Result<RRuleSet> read_set(const std::string& text) {
  const Result<Calendar> calendar = parse_calendar(text);
  if (!calendar) return unexpected("parse_calendar: " + calendar.error());
  return rrule_set_from_calendar(*calendar);
}

TEST(RoundTrip, GeneratedDocuments) {
  // The seed is fixed, so a failing document comes back on the next run of the same build.
  DocumentGenerator generator(20240601);
  for (int i = 0; i < 1500; ++i) {
    const Document document = generator.next();
    SCOPED_TRACE("document " + std::to_string(i) + ":\n" + document.text);

    const Result<RRuleSet> read = read_set(document.text);
    ASSERT_TRUE(read.has_value()) << read.error();
    ASSERT_TRUE(*read == document.set) << "expected:\n"
                                       << format_rrule_set(document.set) << "\nread:\n"
                                       << format_rrule_set(*read);

    // The printed text is not compared with the document's own, which may differ in case, order
    // and spacing. It is read again instead, and printing that result must change nothing.
    const std::string printed = format_rrule_set(*read);
    const Result<RRuleSet> again = read_set(printed);
    ASSERT_TRUE(again.has_value()) << again.error() << "\nprinted:\n" << printed;
    ASSERT_TRUE(*again == *read) << "printed:\n" << printed;
    ASSERT_EQ(format_rrule_set(*again), printed);
  }
}

// The printed form reads back to the same zone and value type, and to the same lists.
TEST(RoundTrip, PrintedLinesReadBack) {
  // These are already in printed form, with capital letters, the writer's part order and no
  // closing line ending, because the output must equal them byte for byte.
  const char* const documents[] = {
      "DTSTART;TZID=America/New_York;VALUE=DATE-TIME:20240101T090000",
      "DTSTART:20240101T090000Z\nRRULE:FREQ=DAILY\nRRULE:FREQ=WEEKLY;BYDAY=MO,-1FR\n"
      "EXRULE:FREQ=MONTHLY;UNTIL=20240301T000000Z",
      "DTSTART;VALUE=DATE:20240101\nEXDATE;TZID=Asia/Tokyo:20240104\n"
      "RDATE;VALUE=DATE:20240102,20240103",
  };
  for (const char* text : documents) {
    const Result<RRuleSet> read = read_set(text);
    ASSERT_TRUE(read.has_value()) << text << ": " << read.error();
    EXPECT_EQ(format_rrule_set(*read), text);
  }
}

}  // namespace
}  // namespace vorelane
