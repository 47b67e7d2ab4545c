#include "recording/UCursorRecorder.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/SystemInfo.h"
#include "recording/UCursorTrackFile.h"

namespace {

constexpr int32_t kGrowBy = 1000;         // records reserved at a time
constexpr uint32_t kTransitions = 0x3FF;  // the ten button transition flags
constexpr uint32_t kDuplicationMonochrome = 1;
constexpr uint32_t kDuplicationColor = 2;

// The track is written as often as the screen file hears that the screen stayed still: a quarter of
// the backup time (a second when none is given), so that a crash loses as little of either.
int TrackWriteEveryMs(int ABackupTimeMs) {
  const int backup = ABackupTimeMs > 0 ? ABackupTimeMs : 1000;
  return std::clamp(backup / 4, 50, 1000);
}

bool SameShape(const TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& A, const TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& B) {
  return A._Type == B._Type && A.Width == B.Width && A.Height == B.Height && A.Pitch == B.Pitch &&
         A.HotSpot.X == B.HotSpot.X && A.HotSpot.Y == B.HotSpot.Y &&
         A.PointerShapeBufferSize == B.PointerShapeBufferSize && A.PointerShapeBuffer == B.PointerShapeBuffer;
}

// x + (t − t0) × (x1 − x) / (t1 − t0), the product in integers and the division in floating point,
// truncated.
int32_t Interpolate(int32_t AFrom, int32_t ATo, int64_t AElapsed, int64_t ASpan) {
  const int64_t product = AElapsed * (int64_t(ATo) - AFrom);
  return int32_t(AFrom + int64_t(std::trunc(double(product) / double(ASpan))));
}

}  // namespace

int CursorSamplingIntervalMs(int AFramePS) {
  if (AFramePS <= 0) return 30;
  // 200 frames per second and more would give no pause at all, or a negative one.
  return std::max(1, 1000 / AFramePS - 5);
}

bool ConvertDuplicationPointer(const TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& APointer,
                               TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& AShape) {
  const int64_t given = APointer.PointerShapeBuffer.size();
  if (int64_t(APointer.PointerShapeBufferSize) > given) return false;
  if (APointer._Type != kDuplicationMonochrome) {
    AShape = APointer;
    AShape._Type = APointer._Type + 80;
    AShape.PointerShapeBuffer.truncate(qsizetype(APointer.PointerShapeBufferSize));
    return true;
  }
  // AND mask in the upper half of the rows, XOR mask in the lower, one bit per pixel from the top bit.
  const int64_t w = APointer.Width, h = APointer.Height / 2, pitch = APointer.Pitch;
  if (w <= 0 || h <= 0 || w > pitch * 8 || pitch * h * 2 > given || w * h * 4 > INT32_MAX) return false;
  AShape = TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX();
  AShape._Type = kDuplicationMonochrome + 80;
  AShape.Width = uint32_t(w);
  AShape.Height = uint32_t(h);
  AShape.Pitch = uint32_t(w * 4);
  AShape.HotSpot = APointer.HotSpot;
  AShape.PointerShapeBufferSize = uint32_t(w * h * 4);
  AShape.PointerShapeBuffer = QByteArray(qsizetype(w * h * 4), Qt::Uninitialized);
  const auto* mask = reinterpret_cast<const uint8_t*>(APointer.PointerShapeBuffer.constData());
  auto* out = reinterpret_cast<uint8_t*>(AShape.PointerShapeBuffer.data());
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      const uint8_t bit = uint8_t(0x80 >> (x & 7));
      const bool andBit = mask[y * pitch + x / 8] & bit;
      const bool xorBit = mask[(y + h) * pitch + x / 8] & bit;
      uint8_t* p = out + (y * w + x) * 4;
      const uint8_t value = !andBit && xorBit ? 255 : 0;
      p[0] = p[1] = p[2] = value;
      p[3] = andBit && !xorBit ? 0 : 255;
    }
  return true;
}

TCursorRecorderThread::TCursorRecorderThread(TPoint Origin, const QString& OutputFileName, int AFramePs,
                                             int ABackupTimeMs, std::unique_ptr<IPointerSource> ASource)
    : FOrigin(Origin),
      FOutputFileName(OutputFileName),
      FInterval(CursorSamplingIntervalMs(AFramePs)),
      FWriteEveryMs(TrackWriteEveryMs(ABackupTimeMs)),
      FSource(ASource ? std::move(ASource) : CreateXPointerSource()) {
  FCursors.resize(kGrowBy);
  m_lastLC.Time = -1000;
  m_lastRC.Time = -1000;
}

