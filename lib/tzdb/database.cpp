// Decoding of the embedded blob (layout: docs/tzdb.md, writer: tools/tzdb/gen_blob.py) and
// the name lookups of the public interface.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/tzdb/byte_reader.h"
#include "lib/tzdb/inspect.h"
#include "lib/tzdb/internal.h"
#include "lib/tzdb/tzdb.h"

namespace vorelane::tzdb {

namespace detail {

namespace {

constexpr uint16_t kFormat = 1;
// Transition instants beyond +-2^62 s are refused, so that adding an offset never overflows.
constexpr int64_t kMaxInstant = int64_t{1} << 62;

uint32_t fnv1a(const unsigned char* bytes, std::size_t size) {
  uint32_t hash = 0x811C9DC5u;
  for (std::size_t i = 0; i < size; ++i) {
    hash = (hash ^ bytes[i]) * 0x01000193u;
  }
  return hash;
}

// Printable ASCII without the space. Empty text passes, so callers check for a zero length
// themselves.
bool is_name_text(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c <= '~'; });
}

bool read_local(ByteReader& in, Local& out) {
  const int64_t offset = in.svarint();
  const uint8_t dst = in.u8();
  // The range is checked while the offset is still 64 bits wide, so the narrowing below cannot
  // change it.
  if (!in.ok() || offset < -kMaxOffset || offset > kMaxOffset || dst > 1) return false;
  out = Local{static_cast<int32_t>(offset), dst == 1};
  return true;
}

bool read_zone(ByteReader& in, ZoneData& zone) {
  if (!read_local(in, zone.initial)) return false;
  // Starts from the initial type, not from 0: a zone that is always at +3600 must not get a range
  // reaching down to 0. classify_local derives its search window from this range.
  zone.min_offset = zone.max_offset = zone.initial.offset;
  auto cover = [&zone](const Local& local) {
    zone.min_offset = std::min(zone.min_offset, local.offset);
    zone.max_offset = std::max(zone.max_offset, local.offset);
  };

  const uint64_t type_count = in.uvarint();
  // Each type takes at least 2 bytes, so a corrupt count fails here before it can size the vector.
  if (!in.ok() || type_count == 0 || type_count > 255 || type_count > in.remaining() / 2) {
    return false;
  }
  std::vector<Local> types(type_count);
  for (Local& type : types) {
    if (!read_local(in, type)) return false;
    cover(type);
  }

  const uint64_t count = in.uvarint();
  if (!in.ok() || count > in.remaining() / 2) return false;  // >= 2 bytes each
  zone.at.reserve(count);
  zone.local.reserve(count);
  int64_t at = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (i == 0) {
      // Only the first instant is signed, as it may lie before 1970; the rest are distances from
      // their predecessor.
      at = in.svarint();
    } else {
      const uint64_t delta = in.uvarint();
      // Room up to kMaxInstant, exact in uint64 since |at| <= 2^62.
      const uint64_t room = static_cast<uint64_t>(kMaxInstant) - static_cast<uint64_t>(at);
      // A zero distance would break the strictly ascending order. Comparing with the room first
      // keeps the addition in range.
      if (delta == 0 || delta > room) return false;
      at = static_cast<int64_t>(static_cast<uint64_t>(at) + delta);
    }
    const uint8_t type = in.u8();
    // The range test matters for the first instant, and the room computed in the next round relies
    // on it.
    if (!in.ok() || at < -kMaxInstant || at > kMaxInstant || type >= type_count) return false;
    zone.at.push_back(at);
    zone.local.push_back(types[type]);
  }

  const uint64_t footer_size = in.uvarint();
  if (!in.ok() || footer_size > 255) return false;
  const std::string_view footer = in.text(footer_size);
  if (!in.ok()) return false;
  if (!footer.empty()) {
    zone.footer = parse_posix_tz(footer);
    if (!zone.footer) return false;
    // The footer may use offsets that no listed type has, so it widens the range too.
    cover(zone.footer->standard);
    if (zone.footer->daylight) cover(*zone.footer->daylight);
  }
  return true;
}

}  // namespace

