/*
 * Puts one interface over three H.264 encoders: Start picks the one for the camera's pixel layout,
 * and the other methods pass their calls on to it. Until Start has made an encoder, they answer 0
 * or S_FALSE, which FAILED does not count as an error.
 */
#include "recording/UWebCamFile.h"

#include "media/UMFApi.h"
#include "media/UMFEncoderH264.h"

TWebCamFile::TWebCamFile() = default;
// Defined here because destroying the unique_ptr needs the full TMFEncoder type, which the header
// only declares.
TWebCamFile::~TWebCamFile() = default;

void TWebCamFile::StartMedia() { StartMediaFoundation(); }

void TWebCamFile::StopMedia() { StopMediaFoundation(); }

HRESULT TWebCamFile::Start(TWebCamFileLayout ALayout, int AWidth, int AHeight, int AFramePS, int AQuality,
                           bool AUseHardware, const QString& AFileName) {
  switch (ALayout) {
    case TWebCamFileLayout::kYUY2:
      FEncoder = std::make_unique<TMFEncoderH264_YUY2>();
      break;
    case TWebCamFileLayout::kNV12:
      FEncoder = std::make_unique<TMFEncoderH264_NV12>();
      break;
    case TWebCamFileLayout::kRGB32:
      FEncoder = std::make_unique<TMFEncoderH264Ex>();
      break;
  }
  FEncoder->UseHardware = AUseHardware;
  // Samples keep a fixed period, so the caller passes nullptr for slots the camera missed to keep
  // the file in step with the clock.
  FEncoder->UseVFR = false;
  // A recording: a crash or a full disk keeps all but the last second of it.
  FEncoder->UseFragments = true;
  FEncoder->SetParams(AWidth, AHeight, AFramePS, AQuality, false, 44100, 96, AFileName);
  return FEncoder->StartEncode();
}

HRESULT TWebCamFile::AddVideoFrame(const uint8_t* AFrame) { return FEncoder ? FEncoder->AddVideoFrame(AFrame) : S_FALSE; }

HRESULT TWebCamFile::StopEncode() { return FEncoder ? FEncoder->StopEncode() : S_FALSE; }

int64_t TWebCamFile::SampleVideoStart() const { return FEncoder ? FEncoder->SampleVideoStart() : 0; }

int64_t TWebCamFile::SampleVideoDuration() const { return FEncoder ? FEncoder->SampleVideoDuration() : 0; }

uint64_t TWebCamFile::GetVideoCompressedSize() { return FEncoder ? FEncoder->GetVideoCompressedSize() : 0; }
