// A bounds-checked little-endian reader over a byte range. Every read past the end, or of a
// malformed varint, sets the reader failed and returns zero; callers check ok() when done with
// a record and before trusting any count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorelane::tzdb::detail {

class ByteReader {
 public:
  ByteReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  bool ok() const { return ok_; }
  std::size_t remaining() const { return ok_ ? size_ - pos_ : 0; }

  uint8_t u8() {
    if (!need(1)) return 0;
    return data_[pos_++];
  }

  uint16_t u16() {
    if (!need(2)) return 0;
    const auto value = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return value;
  }

  uint32_t u32() {
    if (!need(4)) return 0;
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return value;
  }

  // LEB128, at most 64 bits.
  uint64_t uvarint() {
    uint64_t value = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
      if (!need(1)) return 0;
      const uint8_t byte = data_[pos_++];
      const uint64_t bits = byte & 0x7Fu;
      if (shift == 63 && bits > 1) return fail();
      value |= bits << shift;
      if ((byte & 0x80u) == 0) return value;
    }
    return fail();
  }

  // Zigzag-encoded LEB128.
  int64_t svarint() {
    const uint64_t raw = uvarint();
    const auto magnitude = static_cast<int64_t>(raw >> 1);
    return (raw & 1u) != 0 ? -magnitude - 1 : magnitude;
  }

  // `size` bytes as text; empty (and failed) if fewer remain.
  std::string_view text(std::size_t size) {
    if (!need(size)) return {};
    const std::string_view out(reinterpret_cast<const char*>(data_ + pos_), size);
    pos_ += size;
    return out;
  }

 private:
  bool need(std::size_t count) {
    if (!ok_ || size_ - pos_ < count) {
      ok_ = false;
      return false;
    }
    return true;
  }
  uint64_t fail() {
    ok_ = false;
    return 0;
  }

  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace vorelane::tzdb::detail
