#include "codec/UVideoEncoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "codec/UCodecFormat.h"
#include "codec/UCodecThreads.h"
#include "codec/UHuffman.h"

using namespace codec;

namespace {
// The counts and code tables before the tokens in a slice's work buffer.
constexpr size_t kCountsBytes = sizeof(uint32_t) * kCountsSize;
constexpr size_t kWorkHeader = (kCountsBytes + sizeof(TSliceCodeTables) + 63) / 64 * 64;
static_assert(kCountsBytes % alignof(TSliceCodeTables) == 0);
// Room past a row's worst case, so that a kernel's wide store never reaches the next row, which
// another thread may be writing.
constexpr size_t kRowSlack = 64;
static_assert(kRowSlack >= kPlaneTokenSlack * sizeof(uint16_t));
size_t RowStretch(int AMbPerRow) { return size_t(AMbPerRow) * kMaxMbTokens * sizeof(uint16_t) + kRowSlack; }
}

int TVideoEncoder::SliceCount(int AProcessors, int AMbRows) {
  int s = std::max(AProcessors / 2, 4);
  s = std::min(s, kMaxSlices);
  s = std::min(s, AMbRows - 1);
  // One macroblock row still needs one slice.
  return std::max(s, 1);
}

int TVideoEncoder::StartEncode(int AImg_Width, int AImg_Height, int AQStep, bool ADataIsARGB) {
  StopEncode();
  ErrorText.clear();
  if (AImg_Width < 1 || AImg_Height < 1) {
    ErrorText = QStringLiteral("The picture is empty (%1 x %2).").arg(AImg_Width).arg(AImg_Height);
    return 0;
  }
  if (AImg_Height > kMaxPictureHeight || AImg_Width > kMaxPictureWidth) {
    ErrorText = QStringLiteral("The picture of %1 x %2 pixels is too large to record: at most %3 x %4.")
                    .arg(AImg_Width)
                    .arg(AImg_Height)
                    .arg(kMaxPictureWidth)
                    .arg(kMaxPictureHeight);
    return 0;
  }
  if (AQStep < 0 || AQStep > kMaxQStep) {
    ErrorText = QStringLiteral("The quality level %1 is outside 0 to %2.").arg(AQStep).arg(kMaxQStep);
    return 0;
  }
  QStep = AQStep;
  DataIsARGB = ADataIsARGB;
  Img_Width = AImg_Width;
  Img_Height = AImg_Height;
  Img_Width_Ex = RoundUp16(AImg_Width);
  Img_Height_Ex = RoundUp16(AImg_Height);
  Img_Width_mb = Img_Width_Ex / 16;
  Img_Height_mb = Img_Height_Ex / 16;
  Nr_encode_threads = SliceCount(CodecProcessorCount(), Img_Height_mb);
  Nr_mb_y = Img_Width_mb * Img_Height_mb;

  const int bpp = DataIsARGB ? 4 : 2;
  const size_t pictureBytes = size_t(Img_Width_Ex) * Img_Height_Ex * 4;
  if (!Buffer_ARGB.Allocate(pictureBytes) || !BufferYUV.Allocate(size_t(Nr_mb_y) * kMbPlanesBytes)) {
    ErrorText = QStringLiteral("Not enough memory to record.");
    StopEncode();
    return 0;
  }
  // Padding stays black (ARGB) or mid grey (YUY2) for the whole recording. The picture itself is
  // written whole by the first Encode, so only the padding is filled here.
  {
    const uint8_t fill = DataIsARGB ? 0 : 128;
    const size_t stride = size_t(Img_Width_Ex) * bpp, used = size_t(Img_Width) * bpp;
    for (int y = 0; y < Img_Height && used < stride; ++y)
      std::memset(Buffer_ARGB.Data() + stride * y + used, fill, stride - used);
    std::memset(Buffer_ARGB.Data() + stride * Img_Height, fill, stride * size_t(Img_Height_Ex - Img_Height));
  }

  const int s = Nr_encode_threads;
  const int d = Img_Height_mb / s;
  ArrayThreadsData.resize(s);
  int row = 0;
  for (int i = 0; i < s; ++i) {
    EncoderSliceJob& job = ArrayThreadsData[i];
    job.Rows = i < s - 1 ? d : Img_Height_mb - (s - 1) * d;
    job.MbPerRow = Img_Width_mb;
    job.DataIsARGB = DataIsARGB;
    job.SourceStride = Img_Width_Ex * bpp;
    job.FirstRow = row;
    job.Source = Buffer_ARGB.Data() + size_t(row) * 16 * job.SourceStride;
    job.CurrentPlanes = BufferYUV.Data() + size_t(row) * Img_Width_mb * kMbPlanesBytes;
    job.QStep = QStep;
    const size_t mbs = size_t(job.Rows) * Img_Width_mb;
    job.Changed.assign(mbs, 1);
    job.Moved.assign(mbs, 0);
    job.Flat.assign(mbs, 0);
    job.Colour.assign(mbs, 0);
    job.RowSymbols.assign(size_t(job.Rows), TSymbolRange{});
    if (!job.WorkBuffer.Allocate(kWorkHeader + size_t(job.Rows) * RowStretch(Img_Width_mb) + 64) ||
        !job.OutputBuffer.Allocate(MaxSliceBytes(job.Rows, Img_Width_mb))) {
      ErrorText = QStringLiteral("Not enough memory to record.");
      StopEncode();
      return 0;
    }
    row += job.Rows;
  }
  ArrayRows.assign(size_t(Img_Height_mb), EncoderRowJob{});
  for (int i = 0; i < s; ++i) {
    EncoderSliceJob& job = ArrayThreadsData[i];
    for (int r = 0; r < job.Rows; ++r) {
      EncoderRowJob& rj = ArrayRows[size_t(job.FirstRow + r)];
      rj.Slice = i;
      rj.Symbols =
          reinterpret_cast<uint16_t*>(job.WorkBuffer.Data() + kWorkHeader + size_t(r) * RowStretch(Img_Width_mb));
      rj.SymbolsEnd = rj.Symbols;
    }
  }
  FRowsLeft = std::make_unique<std::atomic<int>[]>(size_t(s));
  FWorkers = 1;
  FHavePlanes = false;
  FBufferHeld = false;
  FLastInput = nullptr;
  return int(std::min<size_t>(pictureBytes, INT32_MAX));
}

