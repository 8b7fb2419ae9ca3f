#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The GIF variant of LZW: variable code sizes up to 12 bits, least significant bit first, a clear
// code when the dictionary is full. The dictionary is an open-addressing hash of prefix and byte.
class TLzw {
 public:
  // minBits is the GIF minimum code size (2 to 8); capacity the first size of the output buffer,
  // at least 1024 bytes.
  TLzw(int minBits, std::size_t capacity);

  // Appends the whole code stream of the indices, from the first clear code to the
  // end-of-information code, padded to a byte.
  void Encode(const std::uint8_t* indices, std::int64_t count);

  const std::uint8_t* Data() const { return FOut.data(); }
  std::int64_t Count() const { return FCount; }

 private:
  static constexpr int HashSize = 8192;
  static constexpr std::uint32_t Empty = 0xFFFFFFFF;
  static constexpr int MaxCode = 4095;

  void Reset();
  void WriteCode(std::uint32_t code);
  void PutByte(std::uint8_t byte);
  void Flush();

  std::vector<std::uint8_t> FOut;
  std::int64_t FCount = 0;
  std::uint32_t FAccumulator = 0;
  int FBits = 0;
  int FRunningBits = 0;
  std::uint32_t FMaxCode1 = 0;
  std::uint32_t FRunningCode = 0;
  int FMinBits;
  std::uint32_t FClear, FEof;
  std::array<std::uint32_t, HashSize> FHashKey;
  std::array<std::uint16_t, HashSize> FHashCode;
};
