// KeyIndex: finds the position of a key among the entries of an ordered map in expected
// constant time, however many entries there are and whatever their keys.
//
// The index holds positions, not keys: its owner keeps the keys in order (in a container whose
// elements may move) and tells, for a position, whether the key there is the one looked for.
// Invariants: slots use linear probing and are at most half full; growing doubles the table
// and places every position once more, so n insertions take O(n) expected steps in all, and
// past 16 slots the table is at least a quarter full (64 bytes per position at most).
// Hashes are SipHash-1-3 under a key chosen once per process (from addresses and clocks), so
// a text written in advance cannot make its keys collide; nothing observable depends on the
// hash values.
//
//   KeyIndex index;                    // keys: {"FREQ", "COUNT"}
//   index.insert(KeyIndex::hash("FREQ"), 0);
//   index.insert(KeyIndex::hash("COUNT"), 1);
//   index.find(KeyIndex::hash("COUNT"), [&](std::size_t p) { return keys[p] == "COUNT"; })
//     -> 1 (npos for a key that was never inserted)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vorelane {

class KeyIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // Under the process key.
  static uint64_t hash(std::string_view key);

  // The indexed position whose key `equal` accepts, among those inserted with this hash.
  template <typename Equal>
  std::size_t find(uint64_t hash, Equal&& equal) const {
    if (slots_.empty()) return npos;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.position == 0) return npos;
      if (slot.hash == hash && equal(slot.position - 1)) return slot.position - 1;
    }
  }

  // Precondition: no indexed position holds an equal key.
  void insert(uint64_t hash, std::size_t position);

  std::size_t size() const { return size_; }

 private:
  struct Slot {
    uint64_t hash = 0;
    std::size_t position = 0;  // position + 1; 0 marks a free slot
  };
  void place(const Slot& slot);

  std::vector<Slot> slots_;  // empty, or a power of two in size
  std::size_t size_ = 0;
};

namespace detail {
// SipHash-1-3 of `bytes` under the key (k0, k1).
uint64_t siphash13(std::string_view bytes, uint64_t k0, uint64_t k1);
}  // namespace detail

}  // namespace vorelane
