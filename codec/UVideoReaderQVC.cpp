/*
 * Gives the picture for a time by decoding only the frames that the one already held in the
 * decoder doesn't cover. Opening builds a table whose entries count from 1, from the index or else
 * by walking the frames, then adds end times and groups and starts the decoder. GetFrame looks the
 * time up there, reads the frames through ReadAt and feeds them to the decoder. LastFrameId ties
 * the two together: it names the entry whose picture the decoder holds, and 0 means none, so
 * decoding must start at a keyframe.
 */
#include "codec/UVideoReaderQVC.h"

#include <QFile>
#include <algorithm>
#include <cstring>

#include "codec/UCodecFormat.h"

using namespace codec;

namespace {
// Two 64-bit numbers: the index's offset and its size, both 0 until a recording is finished.
constexpr int64_t kHeaderSize = 16;
// Before the entries: 8 bytes of magic, width 4, height 4, quality 1, duration 4 and frame count
// 4.
constexpr int64_t kIndexHead = 25;
// Per frame: id 4, keyframe flag 1, begin time 4, offset 8 and size 4.
constexpr int64_t kEntrySize = 21;
}  // namespace

TVideoReaderQVC::~TVideoReaderQVC() {
  if (videodecoder) videodecoder->StopDecode();
}

bool TVideoReaderQVC::Fail(const QString& AText) {
  ErrorText = AText;
  FIsValid = false;
  return false;
}

// Positions count from the start of the stream, not of the device. The limit is tested by
// subtraction so that adding FFileOffset cannot overflow, and a short read counts as a failure.
bool TVideoReaderQVC::ReadAt(int64_t APos, void* ADst, int64_t ASize) {
  if (APos < 0 || ASize < 0 || APos > INT64_MAX - FFileOffset) return false;
  return fsin->seek(FFileOffset + APos) && fsin->read(static_cast<char*>(ADst), ASize) == ASize;
}

void TVideoReaderQVC::OpenFile(const QString& AFileName, int64_t AFileOffset, uint32_t) {
  auto file = std::make_unique<QFile>(AFileName);
  if (!file->open(QIODevice::ReadOnly)) {
    FIsValid = false;
    ErrorText = QStringLiteral("Cannot open \"%1\": %2").arg(AFileName, file->errorString());
    return;
  }
  OpenDevice(std::move(file), AFileOffset);
}

// FIsValid turns true only as the last step, so each early return leaves a reader that GetFrame
// ignores.
void TVideoReaderQVC::OpenDevice(std::unique_ptr<QIODevice> ADevice, int64_t AFileOffset) {
  FIsValid = false;
  ErrorText.clear();
  FFrames.clear();
  FNrFrames = 0;
  videodecoder.reset();
  LastFrameId = 0;
  FRecovered = false;
  fsin = std::move(ADevice);
  FFileOffset = AFileOffset;
  if (!fsin || !fsin->isOpen()) {
    Fail(QStringLiteral("The recording cannot be read."));
    return;
  }
  const int64_t fileSize = fsin->size();
  if (AFileOffset < 0 || fileSize < AFileOffset) {
    Fail(QStringLiteral("The recording is shorter than its start offset."));
    return;
  }
  const int64_t streamSize = fileSize - AFileOffset;
  if (!LoadIndex(streamSize)) {
    // An unfinished or damaged index: the frames themselves say where they are.
    QString why = ErrorText;
    if (!ScanFrames(streamSize)) {
      if (ErrorText.isEmpty()) ErrorText = why;
      FIsValid = false;
      return;
    }
    FRecovered = true;
  }
  // End times, keyframe groups, the first usable frame.
  int key = 0;
  FFirstKey = 0;
  for (int i = 1; i <= FNrFrames; ++i) {
    TFrame& f = FFrames[i];
    if (f.Keyframe) key = i;
    // Entries before the first keyframe get group 0; they cannot be decoded, and GetFrame keeps
    // away from them through FFirstKey.
    f.KeyFrameId = key;
    if (key && !FFirstKey) FFirstKey = i;
    // A frame is shown until the millisecond before the next begins: with begins 0 and 40 the
    // first ends at 39. Two equal begin times leave the earlier frame an empty span.
    if (i > 1) FFrames[i - 1].EndTimeMs = f.BeginTimeMs - 1;
  }
  if (FNrFrames > 0) FFrames[FNrFrames].EndTimeMs = FFrames[FNrFrames].BeginTimeMs;
  // Entry 0 is a placeholder that keeps table positions equal to frame numbers; its times of -1
  // match no request.
  FFrames[0] = TFrame{0, false, -1, -1, 0, 0, 0};
  if (FNrFrames > 0 && !FFirstKey) {
    Fail(QStringLiteral("The recording has no keyframe."));
    return;
  }
  if (FDurationMs > 0) {
    // Frames per second, rounded half to even.
    const int64_t num = int64_t(FNrFrames) * 1000, den = FDurationMs;
    int64_t q = num / den, r = num % den;
    // 25 frames in 2000 ms are 12.5, a tie that stays at the even 12; 27 frames are 13.5 and go up
    // to 14.
    if (2 * r > den || (2 * r == den && (q & 1))) ++q;
    FFramePS = uint32_t(q);
  }
  videodecoder = std::make_unique<TVideoDecoder>();
  videodecoder->MultiThread = true;
  if (!videodecoder->StartDecode(FWidth, FHeight, FQStep)) {
    Fail(videodecoder->ErrorText);
    videodecoder.reset();
    return;
  }
  LastFrameId = 0;
  FIsValid = true;
}

