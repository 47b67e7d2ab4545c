// The table walks of the video readers on any bytes. Besides crashes and sanitizer reports, a table
// that a walk accepts must hold together: entries in presentation order, key-frame groups that
// point backwards, frames on the canvas.
//
// Input: byte 0 chooses what the rest is put behind, so that every walk is reached soon: 0 nothing,
// 1 a GIF signature, 2 a WebP header, 3 an ISO "moov" box header, 4 an AVI header, 5 an ASF header
// object's GUID, 6 the boxes of a video track down to "stbl", whose payload the rest is.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/UMediaBytes.h"
#include "media/UVideoReaderAVI.h"
#include "media/UVideoReaderGIF.h"
#include "media/UVideoReaderMP4.h"
#include "media/UVideoReaderWEBP.h"
#include "media/UVideoReaderWMV.h"

namespace {

void Check(bool ACondition) {
  if (!ACondition) std::abort();
}

template <typename TEntry>
void CheckGroups(const std::vector<TEntry>& AFrames) {
  Check(AFrames.size() >= 2);
  for (size_t j = 1; j < AFrames.size(); ++j) {
    Check(AFrames[j].KeyFrameId >= 1 && size_t(AFrames[j].KeyFrameId) <= j);
    // The first group starts at frame 1 whatever its flag says.
    Check(AFrames[j].KeyFrameId == 1 || AFrames[size_t(AFrames[j].KeyFrameId)].Keyframe);
  }
}

void Put32(std::vector<uint8_t>& AOut, uint32_t AValue, bool ABigEndian) {
  for (int i = 0; i < 4; ++i) AOut.push_back(uint8_t(AValue >> (ABigEndian ? 24 - 8 * i : 8 * i)));
}

// A box of type AType around APayload.
std::vector<uint8_t> Box(const char* AType, const std::vector<uint8_t>& APayload) {
  std::vector<uint8_t> b;
  Put32(b, uint32_t(APayload.size() + 8), true);
  b.insert(b.end(), AType, AType + 4);
  b.insert(b.end(), APayload.begin(), APayload.end());
  return b;
}

// moov / trak (tkhd: track 1, 64 x 48) / mdia (mdhd: time scale 30000) / minf / stbl around AStbl.
std::vector<uint8_t> VideoTrack(const uint8_t* AStbl, size_t ASize) {
  std::vector<uint8_t> tkhd(84, 0), mdhd(24, 0);
  tkhd[15] = 1;
  tkhd[78] = 64;
  tkhd[82] = 48;
  mdhd[13] = 0x75;
  mdhd[14] = 0x30;
  std::vector<uint8_t> trak = Box("tkhd", tkhd);
  const std::vector<uint8_t> stbl = Box("stbl", std::vector<uint8_t>(AStbl, AStbl + ASize));
  std::vector<uint8_t> mdia = Box("mdhd", mdhd);
  const std::vector<uint8_t> minf = Box("minf", stbl);
  mdia.insert(mdia.end(), minf.begin(), minf.end());
  const std::vector<uint8_t> mdiaBox = Box("mdia", mdia);
  trak.insert(trak.end(), mdiaBox.begin(), mdiaBox.end());
  return Box("moov", Box("trak", trak));
}

void Walk(const uint8_t* AData, size_t ASize);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  const uint8_t* rest = AData + 1;
  const size_t n = ASize - 1;
  std::vector<uint8_t> in;
  auto text = [&](const char* AText) { in.insert(in.end(), AText, AText + std::strlen(AText)); };
  switch (AData[0] % 7) {
    case 1:
      text("GIF89a");
      break;
    case 2:
      text("RIFF");
      Put32(in, uint32_t(n + 4), false);
      text("WEBP");
      break;
    case 3:
      Put32(in, uint32_t(n + 8), true);
      text("moov");
      break;
    case 4:
      text("RIFF");
      Put32(in, uint32_t(n + 4), false);
      text("AVI ");
      break;
    case 5: {
      static const uint8_t kAsf[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
      in.insert(in.end(), kAsf, kAsf + 16);
      break;
    }
    case 6: {
      const std::vector<uint8_t> track = VideoTrack(rest, n);
      Walk(track.data(), track.size());
      return 0;
    }
    default:
      break;
  }
  in.insert(in.end(), rest, rest + n);
  Walk(in.data(), in.size());
  return 0;
}

namespace {

void Walk(const uint8_t* AData, size_t ASize) {
  TMemoryBytes bytes(AData, ASize);
  for (uint32_t track : {0u, 1u, 2u}) {
    TMP4FrameTable mp4;
    if (ReadMP4FrameTable(bytes, track, mp4)) {
      CheckGroups(mp4.Frames);
      Check(mp4.TimeScale > 0);
      for (size_t j = 2; j < mp4.Frames.size(); ++j) {
        Check(mp4.Frames[j - 1].Time <= mp4.Frames[j].Time);
        Check(mp4.Frames[j - 1].BeginTimeMs <= mp4.Frames[j].BeginTimeMs);
      }
    }
  }
  // The constant-rate tables: a few sizes, as the duration and rate of the file would give them.
  for (size_t n : {size_t(1), size_t(30), size_t(ASize % 300 + 1)}) {
    std::vector<TFrameMF> frames(n + 1);
    ReadAVIKeyFrames(bytes, 25, frames);
    ReadASFKeyFrames(bytes, 30, frames);
    Check(frames.size() == n + 1);
  }
  TWebPFrameTable webp;
  if (ReadWebPFrameTable(AData, ASize, webp)) {
    CheckGroups(webp.Frames);
    for (size_t j = 1; j < webp.Frames.size(); ++j) {
      const TFrameWEBP& f = webp.Frames[j];
      Check(f.Left >= 0 && f.Top >= 0 && f.Left + f.Width <= webp.Width && f.Top + f.Height <= webp.Height);
      Check(f.Offset + f.Size <= ASize);
    }
  }
  TGifFrameTable gif;
  if (ReadGifFrameTable(AData, ASize, gif)) {
    CheckGroups(gif.Frames);
    Check(gif.Width > 0 && gif.Width < 20000 && gif.Height > 0 && gif.Height < 20000);
    for (size_t j = 1; j < gif.Frames.size(); ++j)
      Check(gif.Frames[j].Offset >= 0 && size_t(gif.Frames[j].Offset) <= ASize);
  }
}

}  // namespace