size_t TVideoEncoder::MaxFrameSize() const {
  size_t total = kFrameHeaderSize + size_t(kSliceDescriptorSize) * ArrayThreadsData.size();
  for (const EncoderSliceJob& job : ArrayThreadsData) total += MaxSliceBytes(job.Rows, job.MbPerRow);
  return total;
}

void TVideoEncoder::StopEncode() {
  ArrayThreadsData.clear();
  ArrayRows.clear();
  FRowsLeft.reset();
  Buffer_ARGB.Free();
  BufferYUV.Free();
  FHavePlanes = false;
  FBufferHeld = false;
  FLastInput = nullptr;
}

int TVideoEncoder::Encode(bool Keyframe, const uint8_t* Pargb, ptrdiff_t Stride, uint8_t* POut,
                          const uint8_t* APrevious) {
  if (ArrayThreadsData.empty() || !Pargb || !POut) return 0;
  // Without planes of a previous picture only a keyframe makes sense.
  if (!FHavePlanes) Keyframe = true;
  // The caller's last picture serves only when it is the one the planes were made of.
  const bool kept = FHavePlanes && APrevious && APrevious == FLastInput && Stride == FLastStride;
  // The first picture has nothing to be compared with: it too is coded where it lies.
  FDirect = kept || !FHavePlanes;
  // Without the last picture, and without a copy of it (the last frame was coded in place), every
  // macroblock is converted again; the planes still spare the unchanged ones their coding.
  FCompare = kept || (FHavePlanes && FBufferHeld);
  for (EncoderSliceJob& job : ArrayThreadsData) {
    job.Keyframe = Keyframe;
    job.Input = Pargb + ptrdiff_t(job.FirstRow) * 16 * Stride;
    job.Previous = kept ? APrevious + ptrdiff_t(job.FirstRow) * 16 * Stride : nullptr;
    job.InputStride = Stride;
  }
  FNextRow.store(0, std::memory_order_relaxed);
  for (size_t i = 0; i < ArrayThreadsData.size(); ++i)
    FRowsLeft[i].store(ArrayThreadsData[i].Rows, std::memory_order_relaxed);
  // One hand-out for the whole frame: whoever codes the last row of a slice finishes that slice, so
  // no thread waits between the rows and the slices. The lambda holds one pointer, so that
  // std::function keeps it without an allocation.
  const int maxWorkers = MultiThread ? std::min(CodecProcessorCount(), Img_Height_mb) : 1;
  const bool budget = MultiThread && FrameBudgetMs > 0;
  const int workers = budget ? std::clamp(FWorkers, 1, maxWorkers) : maxWorkers;
  const double start = budget ? CodecThreadCpuMs() : 0;
  RunCodecJobs(workers, MultiThread, [this](int) {
    for (int r; (r = FNextRow.fetch_add(1, std::memory_order_relaxed)) < Img_Height_mb;) {
      EncodeRow(r);
      const int slice = ArrayRows[size_t(r)].Slice;
      // acq_rel: the finishing thread sees every row the others coded for this slice.
      if (FRowsLeft[size_t(slice)].fetch_sub(1, std::memory_order_acq_rel) == 1)
        FinishSlice(ArrayThreadsData[size_t(slice)]);
    }
  });
  if (budget && FHavePlanes) {
    // This frame's work in thread-milliseconds (this thread's share, times the threads), over the
    // budget: the threads the next one needs.
    const double ms = CodecThreadCpuMs() - start;
    FWorkers = std::clamp(int(std::ceil(ms * workers / FrameBudgetMs)), 1, maxWorkers);
  }
  FHavePlanes = true;
  FBufferHeld = !FDirect;
  FLastInput = Pargb;
  FLastStride = Stride;

  const int s = int(ArrayThreadsData.size());
  uint8_t* o = POut;
  std::memcpy(o + 4, kMagic, 8);
  o[12] = Keyframe ? 1 : 0;
  PutU32(o + 13, uint32_t(Img_Width));
  PutU32(o + 17, uint32_t(Img_Height));
  o[21] = uint8_t(QStep);
  o[22] = uint8_t(s);
  size_t pos = kFrameHeaderSize;
  for (const EncoderSliceJob& job : ArrayThreadsData) {
    std::memcpy(o + pos, job.OutputBuffer.Data(), kSliceDescriptorSize);
    pos += kSliceDescriptorSize;
  }
  for (const EncoderSliceJob& job : ArrayThreadsData) {
    uint32_t size = GetU32(job.OutputBuffer.Data());
    std::memcpy(o + pos, job.OutputBuffer.Data(), size);
    pos += size;
  }
  // Every plane unchanged: empty tables and empty rows in every slice.
  if (pos == UnchangedFrameBytes(s, Img_Height_mb)) pos = 0;
  PutU32(o, uint32_t(pos));
  return int(pos);
}