TCursorRecorderThread::~TCursorRecorderThread() { TerminateAndWait(); }

void TCursorRecorderThread::Wake() { FSource->Wake(); }

void TCursorRecorderThread::Execute() {
  m_status = 1;
  if (!FSource->Open()) FNoDisplay = true;
  m_status = 2;
  const int interval = FInterval;
  if (!FOutputFileName.trimmed().isEmpty()) {
    FTrack = std::make_unique<TCursorTrackFile>();
    if (!FTrack->Open(FOutputFileName + QStringLiteral(".qcf"))) FWriteFailure = FTrack->Error();
  }
  m_status = 3;
  int64_t next = MonotonicMs();
  int64_t written = next;
  int64_t looked = next;  // the last look at a still pointer
  bool wasRecording = false;
  bool watching = false;  // the display reports movements
  bool canWatch = true;
  TCursorRecord last;     // the last sample taken
  last.Pointer = -3;      // none yet
  std::vector<uint32_t> buttons;
  while (!Terminated()) {
    const int64_t now = MonotonicMs();
    const bool recording = FRecording.load();
    bool still = Still();
    if (watching && !still) {
      FSource->WatchMotion(false);
      watching = false;
    }
    // A recording that begins (or resumes) is sampled at once, not up to an interval later.
    if (!still && (now >= next || (recording && !wasRecording))) {
      if (recording) {
        try {
          const TCursorRecord r = SampleCursor(0);
          // Where the last sample was: from now on the display tells when the pointer moves. The
          // position is asked once more after the request, so that no movement falls between.
          if (canWatch && r.Position.X == last.Position.X && r.Position.Y == last.Position.Y &&
              r.Pointer == last.Pointer) {
            canWatch = watching = FSource->WatchMotion(true);
            if (watching) {
              FSource->TakeMotion();  // a report from before the request says nothing
              int x = 0, y = 0;
              if (FSource->QueryPointer(x, y) && x - FOrigin.X == r.Position.X && y - FOrigin.Y == r.Position.Y) {
                std::lock_guard<std::mutex> lock(FCS);
                FStill = FRecording.load();
                FStillNext = now + interval;
                still = FStill;
                looked = now;
              }
            }
          }
          last = r;
        } catch (...) {
        }
      }
      next = now + interval;
    }
    wasRecording = recording;
    if (FTrack && !FTrack->Failed() && (now - written >= FWriteEveryMs || now < written)) {
      written = now;
      try {
        WriteTrack(false);
      } catch (...) {
      }
    }
    if (still && (now - looked >= FWriteEveryMs || now < looked)) {
      // A pointer moved without input (a warp) reports no movement: looked at now and then.
      looked = now;
      int x = 0, y = 0;
      if (FSource->QueryPointer(x, y) && (x - FOrigin.X != last.Position.X || y - FOrigin.Y != last.Position.Y)) {
        next = LeaveStill(now);
        still = false;
      }
    }
    buttons.clear();
    // Still: until the next look or write, whichever comes first.
    const int64_t wait =
        still ? std::min(looked, FTrack && !FTrack->Failed() ? written : looked) + FWriteEveryMs - now : next - now;
    // A lost server ends the track here; the file keeps what was recorded.
    if (!FSource->WaitInput(int(std::clamp<int64_t>(wait, 0, still ? FWriteEveryMs : interval)), buttons)) {
      FDisplayLost = true;
      break;
    }
    for (const uint32_t word : buttons) ReceiveCursorInput(word);
    if (still) {
      // A movement or a new shape: sampled again from the next sample's time on.
      uint64_t shown = 0;
      {
        std::lock_guard<std::mutex> lock(FCS);
        shown = m_LastHCursor;
      }
      const uint64_t serial = FSource->CursorSerial();
      if (FSource->TakeMotion() || (serial != 0 && serial != shown)) next = LeaveStill(MonotonicMs());
    }
  }
  if (watching) FSource->WatchMotion(false);
  m_status = 4;
  try {
    SaveCursorFile();
  } catch (...) {
  }
  m_status = 8;
  FSource->Close();
  m_status = 9;
}

void TCursorRecorderThread::StopRecording() {
  std::lock_guard<std::mutex> lock(FCS);
  CountStillSamples(MonotonicMs());
  FRecording.store(false);
  FStill = false;
}

bool TCursorRecorderThread::Still() const {
  std::lock_guard<std::mutex> lock(FCS);
  return FStill;
}

