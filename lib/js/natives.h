// Natives: the native values that this environment's objects own, found by their address.
//
// It is what makes the receiver check safe with one property lookup. napi_unwrap on any object
// gives whatever pointer the last napi_wrap put there, another addon's included, so a pointer
// is never read through before it is found here: an address is in the table exactly while one
// of our objects owns the value at that address (inserted when the object is wrapped, taken
// out by its finaliser), and the entry says of which class it is. A foreign pointer, live or
// stale, is never in the table, because no two live allocations share an address.
//
// Each entry also holds the bytes reported to the garbage collector for that value
// (napi_adjust_external_memory), so that the finaliser takes back exactly what was given.
//
// The table is open addressing with linear probing, at most half full, and (past 64Ki slots)
// shrunk when it falls below a thirty-second: lookup, insertion and removal are O(1) on
// average, and its memory is bounded by a constant times the largest number of values alive
// at once since it last shrank, or 1.5 MiB.
//
// Lifetime: the environment's registry and every live value hold the table, so it outlives
// whichever of them Node.js finalises last when the environment goes away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorelane::js {

struct ClassInfo;

struct NativeEntry {
  const ClassInfo* info = nullptr;  // null: the slot is empty
  std::size_t external_bytes = 0;   // reported to the garbage collector for this value
};

class Natives {
 public:
  // Creates a table held once (by the registry).
  static Natives* create();
  // One more holder: a value that was just inserted.
  void hold() { ++holders_; }
  // One holder fewer; the last one deletes the table.
  void release();

  // Adds a live value, which then holds the table. False only when memory for the table
  // cannot be had; the value is then not ours.
  bool insert(const void* native, NativeEntry entry);
  // The entry of a live value of ours, or null. Never reads through `native`.
  NativeEntry* find(const void* native);
  // Removes a live value's entry and gives it back (an empty entry when it was not there);
  // the value's hold on the table is then the caller's to release.
  NativeEntry take(const void* native);

  std::size_t size() const { return size_; }

 private:
  Natives() = default;
  struct Slot {
    uintptr_t address = 0;  // 0: empty
    NativeEntry entry;
  };
  std::size_t index_of(uintptr_t address) const;
  bool resize(std::size_t capacity);

  std::unique_ptr<Slot[]> slots_;  // capacity_ of them, a power of two, or none
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t holders_ = 1;
};

}  // namespace vorelane::js