int TVideoEncoder::UnchangedFrame(uint8_t* POut) const {
  if (ArrayThreadsData.empty() || !POut) return 0;
  const int s = int(ArrayThreadsData.size());
  const size_t total = UnchangedFrameBytes(s, Img_Height_mb);
  std::memset(POut, 0, total);
  PutU32(POut, uint32_t(total));
  std::memcpy(POut + 4, kMagic, 8);
  PutU32(POut + 13, uint32_t(Img_Width));
  PutU32(POut + 17, uint32_t(Img_Height));
  POut[21] = uint8_t(QStep);
  POut[22] = uint8_t(s);
  // Each slice: its size, rows and macroblocks per row, then five empty tables and its rows' lengths,
  // all 0; its first 13 bytes are its descriptor too.
  uint8_t* slice = POut + kFrameHeaderSize + size_t(kSliceDescriptorSize) * s;
  for (int i = 0; i < s; ++i) {
    const EncoderSliceJob& job = ArrayThreadsData[size_t(i)];
    const size_t size = 19 + 4 * size_t(job.Rows);
    PutU32(slice, uint32_t(size));
    PutU16(slice + 4, uint16_t(job.Rows));
    PutU16(slice + 6, uint16_t(job.MbPerRow));
    std::memcpy(POut + kFrameHeaderSize + size_t(kSliceDescriptorSize) * i, slice, kSliceDescriptorSize);
    slice += size;
  }
  return int(total);
}

