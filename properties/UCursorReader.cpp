#include "properties/UCursorReader.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/UKLimits.h"
#include "model/UKObject.h"
#include "model/UKPaintModels.h"

namespace {

constexpr int64_t ShapeHeaderSize = 28;  // six 32-bit values and the buffer size
constexpr int64_t RecordSize = 20;

int32_t I32(const char* P) { return qFromLittleEndian<int32_t>(P); }

// A shape is drawn from Width x Height rows of Width x 4 bytes; one whose size its pixels do not
// back, or that is larger than any pointer, would only make a bitmap for nothing.
bool ShapeIsDrawable(const TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& AShape) {
  return AShape.Width > 0 && AShape.Height > 0 && AShape.Width <= uint32_t(limits::kMaxCursorShapeSide) &&
         AShape.Height <= uint32_t(limits::kMaxCursorShapeSide) &&
         uint64_t(AShape.Width) * AShape.Height * 4 <= uint64_t(AShape.PointerShapeBuffer.size());
}
uint32_t U32(const char* P) { return qFromLittleEndian<uint32_t>(P); }

// X_a + (t - T_a) * (X_b - X_a) / (T_b - T_a), truncated. t lies in [T_a, T_b), so the result lies
// between both coordinates; it is worked out in double so that no intermediate can overflow.
int32_t Interpolate(int32_t AFrom, int32_t ATo, int64_t AElapsed, int64_t ASpan) {
  const double v = double(AFrom) + double(AElapsed) * (double(ATo) - double(AFrom)) / double(ASpan);
  const double t = std::trunc(v);
  return int32_t(std::clamp(t, double(std::min(AFrom, ATo)), double(std::max(AFrom, ATo))));
}

}  // namespace

bool TCursorReader::Fail(const QString& AText) {
  FCursors.clear();
  FNrCursors = 0;
  FPointers.clear();
  FDurationMs = 0;
  FClicks.clear();
  FNrClicks = 0;
  ErrorText = AText;
  return false;
}

bool TCursorReader::OpenFile(const QString& AFileName, int64_t AFileOffset) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    return Fail(QStringLiteral("Cannot open the cursor track \"%1\": %2").arg(AFileName, file.errorString()));
  return OpenDevice(file, AFileOffset);
}

bool TCursorReader::OpenDevice(QIODevice& ADevice, int64_t AFileOffset) {
  Fail(QString());
  const int64_t size = ADevice.size();
  if (AFileOffset < 0 || AFileOffset > size || !ADevice.seek(AFileOffset))
    return Fail(QStringLiteral("The cursor track is shorter than its start offset."));
  int64_t left = size - AFileOffset;
  auto read = [&](char* ADst, int64_t ACount) {
    if (ACount > left || ADevice.read(ADst, ACount) != ACount) return false;
    left -= ACount;
    return true;
  };

  char word[4];
  if (!read(word, 4)) return Fail(QStringLiteral("The cursor track has no shape count."));
  const int32_t nrShapes = I32(word);
  if (nrShapes < 0 || nrShapes > left / ShapeHeaderSize)
    return Fail(QStringLiteral("The cursor track lists %1 pointer shapes, more than it holds.").arg(nrShapes));
  TPointersArray pointers(static_cast<size_t>(nrShapes));
  for (int32_t i = 0; i < nrShapes; ++i) {
    char h[ShapeHeaderSize];
    if (!read(h, ShapeHeaderSize))
      return Fail(QStringLiteral("Pointer shape %1 of the cursor track is cut off.").arg(i));
    TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& s = pointers[size_t(i)];
    s._Type = U32(h);
    s.Width = U32(h + 4);
    s.Height = U32(h + 8);
    s.Pitch = U32(h + 12);
    s.HotSpot = {I32(h + 16), I32(h + 20)};
    s.PointerShapeBufferSize = U32(h + 24);
    if (int64_t(s.PointerShapeBufferSize) > left)
      return Fail(QStringLiteral("Pointer shape %1 of the cursor track is cut off.").arg(i));
    s.PointerShapeBuffer.resize(qsizetype(s.PointerShapeBufferSize));
    if (!read(s.PointerShapeBuffer.data(), s.PointerShapeBufferSize))
      return Fail(QStringLiteral("Pointer shape %1 of the cursor track cannot be read.").arg(i));
    // Kept in its place, so that the samples' indices still hold, but as no pointer.
    if (!ShapeIsDrawable(s)) s = TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX();
  }

  if (!read(word, 4)) return Fail(QStringLiteral("The cursor track has no sample count."));
  const int32_t nrRecords = I32(word);
  if (nrRecords < 0 || nrRecords > left / RecordSize)
    return Fail(QStringLiteral("The cursor track lists %1 samples, more than it holds.").arg(nrRecords));
  QByteArray bytes(qsizetype(nrRecords * RecordSize), Qt::Uninitialized);
  if (!read(bytes.data(), bytes.size())) return Fail(QStringLiteral("The samples of the cursor track cannot be read."));

  TCursorArray cursors(static_cast<size_t>(nrRecords));
  TCursorArray clicks;
  for (int32_t i = 0; i < nrRecords; ++i) {
    const char* p = bytes.constData() + int64_t(i) * RecordSize;
    TCursorRecord& r = cursors[size_t(i)];
    r.Time = I32(p);
    r.Position = {I32(p + 4), I32(p + 8)};
    r.Buttons = U32(p + 12);
    r.Pointer = I32(p + 16);
    if (r.Buttons == LeftClickButtons || r.Buttons == RightClickButtons) clicks.push_back(r);
  }

  FPointers = std::move(pointers);
  FCursors = std::move(cursors);
  FNrCursors = nrRecords;
  FClicks = std::move(clicks);
  FNrClicks = int32_t(FClicks.size());
  FDurationMs = FCursors.empty() ? 0 : FCursors.back().Time;
  return true;
}

