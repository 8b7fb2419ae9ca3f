/*
 * Compresses palette indices into GIF's bit-packed LZW stream. Encode extends the current string
 * while the hash knows it, hands its code to WriteCode when the next index breaks the match, and
 * enters the longer string as a new code. A decoder has to change code size and clear at the same
 * points, so the order of writing, entering and resetting matters.
 */
#include "export/Lzw.h"

#include <algorithm>

TLzw::TLzw(int minBits, std::size_t capacity)
    : FOut(std::max<std::size_t>(1024, capacity)),
      FMinBits(minBits),
      FClear(1u << minBits),
      FEof((1u << minBits) + 1) {}

void TLzw::Reset() {
  FRunningBits = FMinBits + 1;
  FMaxCode1 = 1u << FRunningBits;
  FRunningCode = FEof + 1;
  FHashKey.fill(Empty);
}

void TLzw::PutByte(std::uint8_t byte) {
  if (FCount == std::int64_t(FOut.size())) FOut.resize(FOut.size() * 2);
  FOut[std::size_t(FCount++)] = byte;
}

void TLzw::WriteCode(std::uint32_t code) {
  FAccumulator |= code << FBits;
  FBits += FRunningBits;
  while (FBits >= 8) {
    PutByte(std::uint8_t(FAccumulator));
    FAccumulator >>= 8;
    FBits -= 8;
  }
  // The decoder enters each string one code later than we do, so the size grows only after the
  // code that follows the entry of 2^k - 1 has gone out at the old size.
  if (FRunningCode >= FMaxCode1 && code <= MaxCode) FMaxCode1 = 1u << ++FRunningBits;
}

void TLzw::Flush() {
  if (FBits > 0) PutByte(std::uint8_t(FAccumulator));
  FAccumulator = 0;
  FBits = 0;
}

void TLzw::Encode(const std::uint8_t* indices, std::int64_t count) {
  FAccumulator = 0;
  FBits = 0;
  Reset();
  WriteCode(FClear);
  if (count <= 0) {
    WriteCode(FEof);
    Flush();
    return;
  }
  std::uint32_t prefix = indices[0];
  for (std::int64_t i = 1; i < count; ++i) {
    const std::uint32_t p = indices[i];
    const std::uint32_t key = (prefix << 8) + p;
    std::uint32_t slot = (key ^ (key >> 12)) & (HashSize - 1);
    // Fewer than 4096 of the 8192 slots are ever taken, so the probe always ends at a match or an
    // empty slot.
    while (FHashKey[slot] != Empty && FHashKey[slot] != key)
      slot = (slot + 1) & (HashSize - 1);
    if (FHashKey[slot] == key) {
      prefix = FHashCode[slot];
      continue;
    }
    WriteCode(prefix);
    // Code 4094 is the last one entered, which keeps sizes within 12 bits. The clear code still
    // goes out at the old size, before Reset shrinks it.
    if (FRunningCode < MaxCode) {
      FHashKey[slot] = key;
      FHashCode[slot] = std::uint16_t(FRunningCode++);
    } else {
      WriteCode(FClear);
      Reset();
    }
    prefix = p;
  }
  WriteCode(prefix);
  WriteCode(FEof);
  Flush();
}
