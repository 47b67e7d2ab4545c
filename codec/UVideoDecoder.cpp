/*
 * Turns frame records back into pixels in two stages joined by per-macroblock change flags.
 * StartDecode sizes the buffers and fixes which memory each macroblock row owns; it must succeed
 * before frames are read. DecodeToCoef checks a frame's layout, then decodes rows into the
 * coefficient store and flags what changed. DecodeToArgb inverse-transforms and converts just the
 * flagged macroblocks, and GetArgb copies out the visible part. Because the store persists between
 * frames, delta frames must be decoded in order.
 */
#include "codec/UVideoDecoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "codec/UCodecFormat.h"
#include "codec/UCodecThreads.h"

using namespace codec;

// The row limit is applied after the processor count: 8 processors and 68 rows give 6 groups,
// while 2 processors and 3 rows give 4, cut down to 2.
int TVideoDecoder::GroupCount(int AProcessors, int AMbRows) {
  int g = std::max(AProcessors - 2, 4);
  g = std::min(g, kMaxSlices);
  g = std::min(g, AMbRows - 1);
  // One or two macroblock rows form one group.
  return std::max(g, 1);
}

bool TVideoDecoder::StartDecode(int AWidth, int AHeight, int AQstep) {
  StopDecode();
  ErrorText.clear();
  if (AWidth < 1 || AHeight < 1 || AWidth > kMaxPictureWidth || AHeight > kMaxPictureHeight) {
    ErrorText = QStringLiteral("The picture size %1 x %2 cannot be decoded.").arg(AWidth).arg(AHeight);
    return false;
  }
  if (AQstep < 0 || AQstep > kMaxQStep) {
    ErrorText = QStringLiteral("The quality level %1 is outside 0 to %2.").arg(AQstep).arg(kMaxQStep);
    return false;
  }
  Img_Width = AWidth;
  Img_Height = AHeight;
  QStep = AQstep;
  Img_Width_Ex = RoundUp16(AWidth);
  Img_Height_Ex = RoundUp16(AHeight);
  Img_Width_mb = Img_Width_Ex / 16;
  Img_Height_mb = Img_Height_Ex / 16;
  Nr_mb_y = Img_Width_mb * Img_Height_mb;
  // The store starts cleared, so a stream that begins with a delta frame reads defined values.
  if (!BufferCoef.Allocate(size_t(Nr_mb_y) * kCoefMbBytes, true) ||
      !BufferYUV.Allocate(size_t(Nr_mb_y) * kMbPlanesBytes, true) ||
      !Buffer_ARGB.Allocate(size_t(Img_Width_Ex) * Img_Height_Ex * 4, true)) {
    ErrorText = QStringLiteral("Not enough memory to decode.");
    StopDecode();
    return false;
  }
  // Every macroblock starts flagged, so the first DecodeToArgb fills the whole picture, including
  // parts the first frame left unchanged.
  FChanged.assign(size_t(Nr_mb_y), 1);
  // Where each row lives does not change from frame to frame; only its bits do.
  ArrayLines.assign(size_t(Img_Height_mb), DecoderRowJob{});
  for (int n = 0; n < Img_Height_mb; ++n) {
    DecoderRowJob& job = ArrayLines[n];
    job.PlaneCount = 3 * Img_Width_mb;
    // A macroblock holds three planes of 256 coefficients, hence 768 per macroblock, counted in
    // int16_t units rather than bytes.
    job.Coefficients = reinterpret_cast<int16_t*>(BufferCoef.Data()) + size_t(n) * Img_Width_mb * 768;
    job.Planes = BufferYUV.Data() + size_t(n) * Img_Width_mb * kMbPlanesBytes;
    // 64 is 16 lines of 4-byte pixels, so each row job starts 16 padded picture lines after the
    // one before.
    job.Pixels = Buffer_ARGB.Data() + size_t(n) * Img_Width_Ex * 64;
    job.Changed = FChanged.data() + size_t(n) * Img_Width_mb;
  }
  const int g = GroupCount(CodecProcessorCount(), Img_Height_mb);
  Nr_decode_threads = g;
  ArrayThreadsDecData.assign(size_t(g), DecoderThreadJob{});
  const int rows = Img_Height_mb;
  // The last group takes what the division leaves over. With 68 rows and 6 groups, per is (68 -
  // 11) / 5 = 11, so five groups get 11 rows and the last gets 13.
  const int per = g > 1 ? (rows - rows / g) / (g - 1) : rows;
  for (int i = 0, first = 0; i < g; ++i, first += per) {
    ArrayThreadsDecData[i].FirstRow = first;
    ArrayThreadsDecData[i].RowCount = i < g - 1 ? per : rows - first;
  }
  FDecodedAny = false;
  return true;
}

