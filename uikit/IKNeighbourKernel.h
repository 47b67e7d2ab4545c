#pragma once
// A kernel that weighs fixed neighbours of each pixel (texel offsets and per-channel weights) and
// adds a bias: through the vector kernels where a span is aligned, by bilinear samples elsewhere.

#include "uikit/IKFilterKernels.h"

class TIKNeighbourKernel final : public TDXPixelKernel {
public:
  struct TWeights {
    std::vector<TIKTap> Taps;
    float Bias[4] = {0, 0, 0, 0};  // byte values
  };
  explicit TIKNeighbourKernel(std::function<TWeights(const TDXDrawInputs&)> APrepare) : FPrepare(std::move(APrepare)) {}
  std::unique_ptr<TDXPixelJob> Prepare(const TDXDrawInputs& AInputs) const override;

private:
  std::function<TWeights(const TDXDrawInputs&)> FPrepare;
};
