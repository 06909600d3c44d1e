#include "lib/js/natives.h"

#include <new>

namespace vorelane::js {

namespace {

constexpr std::size_t kMinCapacity = 64;
// Up to this many slots (1.5 MiB) the table is never shrunk: a program that makes and drops
// tens of thousands of objects between turns of the event loop would otherwise rebuild it
// on every turn.
constexpr std::size_t kKeptCapacity = std::size_t{1} << 16;

// The address in 16-byte units, its higher bits folded in: values allocated one after the
// other land in nearby slots (the table stays warm in the cache while a script makes many
// objects), and values a power of two apart still spread.
std::size_t hash(uintptr_t address, std::size_t capacity) {
  const uint64_t unit = static_cast<uint64_t>(address) >> 4;
  return static_cast<std::size_t>(unit ^ (unit >> 17) ^ (unit >> 31)) & (capacity - 1);
}

}  // namespace

Natives* Natives::create() {
  return new (std::nothrow) Natives();
}

void Natives::release() {
  if (--holders_ == 0) delete this;
}

std::size_t Natives::index_of(uintptr_t address) const {
  std::size_t i = hash(address, capacity_);
  while (slots_[i].address != 0 && slots_[i].address != address) i = (i + 1) & (capacity_ - 1);
  return i;
}

bool Natives::resize(std::size_t capacity) {
  std::unique_ptr<Slot[]> slots(new (std::nothrow) Slot[capacity]);
  if (!slots) return false;
  std::unique_ptr<Slot[]> old = std::move(slots_);
  const std::size_t old_capacity = capacity_;
  slots_ = std::move(slots);
  capacity_ = capacity;
  for (std::size_t i = 0; i < old_capacity; ++i) {
    if (old[i].address != 0) slots_[index_of(old[i].address)] = old[i];
  }
  return true;
}

bool Natives::insert(const void* native, NativeEntry entry) {
  const auto address = reinterpret_cast<uintptr_t>(native);
  if (address == 0 || entry.info == nullptr) return false;
  if ((size_ + 1) * 2 > capacity_ && !resize(capacity_ == 0 ? kMinCapacity : capacity_ * 2)) {
    return false;
  }
  Slot& slot = slots_[index_of(address)];
  if (slot.address == 0) ++size_;
  slot.address = address;
  slot.entry = entry;
  hold();
  return true;
}

NativeEntry* Natives::find(const void* native) {
  const auto address = reinterpret_cast<uintptr_t>(native);
  if (address == 0 || capacity_ == 0) return nullptr;
  Slot& slot = slots_[index_of(address)];
  return slot.address == address ? &slot.entry : nullptr;
}

NativeEntry Natives::take(const void* native) {
  const auto address = reinterpret_cast<uintptr_t>(native);
  if (address == 0 || capacity_ == 0) return {};
  std::size_t hole = index_of(address);
  if (slots_[hole].address != address) return {};
  const NativeEntry entry = slots_[hole].entry;
  // Backward-shift deletion: every later slot of the probe run that may move into the hole
  // does, so no lookup ever stops early at a gap.
  std::size_t next = (hole + 1) & (capacity_ - 1);
  while (slots_[next].address != 0) {
    const std::size_t home = hash(slots_[next].address, capacity_);
    // The entry at `next` may fill the hole when its home is not cyclically in (hole, next].
    const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (!stays) {
      slots_[hole] = slots_[next];
      hole = next;
    }
    next = (next + 1) & (capacity_ - 1);
  }
  slots_[hole] = Slot{};
  --size_;
  // Shrunk only when large and far below its size. Shrinking may fail for want of memory; the
  // table then simply stays larger.
  if (capacity_ > kKeptCapacity && size_ * 32 < capacity_) resize(capacity_ / 4);
  return entry;
}

}  // namespace vorelane::js
