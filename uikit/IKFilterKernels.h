#pragma once
// What the filters' pixel kernels share: constants read as bytes at their offsets, the samples of a
// span, and rows of texels with a margin for kernels that read neighbours.

#include <cstdint>
#include <functional>
#include <vector>

#include "uikit/IKRender.h"

// A constant of the pixel stage's buffer (0 when the buffer is shorter).
float IKConstFloat(const TDXDrawInputs& AInputs, int AOffset);
int32_t IKConstInt(const TDXDrawInputs& AInputs, int AOffset);
TIKColorF IKConstColor(const TDXDrawInputs& AInputs, int AOffset);

// The samples of a span from one texture: texels as they are where the span is aligned, bilinear
// samples otherwise.
void IKSampleSpan(const TIKTexelView& AView, const TDXSpan& ASpan, uint32_t* AOut);
// The same samples, read in place where the span is aligned and inside the texture; otherwise
// written to AScratch (Count() pixels), which is returned.
const uint32_t* IKSpanSamples(const TIKTexelView& AView, const TDXSpan& ASpan, uint32_t* AScratch);

// A picture of 256 entries per channel (B, G, R, A), applied pixel by pixel.
struct TIKChannelTable {
  uint8_t Map[4][256];
  void Apply(const uint32_t* AIn, int N, uint32_t* AOut) const;
};

// Rows of texels around an aligned span, each fetched once with AMargin texels on either side, so
// that kernels can read neighbours by pointer. Per thread.
class TIKRowWindow {
public:
  // Rows AY + ADy for each offset; AX is the span's first texel.
  void Fetch(const TIKTexelView& AView, int AX, int AY, int ACount, int AMargin, const std::vector<int>& ADy);
  // The bytes of texel AX + ADx of row AY + ADy (ADy one of the fetched offsets).
  const uint8_t* At(int ADy, int ADx) const;

private:
  std::vector<uint32_t> FBuffer;
  std::vector<int> FDy;
  int FStride = 0, FMargin = 0;
};

// A tap of a kernel that weighs neighbours: texel offset and per-channel weights (B, G, R, A).
struct TIKTap {
  int Dx = 0, Dy = 0;
  float W[4] = {0, 0, 0, 0};
};
// Σ taps + bias (byte values) over an aligned span, through the vector kernels.
void IKWeightedTaps(const TIKTexelView& AView, int AX, int AY, int ACount, const std::vector<TIKTap>& ATaps,
                    const float* ABias, uint32_t* AOut);

// A kernel that samples "InputImage" and changes each pixel on its own: APrepare reads the constants
// and returns what is applied to the samples of a span.
using TIKPixelFunction = std::function<void(const uint32_t* AIn, int N, uint32_t* AOut)>;
class TIKPerPixelKernel final : public TDXPixelKernel {
public:
  explicit TIKPerPixelKernel(std::function<TIKPixelFunction(const TDXDrawInputs&)> APrepare)
      : FPrepare(std::move(APrepare)) {}
  std::unique_ptr<TDXPixelJob> Prepare(const TDXDrawInputs& AInputs) const override;

private:
  std::function<TIKPixelFunction(const TDXDrawInputs&)> FPrepare;
};
