#pragma once
// The H.264 and HEVC encoders: from the caller's 32-bit pictures (converted to YUY2 by our own kernel)
// or from a camera's own YUY2 or NV12 frames.

#include "media/UMFencoder.h"

// What every H.264 and HEVC variant shares; never created itself.
class TMFEncoderH264 : public TMFEncoder {
public:
  // Threads of the encoder; 0 lets it choose. With one, the same frames always give the same
  // stream: with several, libx264 plans each frame's bits under the rate cap from the frames
  // still being coded beside it, which depends on timing.
  uint32_t WorkerThreads = 0;

protected:
  HRESULT CreateVideoOutputType(TMFMediaType& AType) override;
  HRESULT CreateVideoInputType(TMFMediaType& AType) override;
  bool CreateEncodingParameters(TMFAttributes& AAttributes) override;
};

// Frames are the camera's own YUY2 pictures of Width x Height x 2 bytes.
class TMFEncoderH264_YUY2 : public TMFEncoderH264 {
public:
  TMFEncoderH264_YUY2();
  void SetParams(int AWidth, int AHeight, int AVideoFramePS, int AQuality, bool AAudio, int AAudioFramePS,
                 int AAudioBytesPS, const QString& AFileName) override;

protected:
  void CopyFrameToBuffer(const uint8_t* ASource, uint8_t* ADestination) override;
};

// Frames are the camera's own NV12 pictures of Width x Height x 3 div 2 bytes.
class TMFEncoderH264_NV12 : public TMFEncoderH264 {
public:
  TMFEncoderH264_NV12();
  void SetParams(int AWidth, int AHeight, int AVideoFramePS, int AQuality, bool AAudio, int AAudioFramePS,
                 int AAudioBytesPS, const QString& AFileName) override;

protected:
  void CopyFrameToBuffer(const uint8_t* ASource, uint8_t* ADestination) override;
};

// A rectangle of whole pixel pairs of row pairs: X, Y, W and H even.
struct TI420Part {
  int X = 0, Y = 0, W = 0, H = 0;
};

// Frames are 32-bit pictures, converted to YUY2 16 pixels at a time; with PlanarInput, to I420 when
// both sides are even (what the encoder takes, with no further step).
class TMFEncoderH264Ex : public TMFEncoderH264 {
public:
  TMFEncoderH264Ex();
  ~TMFEncoderH264Ex() override;
  // Set before SetParams.
  bool PlanarInput = false;
  void SetParams(int AWidth, int AHeight, int AVideoFramePS, int AQuality, bool AAudio, int AAudioFramePS,
                 int AAudioBytesPS, const QString& AFileName) override;

  HRESULT StartEncode() override;
  HRESULT AddVideoPlanes(const uint8_t* const APlanes[3], const int AStrides[3]) override;
  void NextBaseUnchanged() override;

protected:
  HRESULT CreateVideoInputType(TMFMediaType& AType) override;
  void CopyFrameToBuffer(const uint8_t* ASource, uint8_t* ADestination) override;
  // 4:2:0 pictures are converted straight into the writer's own picture.
  HRESULT WriteVideoSample(const uint8_t* AData) override;

public:
  // Each picture converted straight into the writer's own picture, where it takes 4:2:0.
  HRESULT AddVideoFrameParts(const uint8_t* ABase, const uint8_t* APart, int AX, int AY, int AW, int AH) override;

protected:
  int FWidth16 = 0;
  bool FPlanar = false;
  uint8_t* PARGBBase = nullptr;
  uint8_t* PARGB = nullptr;
  uint8_t* PYUY2Base = nullptr;
  uint8_t* PYUY2 = nullptr;

private:
  void FreeBlocks();
  // ABase with ARect taken from APart into the writer's planes, written as the next frame.
  HRESULT WritePlanes(const uint8_t* ABase, const uint8_t* APart, const TI420Part& ARect, uint8_t* const APlanes[3],
                      const int AStrides[3]);
  // What the writer's picture holds: the picture at Base, within Part the one given with it.
  // Base nullptr: nothing known.
  struct THeld {
    const uint8_t* Base = nullptr;
    TI420Part Part;
  } FHeld;
  bool FBaseUnchanged = false;  // NextBaseUnchanged was called for the next frame
  // Bytes of one YUY2 row in the writer's buffer: whole pixel pairs.
  int YUY2RowBytes() const { return (FWidth + (FWidth & 1)) * 2; }
};

