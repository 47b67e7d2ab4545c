// Feeds the cursor track reader and the SubRip caption parser whole files.
//
// Input: byte 0 selects the reader. Even: the rest is a ".qcf" track, opened and asked for the
// cursor at many times. Odd: the rest is a caption file; what it reads must be written and read
// back to the same captions. With bit 1 also set, the bytes 1 to 4 of the caption file stand for a
// timing arrow, a time, a line end and a running number, so that whole blocks are found quickly.
#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "model/UKSubRip.h"
#include "properties/UCursorReader.h"

namespace {

void ReadTrack(const uint8_t* AData, size_t ASize) {
  QBuffer buffer;
  buffer.setData(reinterpret_cast<const char*>(AData), qsizetype(ASize));
  buffer.open(QIODevice::ReadOnly);
  TCursorReader reader;
  if (!reader.OpenDevice(buffer, 0)) {
    if (reader.NrCursors() != 0 || !reader.Pointers().empty() || reader.ErrorText.isEmpty()) __builtin_trap();
    return;
  }
  if (size_t(reader.NrCursors()) != reader.Cursors().size()) __builtin_trap();
  std::vector<int> times = {std::numeric_limits<int>::min(), -1, 0, 1, 999, 1000, 1001,
                            std::numeric_limits<int>::max()};
  for (size_t i = 0; i < reader.Cursors().size() && i < 64; ++i) {
    times.push_back(reader.Cursors()[i].Time);
    times.push_back(reader.Cursors()[i].Time + (reader.Cursors()[i].Time < std::numeric_limits<int>::max()));
  }
  for (const int t : times) {
    TCursorRecord cursor, left, right;
    TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX pointer;
    int leftTime = 0, rightTime = 0;
    const bool found = reader.GetCursor(t, cursor, pointer, leftTime, left, rightTime, right);
    if (found != (reader.NrCursors() > 0)) __builtin_trap();
    if (pointer.PointerShapeBuffer.size() != qsizetype(pointer.PointerShapeBufferSize)) __builtin_trap();
    if (leftTime != -1 && left.Buttons != LeftClickButtons) __builtin_trap();
    if (rightTime != -1 && right.Buttons != RightClickButtons) __builtin_trap();
  }
}

QByteArray ExpandTokens(const uint8_t* AData, size_t ASize) {
  QByteArray text;
  int number = 0;
  for (size_t i = 0; i < ASize; ++i) {
    switch (AData[i]) {
      case 1:
        text += " --> ";
        break;
      case 2:
        text += "00:0" + QByteArray::number(i % 10) + ":01,2" + QByteArray::number(i % 7) + "0";
        break;
      case 3:
        text += "\r\n";
        break;
      case 4:
        text += QByteArray::number(++number);
        break;
      default:
        text += char(AData[i]);
    }
  }
  return text;
}

void ReadCaptions(const QByteArray& AData) {
  TKCaptionRecords records;
  const int result = ParseSubRip(AData, records);
  if (result < 0) __builtin_trap();
  for (const TKCaptionRecord& r : records) {
    if (r.TimeEnd < r.TimeStart) __builtin_trap();
    // Text that is not whole UTF-16 cannot come back the same from UTF-8.
    if (!r.Caption.isValidUtf16()) return;
  }
  TKCaptionRecords again;
  if (ParseSubRip(WriteSubRip(records), again) != 0 || again.size() != records.size()) __builtin_trap();
  for (size_t i = 0; i < records.size(); ++i)
    if (again[i].TimeStart != records[i].TimeStart || again[i].TimeEnd != records[i].TimeEnd ||
        again[i].Caption != records[i].Caption)
      __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  if ((AData[0] & 1) == 0)
    ReadTrack(AData + 1, ASize - 1);
  else if ((AData[0] & 2) == 0)
    ReadCaptions(QByteArray(reinterpret_cast<const char*>(AData + 1), qsizetype(ASize - 1)));
  else
    ReadCaptions(ExpandTokens(AData + 1, ASize - 1));
  return 0;
}