bool TVideoDecoder::StartDecode(const uint8_t* PInput, size_t ASize) {
  if (!PInput || ASize < size_t(kFrameHeaderSize)) {
    ErrorText = QStringLiteral("The frame is too short.");
    return false;
  }
  // Clamping before the cast keeps a stored size above INT32_MAX from turning negative. The
  // offsets are those Encode writes: width at 13, height at 17, level at 21.
  return StartDecode(int(std::min<uint32_t>(GetU32(PInput + 13), INT32_MAX)),
                     int(std::min<uint32_t>(GetU32(PInput + 17), INT32_MAX)), PInput[21]);
}

// ArrayTablesData is kept for reuse by the next stream. The row jobs go together with the buffers
// they point into.
void TVideoDecoder::StopDecode() {
  BufferCoef.Free();
  BufferYUV.Free();
  Buffer_ARGB.Free();
  FChanged.clear();
  ArrayLines.clear();
  ArrayThreadsDecData.clear();
  Nr_decode_threads = 0;
  FDecodedAny = false;
}

bool TVideoDecoder::DecodeToCoef(const uint8_t* PInput, size_t ASize) {
  if (!BufferCoef.Data() || !PInput || ASize < size_t(kFrameHeaderSize)) return false;
  const int s = PInput[22];
  if (s < 1 || s > kMaxSlices || size_t(kFrameHeaderSize) + size_t(kSliceDescriptorSize) * s > ASize) return false;
  const uint8_t* end = PInput + ASize;

  // The slices must tile the picture exactly before any row is touched.
  std::vector<const uint8_t*> slices(static_cast<size_t>(s));
  const uint8_t* p = PInput + kFrameHeaderSize + kSliceDescriptorSize * s;
  int rows = 0;
  for (int k = 0; k < s; ++k) {
    // 19 bytes is the slice header plus five empty tables, before any row lengths. Requiring it
    // also guarantees that p advances.
    if (end - p < 19) return false;
    uint32_t size = GetU32(p);
    if (size < 19 || size > size_t(end - p)) return false;
    int r = GetU16(p + 4), m = GetU16(p + 6);
    // Comparing against the rows still free keeps the running sum within the picture, which bounds
    // the index into frameRows later.
    if (m != Img_Width_mb || r > Img_Height_mb - rows) return false;
    rows += r;
    slices[k] = p;
    p += size;
  }
  if (rows != Img_Height_mb) return false;

  while (int(ArrayTablesData.size()) < s) ArrayTablesData.push_back(std::make_unique<TSliceDecodeTables>());
  std::vector<const uint8_t*> rowLengths(static_cast<size_t>(s));
  // Each job writes its own table set and its own rowLengths entry, so no lock is needed; failures
  // show up as nullptr and are checked afterwards.
  RunCodecJobs(s, MultiThread, [&](int k) {
    const uint8_t* sliceEnd = slices[k] + GetU32(slices[k]);
    rowLengths[k] = BuildDecodeTables(slices[k], sliceEnd, *ArrayTablesData[k]);
  });

  struct TRowBits {
    const uint8_t* Bits;
    uint32_t Length;
    const TSliceDecodeTables* Tables;
  };
  // Slices and thread groups cut the picture at different rows, so the bits are first listed by
  // picture row and any group can then find its own.
  std::vector<TRowBits> frameRows(static_cast<size_t>(Img_Height_mb));
  int n = 0;
  for (int k = 0; k < s; ++k) {
    const uint8_t* lengths = rowLengths[k];
    if (!lengths) return false;
    const uint8_t* sliceEnd = slices[k] + GetU32(slices[k]);
    const int r = GetU16(slices[k] + 4);
    if (size_t(sliceEnd - lengths) < 4 * size_t(r)) return false;
    const uint8_t* bits = lengths + 4 * size_t(r);
    for (int i = 0; i < r; ++i, ++n) {
      uint32_t len = GetU32(lengths + 4 * i);
      // Row bit strings lie back to back, so each length is checked against what remains of the
      // slice before bits moves on.
      if (len > size_t(sliceEnd - bits)) return false;
      frameRows[n] = {bits, len, ArrayTablesData[k].get()};
      bits += len;
    }
  }
  // Set before decoding, so that even a frame with a damaged row has its changed macroblocks
  // drawn.
  FDecodedAny = true;
  std::atomic<bool> ok{true};
  RunCodecJobs(Nr_decode_threads, MultiThread, [&](int i) {
    const DecoderThreadJob& group = ArrayThreadsDecData[i];
    for (int row = group.FirstRow; row < group.FirstRow + group.RowCount; ++row) {
      DecoderRowJob& job = ArrayLines[row];
      job.RowBits = frameRows[row].Bits;
      job.RowLength = frameRows[row].Length;
      job.Tables = frameRows[row].Tables;
      // An empty row means nothing in it changed: its coefficients and flags stay as they are.
      if (job.RowLength == 0) continue;
      if (!DecodeMacroblockRow(job.RowBits, job.RowBits + job.RowLength, job.Coefficients, *job.Tables, job.PlaneCount,
                               job.Changed))
        ok = false;
    }
  });
  return ok;
}