class TMFEncoderH265 : public TMFEncoderH264Ex {
public:
  TMFEncoderH265();

protected:
  HRESULT CreateVideoOutputType(TMFMediaType& AType) override;
};

// The conversion of 16 pixels (64 bytes B, G, R, A) into 16 YUY2 pixels (32 bytes), BT.709 studio
// range in fixed point. ADest must be 16-byte aligned for the vector kernel.
void ArgbToYuy2x16Scalar(const uint8_t* ASource, uint8_t* ADest);
void ArgbToYuy2x16SSSE3(const uint8_t* ASource, uint8_t* ADest);
// Two rows of 16 pixels into 16 luma bytes each and 8 chroma pairs for both rows: the same bytes as
// the YUY2 kernel followed by the mean of the two rows' chroma, rounded up at the half.
void ArgbToI420x16Scalar(const uint8_t* ARow0, const uint8_t* ARow1, uint8_t* AY0, uint8_t* AY1, uint8_t* AU,
                         uint8_t* AV);
void ArgbToI420x16SSSE3(const uint8_t* ARow0, const uint8_t* ARow1, uint8_t* AY0, uint8_t* AY1, uint8_t* AU,
                        uint8_t* AV);
// The same for 32 pixels of each row (32 luma bytes each, 16 chroma pairs), with 256-bit vectors.
void ArgbToI420x32AVX2(const uint8_t* ARow0, const uint8_t* ARow1, uint8_t* AY0, uint8_t* AY1, uint8_t* AU,
                       uint8_t* AV);
bool ArgbToI420HasAVX2();
// The same for 64 pixels of each row (64 luma bytes each, 32 chroma pairs), with 512-bit vectors and
// the byte dot product (AVX-512 F, BW, VL and VNNI).
void ArgbToI420x64AVX512(const uint8_t* ARow0, const uint8_t* ARow1, uint8_t* AY0, uint8_t* AY1, uint8_t* AU,
                         uint8_t* AV);
bool ArgbToI420HasAVX512();
// One pixel pair of two rows, for the end of a row that is no whole block.
void ArgbToI420x2Scalar(const uint8_t* ARow0, const uint8_t* ARow1, uint8_t* AY0, uint8_t* AY1, uint8_t* AU,
                        uint8_t* AV);
// The widest kernel a picture's rows are converted with (narrower ones take the rest of a row); the
// bytes are the same on every path.
enum class TArgbToI420Path { Scalar, SSSE3, AVX2, AVX512 };
bool ArgbToI420Has(TArgbToI420Path APath);
TArgbToI420Path ArgbToI420BestPath();
// A whole picture of even width and height into the planes Y, U, V one after the other (I420),
// with the fastest kernel the processor has.
void ArgbToI420(const uint8_t* ASource, int AWidth, int AHeight, uint8_t* ADest);
// The same from rows ASourceStride bytes apart into planes with rows of the strides given. An odd
// last column or row is left out.
void ArgbToI420Planes(const uint8_t* ASource, int ASourceStride, int AWidth, int AHeight, uint8_t* AY, int AYStride,
                      uint8_t* AU, int AUStride, uint8_t* AV, int AVStride);
// The same on APath (the scalar one where the processor lacks it).
void ArgbToI420Planes(const uint8_t* ASource, int ASourceStride, int AWidth, int AHeight, uint8_t* AY, int AYStride,
                      uint8_t* AU, int AUStride, uint8_t* AV, int AVStride, TArgbToI420Path APath);
// ABase into the planes, except within APartRect, where APart is converted (both AWidth × AHeight
// pictures): the same planes as converting the one picture they make together.
void ArgbToI420WithPart(const uint8_t* ABase, const uint8_t* APart, int AWidth, int AHeight, const TI420Part& APartRect,
                        uint8_t* const APlanes[3], const int AStrides[3]);
// Planes that hold ABase with AOld taken from another picture come to hold ABase with ANew taken
// from APart (both AWidth pixels a row): only AOld and ANew are converted, nothing else is written.
void ArgbToI420MovePart(const uint8_t* ABase, const uint8_t* APart, int AWidth, const TI420Part& AOld,
                        const TI420Part& ANew, uint8_t* const APlanes[3], const int AStrides[3]);
// ACount blocks of 16 pixels, with the fastest kernel the processor has.
void ArgbToYuy2Blocks(const uint8_t* ASource, uint8_t* ADest, size_t ACount);
bool ArgbToYuy2HasSSSE3();
