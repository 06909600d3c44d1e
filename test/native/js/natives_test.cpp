#include "lib/js/natives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace vorelane::js {

struct ClassInfo {
  int id;
};

namespace {

const ClassInfo kFirst{1};
const ClassInfo kSecond{2};

const void* address(uintptr_t value) {
  return reinterpret_cast<const void*>(value);
}

// Holds the table as the registry does, and lets it go at the end.
struct Table {
  Natives* natives = Natives::create();
  ~Table() { natives->release(); }
};

TEST(Natives, FindsOnlyWhatWasInsertedAndNotTaken) {
  Table table;
  Natives& natives = *table.natives;
  EXPECT_EQ(natives.find(address(0x1000)), nullptr);
  ASSERT_TRUE(natives.insert(address(0x1000), NativeEntry{&kFirst, 64}));
  ASSERT_TRUE(natives.insert(address(0x2000), NativeEntry{&kSecond, 0}));
  ASSERT_NE(natives.find(address(0x1000)), nullptr);
  EXPECT_EQ(natives.find(address(0x1000))->info, &kFirst);
  EXPECT_EQ(natives.find(address(0x1000))->external_bytes, 64u);
  EXPECT_EQ(natives.find(address(0x2000))->info, &kSecond);
  EXPECT_EQ(natives.find(address(0x1010)), nullptr);  // a neighbour is not a value of ours
  EXPECT_EQ(natives.find(nullptr), nullptr);
  const NativeEntry taken = natives.take(address(0x1000));
  EXPECT_EQ(taken.info, &kFirst);
  EXPECT_EQ(taken.external_bytes, 64u);
  natives.release();  // the hold of the value taken
  EXPECT_EQ(natives.find(address(0x1000)), nullptr);
  EXPECT_EQ(natives.take(address(0x1000)).info, nullptr);
  EXPECT_EQ(natives.size(), 1u);
  natives.take(address(0x2000));
  natives.release();
  EXPECT_FALSE(natives.insert(nullptr, NativeEntry{&kFirst, 0}));
}

// Removal shifts later entries of a probe run back; a wrong shift loses entries that collide.
// Addresses that share their home slot, and ones spread like a heap, against a plain map.
TEST(Natives, AgreesWithAMapThroughGrowthCollisionsRemovalAndShrinking) {
  Table table;
  Natives& natives = *table.natives;
  std::unordered_map<uintptr_t, std::size_t> model;
  std::mt19937_64 random(7);
  std::vector<uintptr_t> pool;
  for (uintptr_t i = 1; i <= 3000; ++i) {
    pool.push_back(i << 24);                  // far apart: the folded bits decide
    pool.push_back(0x7f0000000000 + i * 48);  // dense, like consecutive allocations
    pool.push_back(0x10000 + (i % 64) * 0x10 + (i / 64) * 0x100000);  // colliding runs
  }
  for (int step = 0; step < 200000; ++step) {
    const uintptr_t a = pool[random() % pool.size()];
    // Phases of mostly inserting and mostly removing, so the table grows and shrinks.
    const bool inserting = (step / 20000) % 2 == 0 ? random() % 4 != 0 : random() % 4 == 0;
    if (inserting && model.count(a) == 0) {
      ASSERT_TRUE(natives.insert(address(a), NativeEntry{&kFirst, a & 0xff}));
      model[a] = a & 0xff;
    } else if (!inserting && model.count(a) != 0) {
      const NativeEntry entry = natives.take(address(a));
      natives.release();
      ASSERT_EQ(entry.info, &kFirst);
      ASSERT_EQ(entry.external_bytes, model[a]);
      model.erase(a);
    }
    if (step % 997 == 0) {
      ASSERT_EQ(natives.size(), model.size());
      for (uintptr_t b : pool) {
        const NativeEntry* found = natives.find(address(b));
        ASSERT_EQ(found != nullptr, model.count(b) != 0) << std::hex << b;
        if (found != nullptr) {
          ASSERT_EQ(found->external_bytes, model[b]);
        }
      }
    }
  }
  for (const auto& [a, bytes] : model) {
    ASSERT_EQ(natives.take(address(a)).external_bytes, bytes);
    natives.release();
  }
  EXPECT_EQ(natives.size(), 0u);
}

// Past 64Ki slots the table shrinks again as values leave; entries must survive each rebuild.
TEST(Natives, ShrinksBackAfterManyValuesLeave) {
  Table table;
  Natives& natives = *table.natives;
  std::vector<uintptr_t> live;
  for (uintptr_t i = 1; i <= 40000; ++i) live.push_back(0x7f0000000000 + i * 304);
  for (uintptr_t a : live) ASSERT_TRUE(natives.insert(address(a), NativeEntry{&kSecond, a}));
  std::mt19937_64 random(5);
  std::shuffle(live.begin(), live.end(), random);
  while (!live.empty()) {
    ASSERT_EQ(natives.take(address(live.back())).external_bytes, live.back());
    natives.release();
    live.pop_back();
    if (live.size() % 1000 == 0) {
      for (uintptr_t a : live) ASSERT_NE(natives.find(address(a)), nullptr);
    }
  }
  EXPECT_EQ(natives.size(), 0u);
}

// Addresses 2**44 apart fold onto one home slot while the table is small: every removal then
// has to move the rest of one long run.
TEST(Natives, KeepsEveryEntryOfOneLongRunAsItsMembersLeave) {
  Table table;
  Natives& natives = *table.natives;
  std::vector<uintptr_t> run;
  for (uintptr_t k = 1; k <= 24; ++k) run.push_back(k << 44);
  for (uintptr_t a : run) ASSERT_TRUE(natives.insert(address(a), NativeEntry{&kFirst, a >> 44}));
  std::mt19937_64 random(11);
  while (!run.empty()) {
    const std::size_t pick = random() % run.size();
    ASSERT_EQ(natives.take(address(run[pick])).external_bytes, run[pick] >> 44);
    natives.release();
    run.erase(run.begin() + static_cast<std::ptrdiff_t>(pick));
    for (uintptr_t a : run) {
      ASSERT_NE(natives.find(address(a)), nullptr) << std::hex << a;
    }
  }
}

}  // namespace
}  // namespace vorelane::js
