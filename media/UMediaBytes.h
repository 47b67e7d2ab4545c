#pragma once
// Bytes of a media file, read where the readers' own table walks need them: from the file itself
// or, for tests and the fuzz target, from memory. Every read says whether all bytes were there.

#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

class TByteSource {
public:
  virtual ~TByteSource() = default;
  virtual int64_t Size() const = 0;
  // Reads ALength bytes at APosition; false, with nothing promised about ADest, unless all are there.
  virtual bool Read(int64_t APosition, void* ADest, int64_t ALength) = 0;
  // The bytes APosition .. APosition + ALength - 1 into AOut; false when the file is shorter.
  bool ReadBlock(int64_t APosition, int64_t ALength, std::vector<uint8_t>& AOut);
};

class TMemoryBytes final : public TByteSource {
public:
  TMemoryBytes(const uint8_t* AData, size_t ASize) : FData(AData), FSize(ASize) {}
  int64_t Size() const override { return int64_t(FSize); }
  bool Read(int64_t APosition, void* ADest, int64_t ALength) override;

private:
  const uint8_t* FData;
  size_t FSize;
};

class TFileBytes final : public TByteSource {
public:
  // Opens the file for reading; IsOpen says whether it worked.
  explicit TFileBytes(const QString& AFileName);
  bool IsOpen() const { return FFile.isOpen(); }
  int64_t Size() const override { return FSize; }
  bool Read(int64_t APosition, void* ADest, int64_t ALength) override;

private:
  QFile FFile;
  int64_t FSize = 0;
};

inline uint16_t GetLE16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }
inline uint32_t GetLE24(const uint8_t* P) { return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16); }
inline uint32_t GetLE32(const uint8_t* P) { return GetLE24(P) | (uint32_t(P[3]) << 24); }
inline uint64_t GetLE64(const uint8_t* P) { return GetLE32(P) | (uint64_t(GetLE32(P + 4)) << 32); }
inline uint32_t GetBE32(const uint8_t* P) {
  return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | uint32_t(P[3]);
}
inline uint64_t GetBE64(const uint8_t* P) { return (uint64_t(GetBE32(P)) << 32) | GetBE32(P + 4); }
// A four-character code as the 32-bit value of its bytes in file order, read big-endian.
constexpr uint32_t FourCC(const char (&A)[5]) {
  return (uint32_t(uint8_t(A[0])) << 24) | (uint32_t(uint8_t(A[1])) << 16) | (uint32_t(uint8_t(A[2])) << 8) |
         uint32_t(uint8_t(A[3]));
}
