#include "codec/UVideoWriterQVC.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "codec/UCodecFormat.h"

using namespace codec;

namespace {
constexpr int kFrameBudgetMs = 10;
// How far back from the last batch written its predecessors are handed out of the page cache.
constexpr int64_t kDropWindowBytes = int64_t(64) << 20;
}

TVideoWriterQVC::~TVideoWriterQVC() { Release(); }

void TVideoWriterQVC::Release() {
  Encoder.reset();
  if (fsout.isOpen()) fsout.close();
  FBuffer.reset();
  FBufferSize = 0;
  bufferused = 0;
}

bool TVideoWriterQVC::StartWrite(int AWidth, int AHeight, int AQuality, int ABackupTimeMs, const QString& AFileName,
                                 bool ADataIsARGB) {
  Release();
  ErrorText.clear();
  FWidth = AWidth;
  FHeight = AHeight;
  FQuality = AQuality;
  FBackupTimeMs = ABackupTimeMs;
  FFileName = AFileName;
  FDataIsARGB = ADataIsARGB;

  auto encoder = std::make_unique<TVideoEncoder>();
  encoder->MultiThread = true;
  // Pictures come at the frame rate: a third of a 30 fps period per frame keeps up with room to
  // spare, on as few threads as that takes.
  encoder->FrameBudgetMs = kFrameBudgetMs;
  if (!encoder->StartEncode(AWidth, AHeight, AQuality, ADataIsARGB)) {
    ErrorText = encoder->ErrorText;
    return false;
  }
  fsout.setFileName(AFileName + QStringLiteral(".qvf"));
  ErrorNumber = 0;
  // Unbuffered: a batch reaches the file (or fails) when it is written, not later.
  errno = 0;
  if (!fsout.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    ErrorNumber = errno != 0 ? errno : EIO;
    ErrorText = QStringLiteral("Cannot create the file \"%1\": %2").arg(fsout.fileName(), fsout.errorString());
    return false;
  }
  const uint8_t header[16] = {};
  if (fsout.write(reinterpret_cast<const char*>(header), 16) != 16) {
    ErrorNumber = errno != 0 ? errno : EIO;
    ErrorText = QStringLiteral("Cannot write the file \"%1\": %2").arg(fsout.fileName(), fsout.errorString());
    fsout.close();
    return false;
  }
  fsoutsize = 16;
  FFailed = false;
  // Room for a full batch plus the largest frame the encoder can make and its time stamp.
  const size_t maxBytes = size_t(std::max(MaxBytes, 0));
  const size_t needed = maxBytes + encoder->MaxFrameSize() + 4;
  const size_t rule = std::max<size_t>(2 * maxBytes, size_t(AWidth) * AHeight * 6);
  FBufferSize = std::max(needed, rule);
  FBuffer.reset(new uint8_t[FBufferSize]);
  bufferused = 0;
  Encoder = std::move(encoder);
  NextIsKeyframe = true;
  CurrentFrameId = 1;
  BatchFirstId = 1;
  NrFrames = 0;
  FFrames.assign(10000, TFrameHeader{});
  return true;
}

bool TVideoWriterQVC::WriteBuffer() {
  if (bufferused == 0) return true;
  errno = 0;
  if (fsout.write(reinterpret_cast<const char*>(FBuffer.get()), qint64(bufferused)) != qint64(bufferused)) {
    ErrorNumber = errno != 0 ? errno : EIO;
    ErrorText = QStringLiteral("Cannot write the file \"%1\": %2").arg(fsout.fileName(), fsout.errorString());
    FFailed = true;
    // What the batch left in the file goes, so that the file ends with a whole frame and its room is
    // free for the index.
    fsout.resize(fsoutsize);
    fsout.seek(fsoutsize);
    for (int id = BatchFirstId; id < CurrentFrameId; ++id) FFrames[size_t(id)] = TFrameHeader{};
    CurrentFrameId = BatchFirstId;
    bufferused = 0;
    return false;
  }
  // The batches before this one leave the page cache once they are on disk (the call starts
  // writing those still dirty; the next calls drop them): a write then copies into pages just
  // handed back rather than into fresh memory, which on a virtual machine cost the screen thread
  // several times as much. The data reaches the disk as before.
  const int64_t batchStart = fsoutsize;
  const int64_t from = std::max<int64_t>(0, batchStart - kDropWindowBytes);
  if (batchStart > from) posix_fadvise(fsout.handle(), off_t(from), off_t(batchStart - from), POSIX_FADV_DONTNEED);
  fsoutsize = fsout.size();
  bufferused = 0;
  BatchFirstId = CurrentFrameId;
  return true;
}

