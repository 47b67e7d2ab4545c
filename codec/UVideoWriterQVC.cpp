#include "codec/UVideoWriterQVC.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "codec/UCodecFormat.h"

using namespace codec;

namespace {
constexpr int kFrameBudgetMs = 10;
constexpr size_t kAlign = TBatchDiskWriter::kAlign;

QString SystemText(int AError) { return QString::fromLocal8Bit(std::strerror(AError)); }
}

TVideoWriterQVC::~TVideoWriterQVC() { Release(); }

void TVideoWriterQVC::Release() {
  Encoder.reset();
  FDisk.Stop();
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FPending = false;
  for (auto& buffer : FBuffers) buffer.reset();
  FBufferSize = 0;
  bufferused = 0;
  FEnded.clear();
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
  const QString name = AFileName + QStringLiteral(".qvf");
  ErrorNumber = 0;
  FFd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (FFd < 0) {
    ErrorNumber = errno;
    ErrorText = QStringLiteral("Cannot create the file \"%1\": %2").arg(name, SystemText(ErrorNumber));
    return false;
  }
  // The header's room, written at once so that a file that cannot grow fails here; the first batch
  // writes it again, as its first block.
  const uint8_t header[16] = {};
  if (const int error = TBatchDiskWriter::WriteAll(FFd, header, 16, 0)) {
    ReportWriteError(error);
    ::close(FFd);
    FFd = -1;
    return false;
  }
  FFailed = false;
  // Room for a full batch plus the largest frame the encoder can make and its time stamp, and for
  // what of the last batch waits for a whole block.
  const size_t maxBytes = size_t(std::max(MaxBytes, 0));
  const size_t needed = maxBytes + encoder->MaxFrameSize() + 4;
  const size_t rule = std::max<size_t>(2 * maxBytes, size_t(AWidth) * AHeight * 6);
  FBufferSize = (std::max(needed, rule) + 2 * kAlign - 1) / kAlign * kAlign;
  for (auto& buffer : FBuffers) {
    buffer.reset(static_cast<uint8_t*>(std::aligned_alloc(kAlign, FBufferSize)));
    if (!buffer) {
      ErrorText = QStringLiteral("Not enough memory to record.");
      Release();
      return false;
    }
  }
  FFill = 0;
  std::memcpy(Fill(), header, 16);
  bufferused = 16;
  FFillOffset = 0;
  FOnDisk = 16;
  FWrittenOffset = 0;
  FWrittenBytes = 0;
  FBatchStart = 16;
  FEnded.clear();
  FDisk.Start(FFd);
  Encoder = std::move(encoder);
  NextIsKeyframe = true;
  CurrentFrameId = 1;
  BatchFirstId = 1;
  NrFrames = 0;
  FFrames.assign(10000, TFrameHeader{});
  return true;
}

void TVideoWriterQVC::Fail(int AError) {
  if (FFailed) return;
  FFailed = true;
  ReportWriteError(AError);
}

void TVideoWriterQVC::ReportWriteError(int AError) {
  ErrorNumber = AError != 0 ? AError : EIO;
  ErrorText = QStringLiteral("Cannot write the file \"%1\": %2")
                  .arg(FFileName + QStringLiteral(".qvf"), SystemText(ErrorNumber));
}

void TVideoWriterQVC::CloseBatch() {
  const int64_t end = FFillOffset + int64_t(bufferused);
  if (end == FBatchStart) return;
  FEnded.push_back({FBatchStart, end, BatchFirstId});
  FBatchStart = end;
  BatchFirstId = CurrentFrameId;
}

bool TVideoWriterQVC::WriteBuffer() {
  CloseBatch();
  if (!Settle()) return false;
  const size_t n = FDisk.Direct() ? bufferused / kAlign * kAlign : bufferused;
  if (n == 0) return true;
  uint8_t* full = Fill();
  FFill ^= 1;
  std::memcpy(Fill(), full + n, bufferused - n);
  FPending = true;
  FWrittenOffset = FFillOffset;
  FWrittenBytes = n;
  FDisk.Begin(full, n, FFillOffset);
  FFillOffset += int64_t(n);
  bufferused -= n;
  return true;
}

bool TVideoWriterQVC::Settle() {
  if (!FPending) return !FFailed;
  FPending = false;
  const int error = FDisk.Wait();
  if (error == 0) {
    FOnDisk = FWrittenOffset + int64_t(FWrittenBytes);
    std::erase_if(FEnded, [this](const TBatch& b) { return b.End <= FOnDisk; });
    return true;
  }
  Fail(error);
  // Whatever part of the write landed is written again below, or cut off; the header's room, all
  // zeros, was written at the start.
  FOnDisk = std::max<int64_t>(FWrittenOffset, 16);
  KeepEndedBatches();
  return false;
}