int64_t TCursorRecorderThread::LeaveStill(int64_t ANow) {
  std::lock_guard<std::mutex> lock(FCS);
  CountStillSamples(ANow);
  FStill = false;
  return FStillNext;
}

void TCursorRecorderThread::CountStillSamples(int64_t ANow) {
  if (!FStill || !FRecording.load() || m_nrcursors < 1) return;
  const int64_t start = FStartTime.load(), pause = FTotalPause.load();
  while (FStillNext <= ANow) {
    if (m_nrcursors >= int32_t(FCursors.size())) FCursors.resize(FCursors.size() + kGrowBy);
    TCursorRecord r = FCursors[size_t(m_nrcursors) - 1];
    r.Time = int32_t(FStillNext - start - pause);
    r.Buttons = 0;
    r.Pointer = m_lastPointer;
    FCursors[size_t(m_nrcursors)] = r;
    ++m_nrcursors;
    FStillNext += FInterval;
  }
}

void TCursorRecorderThread::ReceiveCursorInput(uint32_t AButtons) {
  if (!FRecording || Terminated() || !(AButtons & kTransitions)) return;
  try {
    SampleCursor(AButtons);
  } catch (...) {
  }
}

TCursorRecord TCursorRecorderThread::SampleCursor(uint32_t Buttons) {
  std::lock_guard<std::mutex> lock(FCS);
  const int64_t now = MonotonicMs();
  CountStillSamples(now);
  if (m_nrcursors >= int32_t(FCursors.size())) FCursors.resize(FCursors.size() + kGrowBy);
  TCursorRecord r;
  r.Time = m_first ? 0 : int32_t(now - FStartTime.load() - FTotalPause.load());
  m_first = false;
  r.Buttons = Buttons;
  int x = 0, y = 0;
  if (!FSource->QueryPointer(x, y)) x = y = 0;
  r.Position = {x - FOrigin.X, y - FOrigin.Y};
  SelectPointerX(FSource->CursorSerial());
  r.Pointer = m_lastPointer;
  if (Buttons == LeftClickButtons) {
    m_lastLC.Time = r.Time;
    m_lastLC.Position = r.Position;
  } else if (Buttons == RightClickButtons) {
    m_lastRC.Time = r.Time;
    m_lastRC.Position = r.Position;
  }
  FCursors[size_t(m_nrcursors)] = r;
  ++m_nrcursors;
  return r;
}

// The display's cursor ACursor becomes the current shape. Caller holds FCS.
void TCursorRecorderThread::SelectPointerX(uint64_t ACursor) {
  if (ACursor == 0 || ACursor == m_LastHCursor) return;
  for (const auto& [cursor, index] : FCursorShapes)
    if (cursor == ACursor) {
      m_LastHCursor = ACursor;
      m_lastPointer = index;
      return;
    }
  TPointerImage image;
  // Without the picture the current shape stays, and the next sample tries again.
  if (!FSource->CursorImage(image) || image.Width <= 0 || image.Height <= 0) return;
  m_LastHCursor = ACursor;
  TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX raw;
  raw._Type = kDuplicationColor;
  raw.Width = uint32_t(image.Width);
  raw.Height = uint32_t(image.Height);
  raw.Pitch = uint32_t(image.Width) * 4;
  raw.HotSpot = {image.HotX, image.HotY};
  raw.PointerShapeBufferSize = uint32_t(image.Pixels.size());
  raw.PointerShapeBuffer = image.Pixels;
  TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX shape;
  if (!ConvertDuplicationPointer(raw, shape)) return;
  SelectOrAppendPointer(std::move(shape));
  // The picture may already be of a later cursor than the one announced: remember both.
  FCursorShapes.emplace_back(ACursor, m_lastPointer);
  if (image.Serial != ACursor && image.Serial != 0) FCursorShapes.emplace_back(image.Serial, m_lastPointer);
}

void TCursorRecorderThread::AddPointerWin8(const TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& APointer) {
  TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX shape;
  if (!ConvertDuplicationPointer(APointer, shape)) return;
  std::lock_guard<std::mutex> lock(FCS);
  try {
    SelectOrAppendPointer(std::move(shape));
  } catch (...) {
  }
}

// Caller holds FCS.
void TCursorRecorderThread::SelectOrAppendPointer(TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX&& AShape) {
  for (size_t i = 0; i < FPointers.size(); ++i)
    if (SameShape(FPointers[i], AShape)) {
      m_lastPointer = int32_t(i);
      return;
    }
  FPointers.push_back(std::move(AShape));
  m_lastPointer = int32_t(FPointers.size()) - 1;
}