int TVideoWriterQVC::AddFrame(const uint8_t* PSrc, ptrdiff_t Stride, int TimeMs, const uint8_t* PPrevious) {
  if (FFailed) return -1;
  if (!Encoder) return 0;
  // The buffer was sized from MaxBytes at the start; should MaxBytes have grown since, a batch
  // ends early rather than let the next frame run past the buffer.
  if (FBufferSize - bufferused < Encoder->MaxFrameSize() + 4 && !EndBatch()) return -1;
  int size = Encoder->Encode(NextIsKeyframe, PSrc, Stride, FBuffer.get() + bufferused, PPrevious);
  if (size == 0) return 0;
  if (CurrentFrameId >= int(FFrames.size())) FFrames.resize(FFrames.size() + 600);
  FFrames[CurrentFrameId] = {CurrentFrameId, NextIsKeyframe, TimeMs, fsoutsize + int64_t(bufferused), size};
  ++CurrentFrameId;
  NextIsKeyframe = false;
  PutU32(FBuffer.get() + bufferused + size, uint32_t(TimeMs));
  bufferused += size_t(size) + 4;
  ++NrFrames;
  if ((bufferused > size_t(std::max(MaxBytes, 0)) || NrFrames >= MaxNrFrames) && !EndBatch()) return -1;
  return size;
}

bool TVideoWriterQVC::EndBatch() {
  if (!WriteBuffer()) return false;
  NextIsKeyframe = true;
  NrFrames = 0;
  return true;
}

bool TVideoWriterQVC::WriteIndex(int LastTimeMs) {
  const int n = CurrentFrameId - 1;
  const int64_t indexOffset = fsout.size();
  std::vector<uint8_t> index(25 + 21 * size_t(n));
  uint8_t* p = index.data();
  std::memcpy(p, kMagic, 8);
  PutU32(p + 8, uint32_t(FWidth));
  PutU32(p + 12, uint32_t(FHeight));
  p[16] = uint8_t(FQuality);
  PutU32(p + 17, uint32_t(LastTimeMs));
  PutU32(p + 21, uint32_t(n));
  p += 25;
  for (int i = 1; i <= n; ++i, p += 21) {
    const TFrameHeader& f = FFrames[i];
    PutU32(p, uint32_t(f.Id));
    p[4] = f.Keyframe ? 1 : 0;
    PutU32(p + 5, uint32_t(f.TimeMs));
    PutU64(p + 9, uint64_t(f.Offset));
    PutU32(p + 17, uint32_t(f.Size));
  }
  uint8_t header[16];
  PutU64(header, uint64_t(indexOffset));
  PutU64(header + 8, uint64_t(index.size()));
  return fsout.write(reinterpret_cast<const char*>(index.data()), qint64(index.size())) == qint64(index.size()) &&
         fsout.seek(0) && fsout.write(reinterpret_cast<const char*>(header), 16) == 16 && fsout.flush();
}

bool TVideoWriterQVC::StopWrite(int LastTimeMs) {
  if (!Encoder || !fsout.isOpen()) {
    Release();
    return false;
  }
  Encoder->StopEncode();
  Encoder.reset();
  bool ok = !FFailed && WriteBuffer();
  // The index, also of what a failed file kept: it makes the file whole. Without room for it the
  // file stays without one, and the reader finds the frames itself.
  const int64_t end = fsout.size();
  if (!WriteIndex(LastTimeMs)) {
    if (ok) {
      ErrorNumber = errno != 0 ? errno : EIO;
      ErrorText = QStringLiteral("Cannot write the file \"%1\": %2").arg(fsout.fileName(), fsout.errorString());
    }
    ok = false;
    fsout.resize(end);
  }
  fsout.close();
  Release();
  FFrames.clear();
  return ok;
}

bool TVideoWriterQVC::Recovery(const QString&) { return false; }
