#include "media/UVideoReaderWEBP.h"

#include <webp/decode.h>

#include <QFile>
#include <algorithm>
#include <cstring>
#include <new>

#include "media/UMediaBytes.h"
#include "media/UVideoReaderMF.h"

namespace {

struct TChunk {
  const uint8_t* Id = nullptr;
  size_t Payload = 0, Size = 0;
  size_t Next = 0;  // the following chunk, after the pad byte of an odd size
};

// The chunk at APos, whose payload must lie before AEnd.
bool ChunkAt(const uint8_t* AData, size_t AEnd, size_t APos, TChunk& AChunk) {
  if (APos > AEnd || AEnd - APos < 8) return false;
  const size_t size = GetLE32(AData + APos + 4);
  if (size > AEnd - APos - 8) return false;
  AChunk = {AData + APos, APos + 8, size, std::min(AEnd, APos + 8 + size + (size & 1))};
  return true;
}

bool Is(const TChunk& AChunk, const char* AId) { return std::memcmp(AChunk.Id, AId, 4) == 0; }

// Whether a frame's image carries alpha: an "ALPH" chunk before lossy data, or the flag of a lossless
// image's header.
bool FrameHasAlpha(const uint8_t* AData, size_t ABegin, size_t AEnd) {
  TChunk c;
  if (!ChunkAt(AData, AEnd, ABegin, c)) return false;
  if (Is(c, "ALPH")) return true;
  if (Is(c, "VP8L") && c.Size >= 5) return (GetLE32(AData + c.Payload + 1) >> 28 & 1) != 0;
  return false;
}

// Premultiplied "over" of a pixel that is not opaque onto what the canvas held, as libwebp's
// animation decoder computes it.
inline uint32_t BlendPremultiplied(uint32_t ASrc, uint32_t ADst) {
  const uint32_t scale = 256 - (ASrc >> 24);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) out |= (((ADst >> shift & 0xFF) * scale) >> 8) << shift;
  return ASrc + out;
}

}  // namespace

bool ReadWebPFrameTable(const uint8_t* AData, size_t ASize, TWebPFrameTable& ATable) {
  ATable = TWebPFrameTable();
  if (ASize < 12 || std::memcmp(AData, "RIFF", 4) != 0 || std::memcmp(AData + 8, "WEBP", 4) != 0) return false;
  const uint64_t riffEnd = uint64_t(GetLE32(AData + 4)) + 8;
  if (riffEnd < 12) return false;
  const size_t end = size_t(std::min<uint64_t>(riffEnd, ASize));
  TChunk c;
  if (!ChunkAt(AData, end, 12, c) || !Is(c, "VP8X") || c.Size < 10) return false;
  const uint8_t flags = AData[c.Payload];
  const int width = int(GetLE24(AData + c.Payload + 4)) + 1, height = int(GetLE24(AData + c.Payload + 7)) + 1;
  if (!(flags & 0x02) || !VideoSizeUsable(width, height)) return false;  // a still picture, or too large
  ATable.Width = width;
  ATable.Height = height;
  size_t pos = c.Next;
  if ((flags & 0x20) && ChunkAt(AData, end, pos, c) && Is(c, "ICCP")) pos = c.Next;
  if (!ChunkAt(AData, end, pos, c) || !Is(c, "ANIM") || c.Size < 6) return false;
  ATable.BackColor = GetLE32(AData + c.Payload);
  ATable.LoopCount = GetLE16(AData + c.Payload + 4);
  pos = c.Next;
  std::vector<TFrameWEBP> frames(1);
  std::vector<int> durations(1);
  // The frames follow one another; anything else ends them.
  while (ChunkAt(AData, end, pos, c) && Is(c, "ANMF") && c.Size >= 16) {
    const uint8_t* p = AData + c.Payload;
    TFrameWEBP f;
    f.Left = int(GetLE24(p)) * 2;
    f.Top = int(GetLE24(p + 3)) * 2;
    f.Width = int(GetLE24(p + 6)) + 1;
    f.Height = int(GetLE24(p + 9)) + 1;
    f.Disposal = p[15] & 1;
    f.Blend = (p[15] & 2) == 0;
    f.Offset = c.Payload + 16;
    f.Size = c.Size - 16;
    f.HasAlpha = FrameHasAlpha(AData, f.Offset, f.Offset + f.Size);
    // A frame must lie on the canvas (libwebp refuses the file otherwise).
    if (f.Left + f.Width > width || f.Top + f.Height > height) return false;
    frames.push_back(f);
    durations.push_back(int(GetLE24(p + 12)));
    pos = c.Next;
  }
  const int n = int(frames.size()) - 1;
  if (n < 1) return false;
  // Key frames as libwebp's animation decoder finds them.
  auto full = [&](const TFrameWEBP& F) { return F.Width == width && F.Height == height; };
  int key = 1;
  for (int i = 1; i <= n; ++i) {
    TFrameWEBP& f = frames[size_t(i)];
    const TFrameWEBP& prev = frames[size_t(i - 1)];
    f.Keyframe =
        i == 1 || ((!f.HasAlpha || !f.Blend) && full(f)) || (prev.Disposal == 1 && (full(prev) || prev.Keyframe));
    if (f.Keyframe) key = i;
    f.KeyFrameId = key;
    f.BeginTimeMs = i == 1 ? 0 : prev.EndTimeMs + 1;
    const int64_t last = int64_t(f.BeginTimeMs) + durations[size_t(i)] - 1;
    if (last >= INT32_MAX - 1) return false;
    f.EndTimeMs = int(last);
  }
  frames[size_t(n)].EndTimeMs += 1;
  ATable.DurationMs = frames[size_t(n)].EndTimeMs;
  frames[0] = TFrameWEBP();
  frames[0].KeyFrameId = -1;
  ATable.Frames = std::move(frames);
  return true;
}