bool TCursorRecorderThread::GetCursor(int ATimeMs, TCursorRecord& ACursor,
                                      TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& APointer, TCursorRecord& ALastLCcursor,
                                      TCursorRecord& ALastRCcursor) {
  ALastLCcursor.Time = -1;
  ALastRCcursor.Time = -1;
  APointer = TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX();
  std::lock_guard<std::mutex> lock(FCS);
  CountStillSamples(MonotonicMs());
  const int32_t n = m_nrcursors;
  if (n < 2) return false;
  ACursor = FCursors[size_t(n) - 1];
  if (m_lastPos >= n) m_lastPos = n - 1;
  if (ATimeMs < FCursors[size_t(m_lastPos)].Time) {
    // An earlier time than last asked: the last record stands, and the next search starts there.
    m_lastPos = n - 1;
  } else {
    for (int32_t i = m_lastPos; i < n - 1; ++i) {
      const TCursorRecord& from = FCursors[size_t(i)];
      const TCursorRecord& to = FCursors[size_t(i) + 1];
      if (from.Time <= ATimeMs && ATimeMs < to.Time) {
        ACursor = from;
        if (m_lastPos > 0 && from.Time != to.Time) {
          const int64_t elapsed = int64_t(ATimeMs) - from.Time, span = int64_t(to.Time) - from.Time;
          ACursor.Position.X = Interpolate(from.Position.X, to.Position.X, elapsed, span);
          ACursor.Position.Y = Interpolate(from.Position.Y, to.Position.Y, elapsed, span);
        }
        m_lastPos = i;
        break;
      }
    }
  }
  ALastLCcursor = m_lastLC;
  ALastRCcursor = m_lastRC;
  if (ACursor.Pointer == -2) return true;  // hidden
  if (ACursor.Pointer == -1) {
    if (FPointers.empty()) return true;
    ACursor.Pointer = 0;
  }
  if (ACursor.Pointer >= 0 && size_t(ACursor.Pointer) < FPointers.size()) APointer = FPointers[size_t(ACursor.Pointer)];
  return true;
}

bool TCursorRecorderThread::WriteTrack(bool AAll) {
  if (!FTrack) return false;
  // Copies taken under the lock; the disk is written without it, so GetCursor never waits for it.
  TPointersArray shapes;
  std::vector<TCursorRecord> records;
  bool whole = AAll || !FTrack->IsOpen();
  {
    std::lock_guard<std::mutex> lock(FCS);
    CountStillSamples(MonotonicMs());
    whole = whole || FPointers.size() != FTrack->Shapes();
    const int32_t from = whole ? 0 : std::min(FTrack->Records(), m_nrcursors);
    records.assign(FCursors.begin() + from, FCursors.begin() + m_nrcursors);
    if (whole) shapes = FPointers;
  }
  const bool ok = whole ? FTrack->Rewrite(shapes, records.data(), int32_t(records.size()))
                        : FTrack->Append(records.data(), int32_t(records.size()));
  if (!ok && FWriteFailure.load() == 0) FWriteFailure = FTrack->Error();
  return ok;
}

void TCursorRecorderThread::SaveCursorFile() {
  if (!FTrack) return;
  m_status = 5;
  m_status = NrCursors();
  // After a failure the whole track is tried once more; when that fails too the file keeps what it
  // held before the failure.
  const bool ok = WriteTrack(FTrack->Failed());
  FTrack->Close();
  if (ok) m_status = 7;
}

QString TCursorRecorderThread::GetStatus() const {
  QString text = FlagsText(FRecording) + QString::number(m_status.load());
  if (FNoDisplay)
    text += QStringLiteral(" no X display");
  else if (Started() && m_status.load() >= 2) {
    if (!FSource->HasButtons()) text += QStringLiteral(" no XInput2");
    if (!FSource->HasShapes()) text += QStringLiteral(" no XFixes");
  }
  if (FDisplayLost) text += QStringLiteral(" X display lost");
  if (const HRESULT hr = FWriteFailure.load())
    text += QStringLiteral(" not written ") + QStringLiteral("%1").arg(uint32_t(hr), 8, 16, QLatin1Char('0')).toUpper();
  return text;
}

int TCursorRecorderThread::NrCursors() {
  std::lock_guard<std::mutex> lock(FCS);
  CountStillSamples(MonotonicMs());
  return m_nrcursors;
}

int TCursorRecorderThread::NrPointers() const {
  std::lock_guard<std::mutex> lock(FCS);
  return int(FPointers.size());
}
