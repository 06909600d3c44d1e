// What an iteration holds: a rule stream that has produced nothing stays under a kilobyte, so
// a set's memory grows with its document at a small constant, not with the engine's buffers.
#include <gtest/gtest.h>

#include "lib/expansion/set_iterator.h"
#include "test/native/expansion/expand_util.h"

namespace vorelane::expansion {
namespace {

TEST(Memory, AFreshRuleStreamHoldsUnderAKilobyte) {
  for (const char* text : {"FREQ=DAILY;COUNT=1", "FREQ=YEARLY;BYDAY=MO,-1FR;BYMONTH=1,6",
                           "FREQ=MONTHLY;BYMONTHDAY=1,15,-1;BYSETPOS=1,-1",
                           "FREQ=HOURLY;BYMINUTE=0,15,30,45", "FREQ=SECONDLY"}) {
    SCOPED_TRACE(text);
    const Result<EngineRule> rule = testing::engine_rule(text, "20240101T090000", "Europe/Berlin");
    ASSERT_TRUE(rule);
    EXPECT_LT(RuleIterator(*rule).memory_bytes(), 1024u);
  }
}

TEST(Memory, ManyRulesCostLittleEach) {
  // 10,000 one-occurrence rules: each has produced its occurrence once the merge has begun.
  const Result<EngineRule> rule =
      testing::engine_rule("FREQ=DAILY;COUNT=1", "20240101T090000", "Europe/Berlin");
  ASSERT_TRUE(rule);
  const std::vector<EngineRule> rules(10000, *rule);
  SetIterator set(rule->start, rules, rules, {}, {});
  EXPECT_LT(set.memory_bytes(), 10000u * 2 * 1024);  // rules and EXRULEs, before any next()
  EXPECT_EQ(set.next(), std::nullopt);               // each EXRULE is its rule: nothing is left
  SetIterator once(rule->start, rules, {}, {}, {});
  ASSERT_TRUE(once.next());
  EXPECT_LT(once.memory_bytes(), 10000u * 1200);
}

}  // namespace
}  // namespace vorelane::expansion