void TVideoDecoder::ReconstructRows(const DecoderThreadJob& AGroup) {
  const TDecoderKernels& k = *Kernels;
  for (int row = AGroup.FirstRow; row < AGroup.FirstRow + AGroup.RowCount; ++row) {
    const DecoderRowJob& job = ArrayLines[row];
    const int m = Img_Width_mb;
    for (int i = 0; i < m; ++i) {
      if (!job.Changed[i]) continue;
      const int16_t* c = job.Coefficients + size_t(i) * 768;
      uint8_t* out = job.Planes + size_t(i) * kMbPlanesBytes;
      // The kernel returns where the next plane goes, so the three planes end up one after another
      // in the macroblock's slot.
      out = k.DequantInverseTransformPlane(c, out, QStep);
      out = k.DequantInverseTransformPlane(c + 256, out, QStep);
      k.DequantInverseTransformPlane(c + 512, out, QStep);
    }
    for (int i = 0; i < m; ++i) {
      if (!job.Changed[i]) continue;
      k.MacroblockPlanesToArgb(job.Planes + size_t(i) * kMbPlanesBytes, job.Pixels + size_t(i) * 64,
                               ptrdiff_t(Img_Width_Ex) * 4);
      // The flag is cleared here and not in the first loop, because this loop still needs it to
      // choose what to convert.
      job.Changed[i] = 0;
    }
  }
}

void TVideoDecoder::DecodeToArgb() {
  if (!FDecodedAny) return;
  RunCodecJobs(int(ArrayThreadsDecData.size()), MultiThread,
               [this](int i) { ReconstructRows(ArrayThreadsDecData[i]); });
}

void TVideoDecoder::GetArgb(uint8_t* POutput) const {
  if (!POutput || !Buffer_ARGB.Data()) return;
  // Drops the padding: a picture 1366 wide is stored 1376 wide, so 5464 of each 5504 bytes are
  // copied.
  CopyImageRows(POutput, ptrdiff_t(Img_Width) * 4, Buffer_ARGB.Data(), ptrdiff_t(Img_Width_Ex) * 4,
                size_t(Img_Width) * 4, size_t(Img_Height));
}

// Pixels are produced even when decoding fails, so POutput receives the picture as it then stands
// and the result alone reports the damage.
bool TVideoDecoder::Decode(const uint8_t* PInput, size_t ASize, uint8_t* POutput) {
  bool ok = DecodeToCoef(PInput, ASize);
  DecodeToArgb();
  GetArgb(POutput);
  return ok;
}
