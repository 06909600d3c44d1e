/*
 * Checks the text that exception_message puts into a fixed buffer: one message for failed
 * allocations, a prefixed one for anything else thrown.
 */
#include "lib/js/exception_message.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace vorelane::js {
namespace {

template <typename Thrower>
std::string message_of(Thrower thrower) {
  char out[kExceptionMessageSize];
  try {
    thrower();
  } catch (...) {
    // Takes only the buffer, so it must be called while the exception is still being handled.
    exception_message(out);
  }
  return out;
}

TEST(ExceptionMessage, AllocationFailureIsOutOfMemoryAndAnythingElseAnInternalError) {
  EXPECT_EQ(message_of([] { throw std::bad_alloc(); }), "Out of memory");
  // std::bad_array_new_length derives from std::bad_alloc, so it gets the same text.
  EXPECT_EQ(message_of([] { throw std::bad_array_new_length(); }), "Out of memory");
  EXPECT_EQ(message_of([] { throw std::out_of_range("index 9 past 3"); }),
            "Internal error: index 9 past 3");
  EXPECT_EQ(message_of([] { throw std::length_error("vector::reserve"); }),
            "Internal error: vector::reserve");
  EXPECT_EQ(message_of([] { throw 42; }), "Internal error: unknown exception");
}

TEST(ExceptionMessage, ALongTextIsCutToTheBuffer) {
  const std::string text = message_of([] { throw std::runtime_error(std::string(2000, 'x')); });
  // One byte goes to the terminator and 16 to the prefix.
  EXPECT_EQ(text.size(), kExceptionMessageSize - 1);
  EXPECT_EQ(text.substr(0, 16), "Internal error: ");
}

}  // namespace
}  // namespace vorelane::js
