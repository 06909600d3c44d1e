// The text a C++ exception is reported with when it reaches the edge of the module (the
// callback wrapper and the module entry), where it becomes a GenericFailure error.
//
// std::bad_alloc is "Out of memory"; any other std::exception is "Internal error: " and its
// what(); anything else is "Internal error: unknown exception". The text is written into a
// fixed buffer, cut to fit, so that reporting an allocation failure allocates nothing.
#pragma once

#include <cstddef>
#include <cstdio>
#include <exception>
#include <new>

namespace vorelane::js {

inline constexpr std::size_t kExceptionMessageSize = 512;

// Call only while a C++ exception is being handled (inside a catch block).
inline void exception_message(char (&out)[kExceptionMessageSize]) noexcept {
  std::snprintf(out, sizeof out, "%s", "Internal error: unknown exception");
#if defined(__cpp_exceptions)
  try {
    throw;
  } catch (const std::bad_alloc&) {
    std::snprintf(out, sizeof out, "%s", "Out of memory");
  } catch (const std::exception& error) {
    std::snprintf(out, sizeof out, "Internal error: %s", error.what());
  } catch (...) {
    // the default above
  }
#endif
}

}  // namespace vorelane::js
