#include "lib/common/civil.h"

#include <gtest/gtest.h>

#include <random>
#include <type_traits>

#include "lib/common/time.h"

namespace vorelane::civil {
namespace {

// The next date by hand, month lengths written out, so that the day numbers are checked
// against something that does not share their formulas.
Date next_date(Date d) {
  static constexpr uint32_t kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  const uint32_t length = d.month == 2 && leap ? 29 : kLengths[d.month - 1];
  if (++d.day <= length) return d;
  d.day = 1;
  if (++d.month <= 12) return d;
  d.month = 1;
  ++d.year;
  return d;
}

TEST(CivilDays, StepByStepOverACycleAndAtBothEndsOfTheRange) {
  // A whole 400-year cycle (1600 and 2000 are leap, 1700..1900 are not), negative years, and
  // the first and last supported years.
  const int64_t starts[] = {days_from_civil(1600, 1, 1), days_from_civil(-401, 12, 1),
                            days_from_civil(kMinYear, 1, 1), days_from_civil(kMaxYear - 1, 1, 1)};
  const int64_t lengths[] = {kDaysPer400Years + 1, 800, 800, 731};
  for (size_t i = 0; i < std::size(starts); ++i) {
    Date expected = civil_from_days(starts[i]);
    uint32_t weekday = weekday_from_days(starts[i]);
    for (int64_t day = starts[i]; day < starts[i] + lengths[i]; ++day) {
      const Date got = civil_from_days(day);
      ASSERT_EQ(got, expected) << "day " << day;
      ASSERT_EQ(days_from_civil(got.year, got.month, got.day), day);
      ASSERT_EQ(weekday_from_days(day), weekday) << "day " << day;
      expected = next_date(expected);
      weekday = (weekday + 1) % 7;
    }
  }
  EXPECT_EQ(civil_from_days(kMaxDay), (Date{kMaxYear, 12, 31}));
  EXPECT_EQ(weekday_from_days(days_from_civil(2024, 12, 25)), 2u);  // a Wednesday
}

TEST(CivilCursor, AgreesWithTheDivisionsWhateverTheStride) {
  // Strides at and around the cursor's stepping reach (62 days), backwards, and far jumps,
  // starting from month ends where a step crosses two of them (31 January + 62 days).
  std::mt19937_64 random(20241225);
  const int64_t strides[] = {0, 1, 7, 28, 29, 30, 31, 59, 61, 62, 63, 64, 366, -1, -31, 146097};
  const int64_t origins[] = {days_from_civil(2024, 1, 31), days_from_civil(2023, 12, 31),
                             days_from_civil(1900, 2, 28), days_from_civil(kMinYear, 1, 1)};
  for (int64_t origin : origins) {
    CivilCursor cursor;
    int64_t day = origin;
    for (int step = 0; step < 20000; ++step) {
      ASSERT_EQ(cursor.at(day), civil_from_days(day)) << "origin " << origin << " day " << day;
      day += strides[random() % std::size(strides)];
      day = std::clamp(day, days_from_civil(kMinYear, 1, 1), kMaxDay);
    }
  }
}

// Instants and wall times do not mix: neither converts to the other, and they do not compare.
template <typename A, typename B>
concept Comparable = requires(A a, B b) {
  a < b;
};
static_assert(!std::is_convertible_v<LocalSeconds, UtcSeconds>);
static_assert(!std::is_convertible_v<UtcSeconds, LocalSeconds>);
static_assert(!std::is_convertible_v<int64_t, UtcSeconds>);
static_assert(!Comparable<UtcSeconds, LocalSeconds>);
static_assert(Comparable<UtcSeconds, UtcSeconds> && Comparable<LocalSeconds, LocalSeconds>);
static_assert(to_utc(to_local(UtcSeconds{-5}, -37800), -37800) == UtcSeconds{-5});

}  // namespace
}  // namespace vorelane::civil