std::optional<Database> decode_database(const unsigned char* bytes, std::size_t size) {
  if (bytes == nullptr || size < 4) return std::nullopt;
  ByteReader trailer(bytes + size - 4, 4);
  if (trailer.u32() != fnv1a(bytes, size - 4)) return std::nullopt;

  ByteReader in(bytes, size - 4);
  Database db;
  if (in.text(4) != "VLTZ" || in.u16() != kFormat) return std::nullopt;
  const uint8_t version_size = in.u8();
  db.version = in.text(version_size);
  if (!in.ok() || version_size == 0 || version_size > 32 || !is_name_text(db.version)) {
    return std::nullopt;
  }

  // The minimum for a zone is 2 bytes of initial type, 1 of type count, 2 for one type, 1 of
  // transition count and 1 of footer size: 7.
  const uint64_t name_count = in.uvarint();
  const uint64_t zone_count = in.uvarint();
  // A name takes at least 3 bytes, a zone at least 7.
  if (!in.ok() || name_count == 0 || name_count > in.remaining() / 3 || zone_count == 0 ||
      zone_count > name_count || zone_count > in.remaining() / 7) {
    return std::nullopt;
  }

  // Zones follow the names in the blob, so their indices wait here until the zones exist.
  std::vector<uint64_t> zone_of(name_count);
  db.names.resize(name_count);
  for (uint64_t i = 0; i < name_count; ++i) {
    const uint64_t length = in.uvarint();
    if (!in.ok() || length == 0 || length > 255) return std::nullopt;
    const std::string_view name = in.text(length);
    zone_of[i] = in.uvarint();
    if (!in.ok() || !is_name_text(name) || zone_of[i] >= zone_count) return std::nullopt;
    // find_entry's binary search depends on this order.
    if (i > 0 && !(db.names[i - 1].name < name)) return std::nullopt;  // sorted, unique
    db.names[i].name = name;
  }

  db.zones.resize(zone_count);
  for (ZoneData& zone : db.zones) {
    if (!read_zone(in, zone)) return std::nullopt;
  }
  if (!in.ok() || in.remaining() != 0) return std::nullopt;

  // Runs once zones has its final size, since resizing could move the elements. Several names may
  // share one zone.
  for (uint64_t i = 0; i < name_count; ++i) db.names[i].data = &db.zones[zone_of[i]];
  return db;  // moving the vectors keeps their buffers, so the pointers stay valid
}

namespace {

const Database* database() {
  static const std::optional<Database> db = decode_database(kEmbeddedBlob, kEmbeddedBlobSize);
  return db ? &*db : nullptr;
}

// Stands in for "UTC" should the blob be unusable, so that utc_zone() always has a zone.
const NameEntry* fallback_utc() {
  static const ZoneData data{};
  static const NameEntry entry{"UTC", &data};
  return &entry;
}

const NameEntry* find_entry(std::string_view name) {
  const Database* db = database();
  if (db == nullptr) return nullptr;
  const auto it = std::lower_bound(
      db->names.begin(), db->names.end(), name,
      [](const NameEntry& entry, std::string_view key) { return entry.name < key; });
  // lower_bound gives the first name not less than the key, which may be a different one. The
  // match is bytewise, so "utc" does not find "UTC".
  if (it == db->names.end() || it->name != name) return nullptr;
  return &*it;
}

}  // namespace

}  // namespace detail

std::optional<Zone> find_zone(std::string_view name) {
  const detail::NameEntry* entry = detail::find_entry(name);
  if (entry == nullptr) return std::nullopt;
  return Zone(entry);
}

Zone utc_zone() {
  // zone_at() answers an index out of range with the stand-in UTC zone.
  static const Zone utc = find_zone("UTC").value_or(zone_at(static_cast<std::size_t>(-1)));
  return utc;
}

std::size_t zone_count() {
  const detail::Database* db = detail::database();
  // Counts names, so a zone with two names counts twice.
  return db == nullptr ? 0 : db->names.size();
}

Zone zone_at(std::size_t index) {
  const detail::Database* db = detail::database();
  if (db == nullptr || index >= db->names.size()) return Zone(detail::fallback_utc());
  return Zone(&db->names[index]);
}

std::string_view version() {
  const detail::Database* db = detail::database();
  return db == nullptr ? std::string_view() : db->version;
}

}  // namespace vorelane::tzdb
