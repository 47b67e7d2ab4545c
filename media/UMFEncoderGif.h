#pragma once
// Animated GIF behind the encoder interface: one palette per image made from the image's own pixels,
// frame timing turned into GIF delays with the rounding carried forward, optional merging of identical
// frames (variable frame rate), changed rectangles only, and unchanged pixels marked transparent.
// Palettes are built on worker threads; images reach the file in their order.

#include "media/UMFencoder.h"

#include <memory>

class TGifImageWriter;

class TMFEncoderGIF : public TMFEncoder {
public:
  TMFEncoderGIF();
  ~TMFEncoderGIF() override;

  HRESULT TestEncode() override { return S_OK; }
  HRESULT StartEncode() override;
  HRESULT AddVideoFrame(const uint8_t* PVideoDataRGB) override;
  // A captured frame stamped with its recording time in ms; 0 makes it a plain AddVideoFrame.
  HRESULT AddVideoFrameFromRecording(const uint8_t* PVideoDataRGB, int ATime);
  HRESULT AddAudioFrame(const uint8_t*) override { return S_OK; }
  HRESULT AddAudioSamples(const uint8_t*, int) override { return S_OK; }
  // S_FALSE when no frame came: a GIF needs an image, so no file is written.
  HRESULT StopEncode() override;
  uint64_t GetVideoCompressedSize() override;

  // The number of colours asked of the palette for a quality: 32 at 50, 256 at 100, never below 2.
  static int PaletteSize(int AQuality);

protected:
  HRESULT WriteVideoSample(const uint8_t*) override { return S_OK; }

private:
  struct TWICRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
  };
  HRESULT AddFrame(const uint8_t* PVideoDataRGB);
  TWICRect CompareWithLastFrame(const uint8_t* AFrame);
  void WriteGifImage(const uint8_t* APaletteSource, const uint8_t* APixelSource, int ACount);
  TWICRect WholeFrame() const { return {0, 0, FWidth, FHeight}; }
  void FreeBuffers();

  std::unique_ptr<TGifImageWriter> FWriter;
  int64_t nrframes = 0;
  int64_t lastnrframes = 0;
  std::vector<uint8_t> datamodificata;
  std::vector<uint8_t> lastdatamodificata;
  TWICRect lastrect;
};
