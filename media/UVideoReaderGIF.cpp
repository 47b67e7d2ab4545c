/*
 * Plays a GIF held wholly in memory, in two passes over the same bytes. The first pass builds a
 * table of frame positions, show times and key frames without decoding pixels. After that a second
 * decoder stays open and is moved to a frame's stored offset whenever that frame is drawn.
 * Composing a frame starts from its key frame, or goes on from the held picture when that lies in
 * the same group, and applies each frame's disposal before the next is drawn. The file bytes must
 * stay unchanged while the decoder is open, as its input points into them.
 */
#include "media/UVideoReaderGIF.h"

#include <gif_lib.h>

#include <QFile>
#include <algorithm>
#include <cstring>
#include <new>

#include "media/UVideoReaderMF.h"

namespace {

// giflib keeps a record of every image descriptor it reads; the reader needs none of them.
void ForgetImages(GifFileType* AFile) {
  // The count goes to zero with the list, since giflib uses it as the index of the next record.
  GifFreeSavedImages(AFile);
  AFile->ImageCount = 0;
}

// The frame may reach past the canvas, but must leave no edge bare: on a canvas 100 wide, Left 10
// with Width 100 doesn't cover.
bool Covers(const TFrameGIF& F, int AWidth, int AHeight) {
  return F.Left <= 0 && F.Top <= 0 && F.Left + F.Width >= AWidth && F.Top + F.Height >= AHeight;
}

}  // namespace

// Gives what is left when more is asked: at Pos 90 of 100, a request for 20 returns 10. giflib
// takes a short count as a read error.
int ReadGifInput(GifFileType* AFile, unsigned char* ABuffer, int ALength) {
  auto* in = static_cast<TGifInput*>(AFile->UserData);
  const size_t n = std::min(size_t(std::max(ALength, 0)), in->Size - std::min(in->Pos, in->Size));
  if (n > 0) std::memcpy(ABuffer, in->Data + in->Pos, n);
  in->Pos += n;
  return int(n);
}

// Data that break off after at least one whole frame still give a table of the frames before the
// break. ATable.Frames is filled only on success.
bool ReadGifFrameTable(const uint8_t* AData, size_t ASize, TGifFrameTable& ATable) {
  ATable = TGifFrameTable();
  TGifInput in{AData, ASize, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&in, ReadGifInput, &error);
  if (!gif) return false;
  if (!VideoSizeUsable(gif->SWidth, gif->SHeight)) {
    DGifCloseFile(gif, &error);
    return false;
  }
  ATable.Width = gif->SWidth;
  ATable.Height = gif->SHeight;
  std::vector<TFrameGIF> frames(1);
  std::vector<int> delays(1);  // hundredths of a second
  GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  bool done = false;
  while (!done) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) break;
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE: {
        TFrameGIF f;
        // The record type byte is already consumed, so this is where DGifGetImageDesc starts
        // reading; DrawFrame returns to exactly this position.
        f.Offset = int64_t(in.Pos);
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
          done = true;
          break;
        }
        f.Left = gif->Image.Left;
        f.Top = gif->Image.Top;
        f.Width = gif->Image.Width;
        f.Height = gif->Image.Height;
        f.Disposal = uint8_t(gcb.DisposalMode);
        f.Transparent = gcb.TransparentColor;
        ForgetImages(gif);
        // The image data is passed over without decoding; a frame whose data breaks off is not one.
        int codeSize = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) {
          done = true;
          break;
        }
        while (block)
          if (DGifGetCodeNext(gif, &block) == GIF_ERROR) {
            done = true;
            break;
          }
        // The break above left just the inner loop; this one keeps the broken frame out of the
        // table.
        if (done) break;
        frames.push_back(f);
        delays.push_back(gcb.DelayTime);
        // A control block applies to the next image only, so the following frame starts from the
        // defaults.
        gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        break;
      }
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) {
          done = true;
          break;
        }
        // The first byte is the block's length; the data start after it.
        if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) DGifExtensionToGCB(ext[0], ext + 1, &gcb);
        while (ext)
          if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
            done = true;
            break;
          }
        break;
      }
      case TERMINATE_RECORD_TYPE:
      default:
        done = true;
        break;
    }
  }
  DGifCloseFile(gif, &error);
  const int n = int(frames.size()) - 1;
  if (n < 1) return false;
  // Show times: each frame for its delay, one after the other; key frames are those that need no
  // earlier frame: one drawn on a clear canvas (the first, or one after disposals that cleared it),
  // and one that covers the canvas opaquely, unless its disposal puts back the canvas of before it.
  int key = 1;
  bool clear = true;  // the canvas is empty before frame i
  for (int i = 1; i <= n; ++i) {
    TFrameGIF& f = frames[size_t(i)];
    const TFrameGIF& prev = frames[size_t(i - 1)];
    const int delay = delays[size_t(i)];
    // Restoring brings back the canvas from before the previous frame, so its state carries over;
    // clearing empties the canvas only if that frame covered it; any other disposal leaves pixels
    // behind.
    if (i > 1)
      clear = prev.Disposal == DISPOSE_PREVIOUS ? clear
              : prev.Disposal == DISPOSE_BACKGROUND ? clear || Covers(prev, ATable.Width, ATable.Height)
                                                    : false;
    f.Keyframe = clear || (f.Transparent < 0 && f.Disposal != DISPOSE_PREVIOUS && Covers(f, ATable.Width, ATable.Height));
    if (f.Keyframe) key = i;
    f.KeyFrameId = key;
    // Ends are inclusive: two frames with delay 10 show at 0..99 and 100..199, and the last end
    // then becomes 200, the duration. A delay of 0 gives an end before the begin, so the next
    // frame begins at the same time.
    f.BeginTimeMs = i == 1 ? 0 : prev.EndTimeMs + 1;
    const int64_t end = int64_t(f.BeginTimeMs) + int64_t(delay) * 10 - 1;
    // The margin leaves room for the 1 added to an end afterwards.
    if (end >= INT32_MAX - 1) return false;  // beyond the program's millisecond times
    f.EndTimeMs = int(end);
  }
  frames[size_t(n)].EndTimeMs += 1;
  ATable.DurationMs = frames[size_t(n)].EndTimeMs;
  frames[0] = TFrameGIF();
  frames[0].KeyFrameId = -1;
  ATable.Frames = std::move(frames);
  return true;
}

