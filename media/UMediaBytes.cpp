/*
 * Checks a byte range against the size of its source before copying it out of memory or out of an
 * open file. The block read tests the range first, then sizes its vector and hands over to the
 * source's own read.
 */
#include "media/UMediaBytes.h"

#include <cstring>

bool TByteSource::ReadBlock(int64_t APosition, int64_t ALength, std::vector<uint8_t>& AOut) {
  AOut.clear();
  // Checked before anything is allocated: the length must be there in the file.
  if (APosition < 0 || ALength < 0 || APosition > Size() || ALength > Size() - APosition) return false;
  AOut.resize(size_t(ALength));
  return ALength == 0 || Read(APosition, AOut.data(), ALength);
}

bool TMemoryBytes::Read(int64_t APosition, void* ADest, int64_t ALength) {
  // Comparing the length with what remains avoids an overflowing sum: with 10 bytes, position 8
  // and length 3, 3 > 2 fails.
  if (APosition < 0 || ALength < 0 || uint64_t(APosition) > FSize || uint64_t(ALength) > FSize - uint64_t(APosition))
    return false;
  if (ALength > 0) std::memcpy(ADest, FData + APosition, size_t(ALength));
  return true;
}

TFileBytes::TFileBytes(const QString& AFileName) : FFile(AFileName) {
  if (FFile.open(QIODevice::ReadOnly)) FSize = FFile.size();
}

bool TFileBytes::Read(int64_t APosition, void* ADest, int64_t ALength) {
  if (!FFile.isOpen() || APosition < 0 || ALength < 0 || APosition > FSize || ALength > FSize - APosition) return false;
  if (!FFile.seek(APosition)) return false;
  return FFile.read(static_cast<char*>(ADest), ALength) == ALength;
}
