/*
 * Keeps a cursor track on disk in a form that reads whole after each completed step. Rewrite
 * builds the complete image in memory (shape count, shapes, record count, records), writes it to a
 * temporary file and renames that over the target. Append then extends the same open file in
 * place, relying on the handle, record count and count offset Rewrite left behind. New shapes
 * therefore need a Rewrite, since they lie before the records. After a failure Append refuses
 * until a Rewrite succeeds.
 */
#include "recording/UCursorTrackFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/media/MediaTypes.h"

namespace {

constexpr int64_t kShapeHeader = 28;
// Five 4-byte fields; Append computes file offsets from this, so it must match what PutRecords
// emits.
constexpr int64_t kRecordSize = 20;

void PutI32(QByteArray& AData, int32_t AValue) {
  char b[4];
  qToLittleEndian(AValue, b);
  AData.append(b, 4);
}

void PutU32(QByteArray& AData, uint32_t AValue) {
  char b[4];
  qToLittleEndian(AValue, b);
  AData.append(b, 4);
}

void PutRecords(QByteArray& AData, const TCursorRecord* ARecords, int32_t ACount) {
  for (int32_t i = 0; i < ACount; ++i) {
    const TCursorRecord& r = ARecords[i];
    PutI32(AData, r.Time);
    PutI32(AData, r.Position.X);
    PutI32(AData, r.Position.Y);
    PutU32(AData, r.Buttons);
    PutI32(AData, r.Pointer);
  }
}

int64_t ShapesSize(const TPointersArray& AShapes) {
  int64_t size = 0;
  for (const auto& s : AShapes) size += kShapeHeader + s.PointerShapeBufferSize;
  return size;
}

}  // namespace

TCursorTrackFile::~TCursorTrackFile() { Close(); }

// Keeps only the first failure, so later ones don't hide the cause. The constant false lets
// callers return it directly.
bool TCursorTrackFile::Fail(int AErrno) {
  if (FError == 0) {
    FError = HResultFromErrno(AErrno);
    if (FError == S_OK) FError = E_FAIL;
    FErrorText = QStringLiteral("Cannot write %1: %2").arg(FFileName, QString::fromLocal8Bit(std::strerror(AErrno)));
  }
  return false;
}

// pwrite may store fewer bytes than asked, so the loop goes on with the rest; a zero result is
// reported as a full disk.
bool TCursorTrackFile::WriteAt(int AHandle, int64_t AOffset, const char* AData, size_t ASize) {
  while (ASize > 0) {
    const ssize_t n = ::pwrite(AHandle, AData, ASize, off_t(AOffset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
    AData += n;
    AOffset += n;
    ASize -= size_t(n);
  }
  return true;
}

bool TCursorTrackFile::Open(const QString& AFileName) {
  Close();
  FFileName = QFileInfo(AFileName).absoluteFilePath();
  FError = 0;
  FErrorText.clear();
  return Rewrite({}, nullptr, 0);
}

bool TCursorTrackFile::Append(const TCursorRecord* ARecords, int32_t ACount) {
  if (FHandle < 0 || Failed()) return false;
  if (ACount <= 0) return true;
  // The records first, then their count: a file cut between the two still reads, without them.
  QByteArray records;
  PutRecords(records, ARecords, ACount);
  // With one shape of 4096 bytes FCountAt is 4 + 28 + 4096 = 4128, so after 10 records the next
  // goes to 4132 + 200 = 4332.
  if (!WriteAt(FHandle, FCountAt + 4 + int64_t(FRecords) * kRecordSize, records.constData(), size_t(records.size())))
    return false;
  QByteArray count;
  PutI32(count, FRecords + ACount);
  if (!WriteAt(FHandle, FCountAt, count.constData(), 4)) return false;
  FRecords += ACount;
  return true;
}

bool TCursorTrackFile::Rewrite(const TPointersArray& AShapes, const TCursorRecord* ARecords, int32_t ACount) {
  if (FFileName.isEmpty()) return false;
  QByteArray data;
  data.reserve(qsizetype(8 + ShapesSize(AShapes) + int64_t(ACount) * kRecordSize));
  PutI32(data, int32_t(AShapes.size()));
  for (const auto& s : AShapes) {
    PutU32(data, s._Type);
    PutU32(data, s.Width);
    PutU32(data, s.Height);
    PutU32(data, s.Pitch);
    PutI32(data, s.HotSpot.X);
    PutI32(data, s.HotSpot.Y);
    PutU32(data, s.PointerShapeBufferSize);
    data.append(s.PointerShapeBuffer.constData(), qsizetype(s.PointerShapeBufferSize));
  }
  const int64_t countAt = data.size();
  PutI32(data, ACount);
  PutRecords(data, ARecords, ACount);

  // The temporary file sits beside the target because rename can't cross file systems; until it
  // succeeds, the old file and FHandle stay as they were.
  QByteArray pattern = QFile::encodeName(FFileName) + ".XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  const HRESULT before = FError;
  const bool written = WriteAt(fd, 0, data.constData(), size_t(data.size())) && ::fchmod(fd, 0644) == 0;
  if (!written || ::rename(pattern.constData(), QFile::encodeName(FFileName).constData()) != 0) {
    if (written) Fail(errno);
    ::close(fd);
    ::unlink(pattern.constData());
    return false;
  }
  if (FHandle >= 0) ::close(FHandle);
  // The descriptor follows the file through the rename, so Append writes to the new track.
  FHandle = fd;
  FShapes = AShapes.size();
  FRecords = ACount;
  FCountAt = countAt;
  // A track written whole after a failure is whole again.
  if (before != 0) {
    FError = 0;
    FErrorText.clear();
  }
  return true;
}

void TCursorTrackFile::Close() {
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
}
