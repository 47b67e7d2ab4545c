#pragma once
// Reader of a recording's cursor track (".qcf"): the pointer shapes seen during the recording and
// the timed cursor samples with the mouse clicks. It answers, for any media time, where the cursor
// was, which shape it had and when the last left and right clicks happened.
//
// The track travels inside shared projects, so every count and size is checked against the bytes
// really there before anything is allocated; a damaged track leaves the reader empty (no pointer).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

class QIODevice;

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

// One sample, 20 bytes in the file.
struct TCursorRecord {
  int32_t Time = 0;      // media time, ms
  TPoint Position;       // in the recording's pixels
  uint32_t Buttons = 0;  // raw mouse button flags; exactly 2 (left up) or 8 (right up) is a click
  int32_t Pointer = 0;   // shape index; -2 hidden, -1 none known yet
};
static_assert(sizeof(TCursorRecord) == 20);

// One pointer shape as the recording stored it. The buffer is exactly PointerShapeBufferSize bytes;
// Width, Height and Pitch are as the file says and must be checked against it before pixels are read.
// The reader keeps a shape whose Width x Height x 4 bytes its buffer does not hold, or whose side is
// beyond the largest pointer, as an empty one (Width and Height 0: nothing to draw).
struct TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX {
  uint32_t _Type = 0;
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t Pitch = 0;
  TPoint HotSpot;
  uint32_t PointerShapeBufferSize = 0;
  QByteArray PointerShapeBuffer;  // shared, so handing a shape out per frame copies no pixels
};

using TCursorArray = std::vector<TCursorRecord>;
using TPointersArray = std::vector<TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX>;

// The clicks of a track: samples whose Buttons is exactly one of these.
constexpr uint32_t LeftClickButtons = 2;
constexpr uint32_t RightClickButtons = 8;

class TCursorReader {
public:
  TCursorReader() = default;

  // Reads the track that begins at AFileOffset of AFileName. False with ErrorText set when the file
  // cannot be opened or the track is damaged; the reader is then empty.
  bool OpenFile(const QString& AFileName, int64_t AFileOffset);
  // The same from an open device, from AFileOffset on.
  bool OpenDevice(QIODevice& ADevice, int64_t AFileOffset);

  // The cursor state at media time ATimeMs. False only when the track has no samples. A time
  // before the first sample takes the first sample and reports no click. APointer has Width and
  // Height 0 (no pointer to draw) for a hidden pointer (-2), an unknown one (-1) and an index
  // beyond the stored shapes. A click time of -1 means no click.
  bool GetCursor(int ATimeMs, TCursorRecord& ACursor, TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& APointer, int& ALastLCTime,
                 TCursorRecord& ALastLCcursor, int& ALastRCTime, TCursorRecord& ALastRCcursor) const;

  const TCursorArray& Cursors() const { return FCursors; }
  int32_t NrCursors() const { return FNrCursors; }
  const TPointersArray& Pointers() const { return FPointers; }
  int32_t DurationMs() const { return FDurationMs; }
  const TCursorArray& Clicks() const { return FClicks; }
  int32_t NrClicks() const { return FNrClicks; }

  QString ErrorText;

private:
  bool Fail(const QString& AText);

  TCursorArray FCursors;
  int32_t FNrCursors = 0;
  TPointersArray FPointers;
  int32_t FDurationMs = 0;
  int32_t FNrClicks = 0;
  TCursorArray FClicks;
};

// Installs the editor's view of a screen recording's clicks (EditorView.CursorClicks), read from the
// object's cursor reader.
void RegisterCursorClicks();