// ---------------------------------------------------------------------------------------------

TVideoReaderGIF::TVideoReaderGIF() = default;

TVideoReaderGIF::~TVideoReaderGIF() { Close(); }

void TVideoReaderGIF::Close() {
  if (pdecoder) {
    int error = 0;
    DGifCloseFile(pdecoder, &error);
    pdecoder = nullptr;
  }
}

// Everything is reset first and FIsValid set last, so each early return leaves an invalid reader.
// The old decoder is closed before FData, which it reads from, is replaced.
void TVideoReaderGIF::OpenFile(const QString& AFileName, int64_t, uint32_t) {
  Close();
  FIsValid = false;
  FWidth = FHeight = FDurationMs = FNrFrames = 0;
  FFrames.clear();
  LastFrameId = 0;
  try {
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) return;
    FData = file.readAll();
    TGifFrameTable table;
    if (!ReadGifFrameTable(reinterpret_cast<const uint8_t*>(FData.constData()), size_t(FData.size()), table)) return;
    FInput = {reinterpret_cast<const uint8_t*>(FData.constData()), size_t(FData.size()), 0};
    int error = 0;
    pdecoder = DGifOpen(&FInput, ReadGifInput, &error);
    if (!pdecoder) return;
    pbuffer = QImage(table.Width, table.Height, QImage::Format_ARGB32_Premultiplied);
    if (pbuffer.isNull()) {
      Close();
      return;
    }
    pbuffer.fill(0);
    FFrames = std::move(table.Frames);
    FNrFrames = int(FFrames.size()) - 1;
    FWidth = table.Width;
    FHeight = table.Height;
    FDurationMs = table.DurationMs;
    FIsValid = true;
  } catch (const std::bad_alloc&) {
    Close();
    FData.clear();
  }
}

