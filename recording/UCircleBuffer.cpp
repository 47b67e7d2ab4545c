/*
 * Passes bytes from writers to readers in two ways. The ring buffer keeps a byte stream in order,
 * and its locked variant moves whole requests or nothing. The block buffer holds one block of
 * fixed size that each write replaces, with a write counter by which a reader tells whether it has
 * already seen the current one.
 */
#include "recording/UCircleBuffer.h"

#include <algorithm>
#include <cstring>

TCircleBuffer::TCircleBuffer(int BuffSize) : FMS(size_t(std::max(BuffSize, 0)), 0) {
  FCanWriteCount = int(FMS.size());
}

TCircleBuffer::~TCircleBuffer() = default;

int TCircleBuffer::Write(const void* Buffer, int Count) {
  const int size = Size();
  // Also keeps a zero-sized buffer away from the modulo below, since its free count stays 0.
  if (FCanWriteCount <= 0 || Count <= 0 || !Buffer) return 0;
  const auto* from = static_cast<const uint8_t*>(Buffer);
  const int n = std::min(FCanWriteCount, Count);
  const int at = FWritePosition % size;
  int w = std::min(n, size - at);
  std::memcpy(FMS.data() + at, from, size_t(w));
  // The rest wraps to the start, up to where the unread bytes begin.
  if (w < n) {
    // With size 10, write position 8, read position 4 and 4 bytes unread, writing 5 puts 2 at the
    // end and 3 at the start.
    const int second = std::min(FReadPosition % size, n - w);
    std::memcpy(FMS.data(), from + w, size_t(second));
    w += second;
  }
  FCanWriteCount -= w;
  FCanReadCount = std::min(FCanReadCount + w, size);
  FWritePosition += w;
  // A position may rest at size itself, which is why each use takes it modulo size.
  if (FWritePosition > size) FWritePosition -= size;
  return w;
}

int TCircleBuffer::Read(void* Buffer, int Count) {
  const int size = Size();
  if (FCanReadCount <= 0 || Count <= 0 || !Buffer) return 0;
  auto* to = static_cast<uint8_t*>(Buffer);
  const int n = std::min(FCanReadCount, Count);
  const int at = FReadPosition % size;
  int r = std::min(n, size - at);
  std::memcpy(to, FMS.data() + at, size_t(r));
  FCanReadCount -= r;
  // The unread count has already dropped by the first part, so it limits what may still come from
  // the start.
  if (r < n && FCanReadCount > 0) {
    const int second = std::min(FCanReadCount, n - r);
    std::memcpy(to + r, FMS.data(), size_t(second));
    FCanReadCount -= second;
    r += second;
  }
  FCanWriteCount = std::min(FCanWriteCount + r, size);
  FReadPosition += r;
  if (FReadPosition > size) FReadPosition -= size;
  return r;
}

// ---------------------------------------------------------------------------------------------

TCircleBufferThread::TCircleBufferThread(int BuffSize) : TCircleBuffer(BuffSize) {}

int TCircleBufferThread::Write(const void* Buffer, int Count) {
  int skipped = 0;
  return Write(Buffer, Count, skipped);
}

// Bytes announced through Covered are dropped from the front of the data and still count as
// written. With 300 covered, a write of 1000 stores 700, sets ASkipped to 300 and returns 1000.
int TCircleBufferThread::Write(const void* Buffer, int Count, int& ASkipped) {
  ASkipped = 0;
  std::lock_guard g(FCS);
  if (Count <= 0) return 0;
  const int skip = int(std::min<int64_t>(FCovered, Count));
  // Refused before FCovered is touched, so the same block can be offered again with its skip
  // intact.
  if (FCanWriteCount < Count - skip) return 0;
  FCovered -= skip;
  ASkipped = skip;
  if (Count > skip) TCircleBuffer::Write(static_cast<const uint8_t*>(Buffer) + skip, Count - skip);
  return Count;
}

void TCircleBufferThread::Covered(int Count) {
  std::lock_guard g(FCS);
  if (Count > 0) FCovered += Count;
}

int TCircleBufferThread::Read(void* Buffer, int Count) {
  std::lock_guard g(FCS);
  // A partial block is never handed out; the bytes stay until Count of them are there.
  if (Count <= 0 || FCanReadCount < Count) return 0;
  return TCircleBuffer::Read(Buffer, Count);
}

int TCircleBufferThread::ReadPosition() const {
  std::lock_guard g(FCS);
  return FReadPosition;
}

int TCircleBufferThread::WritePosition() const {
  std::lock_guard g(FCS);
  return FWritePosition;
}

int TCircleBufferThread::CanReadCount() const {
  std::lock_guard g(FCS);
  return FCanReadCount;
}

int TCircleBufferThread::CanWriteCount() const {
  std::lock_guard g(FCS);
  return FCanWriteCount;
}

// ---------------------------------------------------------------------------------------------

TKBufferThread::TKBufferThread(int BuffSize) : FDatasize(BuffSize) {
  if (BuffSize > 0) FData.assign(size_t(BuffSize), 0);
}

TKBufferThread::~TKBufferThread() = default;

void TKBufferThread::Write(const void* PSource) {
  if (!PSource || FDatasize <= 0) return;
  std::lock_guard g(FCS);
  std::memcpy(FData.data(), PSource, size_t(FDatasize));
  FDataValid = true;
  ++FWrites;
}

// The caller gets the previous block back in ABlock, so no bytes are copied under the lock.
bool TKBufferThread::Swap(std::vector<uint8_t>& ABlock) {
  // The block's size is fixed at creation; FData itself is only looked at under the lock, since a
  // swap moves it while a reader may be at it.
  if (FDatasize <= 0 || ABlock.size() != size_t(FDatasize)) return false;
  std::lock_guard g(FCS);
  FData.swap(ABlock);
  FDataValid = true;
  ++FWrites;
  return true;
}

void TKBufferThread::Read(void* PDest) const {
  if (!PDest || FDatasize <= 0) return;
  std::lock_guard g(FCS);
  std::memcpy(PDest, FData.data(), size_t(FDatasize));
}

// Returns the counter to pass as ASeen next time; an unchanged value means PDest was not written.
uint64_t TKBufferThread::ReadNewer(void* PDest, uint64_t ASeen) const {
  if (!PDest || FDatasize <= 0) return ASeen;
  std::lock_guard g(FCS);
  if (FWrites == ASeen) return ASeen;
  std::memcpy(PDest, FData.data(), size_t(FDatasize));
  return FWrites;
}

uint64_t TKBufferThread::SwapNewer(std::vector<uint8_t>& ABlock, uint64_t ASeen) {
  if (FDatasize <= 0 || ABlock.size() != size_t(FDatasize)) return ASeen;
  std::lock_guard g(FCS);
  if (FWrites == ASeen) return ASeen;
  // The caller's old block now sits in FData until the next write, and FWrites stays as it is
  // because nothing new arrived.
  FData.swap(ABlock);
  return FWrites;
}

bool TKBufferThread::HasData() const {
  std::lock_guard g(FCS);
  return FDataValid;
}
