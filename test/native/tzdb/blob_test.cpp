// Defensive decoding of the zone blob: the embedded one decodes; damaged ones (truncated,
// bytes changed with a checksum that still fits, absurd counts) decode to nothing or to some
// database, never to a crash. Run under -DVORELANE_SANITIZE=ON to check for memory errors.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lib/tzdb/inspect.h"
#include "lib/tzdb/internal.h"
#include "lib/tzdb/tzdb.h"

namespace vorelane::tzdb::detail {
namespace {

std::vector<unsigned char> embedded() {
  return std::vector<unsigned char>(kEmbeddedBlob, kEmbeddedBlob + kEmbeddedBlobSize);
}

// Replaces the trailing FNV-1a checksum so that only the structure can fail.
void reseal(std::vector<unsigned char>& blob) {
  if (blob.size() < 4) return;
  uint32_t hash = 0x811C9DC5u;
  for (std::size_t i = 0; i + 4 < blob.size(); ++i) hash = (hash ^ blob[i]) * 0x01000193u;
  for (std::size_t i = 0; i < 4; ++i) {
    blob[blob.size() - 4 + i] = static_cast<unsigned char>(hash >> (8 * i));
  }
}

// The result points into `blob`, which must outlive it.
std::optional<Database> decode(const std::vector<unsigned char>& blob) {
  return decode_database(blob.data(), blob.size());
}

// Uses a decoded database a little, so that a bad one would show.
void exercise(const Database& db) {
  for (const NameEntry& entry : db.names) {
    ASSERT_NE(entry.data, nullptr);
    (void)entry.data->offset_at(0);
    (void)lookup_local(*entry.data, 1700000000);
  }
}

TEST(tzdb_blob, EmbeddedDecodes) {
  const std::optional<Database> db = decode_database(kEmbeddedBlob, kEmbeddedBlobSize);
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(db->version, "2026f");
  EXPECT_EQ(db->names.size(), 598u);
  EXPECT_EQ(db->zones.size(), 447u);  // every link shares its target's data
  EXPECT_EQ(db->names.size(), zone_count());
}

TEST(tzdb_blob, ChecksumMismatchIsRejected) {
  std::vector<unsigned char> blob = embedded();
  blob[blob.size() / 2] ^= 1;
  EXPECT_FALSE(decode(blob).has_value());
  EXPECT_FALSE(decode_database(nullptr, 0).has_value());
  EXPECT_FALSE(decode_database(blob.data(), 3).has_value());
}

TEST(tzdb_blob, TruncatedIsRejected) {
  const std::vector<unsigned char> full = embedded();
  // Every cut through the header and the first names, then one every 997 bytes.
  for (std::size_t size = 4; size < full.size(); size += size < 400 ? 1 : 997) {
    std::vector<unsigned char> blob(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    reseal(blob);
    EXPECT_FALSE(decode(blob).has_value()) << size;
  }
}

TEST(tzdb_blob, ChangedBytesNeverCrash) {
  const std::vector<unsigned char> full = embedded();
  std::mt19937 random(20260);
  std::uniform_int_distribution<std::size_t> position(0, full.size() - 5);
  std::uniform_int_distribution<int> byte(0, 255);
  int rejected = 0;
  for (int round = 0; round < 600; ++round) {
    std::vector<unsigned char> blob = full;
    const int changes = 1 + round % 3;
    for (int i = 0; i < changes; ++i) {
      // Mostly in the header and name index, where counts live.
      const std::size_t at = round % 2 == 0 ? position(random) % 12000 : position(random);
      blob[at] = static_cast<unsigned char>(byte(random));
    }
    reseal(blob);
    const std::optional<Database> db = decode(blob);
    if (db) {
      exercise(*db);
    } else {
      ++rejected;
    }
  }
  EXPECT_GT(rejected, 100);
}

TEST(tzdb_blob, AbsurdCountsAreRejected) {
  // Header, then a name count of 2^62 and a zone count of 1.
  std::vector<unsigned char> blob = {'V', 'L', 'T', 'Z', 1, 0, 1, 'x'};
  for (int i = 0; i < 8; ++i) blob.push_back(0x80);
  blob.push_back(0x40);
  blob.push_back(1);
  blob.insert(blob.end(), 4, 0);
  reseal(blob);
  EXPECT_FALSE(decode(blob).has_value());

  // A varint longer than 64 bits.
  std::vector<unsigned char> long_varint = {'V', 'L', 'T', 'Z', 1, 0, 1, 'x'};
  long_varint.insert(long_varint.end(), 11, 0xFF);
  long_varint.insert(long_varint.end(), 4, 0);
  reseal(long_varint);
  EXPECT_FALSE(decode(long_varint).has_value());

  // A wrong format number.
  std::vector<unsigned char> format = embedded();
  ASSERT_GT(format.size(), 4u);
  format.at(4) = 2;
  reseal(format);
  EXPECT_FALSE(decode(format).has_value());
}

void uvarint(std::vector<unsigned char>& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<unsigned char>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<unsigned char>(value));
}

void svarint(std::vector<unsigned char>& out, int64_t value) {
  uvarint(out, value >= 0 ? static_cast<uint64_t>(value) << 1
                          : ((static_cast<uint64_t>(-(value + 1))) << 1) | 1);
}

// A blob of the given names, all using one zone record whose fields follow.
struct Record {
  int64_t initial_offset = 3600;
  std::vector<std::pair<int64_t, unsigned char>> types = {{3600, 0}, {7200, 1}};
  std::vector<int64_t> times;  // encoded as given: first absolute, then deltas
  std::vector<unsigned char> type_of;
  std::string footer = "CET-1CEST,M3.5.0,M10.5.0/3";
};

std::vector<unsigned char> make_blob(const std::vector<std::string>& names, const Record& r) {
  std::vector<unsigned char> out = {'V', 'L', 'T', 'Z', 1, 0, 5, '2', '0', '9', '9', 'z'};
  uvarint(out, names.size());
  uvarint(out, 1);
  for (const std::string& name : names) {
    uvarint(out, name.size());
    out.insert(out.end(), name.begin(), name.end());
    uvarint(out, 0);
  }
  svarint(out, r.initial_offset);
  out.push_back(0);
  uvarint(out, r.types.size());
  for (const auto& [offset, dst] : r.types) {
    svarint(out, offset);
    out.push_back(dst);
  }
  uvarint(out, r.times.size());
  for (std::size_t i = 0; i < r.times.size(); ++i) {
    if (i == 0) {
      svarint(out, r.times[i]);
    } else {
      uvarint(out, static_cast<uint64_t>(r.times[i]));
    }
    out.push_back(i < r.type_of.size() ? r.type_of[i] : 0);
  }
  uvarint(out, r.footer.size());
  out.insert(out.end(), r.footer.begin(), r.footer.end());
  out.insert(out.end(), 4, 0);
  reseal(out);
  return out;
}

TEST(tzdb_blob, HandMadeRecords) {
  Record good;
  good.times = {-2422054408, 728151992};  // 1893-04-01, then one delta
  good.type_of = {0, 1};
  const std::vector<unsigned char> blob = make_blob({"A/B", "A/C"}, good);
  const std::optional<Database> db = decode(blob);
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(db->version, "2099z");
  ASSERT_EQ(db->names.size(), 2u);
  EXPECT_EQ(db->names[0].data, db->names[1].data);
  EXPECT_EQ(db->zones[0].at, (std::vector<int64_t>{-2422054408, -1693902416}));
  EXPECT_EQ(db->zones[0].local[1], (Local{7200, true}));
  EXPECT_EQ(db->zones[0].min_offset, 3600);
  EXPECT_EQ(db->zones[0].max_offset, 7200);

  auto rejected = [](const std::vector<std::string>& names, const Record& r) {
    const std::vector<unsigned char> bad = make_blob(names, r);
    return !decode(bad).has_value();
  };
  EXPECT_TRUE(rejected({"A/C", "A/B"}, good));  // names not sorted
  EXPECT_TRUE(rejected({"A/B", "A/B"}, good));  // nor unique
  EXPECT_TRUE(rejected({"A B"}, good));         // not printable without spaces
  Record r = good;
  r.type_of = {0, 2};  // type index out of range
  EXPECT_TRUE(rejected({"A"}, r));
  r = good;
  r.times = {100, 0};  // not ascending
  EXPECT_TRUE(rejected({"A"}, r));
  r = good;
  r.times = {int64_t{1} << 62, int64_t{1} << 62};  // beyond 2^62 after the delta
  EXPECT_TRUE(rejected({"A"}, r));
  r.times = {(int64_t{1} << 62) + 1};
  EXPECT_TRUE(rejected({"A"}, r));
  r.times = {-(int64_t{1} << 62), int64_t{1} << 62, int64_t{1} << 62, 1};  // 2^62 + 1
  EXPECT_TRUE(rejected({"A"}, r));
  r.times = {-(int64_t{1} << 62), int64_t{1} << 62, int64_t{1} << 62};  // reaches 2^62: fine
  r.type_of = {0, 1, 0};
  EXPECT_FALSE(rejected({"A"}, r));
  r = good;
  r.footer = "CET-1CEST";  // not a usable TZ string
  EXPECT_TRUE(rejected({"A"}, r));
  r = good;
  r.footer = "";  // no footer: the last type goes on
  EXPECT_FALSE(rejected({"A"}, r));
  r = good;
  r.initial_offset = 93600;  // beyond 25:59:59
  EXPECT_TRUE(rejected({"A"}, r));
  r = good;
  r.types = {};
  EXPECT_TRUE(rejected({"A"}, r));
  std::vector<unsigned char> trailing = make_blob({"A"}, good);
  trailing.insert(trailing.end() - 4, 0);  // a byte after the last record
  reseal(trailing);
  EXPECT_FALSE(decode(trailing).has_value());
}

}  // namespace
}  // namespace vorelane::tzdb::detail
