// The RRULE value's text form: the codec between an RRule and its content line.
//
// Reading checks syntax and number widths only; ranges, COUNT with UNTIL and the kind of
// UNTIL are judged later (by the set and by the engine). Printing writes the parts in one
// fixed order and leaves out what is absent.
//
//   parse_rrule_text("FREQ=DAILY;COUNT=3")  -> RRule{Daily, count 3}
//   format_rrule(that)                      -> "RRULE:FREQ=DAILY;COUNT=3"
#pragma once

#include <string>
#include <string_view>

#include "lib/common/expected.h"
#include "lib/rrule/rrule.h"
#include "lib/serialization/property.h"

namespace vorelane {

// Reads an RRULE or EXRULE property (its own parameters are ignored). Parts are read in a
// fixed order and the first bad one is reported as "Invalid <PART> value: " + the part text,
// or the failing item of a list part; unknown parts are ignored.
Result<RRule> rrule_from_property(const Property& property);
// A property named RRULE without parameters whose value holds the rule's parts in the fixed
// writing order: FREQ, INTERVAL, COUNT, UNTIL, BYHOUR, BYMINUTE, BYSECOND, BYMONTHDAY,
// BYYEARDAY, BYSETPOS, BYMONTH, BYWEEKNO, BYDAY, WKST; absent fields and empty lists are left
// out.
Property rrule_to_property(const RRule& rule);
// format_property(rrule_to_property(rule)) with the property named `name`, built directly in
// one allocation (two when UNTIL is set, whose text comes from format_datetime).
std::string format_rrule(const RRule& rule, std::string_view name = "RRULE");
// The same text appended to `out`.
void append_rrule(const RRule& rule, std::string_view name, std::string& out);
// One rule from text, with or without the "RRULE:" prefix (matched in any letter case; when
// missing it is put in front of the text as given). Content-line errors come back as their
// message.
Result<RRule> parse_rrule_text(std::string_view text);

}  // namespace vorelane