bool TCursorReader::GetCursor(int ATimeMs, TCursorRecord& ACursor, TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& APointer,
                              int& ALastLCTime, TCursorRecord& ALastLCcursor, int& ALastRCTime,
                              TCursorRecord& ALastRCcursor) const {
  ALastLCTime = -1;
  ALastRCTime = -1;
  APointer = TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX();
  const int n = FNrCursors;
  if (n == 0) return false;

  // The last sample at or before the time.
  int lo = 0, hi = n - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (ATimeMs < FCursors[size_t(mid)].Time)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  const int b = hi;
  if (b < 0) {
    // Before the first sample: where the cursor was first seen, without clicks.
    ACursor = FCursors.front();
  } else {
    ACursor = FCursors[size_t(b)];
    if (b < n - 1) {
      const TCursorRecord& from = FCursors[size_t(b)];
      const TCursorRecord& to = FCursors[size_t(b) + 1];
      if (to.Time != from.Time) {
        const int64_t elapsed = int64_t(ATimeMs) - from.Time, span = int64_t(to.Time) - from.Time;
        ACursor.Position.X = Interpolate(from.Position.X, to.Position.X, elapsed, span);
        ACursor.Position.Y = Interpolate(from.Position.Y, to.Position.Y, elapsed, span);
      }
    }
  }

  // -2 (hidden), -1 (none known yet) and indices past the stored shapes draw no pointer.
  const int32_t k = ACursor.Pointer;
  const int64_t index = k < -2 ? 0 : k;
  if (index >= 0 && index < int64_t(FPointers.size())) APointer = FPointers[size_t(index)];

  // A click is reported for about a second after it, and never at or after the last sample.
  if (b >= 0 && b < n - 1) {
    auto lastClick = [&](uint32_t AButtons, int& ATime, TCursorRecord& ARecord) {
      for (int c = b; c > 0; --c) {
        const TCursorRecord& r = FCursors[size_t(c)];
        if (r.Buttons == AButtons) {
          ATime = r.Time;
          ARecord = r;
          return;
        }
        if (int64_t(FCursors[size_t(b)].Time) - r.Time > 1000) return;
      }
    };
    lastClick(LeftClickButtons, ALastLCTime, ALastLCcursor);
    lastClick(RightClickButtons, ALastRCTime, ALastRCcursor);
  }
  return true;
}

void RegisterCursorClicks() {
  EditorView.CursorClicks = [](const TKObject* AObject) {
    std::vector<int32_t> times;
    if (!AObject || !AObject->CursorReader) return times;
    const TCursorArray& clicks = AObject->CursorReader->Clicks();
    times.reserve(clicks.size());
    for (const TCursorRecord& c : clicks) times.push_back(c.Time);
    // A track out of order must not break the timeline's search.
    std::sort(times.begin(), times.end());
    return times;
  };
}
