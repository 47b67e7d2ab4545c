/*
 * Marks the key frames of an ASF file from its simple index object. ReadASFKeyFrames checks the
 * header object, takes the preroll from it and then walks the objects that follow until it meets
 * the index, whose entries it turns into frame numbers by the frame rate. OpenFile hands this
 * function to OpenConstantRate. Every object starts with a 16-byte GUID and a 64-bit size that
 * includes this header, and both walks step by that size.
 */
#include "media/UVideoReaderWMV.h"

#include <cstring>

namespace {

// GUIDs as stored in the file (the first three fields little-endian).
constexpr uint8_t kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kFilePropertiesObject[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                               0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr uint8_t kSimpleIndexObject[16] = {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11,
                                            0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};
constexpr int kObjectHeader = 24;

// The preroll of the file properties object in 100 ns, 0 without one.
uint64_t Preroll(const std::vector<uint8_t>& AHeader) {
  // The header object has a 4-byte object count and 2 more bytes after the common 24, so its first
  // child lies at 30.
  if (AHeader.size() < 30) return 0;
  const uint32_t count = GetLE32(AHeader.data() + kObjectHeader);
  size_t pos = 30;
  for (uint32_t i = 0; i < count && AHeader.size() - pos >= size_t(kObjectHeader); ++i) {
    const uint8_t* o = AHeader.data() + pos;
    const uint64_t size = GetLE64(o + 16);
    if (size < uint64_t(kObjectHeader) || size > AHeader.size() - pos) return 0;
    if (std::memcmp(o, kFilePropertiesObject, 16) == 0) {
      if (size < uint64_t(kObjectHeader) + 64) return 0;
      const uint64_t ms = GetLE64(o + kObjectHeader + 56);
      // Milliseconds to 100 ns, so 3000 becomes 30000000; a value that would overflow is held at
      // the largest int64_t.
      return ms > uint64_t(INT64_MAX) / 10000 ? uint64_t(INT64_MAX) : ms * 10000;
    }
    pos += size_t(size);
  }
  return 0;
}

}  // namespace

// AFrames must already have its entries, with the sentinel at 0; only the key flags change. A file
// that does not begin with an ASF header gets every frame marked, while a damaged header or a
// missing index leaves none.
void ReadASFKeyFrames(TByteSource& ASource, uint32_t AFramePS, std::vector<TFrameMF>& AFrames) {
  const int64_t n = AFrames.empty() ? 0 : int64_t(AFrames.size()) - 1;
  for (TFrameMF& f : AFrames) f.Keyframe = false;
  const int64_t size = ASource.Size();
  // Room for an object header and the 32 fixed bytes of the index object that follow it.
  uint8_t h[kObjectHeader + 32];
  if (size < kObjectHeader || !ASource.Read(0, h, kObjectHeader) || std::memcmp(h, kHeaderObject, 16) != 0) {
    for (int64_t j = 1; j <= n; ++j) AFrames[size_t(j)].Keyframe = true;
    return;
  }
  const uint64_t headerSize = GetLE64(h + 16);
  std::vector<uint8_t> header;
  if (headerSize < 30 || !ASource.ReadBlock(0, int64_t(std::min<uint64_t>(headerSize, uint64_t(size))), header) ||
      headerSize > uint64_t(size))
    return;
  const uint64_t preroll = Preroll(header);
  int64_t pos = int64_t(headerSize);
  while (size - pos >= kObjectHeader) {
    if (!ASource.Read(pos, h, kObjectHeader)) return;
    const uint64_t objectSize = GetLE64(h + 16);
    if (objectSize < uint64_t(kObjectHeader) || objectSize > uint64_t(size - pos)) return;
    if (std::memcmp(h, kSimpleIndexObject, 16) == 0) {
      if (objectSize < uint64_t(kObjectHeader) + 32 || !ASource.Read(pos + kObjectHeader, h + kObjectHeader, 32))
        return;
      const uint64_t interval = GetLE64(h + kObjectHeader + 16);
      const uint32_t count = GetLE32(h + kObjectHeader + 28);
      // An entry takes 6 bytes: a 4-byte packet number, then 2 bytes not used here.
      if (uint64_t(count) * 6 > objectSize - kObjectHeader - 32) return;
      std::vector<uint8_t> entries;
      if (!ASource.ReadBlock(pos + kObjectHeader + 32, int64_t(count) * 6, entries)) return;
      uint64_t t = 0;
      uint32_t previous = 1000000;
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t packet = GetLE32(entries.data() + size_t(i) * 6);
        // Index times include the preroll, so entries before it belong to no frame. Neighbouring
        // entries with the same packet point to the same key frame, and only the first of them
        // counts.
        if (t >= preroll && packet != previous) {
          previous = packet;
          const uint64_t second = (t - preroll) / 10000000;
          if (AFramePS > 0 && second < uint64_t(n)) {
            // With a preroll of 3 s, entries 1 s apart and 25 frames a second, entry 5 lies at
            // second 2 and marks frame 2 * 25 + 1 = 51. The check of second against n keeps the
            // product from overflowing.
            const uint64_t f = second * AFramePS + 1;
            if (f < uint64_t(n)) AFrames[size_t(f)].Keyframe = true;
          }
        }
        if (interval > UINT64_MAX - t) break;  // later entries lie beyond every time
        t += interval;
      }
      // Only the first simple index is used.
      return;
    }
    pos += int64_t(objectSize);
  }
}

void TVideoReaderWMV::OpenFile(const QString& AFileName, int64_t, uint32_t AIndex) {
  OpenConstantRate(AFileName, AIndex, ReadASFKeyFrames);
}