void TVideoEncoder::EncodeRow(int ARow) {
  EncoderRowJob& row = ArrayRows[size_t(ARow)];
  EncoderSliceJob& Job = ArrayThreadsData[size_t(row.Slice)];
  const int bpp = Job.DataIsARGB ? 4 : 2;
  const int mbw = Job.MbPerRow;
  const int r = ARow - Job.FirstRow;
  const TEncoderKernels& k = *Kernels;

  // Note the macroblocks whose pixels changed, so that unchanged ones skip the colour conversion:
  // against the caller's last picture, or against the padded buffer while bringing the row into it.
  uint8_t* flags = Job.Changed.data() + size_t(r) * mbw;
  uint8_t* moved = Job.Moved.data() + size_t(r) * mbw;
  uint8_t* flat = Job.Flat.data() + size_t(r) * mbw;
  uint32_t* colour = Job.Colour.data() + size_t(r) * mbw;
  const bool direct = FDirect;
  // Against the caller's picture, the ones that moved last time are taken as changed unread, unless
  // they were of one colour: their test reads the new pixels alone, which the conversion needs
  // anyway. The copy must still bring every changed stretch into the buffer.
  if (FCompare && direct)
    for (int mx = 0; mx < mbw; ++mx) flags[mx] = moved[mx] & uint8_t(flat[mx] ^ 1);
  else
    std::fill(flags, flags + mbw, FCompare ? 0 : 1);
  const int firstLine = ARow * 16;
  const int lines = std::max(0, std::min(16, Img_Height - firstLine));
  const size_t rowBytes = size_t(Img_Width) * bpp;
  const size_t mbBytes = size_t(16) * bpp;
  // The last picture is read only where a macroblock of several colours did not move: few and
  // scattered, so that each line of them would wait for memory. Asked for before the row's lines.
  if (FCompare && direct)
    for (int mx = 0; mx < mbw; ++mx) {
      if (flags[mx] || flat[mx]) continue;
      for (int y = 0; y < lines; ++y) {
        const uint8_t* p = Job.Previous + ptrdiff_t(r * 16 + y) * Job.InputStride + ptrdiff_t(mx) * ptrdiff_t(mbBytes);
        __builtin_prefetch(p);
        __builtin_prefetch(p + mbBytes - 1);
      }
    }
  for (int y = 0; y < lines && (FCompare || !direct); ++y) {
    const ptrdiff_t at = ptrdiff_t(r * 16 + y) * Job.InputStride;
    const uint8_t* src = Job.Input + at;
    if (direct) {
      k.MarkLineChanged(src, Job.Previous + at, rowBytes, mbBytes, flags, flat, colour);
      continue;
    }
    uint8_t* dst = Job.Source + size_t(r * 16 + y) * Job.SourceStride;
    if (FCompare)
      k.CopyLineMarkChanged(src, dst, rowBytes, mbBytes, flags);
    else
      std::memcpy(dst, src, rowBytes);
  }
  // In place, macroblocks that reach past the picture's right or bottom edge are converted from a
  // copy padded as the buffer is.
  const int wholeColumns = lines == 16 ? Img_Width / 16 : 0;
  alignas(64) uint8_t edge[16 * 64];

  uint16_t* o = row.Symbols;
  alignas(16) uint8_t fresh[kMbPlanesBytes];
  for (int mx = 0; mx < mbw; ++mx) {
    uint8_t* stored = Job.CurrentPlanes + (size_t(r) * mbw + mx) * kMbPlanesBytes;
    moved[mx] = 0;
    if (!flags[mx]) {
      // Same pixels as last time, so the same planes.
      if (Job.Keyframe) {
        for (int p = 0; p < 3; ++p) o = k.EncodePlane(stored + 256 * p, o, Job.QStep);
      } else {
        o[0] = o[1] = o[2] = kTokUnchanged;
        o += 3;
      }
      continue;
    }
    const uint8_t* src = Job.Source + size_t(r) * 16 * Job.SourceStride + size_t(mx) * mbBytes;
    ptrdiff_t stride = Job.SourceStride;
    if (direct) {
      src = Job.Input + ptrdiff_t(r * 16) * Job.InputStride + ptrdiff_t(mx) * ptrdiff_t(mbBytes);
      stride = Job.InputStride;
      if (mx >= wholeColumns) {
        const size_t used = std::min(mbBytes, rowBytes - size_t(mx) * mbBytes);
        const uint8_t fill = Job.DataIsARGB ? 0 : 128;
        std::memset(edge, fill, sizeof edge);
        for (int y = 0; y < lines; ++y) std::memcpy(edge + size_t(y) * mbBytes, src + ptrdiff_t(y) * stride, used);
        src = edge;
        stride = ptrdiff_t(mbBytes);
      }
    }
    if (Job.DataIsARGB)
      k.ArgbMacroblockToPlanes(src, fresh, stride);
    else
      k.Yuy2MacroblockToPlanes(src, fresh, stride);
    // Only a macroblock whole inside the picture: one at an edge is converted from a padded copy,
    // whose padding the line test does not see.
    flat[mx] = mx < wholeColumns && k.MacroblockOneColour(src, stride, mbBytes, &colour[mx]);
    // A plane equal to the stored one is not stored again: in a changed macroblock of text the
    // colour planes mostly stay as they were.
    for (int p = 0; p < 3; ++p) {
      if (!Job.Keyframe && k.PlanesEqual(fresh + 256 * p, stored + 256 * p)) {
        *o++ = kTokUnchanged;
      } else {
        o = k.EncodePlane(fresh + 256 * p, o, Job.QStep);
        std::memcpy(stored + 256 * p, fresh + 256 * p, kPlaneBytes);
        moved[mx] = FCompare;
      }
    }
  }
  row.SymbolsEnd = o;
}

void TVideoEncoder::FinishSlice(EncoderSliceJob& Job) {
  uint32_t* counts = reinterpret_cast<uint32_t*>(Job.WorkBuffer.Data());
  std::memset(Job.WorkBuffer.Data(), 0, kWorkHeader);
  // The rows' tokens stay where their rows left them, and are counted there in one go.
  for (int r = 0; r < Job.Rows; ++r) {
    const EncoderRowJob& row = ArrayRows[size_t(Job.FirstRow + r)];
    Job.RowSymbols[size_t(r)] = {row.Symbols, row.SymbolsEnd};
  }
  CountTokens(Job.RowSymbols.data(), Job.Rows, counts);

  LimitDcAlphabet(Job.RowSymbols.data(), Job.Rows, counts);
  auto* tables = reinterpret_cast<TSliceCodeTables*>(Job.WorkBuffer.Data() + kCountsBytes);
  for (int n = 0; n < kTableCount; ++n)
    BuildHuffmanCodes(counts + kTableOffset[n], kAlphabet[n], tables->Table(n), kMaxLength[n]);
  PackSlice(*tables, Job.RowSymbols.data(), Job.OutputBuffer.Data(), Job.Rows, Job.MbPerRow);
}