bool TVideoReaderQVC::LoadIndex(int64_t AStreamSize) {
  uint8_t header[kHeaderSize];
  if (AStreamSize < kHeaderSize || !ReadAt(0, header, kHeaderSize))
    return Fail(QStringLiteral("The recording has no header."));
  const uint64_t indexOffset = GetU64(header), indexSize = GetU64(header + 8);
  if (indexOffset == 0 && indexSize == 0) return Fail(QStringLiteral("The recording was not finished."));
  // The size is compared with what remains after the offset, because the sum of two 64-bit values
  // from the file could wrap around.
  if (indexSize < uint64_t(kIndexHead) || indexOffset < uint64_t(kHeaderSize) || indexOffset > uint64_t(AStreamSize) ||
      indexSize > uint64_t(AStreamSize) - indexOffset)
    return Fail(QStringLiteral("The index of the recording lies outside the file."));
  std::vector<uint8_t> index(indexSize);
  if (!ReadAt(int64_t(indexOffset), index.data(), int64_t(indexSize)))
    return Fail(QStringLiteral("The index of the recording cannot be read."));
  const uint8_t* p = index.data();
  const uint32_t w = GetU32(p + 8), h = GetU32(p + 12), n = GetU32(p + 21);
  if (w < 1 || h < 1 || w > uint32_t(kMaxPictureWidth) || h > uint32_t(kMaxPictureHeight))
    return Fail(QStringLiteral("The recording's picture size %1 x %2 cannot be read.").arg(w).arg(h));
  if (p[16] > kMaxQStep) return Fail(QStringLiteral("The recording's quality level %1 is unknown.").arg(p[16]));
  // Dividing the space left bounds the count before the table is allocated from it.
  if (uint64_t(n) > (indexSize - kIndexHead) / kEntrySize)
    return Fail(QStringLiteral("The index of the recording lists more frames than it holds."));
  FWidth = int(w);
  FHeight = int(h);
  FQStep = p[16];
  FDurationMs = int(std::min<uint32_t>(GetU32(p + 17), INT32_MAX));
  const uint64_t maxFrame = MaxFrameBytes(FWidth, FHeight);
  // Filled apart from FFrames, so a bad entry halfway leaves no partial table behind.
  TAFrame frames(size_t(n) + 1);
  const uint8_t* e = p + kIndexHead;
  for (uint32_t i = 1; i <= n; ++i, e += kEntrySize) {
    TFrame& f = frames[i];
    f.Id = int(std::min<uint32_t>(GetU32(e), INT32_MAX));
    f.Keyframe = e[4] != 0;
    f.BeginTimeMs = int(std::min<uint32_t>(GetU32(e + 5), INT32_MAX));
    const uint64_t offset = GetU64(e + 9), size = GetU32(e + 17);
    // A frame must lie wholly between the header and the index, and be no larger than this picture
    // size can produce.
    if (offset < uint64_t(kHeaderSize) || size < uint64_t(kFrameHeaderSize) || size > maxFrame ||
        offset > indexOffset || size > indexOffset - offset)
      return Fail(QStringLiteral("Frame %1 of the index lies outside the recording.").arg(i));
    f.Offset = int64_t(offset);
    f.Size = int(size);
  }
  FFrames = std::move(frames);
  FNrFrames = int(n);
  return true;
}

