#pragma once
// Long Gaussian passes in a time that does not grow with their taps. The kernel's weights are
// fitted by cubic B-splines (each four sliding box sums) plus one box over all the taps, which
// carries the kernel's cut-off ends, and summed in 16-bit whole numbers (IKKernels.h). A fit is
// taken only when the absolute differences of all its weights, as the whole numbers give them, from
// the exact ones add up to so little, and the sums' own rounding is so small, that together they
// move no output by more than kIKSplineBudget of a level before the store rounds it, whatever the
// picture. Below a whole level, every byte then stays within one level of the exactly rounded sum.

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/d2d/D2DEffectKernels.h"
#include "uikit/IKKernels.h"

constexpr double kIKSplineBudget = 0.9;

struct TIKSplinePlan {
  int Step = 1;              // texels between taps
  int Taps = 0;              // of the exact kernel, the centre included
  int Box = 0;               // width of each box of a B-spline (odd)
  // the whole numbers of the kernels (TIKSplineStrip): of the box over all the taps, then of the
  // B-splines centred on tap 0, ±Box, ±2·Box, …
  int Shift1 = 0, Shift2 = 0, Shift3 = 0;
  int32_t EdgeWeight = 0;
  std::vector<int32_t> Weight;
  uint16_t Bias = 0;
  // the weights of each tap of those sums that the whole numbers stand for
  float Edge = 0;
  std::vector<float> Coeff;
};

// A plan for the symmetric weights AW[0 … ATaps − 1] (the centre first), or false when the kernel
// is short enough for its taps or no fit keeps within the budget.
bool IKFitSpline(const std::vector<float>& AW, int ATaps, int AStep, TIKSplinePlan& APlan);

// The texels of a pass wherever it reads the texture: down the columns (AVertical; rows −R …
// Height + R − 1) or along the rows (columns −R … Width + R − 1), R = (Taps − 1) · Step.
struct TIKSplineExtent {
  int X0 = 0, Y0 = 0, Width = 0, Height = 0;
};
TIKSplineExtent IKSplineExtent(const TIKTexelView& AView, bool AVertical, const TIKSplinePlan& APlan);
// The part AWindow of the pass (within its extent): texel (x, y) at ABits + (y − AWindow.Y0) ·
// AStride + x − AWindow.X0. Split over the threads; the bytes do not depend on the window.
void IKSplinePass(const TIKTexelView& AView, bool AVertical, const TIKSplinePlan& APlan, const TIKSplineExtent& AWindow,
                  uint32_t* ABits, ptrdiff_t AStride);
// The whole pass into a buffer of its own.
struct TIKSplineResult {
  std::vector<uint32_t, TD2DNoInitAllocator<uint32_t>> Pixels;
  int X0 = 0, Y0 = 0, Width = 0, Height = 0;
};
void IKSplinePass(const TIKTexelView& AView, bool AVertical, const TIKSplinePlan& APlan, TIKSplineResult& AOut);

// Keeps the buffer of a finished pass for the next one, since a fresh buffer of this size costs
// more in page faults than the pass itself. Holds one buffer; safe from several threads.
class TIKSplineSpare {
public:
  // Moves the kept buffer (if any) into AInto.
  void Take(TIKSplineResult& AInto);
  // Keeps AFrom's buffer when it is larger than the one kept.
  void Give(TIKSplineResult& AFrom);

private:
  std::mutex FLock;
  decltype(TIKSplineResult::Pixels) FPixels;
};
