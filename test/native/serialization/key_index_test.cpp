#include "lib/serialization/key_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorelane {
namespace {

// prefix + the number. (Chains of operator+ from a literal make g++ 12 at -O3 report a false
// -Wrestrict.)
std::string numbered(std::string prefix, int number) {
  prefix += std::to_string(number);
  return prefix;
}

TEST(KeyIndex, FindsEveryInsertedPositionAcrossGrowth) {
  std::vector<std::string> keys;
  KeyIndex index;
  const auto find = [&](const std::string& key) {
    return index.find(KeyIndex::hash(key), [&](std::size_t at) { return keys[at] == key; });
  };
  for (int i = 0; i < 5000; ++i) {
    keys.push_back(numbered("K", i));
    ASSERT_EQ(find(keys.back()), KeyIndex::npos) << keys.back();
    index.insert(KeyIndex::hash(keys.back()), keys.size() - 1);
  }
  EXPECT_EQ(index.size(), keys.size());
  for (std::size_t at = 0; at < keys.size(); ++at) EXPECT_EQ(find(keys[at]), at) << keys[at];
  EXPECT_EQ(find("K5000"), KeyIndex::npos);
  EXPECT_EQ(find(""), KeyIndex::npos);
  EXPECT_EQ(KeyIndex().find(KeyIndex::hash("K0"), [](std::size_t) { return true; }),
            KeyIndex::npos);
}

// The index is only as good as the spread of its hashes: keys that differ in one byte, in
// their length or in a byte past the first block must land apart, and another process key
// must give other values.
TEST(KeyIndex, HashesSpreadSimilarKeys) {
  std::vector<std::string> keys;
  for (int i = 0; i < 20000; ++i) keys.push_back(numbered("X", i));
  for (std::size_t length = 0; length < 64; ++length) keys.push_back(std::string(length, 'A'));
  for (int i = 0; i < 256; ++i) keys.push_back("BYMONTHDAY" + std::string(1, static_cast<char>(i)));

  const auto distinct_slots = [&keys](uint64_t k0, uint64_t k1) {
    // Buckets of a table eight times the number of keys, as the index would use at most.
    const uint64_t mask = (uint64_t{1} << 18) - 1;
    std::vector<uint64_t> buckets;
    for (const std::string& key : keys) buckets.push_back(detail::siphash13(key, k0, k1) & mask);
    std::sort(buckets.begin(), buckets.end());
    return static_cast<std::size_t>(std::unique(buckets.begin(), buckets.end()) - buckets.begin());
  };
  // About 4% of the keys share a bucket with another at this load.
  EXPECT_GT(distinct_slots(1, 2), keys.size() * 9 / 10);
  EXPECT_GT(distinct_slots(0x0123456789ABCDEFULL, 0xFEDCBA9876543210ULL), keys.size() * 9 / 10);
  EXPECT_NE(detail::siphash13("FREQ", 1, 2), detail::siphash13("FREQ", 1, 3));
  EXPECT_NE(detail::siphash13("FREQ", 1, 2), detail::siphash13("FREQ", 2, 2));
  EXPECT_EQ(KeyIndex::hash("FREQ"), KeyIndex::hash("FREQ"));
}

}  // namespace
}  // namespace vorelane
