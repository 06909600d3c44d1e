#include "lib/serialization/unicode.h"

#include <algorithm>
#include <cstdint>

#include "lib/serialization/unicode_tables.h"

namespace vorelane::unicode {
namespace {

// One step of UTF-8 decoding. A byte that does not start a well-formed sequence (a stray
// continuation, an overlong form, a surrogate, a value past U+10FFFF, a truncated sequence)
// decodes as itself with length 1 and valid false, so that it can be copied through.
struct Decoded {
  char32_t code_point;
  std::size_t length;  // [1, 4]
  bool valid;
};

Decoded decode(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const Decoded invalid{lead, 1, false};
  if (lead < 0x80U) return {lead, 1, true};

  // C0, C1 and F5..FF never lead; the payload bits of the lead and the smallest value its
  // length may carry (anything below is an overlong form) follow from the length.
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2U && lead <= 0xDFU) {
    length = 2;
    code_point = lead & 0x1FU;
    minimum = 0x80;
  } else if (lead >= 0xE0U && lead <= 0xEFU) {
    length = 3;
    code_point = lead & 0x0FU;
    minimum = 0x800;
  } else if (lead >= 0xF0U && lead <= 0xF4U) {
    length = 4;
    code_point = lead & 0x07U;
    minimum = 0x10000;
  } else {
    return invalid;
  }
  if (text.size() - at < length) return invalid;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!is_continuation(byte)) return invalid;
    code_point = (code_point << 6) | (byte & 0x3FU);
  }
  if (code_point < minimum || code_point > 0x10FFFF) return invalid;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return invalid;
  return {code_point, length, true};
}

void encode(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0U | (code_point >> 6));
    out += static_cast<char>(0x80U | (code_point & 0x3FU));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0U | (code_point >> 12));
    out += static_cast<char>(0x80U | ((code_point >> 6) & 0x3FU));
    out += static_cast<char>(0x80U | (code_point & 0x3FU));
  } else {
    out += static_cast<char>(0xF0U | (code_point >> 18));
    out += static_cast<char>(0x80U | ((code_point >> 12) & 0x3FU));
    out += static_cast<char>(0x80U | ((code_point >> 6) & 0x3FU));
    out += static_cast<char>(0x80U | (code_point & 0x3FU));
  }
}

// The last entry whose first code point is not above code_point, or nullptr.
template <typename Entry, typename Key>
const Entry* floor_entry(std::span<const Entry> table, char32_t code_point, Key key) {
  const auto after =
      std::upper_bound(table.begin(), table.end(), code_point,
                       [&key](char32_t value, const Entry& entry) { return value < key(entry); });
  return after == table.begin() ? nullptr : &*(after - 1);
}

char32_t simple_upper(char32_t code_point) {
  const auto* run = floor_entry(detail::simple_upper_runs(), code_point,
                                [](const detail::UpperRun& r) { return r.first; });
  if (run == nullptr || code_point > run->last || (code_point - run->first) % run->stride != 0) {
    return code_point;
  }
  return static_cast<char32_t>(static_cast<int32_t>(code_point) + run->delta);
}

void append_upper(char32_t code_point, std::string& out) {
  const auto* full = floor_entry(detail::full_upper_mappings(), code_point,
                                 [](const detail::FullUpper& f) { return f.code_point; });
  if (full != nullptr && full->code_point == code_point) {
    for (const char32_t target : full->upper) {
      if (target == 0) break;
      encode(target, out);
    }
    return;
  }
  encode(simple_upper(code_point), out);
}

constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

constexpr bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80U) return false;
  }
  return true;
}

constexpr bool is_ascii_white_space(unsigned char byte) {
  return byte == ' ' || (byte >= 0x09U && byte <= 0x0DU);
}

// Length of the white space code point ending at text[end - 1], or 0 when that code point is
// not white space or the bytes there are not valid UTF-8. A well-formed sequence ending at
// `end` starts at a lead byte, which no forward decoding can skip over, so reading it
// backwards agrees with reading the whole text forwards.
std::size_t white_space_before(std::string_view text, std::size_t end) {
  const auto last = static_cast<unsigned char>(text[end - 1]);
  if (last < 0x80U) return is_ascii_white_space(last) ? 1 : 0;
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && is_continuation(static_cast<unsigned char>(text[start]))) {
    --start;
  }
  const Decoded d = decode(text, start);
  if (!d.valid || start + d.length != end) return 0;
  return is_white_space(d.code_point) ? d.length : 0;
}

}  // namespace

bool is_white_space(char32_t code_point) {
  if (code_point < 0x80) return is_ascii_white_space(static_cast<unsigned char>(code_point));
  const auto* range = floor_entry(detail::white_space_ranges(), code_point,
                                  [](const detail::CodePointRange& r) { return r.first; });
  return range != nullptr && code_point <= range->last;
}

std::string to_upper(std::string_view text) {
  // ASCII, by far the common case, maps byte for byte: one allocation at most, no decoding.
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
  }
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (static_cast<unsigned char>(c) < 0x80U) {
      out += ascii_upper(c);
      ++at;
      continue;
    }
    const Decoded d = decode(text, at);
    if (d.valid) {
      append_upper(d.code_point, out);
    } else {
      out += c;
    }
    at += d.length;
  }
  return out;
}

bool upper_equals(std::string_view text, std::string_view upper) {
  // to_upper maps each character on its own, so an ASCII prefix decides for its own bytes
  // and only the rest from the first other byte on needs the full mapping.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80U) {
      return to_upper(text.substr(i)) == upper.substr(std::min(i, upper.size()));
    }
    if (i == upper.size() || ascii_upper(text[i]) != upper[i]) return false;
  }
  return text.size() == upper.size();
}

bool is_ascii_upper(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80U || (c >= 'a' && c <= 'z')) return false;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto byte = static_cast<unsigned char>(text[begin]);
    if (byte < 0x80U) {
      if (!is_ascii_white_space(byte)) break;
      ++begin;
      continue;
    }
    const Decoded d = decode(text, begin);
    if (!d.valid || !is_white_space(d.code_point)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t length = white_space_before(text, end);
    if (length == 0) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    at += static_cast<unsigned char>(text[at]) < 0x80U ? 1 : decode(text, at).length;
  }
  return count;
}

}  // namespace vorelane::unicode
