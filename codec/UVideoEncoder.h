#pragma once
// The screen encoder: turns same-sized pictures into codec frames, slices coded in parallel.

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/UEncoderKernels.h"
#include "codec/UHuffman.h"
#include "foundation/UKAligned.h"

struct EncoderSliceJob {
  bool Keyframe = false;
  int Rows = 0;
  int MbPerRow = 0;
  bool DataIsARGB = true;
  uint8_t* Source = nullptr;  // the slice's first pixel row in Buffer_ARGB
  int SourceStride = 0;
  int FirstRow = 0;                  // first macroblock row of the slice
  uint8_t* CurrentPlanes = nullptr;  // planes of the slice's first macroblock (last picture given)
  TAlignedBuffer WorkBuffer;         // counts, code tables and the rows' tokens
  TAlignedBuffer OutputBuffer;       // the slice record
  int QStep = 0;
  // Input of the current Encode call, and the picture before it when the caller kept that one.
  const uint8_t* Input = nullptr;
  const uint8_t* Previous = nullptr;
  ptrdiff_t InputStride = 0;
  std::vector<uint8_t> Changed;  // per macroblock: its pixels differ from the last picture
  // Per macroblock: a plane of it changed in the last frame. Such a one most likely changes again
  // (a film, scrolled text), so it is converted without comparing its pixels first: the planes
  // compared with the stored ones give the same frame either way, as the stored ones are those of
  // the last picture.
  std::vector<uint8_t> Moved;
  // Per macroblock: the last picture's pixels there all equal Colour (the blank parts of a screen),
  // so they are compared with that instead of being read again. Kept for every macroblock that
  // lies whole inside the picture as it is converted; an unconverted one kept its pixels.
  std::vector<uint8_t> Flat;
  std::vector<uint32_t> Colour;
  std::vector<TSymbolRange> RowSymbols;  // per row: its tokens in the work buffer
};

// Where one macroblock row's symbols are, for its slice to pack.
struct EncoderRowJob {
  int Slice = 0;
  uint16_t* Symbols = nullptr;  // the row's tokens: its own stretch of its slice's work buffer
  uint16_t* SymbolsEnd = nullptr;
};

class TVideoEncoder {
public:
  TVideoEncoder() = default;
  ~TVideoEncoder() { StopEncode(); }
  TVideoEncoder(const TVideoEncoder&) = delete;
  TVideoEncoder& operator=(const TVideoEncoder&) = delete;

  // Prepares for pictures of AImg_Width x AImg_Height and returns the size of the padded picture
  // buffer; 0 with ErrorText set when the size or level cannot be recorded.
  int StartEncode(int AImg_Width, int AImg_Height, int AQStep, bool ADataIsARGB);
  // Codes the picture at Pargb (rows Stride bytes apart) into POut, which must hold MaxFrameSize()
  // bytes; returns the frame size, or 0 (with 0 in the size field) for an unchanged picture.
  // APrevious: the picture of the last Encode, at the same place and not written since, which the
  // caller still holds; the changes are then found against it and the picture is coded where it
  // lies, without being copied. Otherwise (nullptr, or not the last picture given) the encoder
  // compares against a copy of its own; when it has none (the first picture is coded in place, and
  // so is every one with APrevious) the whole picture is converted again.
  int Encode(bool Keyframe, const uint8_t* Pargb, ptrdiff_t Stride, uint8_t* POut,
             const uint8_t* APrevious = nullptr);
  // Writes at POut (MaxFrameSize() bytes) the frame of a picture equal to the last one, which
  // Encode reports as 0 and a recording leaves out, unless it must show that time went on; returns
  // its size.
  int UnchangedFrame(uint8_t* POut) const;
  void StopEncode();

  // The largest frame Encode can produce for this geometry.
  size_t MaxFrameSize() const;
  // Slice count for a picture of AMbRows macroblock rows on AProcessors logical processors.
  static int SliceCount(int AProcessors, int AMbRows);

  int Nr_encode_threads = 0;
  int Img_Width = 0, Img_Height = 0;
  int Img_Width_Ex = 0, Img_Height_Ex = 0;
  int Img_Width_mb = 0, Img_Height_mb = 0;
  int QStep = 0;
  bool DataIsARGB = true;
  int Nr_mb_y = 0;
  bool MultiThread = false;
  // With MultiThread: a frame is spread over as few threads as the last frame's work says keep it
  // within this many milliseconds; 0 spreads every frame over all processors. Each further thread
  // costs wake-ups and cache misses, so a recording, whose pictures come at the frame rate, sets it.
  // The work is processor time, not the time that passed, so that a thread the system keeps
  // waiting does not spread the next frame; the first frame, which touches the buffers for the
  // first time, takes one thread and counts for nothing.
  int FrameBudgetMs = 0;
  // Kernels used by the slices; the fastest of this processor unless a caller picks another.
  const TEncoderKernels* Kernels = &BestEncoderKernels();
  QString ErrorText;

private:
  // Rows are coded by whichever thread is free, so uneven pictures keep every core busy; each
  // slice then counts its rows' tokens, builds its code tables and packs the tokens where they
  // lie.
  void EncodeRow(int ARow);
  void FinishSlice(EncoderSliceJob& Job);

  TAlignedBuffer Buffer_ARGB;
  TAlignedBuffer BufferYUV;
  std::vector<EncoderSliceJob> ArrayThreadsData;
  std::vector<EncoderRowJob> ArrayRows;
  bool FHavePlanes = false;  // the planes hold the last picture given
  bool FBufferHeld = false;  // Buffer_ARGB holds the last picture given
  bool FDirect = false;      // this frame is coded where the caller's picture lies
  bool FCompare = false;     // this frame's macroblocks are compared with the last picture's
  const uint8_t* FLastInput = nullptr;  // where the last picture given was
  ptrdiff_t FLastStride = 0;
  int FWorkers = 1;                               // threads for the next frame, within the budget
  std::atomic<int> FNextRow{0};                   // the next macroblock row to hand out
  std::unique_ptr<std::atomic<int>[]> FRowsLeft;  // per slice: rows not yet coded this frame
};
