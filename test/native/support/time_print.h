// How GoogleTest prints the two kinds of seconds in a failure message.
#pragma once

#include <ostream>

#include "lib/common/time.h"

namespace vorelane {

inline void PrintTo(UtcSeconds t, std::ostream* out) {
  *out << "UtcSeconds{" << t.value << "}";
}
inline void PrintTo(LocalSeconds t, std::ostream* out) {
  *out << "LocalSeconds{" << t.value << "}";
}

}  // namespace vorelane
