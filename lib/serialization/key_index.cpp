/*
 * Hashes byte strings and keeps the slot table that maps a hash to an entry's position. A key is
 * run through siphash13 under the process key, and the caller passes the result to insert, which
 * grows the table if needed and lets place find a slot. Each slot keeps its full hash, so growing
 * never needs the keys again.
 */
#include "lib/serialization/key_index.h"

#include <chrono>
#include <cstring>

namespace vorelane {
namespace {

// bits must lie in 1 to 63, since shifting a 64-bit value by 64 is undefined.
constexpr uint64_t rotate_left(uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

struct SipState {
  uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotate_left(v1, 13);
    v1 ^= v0;
    v0 = rotate_left(v0, 32);
    v2 += v3;
    v3 = rotate_left(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotate_left(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotate_left(v1, 17);
    v1 ^= v2;
    v2 = rotate_left(v2, 32);
  }

  void absorb(uint64_t block) {
    v3 ^= block;
    round();
    v0 ^= block;
  }
};

// Byte i lands at bit 8 * i whatever the machine's byte order; count may be at most 8, and 0 gives
// 0.
uint64_t load_little_endian(const char* bytes, std::size_t count) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return value;
}

// splitmix64's finaliser: spreads the few varying bits of an address or a clock reading.
constexpr uint64_t spread(uint64_t value) {
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
  return value ^ (value >> 31);
}

struct ProcessKey {
  uint64_t k0, k1;
};

// Drawn once: where this library and the first caller's stack were placed, and two clocks.
const ProcessKey& process_key() {
  static const char anchor = 0;
  // A static local is initialised once even when threads race here, so hashes stay comparable for
  // the life of the process, though not between runs.
  static const ProcessKey key = [] {
    const char local = 0;
    const auto steady =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto wall =
        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    return ProcessKey{spread(reinterpret_cast<uintptr_t>(&anchor) ^ spread(steady)),
                      spread(reinterpret_cast<uintptr_t>(&local) ^ spread(wall))};
  }();
  return key;
}

}  // namespace

namespace detail {

uint64_t siphash13(std::string_view bytes, uint64_t k0, uint64_t k1) {
  SipState s{k0 ^ 0x736F6D6570736575ULL, k1 ^ 0x646F72616E646F6DULL, k0 ^ 0x6C7967656E657261ULL,
             k1 ^ 0x7465646279746573ULL};
  const std::size_t whole = bytes.size() - bytes.size() % 8;
  for (std::size_t at = 0; at < whole; at += 8) s.absorb(load_little_endian(bytes.data() + at, 8));
  // The tail is at most 7 bytes and leaves the top byte free for the length modulo 256. A 10-byte
  // key absorbs one full block, then a block with bytes 8 and 9 at the bottom and 10 on top.
  const uint64_t last = (static_cast<uint64_t>(bytes.size()) << 56) |
                        load_little_endian(bytes.data() + whole, bytes.size() - whole);
  s.absorb(last);
  s.v2 ^= 0xFF;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace detail

uint64_t KeyIndex::hash(std::string_view key) {
  const ProcessKey& key_of_process = process_key();
  return detail::siphash13(key, key_of_process.k0, key_of_process.k1);
}

void KeyIndex::insert(uint64_t hash, std::size_t position) {
  // The ninth insertion finds 2 * 9 > 16 and grows to 32 slots. The free half is what ends the
  // probing loops in place and find.
  if (2 * (size_ + 1) > slots_.size()) {
    std::vector<Slot> old(slots_.empty() ? 16 : 2 * slots_.size());
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.position != 0) place(slot);
    }
  }
  place(Slot{hash, position + 1});
  ++size_;
}

void KeyIndex::place(const Slot& slot) {
  // The size is a power of two, so the mask acts as a modulo: with 16 slots, hash 0x2F starts at
  // 15 and wraps to 0 if that is taken.
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(slot.hash) & mask;
  while (slots_[at].position != 0) at = (at + 1) & mask;
  slots_[at] = slot;
}

}  // namespace vorelane
