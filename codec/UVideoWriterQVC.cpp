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
constexpr int kDefaultBackupMs = 1000;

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
  FBackupTimeMs = ABackupTimeMs > 0 ? ABackupTimeMs : kDefaultBackupMs;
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
  // the last block of the write before, which is written again with what follows it.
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
  FWrittenEnd = 16;
  FLastStoredMs = -1;
  FWaitingSinceMs = -1;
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
  if (!Settle()) return false;
  FWaitingSinceMs = -1;
  const int64_t end = FFillOffset + int64_t(bufferused);
  if (end <= FOnDisk) return true;
  // Past the page cache a write covers whole blocks: the last one, not yet full, goes filled up with
  // zeros (which a reader of a file cut short takes for its end) and stays in the buffer, to be
  // written again with what follows it.
  size_t n = bufferused, again = 0;
  uint8_t* full = Fill();
  if (FDisk.Direct()) {
    again = bufferused % kAlign;
    n = bufferused - again + (again ? kAlign : 0);
    std::memset(full + bufferused, 0, n - bufferused);
  }
  FFill ^= 1;
  std::memcpy(Fill(), full + (bufferused - again), again);
  FPending = true;
  FWrittenOffset = FFillOffset;
  FWrittenEnd = end;
  FDisk.Begin(full, n, FFillOffset);
  FFillOffset += int64_t(bufferused - again);
  bufferused = again;
  return true;
}

bool TVideoWriterQVC::WriteWhenDue(int TimeMs, bool ANow) {
  if (FWaitingSinceMs < 0 || (!ANow && int64_t(TimeMs) - FWaitingSinceMs < FBackupTimeMs)) return true;
  return WriteBuffer();
}

bool TVideoWriterQVC::Settle() {
  if (!FPending) return !FFailed;
  FPending = false;
  const int error = FDisk.Wait();
  if (error == 0) {
    FOnDisk = FWrittenEnd;
    std::erase_if(FEnded, [this](const TBatch& b) { return b.End <= FOnDisk; });
    return true;
  }
  Fail(error);
  // What the write carried is written again below, or cut off. What came before it is on disk: the
  // block it began with again held the same bytes there.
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
  // The batches before the first one listed are whole on disk.
  int64_t kept = FEnded.empty() ? FBatchStart : FEnded.front().Start;
  int firstLost = FEnded.empty() ? BatchFirstId : FEnded.front().FirstId;
  bool ok = true;
  for (size_t i = 0; i < FEnded.size(); ++i) {
    const TBatch& b = FEnded[i];
    if (b.End > FOnDisk) {
      // A batch goes whole, also the part of it written before.
      if (const int error = WriteRange(std::max(FOnDisk, b.Start), b.End)) {
        Fail(error);
        ok = false;
        break;
      }
      FOnDisk = b.End;
    }
    kept = b.End;
    firstLost = i + 1 < FEnded.size() ? FEnded[i + 1].FirstId : BatchFirstId;
  }
  FEnded.clear();
  // Cut off: a batch that did not fit, and the zeros after the last whole block of a write.
  if (ftruncate(FFd, off_t(kept)) != 0 && ok) Fail(errno);
  FOnDisk = kept;
  if (FFailed) {
    // What was not kept is forgotten; the open batch with it.
    for (int id = firstLost; id < CurrentFrameId; ++id) FFrames[size_t(id)] = TFrameHeader{};
    CurrentFrameId = firstLost;
    BatchFirstId = firstLost;
    FFillOffset = kept;
    FBatchStart = kept;
    bufferused = 0;
    FWaitingSinceMs = -1;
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
  // A file cut short shows the time of its last frame: one that changes nothing goes in when nothing
  // was stored for the backup time, and is written at once.
  const bool keepTime = FLastStoredMs >= 0 && int64_t(TimeMs) - FLastStoredMs >= FBackupTimeMs;
  const bool same = PSrc && PSrc == PPrevious;
  uint8_t* out = Fill() + bufferused;
  int size = 0;
  if (!same || (keepTime && NextIsKeyframe)) size = Encoder->Encode(NextIsKeyframe, PSrc, Stride, out, PPrevious);
  if (size == 0) {
    if (!keepTime) return WriteWhenDue(TimeMs, false) ? 0 : -1;
    size = Encoder->UnchangedFrame(out);
  }
  if (CurrentFrameId >= int(FFrames.size())) FFrames.resize(FFrames.size() + 600);
  FFrames[CurrentFrameId] = {CurrentFrameId, NextIsKeyframe, TimeMs, FFillOffset + int64_t(bufferused), size};
  ++CurrentFrameId;
  NextIsKeyframe = false;
  PutU32(out + size, uint32_t(TimeMs));
  bufferused += size_t(size) + 4;
  ++NrFrames;
  FLastStoredMs = TimeMs;
  if (FWaitingSinceMs < 0) FWaitingSinceMs = TimeMs;
  const int64_t batchBytes = FFillOffset + int64_t(bufferused) - FBatchStart;
  const bool ok = batchBytes > int64_t(std::max(MaxBytes, 0)) || NrFrames >= MaxNrFrames ? EndBatch()
                                                                                          : WriteWhenDue(TimeMs, keepTime);
  return ok ? size : -1;
}

bool TVideoWriterQVC::EndBatch() {
  CloseBatch();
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
