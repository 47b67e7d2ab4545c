#pragma once
// The camera file of the webcam recorder: an H.264 MP4 fed with the camera's own frames (YUY2 or
// NV12 unconverted, the RGB formats as 32-bit pictures), one frame period per sample at the camera's
// frame rate. Kept apart from the webcam code so that the encoder's media types stay out of it.

#include <QString>
#include <cstdint>
#include <memory>

#include "platform/HResult.h"

class TMFEncoder;

enum class TWebCamFileLayout {
  kYUY2,    // width x height x 2 bytes
  kNV12,    // width x height x 3 div 2 bytes
  kRGB32,   // width x height x 4 bytes, B, G, R, A
};

class TWebCamFile {
public:
  TWebCamFile();
  ~TWebCamFile();
  TWebCamFile(const TWebCamFile&) = delete;
  TWebCamFile& operator=(const TWebCamFile&) = delete;

  // The media libraries' start and stop on the thread that writes the file.
  static void StartMedia();
  static void StopMedia();

  // AFileName without ".mp4". A failed start leaves a file that takes no frames.
  HRESULT Start(TWebCamFileLayout ALayout, int AWidth, int AHeight, int AFramePS, int AQuality, bool AUseHardware,
                const QString& AFileName);
  // One frame; nullptr: a skipped frame (the time line moves on, nothing is written).
  HRESULT AddVideoFrame(const uint8_t* AFrame);
  HRESULT StopEncode();
  // The next frame's start and the frame period, in 100 ns.
  int64_t SampleVideoStart() const;
  int64_t SampleVideoDuration() const;
  uint64_t GetVideoCompressedSize();

private:
  std::unique_ptr<TMFEncoder> FEncoder;
};