// With key 1 and frame 3 held, frame 5 takes: dispose 3, draw 4, dispose 4, draw 5. Going back to
// frame 2 clears the canvas and draws 1 and 2.
void TVideoReaderGIF::Compose(int c) {
  if (c == LastFrameId) return;
  const int key = FFrames[size_t(c)].KeyFrameId;
  int start;
  if (LastFrameId > 0 && LastFrameId < c && LastFrameId >= key) {
    // Playing forward inside the group: only the frames added since.
    start = LastFrameId + 1;
    Dispose(LastFrameId);
  } else {
    start = key;
    pbuffer.fill(0);
  }
  for (int j = start; j <= c; ++j) {
    // Disposal comes before the copy below, which must hold the canvas as frame j finds it. The
    // copy outlives this call, because the last frame is disposed of only when play moves on.
    if (j > start) Dispose(j - 1);
    if (FFrames[size_t(j)].Disposal == DISPOSE_PREVIOUS) {
      // Only the frame's rectangle changes: that is all there is to put back.
      const TFrameGIF& f = FFrames[size_t(j)];
      FBeforeRect = QRect(f.Left, f.Top, f.Width, f.Height).intersected(pbuffer.rect());
      FBefore = pbuffer.copy(FBeforeRect);
    }
    DrawFrame(j);
  }
  LastFrameId = c;
}

void TVideoReaderGIF::Dispose(int AFrame) {
  const TFrameGIF& f = FFrames[size_t(AFrame)];
  if (f.Disposal == DISPOSE_BACKGROUND) {
    // Cut to the canvas, as a frame's rectangle may reach outside it and the rows are written
    // directly.
    const QRect r = QRect(f.Left, f.Top, f.Width, f.Height).intersected(pbuffer.rect());
    for (int y = r.top(); y <= r.bottom() && !r.isEmpty(); ++y)
      std::memset(pbuffer.scanLine(y) + r.left() * 4, 0, size_t(r.width()) * 4);
  } else if (f.Disposal == DISPOSE_PREVIOUS && !FBefore.isNull() && FBefore.size() == FBeforeRect.size()) {
    for (int y = 0; y < FBefore.height(); ++y)
      std::memcpy(pbuffer.scanLine(FBeforeRect.top() + y) + FBeforeRect.left() * 4, FBefore.constScanLine(y),
                  size_t(FBefore.width()) * 4);
  }
}

bool TVideoReaderGIF::DrawFrame(int AFrame) {
  const TFrameGIF& f = FFrames[size_t(AFrame)];
  FInput.Pos = size_t(f.Offset);
  if (DGifGetImageDesc(pdecoder) == GIF_ERROR) return false;
  const GifImageDesc& d = pdecoder->Image;
  // A frame's own colour table takes precedence over the file's.
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : pdecoder->SColorMap;
  bool ok = map && d.Width == f.Width && d.Height == f.Height;
  if (ok) {
    FLine.resize(size_t(f.Width));
    // Rows in the order they are stored: four passes when interlaced.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    // Interlaced with 10 rows, the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    const int passes = d.Interlace ? 4 : 1;
    for (int p = 0; p < passes && ok; ++p)
      for (int row = d.Interlace ? kStart[p] : 0; row < f.Height && ok; row += d.Interlace ? kStep[p] : 1) {
        if (DGifGetLine(pdecoder, FLine.data(), f.Width) == GIF_ERROR) {
          ok = false;  // the rows decoded so far stay
          break;
        }
        const int y = f.Top + row;
        // Skipped only after decoding, since the rows come from one continuous stream.
        if (y < 0 || y >= FHeight) continue;
        auto* dst = reinterpret_cast<uint32_t*>(pbuffer.scanLine(y));
        // Columns inside the canvas: Left 90 and Width 20 on 100 pixels gives 0..9; Left -5 starts
        // at 5.
        const int x0 = std::max(0, -f.Left), x1 = std::min(f.Width, FWidth - f.Left);
        for (int x = x0; x < x1; ++x) {
          const int index = FLine[size_t(x)];
          // Both cases keep the pixel beneath; the second also prevents a read past the colour
          // table.
          if (index == f.Transparent || index >= map->ColorCount) continue;
          const GifColorType& c = map->Colors[index];
          // Full alpha, so the colour needs no premultiplying.
          dst[f.Left + x] = 0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
        }
      }
  }
  // Without this the records would pile up with every frame drawn.
  ForgetImages(pdecoder);
  return ok;
}
