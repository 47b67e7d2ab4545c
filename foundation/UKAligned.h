#pragma once
// Aligned buffers for the vector kernels, and the strided row copy of pictures.

#include <cstddef>
#include <cstdint>

// Allocates ASize + 16 bytes; ABase is the allocation (free it with FreeAligned16), AAligned the
// first 16-byte boundary inside it. Returns false when the memory is not there.
bool AllocAligned16(size_t ASize, void*& ABase, uint8_t*& AAligned);
void FreeAligned16(void* ABase);

// Owns one 16-byte aligned block. Contents are undefined unless Allocate is asked to clear them.
class TAlignedBuffer {
public:
  TAlignedBuffer() = default;
  ~TAlignedBuffer() { Free(); }
  TAlignedBuffer(const TAlignedBuffer&) = delete;
  TAlignedBuffer& operator=(const TAlignedBuffer&) = delete;
  TAlignedBuffer(TAlignedBuffer&& AOther) noexcept;
  TAlignedBuffer& operator=(TAlignedBuffer&& AOther) noexcept;

  bool Allocate(size_t ASize, bool AClear = false);
  void Free();
  uint8_t* Data() const { return FAligned; }
  size_t Size() const { return FSize; }

private:
  void* FBase = nullptr;
  uint8_t* FAligned = nullptr;
  size_t FSize = 0;
};

// Copies ALines rows of AWidthBytes bytes; rows lie ADstStride and ASrcStride bytes apart.
void CopyImageRows(uint8_t* ADst, ptrdiff_t ADstStride, const uint8_t* ASrc, ptrdiff_t ASrcStride, size_t AWidthBytes,
                   size_t ALines);