// ---------------------------------------------------------------------------------------------

void TVideoReaderWEBP::OpenFile(const QString& AFileName, int64_t, uint32_t) {
  FIsValid = false;
  FWidth = FHeight = FDurationMs = FNrFrames = 0;
  FFrames.clear();
  LastFrameId = 0;
  try {
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) return;
    FData = file.readAll();
    TWebPFrameTable table;
    if (!ReadWebPFrameTable(reinterpret_cast<const uint8_t*>(FData.constData()), size_t(FData.size()), table)) return;
    pbuffer = QImage(table.Width, table.Height, QImage::Format_ARGB32_Premultiplied);
    if (pbuffer.isNull()) return;
    pbuffer.fill(0);
    FFrames = std::move(table.Frames);
    FNrFrames = int(FFrames.size()) - 1;
    FBackColor = table.BackColor;
    FLoopCount = table.LoopCount;
    FWidth = table.Width;
    FHeight = table.Height;
    FDurationMs = table.DurationMs;
    FIsValid = true;
  } catch (const std::bad_alloc&) {
    FData.clear();
  }
}

void TVideoReaderWEBP::Compose(int c) {
  if (c == LastFrameId) return;
  const int key = FFrames[size_t(c)].KeyFrameId;
  // Playing forward inside the group draws only the frames added since.
  const int start = LastFrameId > 0 && LastFrameId < c && LastFrameId >= key ? LastFrameId + 1 : key;
  for (int j = start; j <= c; ++j) DrawFrame(j);
  LastFrameId = c;
}

void TVideoReaderWEBP::DrawFrame(int AFrame) {
  const TFrameWEBP& f = FFrames[size_t(AFrame)];
  // The canvas holds the picture of the frame before (Compose sees to that): its disposal first.
  if (f.Keyframe) {
    pbuffer.fill(0);
  } else if (const TFrameWEBP& prev = FFrames[size_t(AFrame - 1)]; prev.Disposal == 1) {
    for (int y = prev.Top; y < prev.Top + prev.Height; ++y)
      std::memset(pbuffer.scanLine(y) + prev.Left * 4, 0, size_t(prev.Width) * 4);
  }
  const auto* data = reinterpret_cast<const uint8_t*>(FData.constData()) + f.Offset;
  WebPBitstreamFeatures features;
  // The image must be the frame's size, or it would not fit its rectangle.
  if (WebPGetFeatures(data, f.Size, &features) != VP8_STATUS_OK || features.width != f.Width ||
      features.height != f.Height)
    return;
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return;
  const bool blend = f.Blend && !f.Keyframe;
  // A frame that is blended is decoded on its own, only as large as its rectangle; any other one
  // straight into the canvas.
  std::vector<uint8_t> own;
  const int canvasStride = int(pbuffer.bytesPerLine());
  uint8_t* out = pbuffer.bits() + ptrdiff_t(f.Top) * canvasStride + f.Left * 4;
  int stride = canvasStride;
  if (blend) {
    own.resize(size_t(f.Width) * size_t(f.Height) * 4);
    out = own.data();
    stride = f.Width * 4;
  }
  config.output.colorspace = MODE_bgrA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out;
  config.output.u.RGBA.stride = stride;
  config.output.u.RGBA.size = size_t(stride) * size_t(f.Height - 1) + size_t(f.Width) * 4;
  const bool decoded = WebPDecode(data, f.Size, &config) == VP8_STATUS_OK;
  WebPFreeDecBuffer(&config.output);
  if (!decoded || !blend) return;
  for (int y = 0; y < f.Height; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(own.data() + size_t(y) * size_t(stride));
    auto* dst = reinterpret_cast<uint32_t*>(pbuffer.scanLine(f.Top + y)) + f.Left;
    for (int x = 0; x < f.Width; ++x) dst[x] = src[x] >> 24 == 0xFF ? src[x] : BlendPremultiplied(src[x], dst[x]);
  }
}