int TVideoWriterQVC::WriteRange(int64_t AFrom, int64_t ATo) {
  // The other buffer holds [FWrittenOffset, FFillOffset), the filling one what follows.
  if (AFrom < FFillOffset) {
    if (AFrom < FWrittenOffset) return EIO;
    const int64_t to = std::min(ATo, FFillOffset);
    const uint8_t* other = FBuffers[FFill ^ 1].get() + (AFrom - FWrittenOffset);
    if (const int error = TBatchDiskWriter::WriteAll(FFd, other, size_t(to - AFrom), AFrom)) return error;
    AFrom = to;
  }
  if (AFrom >= ATo) return 0;
  return TBatchDiskWriter::WriteAll(FFd, Fill() + (AFrom - FFillOffset), size_t(ATo - AFrom), AFrom);
}

bool TVideoWriterQVC::KeepEndedBatches() {
  // Through the page cache from here on: the file's end need not lie on a block.
  FDisk.Stop();
  int firstLost = BatchFirstId;
  bool ok = true;
  for (const TBatch& b : FEnded) {
    if (b.End <= FOnDisk) continue;
    if (const int error = WriteRange(FOnDisk, b.End)) {
      Fail(error);
      // The batch goes whole, also a part of it written before.
      FOnDisk = b.Start;
      firstLost = b.FirstId;
      ok = false;
      break;
    }
    FOnDisk = b.End;
  }
  FEnded.clear();
  if (ftruncate(FFd, off_t(FOnDisk)) != 0 && ok) Fail(errno);
  if (FFailed) {
    // What was not kept is forgotten; the open batch with it.
    for (int id = firstLost; id < CurrentFrameId; ++id) FFrames[size_t(id)] = TFrameHeader{};
    CurrentFrameId = firstLost;
    BatchFirstId = firstLost;
    FFillOffset = FOnDisk;
    FBatchStart = FOnDisk;
    bufferused = 0;
    return false;
  }
  return true;
}

int TVideoWriterQVC::AddFrame(const uint8_t* PSrc, ptrdiff_t Stride, int TimeMs, const uint8_t* PPrevious) {
  if (FFailed) return -1;
  if (!Encoder) return 0;
  // A write that failed ends the recording as soon as it is seen.
  if (FPending && FDisk.Done() && !Settle()) return -1;
  // The buffer was sized from MaxBytes at the start; should MaxBytes have grown since, a batch
  // ends early rather than let the next frame run past the buffer.
  if (FBufferSize - bufferused < Encoder->MaxFrameSize() + 4 && !EndBatch()) return -1;
  int size = Encoder->Encode(NextIsKeyframe, PSrc, Stride, Fill() + bufferused, PPrevious);
  if (size == 0) return 0;
  if (CurrentFrameId >= int(FFrames.size())) FFrames.resize(FFrames.size() + 600);
  FFrames[CurrentFrameId] = {CurrentFrameId, NextIsKeyframe, TimeMs, FFillOffset + int64_t(bufferused), size};
  ++CurrentFrameId;
  NextIsKeyframe = false;
  PutU32(Fill() + bufferused + size, uint32_t(TimeMs));
  bufferused += size_t(size) + 4;
  ++NrFrames;
  const int64_t batchBytes = FFillOffset + int64_t(bufferused) - FBatchStart;
  if ((batchBytes > int64_t(std::max(MaxBytes, 0)) || NrFrames >= MaxNrFrames) && !EndBatch()) return -1;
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
  const int64_t indexOffset = FOnDisk;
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
  int error = TBatchDiskWriter::WriteAll(FFd, index.data(), index.size(), indexOffset);
  if (error == 0) error = TBatchDiskWriter::WriteAll(FFd, header, 16, 0);
  if (error != 0 && !FFailed) ReportWriteError(error);
  return error == 0;
}

bool TVideoWriterQVC::StopWrite(int LastTimeMs) {
  if (!Encoder || FFd < 0) {
    Release();
    return false;
  }
  Encoder->StopEncode();
  Encoder.reset();
  // The last batch, after the write under way, through the page cache.
  bool ok = !FFailed;
  if (ok) {
    CloseBatch();
    ok = Settle() && KeepEndedBatches();
  }
  FDisk.Stop();
  // The index, also of what a failed file kept: it makes the file whole. Without room for it the
  // file stays without one, and the reader finds the frames itself.
  if (!WriteIndex(LastTimeMs)) {
    ok = false;
    // At best: the reader finds the frames of a file without an index either way.
    (void)!ftruncate(FFd, off_t(FOnDisk));
  }
  Release();
  FFrames.clear();
  return ok;
}

bool TVideoWriterQVC::Recovery(const QString&) { return false; }
