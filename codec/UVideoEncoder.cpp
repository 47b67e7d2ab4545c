#include "codec/UVideoEncoder.h"

#include <algorithm>
#include <cstring>

#include "codec/UCodecFormat.h"
#include "codec/UCodecThreads.h"
#include "codec/UHuffman.h"

using namespace codec;

namespace {
constexpr size_t kWorkHeader = 18420;  // counts and code tables before the symbol stream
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
  // Padding stays black (ARGB) or mid grey (YUY2) for the whole recording.
  if (DataIsARGB)
    std::memset(Buffer_ARGB.Data(), 0, pictureBytes);
  else
    std::memset(Buffer_ARGB.Data(), 128, size_t(Img_Width_Ex) * Img_Height_Ex * 2);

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
    if (!job.WorkBuffer.Allocate(kWorkHeader + mbs * kMaxMbRecord + 64) ||
        !job.OutputBuffer.Allocate(MaxSliceBytes(job.Rows, Img_Width_mb))) {
      ErrorText = QStringLiteral("Not enough memory to record.");
      StopEncode();
      return 0;
    }
    row += job.Rows;
  }
  FHavePlanes = false;
  return int(std::min<size_t>(pictureBytes, INT32_MAX));
}

size_t TVideoEncoder::MaxFrameSize() const {
  size_t total = kFrameHeaderSize + size_t(kSliceDescriptorSize) * ArrayThreadsData.size();
  for (const EncoderSliceJob& job : ArrayThreadsData) total += MaxSliceBytes(job.Rows, job.MbPerRow);
  return total;
}

void TVideoEncoder::StopEncode() {
  ArrayThreadsData.clear();
  Buffer_ARGB.Free();
  BufferYUV.Free();
  FHavePlanes = false;
}

int TVideoEncoder::Encode(bool Keyframe, const uint8_t* Pargb, ptrdiff_t Stride, uint8_t* POut) {
  if (ArrayThreadsData.empty() || !Pargb || !POut) return 0;
  // Without planes of a previous picture only a keyframe makes sense.
  if (!FHavePlanes) Keyframe = true;
  for (EncoderSliceJob& job : ArrayThreadsData) {
    job.Keyframe = Keyframe;
    job.Input = Pargb + ptrdiff_t(job.FirstRow) * 16 * Stride;
    job.InputStride = Stride;
  }
  RunCodecJobs(int(ArrayThreadsData.size()), MultiThread, [this](int i) { EncodeSlice(ArrayThreadsData[i]); });
  FHavePlanes = true;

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
  if (pos == size_t(kFrameHeaderSize) + 32 * size_t(s) + 4 * size_t(Img_Height_mb)) pos = 0;
  PutU32(o, uint32_t(pos));
  return int(pos);
}

void TVideoEncoder::EncodeSlice(EncoderSliceJob& Job) {
  const int bpp = Job.DataIsARGB ? 4 : 2;
  const int mbw = Job.MbPerRow;
  const int mbCount = Job.Rows * mbw;
  const TEncoderKernels& k = *Kernels;

  // Bring the picture into the padded buffer, noting the macroblocks whose pixels changed, so
  // that unchanged ones skip the colour conversion.
  std::vector<uint8_t>& changed = Job.Changed;
  std::fill(changed.begin(), changed.end(), FHavePlanes ? 0 : 1);
  const int firstLine = Job.FirstRow * 16;
  const int lines = std::min(Job.Rows * 16, Img_Height - firstLine);
  const size_t rowBytes = size_t(Img_Width) * bpp;
  for (int y = 0; y < lines; ++y) {
    const uint8_t* src = Job.Input + ptrdiff_t(y) * Job.InputStride;
    uint8_t* dst = Job.Source + size_t(y) * Job.SourceStride;
    if (FHavePlanes && std::memcmp(src, dst, rowBytes) == 0) continue;
    uint8_t* flags = changed.data() + size_t(y / 16) * mbw;
    for (int mx = 0; mx < mbw; ++mx) {
      size_t off = size_t(mx) * 16 * bpp;
      size_t n = std::min<size_t>(16 * bpp, rowBytes - off);
      if (!flags[mx] && std::memcmp(src + off, dst + off, n) != 0) flags[mx] = 1;
    }
    std::memcpy(dst, src, rowBytes);
  }

  uint32_t* counts = reinterpret_cast<uint32_t*>(Job.WorkBuffer.Data());
  std::memset(Job.WorkBuffer.Data(), 0, kWorkHeader);
  uint8_t* symbols = Job.WorkBuffer.Data() + kWorkHeader;
  uint8_t* o = symbols;
  alignas(16) uint8_t fresh[kMbPlanesBytes];
  for (int m = 0; m < mbCount; ++m) {
    const int my = m / mbw, mx = m % mbw;
    uint8_t* stored = Job.CurrentPlanes + size_t(m) * kMbPlanesBytes;
    if (!changed[m]) {
      // Same pixels as last time, so the same planes.
      if (Job.Keyframe) {
        for (int p = 0; p < 3; ++p) o = k.EncodePlane(stored + 256 * p, o, Job.QStep, counts);
      } else {
        o[0] = o[1] = o[2] = kSymUnchanged;
        o += 3;
      }
      continue;
    }
    const uint8_t* src = Job.Source + size_t(my) * 16 * Job.SourceStride + size_t(mx) * 16 * bpp;
    if (Job.DataIsARGB)
      k.ArgbMacroblockToPlanes(src, fresh, Job.SourceStride);
    else
      k.Yuy2MacroblockToPlanes(src, fresh, Job.SourceStride);
    for (int p = 0; p < 3; ++p) {
      if (!Job.Keyframe && k.PlanesEqual(fresh + 256 * p, stored + 256 * p))
        *o++ = kSymUnchanged;
      else
        o = k.EncodePlane(fresh + 256 * p, o, Job.QStep, counts);
    }
    std::memcpy(stored, fresh, kMbPlanesBytes);
  }

  LimitDcAlphabet(symbols, o, counts);
  auto* tables = reinterpret_cast<TSliceCodeTables*>(Job.WorkBuffer.Data() + 6140);
  for (int n = 0; n < kTableCount; ++n)
    BuildHuffmanCodes(counts + kTableOffset[n], kAlphabet[n], tables->Table(n), kMaxLength[n]);
  PackSlice(*tables, symbols, Job.OutputBuffer.Data(), Job.Rows, mbw);
}
