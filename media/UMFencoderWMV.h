#pragma once
// Windows Media video with Windows Media audio in an ASF file (".wmv"). FFmpeg writes WMV 8, its
// newest Windows Media video encoder, where the original wrote WMV 9.

#include "media/UMFencoder.h"

#include <vector>

class TMFEncoderWMV : public TMFEncoder {
public:
  TMFEncoderWMV();

protected:
  HRESULT CreateVideoOutputType(TMFMediaType& AType) override;
  HRESULT CreateVideoInputType(TMFMediaType& AType) override;
  void AfterSetInputType() override {}
  void CopyFrameToBuffer(const uint8_t* ASource, uint8_t* ADestination) override;
  HRESULT CreateAudioOutputType(TMFMediaType& AType) override;
};

// Round(width x height x 4 x frame rate x 0.07 x quality / 100), in bits per second.
uint32_t WMVBitrate(int AWidth, int AHeight, int AVideoFramePS, int AQuality);
// The first 44,100 Hz stereo type of the list, else the first; -1 for an empty list.
int SelectWMAType(const std::vector<TMFMediaType>& ATypes);
