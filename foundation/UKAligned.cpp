/*
 * Gets 16-byte alignment from the plain C heap by asking for 16 bytes more and stepping forward to
 * the first boundary. The address to free therefore differs from the one to use, and both travel
 * together.
 */
#include "foundation/UKAligned.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
bool Alloc(size_t ASize, void*& ABase, uint8_t*& AAligned, bool AZeroed) {
  ABase = nullptr;
  AAligned = nullptr;
  // Keeps ASize + 16 from wrapping round to a tiny block.
  if (ASize > SIZE_MAX - 16) return false;
  // calloc gets large blocks as untouched zero pages, so clearing costs nothing up front.
  void* p = AZeroed ? std::calloc(1, ASize + 16) : std::malloc(ASize + 16);
  if (!p) return false;
  ABase = p;
  auto addr = reinterpret_cast<uintptr_t>(p);
  // An address ending in 9 moves on by 7, one ending in 0 by nothing; at most 15 of the 16 spare
  // bytes go.
  AAligned = static_cast<uint8_t*>(p) + ((16 - (addr & 15)) & 15);
  return true;
}
}  // namespace

bool AllocAligned16(size_t ASize, void*& ABase, uint8_t*& AAligned) { return Alloc(ASize, ABase, AAligned, false); }

void FreeAligned16(void* ABase) { std::free(ABase); }

TAlignedBuffer::TAlignedBuffer(TAlignedBuffer&& AOther) noexcept
    : FBase(std::exchange(AOther.FBase, nullptr)),
      FAligned(std::exchange(AOther.FAligned, nullptr)),
      FSize(std::exchange(AOther.FSize, 0)) {}

TAlignedBuffer& TAlignedBuffer::operator=(TAlignedBuffer&& AOther) noexcept {
  if (this != &AOther) {
    Free();
    FBase = std::exchange(AOther.FBase, nullptr);
    FAligned = std::exchange(AOther.FAligned, nullptr);
    FSize = std::exchange(AOther.FSize, 0);
  }
  return *this;
}

bool TAlignedBuffer::Allocate(size_t ASize, bool AClear) {
  Free();
  // The old block is already gone, so a failure leaves the buffer empty with size 0.
  if (!Alloc(ASize, FBase, FAligned, AClear)) return false;
  FSize = ASize;
  return true;
}

void TAlignedBuffer::Free() {
  FreeAligned16(FBase);
  FBase = nullptr;
  FAligned = nullptr;
  FSize = 0;
}

void CopyImageRows(uint8_t* ADst, ptrdiff_t ADstStride, const uint8_t* ASrc, ptrdiff_t ASrcStride, size_t AWidthBytes,
                   size_t ALines) {
  // Padded rows take the loop even at equal strides, which leaves the padding in ADst unwritten.
  if (ADstStride == ASrcStride && static_cast<size_t>(ADstStride) == AWidthBytes) {
    std::memcpy(ADst, ASrc, AWidthBytes * ALines);
    return;
  }
  for (size_t y = 0; y < ALines; ++y) {
    std::memcpy(ADst, ASrc, AWidthBytes);
    ADst += ADstStride;
    ASrc += ASrcStride;
  }
}