// Walks records of a frame, whose first field is its size, followed by a 4-byte time. The first
// record that doesn't fit ends the walk, and the whole frames before it are kept.
bool TVideoReaderQVC::ScanFrames(int64_t AStreamSize) {
  TAFrame frames(1);
  int64_t pos = kHeaderSize;
  uint32_t w = 0, h = 0;
  int q = -1;
  int lastTime = 0;
  uint8_t head[kFrameHeaderSize];
  while (pos + kFrameHeaderSize + 4 <= AStreamSize && frames.size() <= size_t(INT32_MAX - 1)) {
    if (!ReadAt(pos, head, kFrameHeaderSize)) break;
    const uint32_t size = GetU32(head);
    // Zeros that pad the end of a file cut short fail the magic test and so end the walk.
    if (std::memcmp(head + 4, kMagic, 8) != 0 || size < uint32_t(kFrameHeaderSize)) break;
    const uint32_t fw = GetU32(head + 13), fh = GetU32(head + 17);
    // The first frame sets size and quality for all that follow, since one decoder setup serves
    // the whole recording.
    if (q < 0) {
      if (fw < 1 || fh < 1 || fw > uint32_t(kMaxPictureWidth) || fh > uint32_t(kMaxPictureHeight) ||
          head[21] > kMaxQStep)
        break;
      w = fw;
      h = fh;
      q = head[21];
    } else if (fw != w || fh != h || head[21] != q) {
      break;
    }
    if (size > MaxFrameBytes(int(w), int(h)) || int64_t(size) + 4 > AStreamSize - pos) break;
    uint8_t time[4];
    if (!ReadAt(pos + size, time, 4)) break;
    TFrame f;
    f.Id = int(frames.size());
    f.Keyframe = head[12] != 0;
    f.BeginTimeMs = int(std::min<uint32_t>(GetU32(time), INT32_MAX));
    f.Offset = pos;
    f.Size = int(size);
    lastTime = f.BeginTimeMs;
    frames.push_back(f);
    pos += int64_t(size) + 4;
  }
  if (frames.size() == 1) return Fail(QStringLiteral("The recording holds no whole frame."));
  FWidth = int(w);
  FHeight = int(h);
  FQStep = q;
  FFrames = std::move(frames);
  FNrFrames = int(FFrames.size()) - 1;
  // The stop time was never written; the last frame's time stands in for it.
  FDurationMs = std::max(lastTime, 1);
  ErrorText.clear();
  return true;
}

int TVideoReaderQVC::GetBeginTime(int AIndex) const {
  if (AIndex >= 0 && AIndex < FNrFrames) return FFrames[size_t(AIndex)].BeginTimeMs;
  return 0;
}

// Binary search for the last entry beginning at or before the time, 0 when there is none; begin
// times must ascend. With begins 0, 40 and 80, time 50 tries entry 2, then 3, and returns 2.
int TVideoReaderQVC::FindFrame(int ATimeMs) const {
  int lo = 1, hi = FNrFrames;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    if (ATimeMs < FFrames[mid].BeginTimeMs)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return hi;
}

void TVideoReaderQVC::GetFrame(uint32_t, int ATimeMs, uint8_t* PDst) {
  if (!FIsValid || !fsin || !videodecoder || FNrFrames == 0 || !PDst) return;
  int t = ATimeMs;
  // Times outside the recording show its first decodable or its last picture.
  t = std::max(t, FFrames[FFirstKey].BeginTimeMs);
  t = std::min(t, FFrames[FNrFrames].EndTimeMs);
  // The decoder still holds this picture, so nothing is read.
  if (LastFrameId > 0 && FFrames[LastFrameId].BeginTimeMs <= t && t <= FFrames[LastFrameId].EndTimeMs) {
    videodecoder->GetArgb(PDst);
    return;
  }
  int idx = std::max(FindFrame(t), FFirstKey);
  int start = FFrames[idx].KeyFrameId;
  // Going forward within a group continues from the decoder's state. With the keyframe at 1 and
  // entry 5 decoded, entry 8 takes 6 to 8, while entry 3 starts again at 1.
  if (LastFrameId > 0 && idx >= LastFrameId + 1 && FFrames[idx].KeyFrameId == FFrames[LastFrameId].KeyFrameId)
    start = LastFrameId + 1;
  for (int i = start; i <= idx; ++i) {
    const TFrame& f = FFrames[i];
    if (psrc.size() < size_t(f.Size)) psrc.resize(size_t(f.Size));
    ++DecodeCount;
    if (!ReadAt(f.Offset, psrc.data(), f.Size) || !videodecoder->DecodeToCoef(psrc.data(), size_t(f.Size))) {
      // The decoder's state is unknown now; the next request starts from a keyframe.
      LastFrameId = 0;
      return;
    }
  }
  // Conversion to pixels waits until the last frame is in, as the pictures passed on the way are
  // not shown.
  videodecoder->DecodeToArgb();
  videodecoder->GetArgb(PDst);
  LastFrameId = idx;
}
