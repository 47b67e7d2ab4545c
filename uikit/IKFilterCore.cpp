/*
 * Provides crop, affine transform, rotation and Gaussian blur together with their kernels. Crop
 * and the affine filters sample the image plainly and differ in where they place it; rotation and
 * blur pass their settings to inner filters and return the inner result. Blur runs across and then
 * down, so its cost follows the sum of the two reaches, not their product. A blur pass uses a
 * fitted spline for the whole rectangle, integer taps for a span, or bilinear float taps.
 * GetOutputImage works out extents before RenderPass, since the parameter callbacks read them.
 */
#include "uikit/IKFilterCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "uikit/IKFilterKernels.h"
#include "uikit/IKGaussianSpline.h"

namespace {

// ---- kernels -------------------------------------------------------------------------------------------

// Samples "InputImage" at the texture coordinate.
class TPlainKernel final : public TDXPixelKernel {
  class TJob final : public TDXPixelJob {
  public:
    explicit TJob(const TIKTexelView& AView) : FView(AView) {}
    void Shade(const TDXSpan& ASpan, uint32_t* AOut) const override { IKSampleSpan(FView, ASpan, AOut); }

  private:
    TIKTexelView FView;
  };

public:
  std::unique_ptr<TDXPixelJob> Prepare(const TDXDrawInputs& AInputs) const override {
    return std::make_unique<TJob>(AInputs.Texture(0));
  }
};

// p = (x, −y, 1); clip x = p · (m11, m21, m31), clip y = p · (m12, m22, m32), from "Affine" at byte 16
// of the vertex stage's buffer (a column a register).
class TAffineVertexKernel final : public TDXVertexKernel {
public:
  // Without at least 48 bytes of constants both columns stay zero and all vertices fall on clip
  // point (0, 0), so the triangles have no area. The third matrix column is not read, because w is
  // fixed at 1. The identity takes position (1, 1) to clip (1, −1).
  void Run(const float* APosition, const float* ATexCoord, const uint8_t* AConstants, int ABytes,
           TDXVertexOut& AOut) const override {
    float c1[3] = {0, 0, 0}, c2[3] = {0, 0, 0};
    if (AConstants && ABytes >= 48) {
      std::memcpy(c1, AConstants + 16, 12);
      std::memcpy(c2, AConstants + 32, 12);
    }
    const float x = APosition[0], y = -APosition[1];
    AOut = {x * c1[0] + y * c1[1] + c1[2], x * c2[0] + y * c2[1] + c2[2], 0.f, 1.f, ATexCoord[0], ATexCoord[1]};
  }
};

// One direction of the Gaussian: w[0]·s(uv) + Σ i≥1 w[i]·(s(uv − i·step) + s(uv + i·step)), step
// Quality texels. "KernelSize" (int) at 0, "Quality" at 4, "Weights" element i at 16 + 16 i.
class TGaussianKernel final : public TDXPixelKernel {
public:
  explicit TGaussianKernel(bool AVertical) : FVertical(AVertical) {}

private:
  class TJob final : public TDXPixelJob {
  public:
    TJob(const TIKTexelView& AView, bool AVertical, int ATaps, float AQuality, std::vector<float> AWeights,
         TIKSplineSpare* ASpare)
        : FView(AView), FVertical(AVertical), FTaps(ATaps), FQuality(AQuality), FWeights(std::move(AWeights)),
          FSpare(ASpare) {
      // Whole texel steps and weights that sum to about 1 go through the integer kernels: weights
      // scaled by 2^Shift so the largest fills 15 bits, which keeps a sum of 199 taps within a
      // hundredth of a level.
      FStep = int(FQuality);
      // A fractional step falls between texels and needs bilinear samples, so it is left to the
      // float path.
      bool ok = FStep >= 1 && float(FStep) == FQuality && FStep <= 100;
      double sum = 0, largest = 0;
      for (int i = 0; ok && i < FTaps; ++i) {
        const float w = FWeights[size_t(i)];
        // A negative or non-finite weight ends the loop and leaves FInt empty, which Shade takes
        // as the sign to use float taps.
        ok = std::isfinite(w) && w >= 0;
        // The centre weight serves one tap and the others a pair, so 100 weights stand for 199
        // taps.
        sum += (i == 0 ? 1 : 2) * double(w);
        largest = std::max(largest, double(w));
      }
      if (ok && sum <= 1.001) {
        // A largest weight of 1 ends at shift 14 and is stored as 16384, since 2^15 = 32768 is
        // over the limit. A largest weight of 0.1 ends at shift 18, stored as 26214.
        FShift = 22;
        while (FShift > 0 && largest * double(1 << FShift) > 32767) --FShift;
        for (int i = 0; i < FTaps; ++i) FInt.push_back(int16_t(std::lrint(double(FWeights[size_t(i)]) * (1 << FShift))));
        // long kernels: the whole pass at once, in a time that does not grow with the taps
        FHasPlan = FView.Bits && IKFitSpline(FWeights, FTaps, FStep, FPlan);
      }
    }
    // Hands back the buffer taken in Begin so that another job can use it. FSpare points into the
    // kernel, which must therefore outlive its jobs.
    ~TJob() override {
      if (FHasDone) FSpare->Give(FDone);
    }

    // Has to finish before Shade runs, because it fills FDone, which Shade reads. True means the
    // rectangle is already written in full; false leaves it to the spans, which copy from FDone if
    // there is a plan and sum taps if there is none.
    bool Begin(const TDXRectDraw* ARect) override {
      if (!FHasPlan) return false;
      if (ARect && Straight(*ARect)) return true;
      FSpare->Take(FDone);
      IKSplinePass(FView, FVertical, FPlan, FDone);
      FHasDone = true;
      return false;
    }

    // spans copied out of the whole pass
    bool ReadsInPlace() const override { return FHasDone; }

    void Shade(const TDXSpan& ASpan, uint32_t* AOut) const override {
      int x, y;
      // On success x and y hold the texel under the span's first pixel, and one pixel then steps
      // one texel.
      if (!FInt.empty() && DXSpanIsAligned(ASpan, FView, x, y)) {
        const int n = ASpan.Count();
        // with a transparent border the whole pass ends where its taps stop reaching the texture
        const bool border = FView.Address == TIKAddress::Border;
        const bool rowIn = y >= FDone.Y0 && y < FDone.Y0 + FDone.Height;
        if (FHasDone && (rowIn || border)) {
          // what the whole pass holds is copied, the rest of the span computed by its taps
          const int a = rowIn ? std::clamp(FDone.X0 - x, 0, n) : n;
          // For 20 pixels from x = 10 and a pass covering 15 to 24, a is 5 and b is 15: five
          // pixels from rest, ten copied, five from rest. The lower bound a keeps the copied
          // length from going negative.
          const int b = rowIn ? std::clamp(FDone.X0 + FDone.Width - x, a, n) : n;
          auto rest = [&](int AFrom, int ACount) {
            if (border)
              std::memset(AOut + AFrom, 0, sizeof(uint32_t) * size_t(ACount));
            else
              Taps(x + AFrom, y, ACount, AOut + AFrom);
          };
          // A border row outside the pass has a = b = n and is cleared whole. Without a border, a
          // span that misses the pass goes on to Taps.
          if (a < b || border) {
            if (a > 0) rest(0, a);
            if (a < b)
              std::memcpy(AOut + a,
                          FDone.Pixels.data() + size_t(y - FDone.Y0) * size_t(FDone.Width) + size_t(x + a - FDone.X0),
                          sizeof(uint32_t) * size_t(b - a));
            if (b < n) rest(b, n - b);
            return;
          }
        }
        Taps(x, y, n, AOut);
        return;
      }
      // anywhere else: bilinear taps in floats
      const TDXTexelLine l = DXTexelLine(ASpan, FView);
      const float dx = FVertical ? 0 : FQuality, dy = FVertical ? FQuality : 0;
      for (int i = 0; i < ASpan.Count(); ++i) {
        // Positions are computed from the span's start, not by adding up steps, so rounding errors
        // do not accumulate along it.
        const float px = float(l.X + l.DX * i), py = float(l.Y + l.DY * i);
        float acc[4], a[4], b[4];
        IKSample(FView, px, py, acc);
        for (float& v : acc) v *= FWeights[0];
        for (int k = 1; k < FTaps; ++k) {
          IKSample(FView, px - k * dx, py - k * dy, a);
          IKSample(FView, px + k * dx, py + k * dy, b);
          for (int c = 0; c < 4; ++c) acc[c] += FWeights[size_t(k)] * (a[c] + b[c]);
        }
        AOut[i] = IKPackFloat(acc);
      }
    }

  private:
    // The whole pass written where the rectangle lies, when its rows read the texture one texel a
    // pixel at whole texels; the rest of the rectangle as its spans would have it.
    bool Straight(const TDXRectDraw& ARect) {
      int tx0 = 0, ty0 = 0;
      for (size_t i = 0; i < ARect.Rows.size(); ++i) {
        int x, y;
        // Leaving is still possible here because no pixel has been written; Begin then computes
        // the pass into FDone for the spans.
        if (!DXSpanIsAligned(ARect.Rows[i], FView, x, y)) return false;
        // The first row sets the offset. The later ones must start in the same column, one texel
        // lower each time, so that a single (dx, dy) holds for the whole rectangle.
        if (i == 0) {
          tx0 = x;
          ty0 = y;
        } else if (x != tx0 || y != ty0 + int(i)) {
          return false;
        }
      }
      // texel (x, y) is pixel (x − dx, y − dy)
      const int dx = tx0 - ARect.X0, dy = ty0 - ARect.Y0;
      const int rx0 = ARect.X0 + dx, rx1 = ARect.X1 + dx, ry0 = ARect.Y0 + dy, ry1 = ARect.Y1 + dy;
      const TIKSplineExtent e = IKSplineExtent(FView, FVertical, FPlan);
      const int x0 = std::max(e.X0, rx0), x1 = std::min(e.X0 + e.Width, rx1);
      const int y0 = std::max(e.Y0, ry0), y1 = std::min(e.Y0 + e.Height, ry1);
      // Takes texel coordinates and returns the pixel's address. Stride counts pixels, as the
      // pointer steps over uint32_t; ptrdiff_t keeps the row product out of int range trouble.
      auto at = [&](int AX, int AY) { return ARect.Bits + ptrdiff_t(AY - dy) * ARect.Stride + (AX - dx); };
      const bool inside = x0 < x1 && y0 < y1;
      // The pass is restricted to its overlap with the rectangle, so it writes nothing outside the
      // target area.
      if (inside) IKSplinePass(FView, FVertical, FPlan, {x0, y0, x1 - x0, y1 - y0}, at(x0, y0), ARect.Stride);
      // with a transparent border the pass ends where its taps stop reaching the texture
      auto rest = [&](int AX, int AY, int ACount) {
        if (ACount <= 0) return;
        if (FView.Address == TIKAddress::Border)
          std::memset(at(AX, AY), 0, sizeof(uint32_t) * size_t(ACount));
        else
          Taps(AX, AY, ACount, at(AX, AY));
      };
      // Fills what the pass left: whole rows above and below it, and the strips at its left and
      // right. Strips of no width are dropped inside rest.
      for (int y = ry0; y < ry1; ++y) {
        if (!inside || y < y0 || y >= y1) {
          rest(rx0, y, rx1 - rx0);
        } else {
          rest(rx0, y, x0 - rx0);
          rest(x1, y, rx1 - x1);
        }
      }
      return true;
    }

    // The direct integer sum, for jobs without a plan and for pixels the spline pass does not
    // hold. FInt must be filled.
    void Taps(int AX, int AY, int ACount, uint32_t* AOut) const {
      if (FVertical)
        Vertical(AX, AY, ACount, AOut);
      else
        Horizontal(AX, AY, ACount, AOut);
    }

    void Horizontal(int AX, int AY, int ACount, uint32_t* AOut) const {
      thread_local std::vector<uint32_t> row;
      // With 16 taps at step 2 the reach is 15 · 2 = 30 texels, so a span of 100 fetches 160.
      const int reach = (FTaps - 1) * FStep;
      row.resize(size_t(ACount + 2 * reach));
      IKFetchRow(FView, AX - reach, AY, ACount + 2 * reach, row.data());
      const uint8_t* centre = reinterpret_cast<const uint8_t*>(row.data() + reach);
      // Prepare limits the taps to 100, and these arrays must stay at least that long. Entry 0 is
      // unused, as the centre is passed separately.
      const uint8_t* left[128];
      const uint8_t* right[128];
      for (int i = 1; i < FTaps; ++i) {
        // The factor 4 turns texels into bytes; the taps are views into the same fetched row,
        // shifted by whole steps.
        left[i] = centre - 4 * i * FStep;
        right[i] = centre + 4 * i * FStep;
      }
      // The sum works on bytes, so the four channels are treated alike and the count is 4 ·
      // ACount.
      IKKernels().SymmetricSum(centre, left, right, FInt.data(), FTaps, FShift, 4 * ACount,
                               reinterpret_cast<uint8_t*>(AOut));
    }

    void Vertical(int AX, int AY, int ACount, uint32_t* AOut) const {
      thread_local std::vector<uint32_t> zeros, fetched;
      const bool inside = IKColumnsInside(FView, AX, ACount);
      // Stands in for rows that IKRowOrNull does not supply. It holds nothing but zeros, so it
      // needs filling only when it grows.
      if (zeros.size() < size_t(ACount)) zeros.assign(size_t(ACount), 0);
      // Sized before any pointer into it is taken, because a later resize could move the rows. One
      // centre row and FTaps − 1 on either side make 2 · FTaps − 1.
      if (!inside) fetched.resize(size_t(ACount) * size_t(2 * FTaps - 1));
      int slot = 0;
      // a row as the sampler reads it: in place where it can, otherwise fetched
      auto rowAt = [&](int ARow) -> const uint8_t* {
        const uint32_t* r = IKRowOrNull(FView, ARow);
        if (!r) return reinterpret_cast<const uint8_t*>(zeros.data());
        if (inside) return reinterpret_cast<const uint8_t*>(r + AX);
        // A fetched row gets a slot of its own, since SymmetricSum needs all rows at the same
        // time.
        uint32_t* dst = fetched.data() + size_t(slot++) * size_t(ACount);
        IKFetchRow(FView, AX, ARow, ACount, dst);
        return reinterpret_cast<const uint8_t*>(dst);
      };
      const uint8_t* centre = rowAt(AY);
      const uint8_t* up[128];
      const uint8_t* down[128];
      for (int i = 1; i < FTaps; ++i) {
        up[i] = rowAt(AY - i * FStep);
        down[i] = rowAt(AY + i * FStep);
      }
      IKKernels().SymmetricSum(centre, up, down, FInt.data(), FTaps, FShift, 4 * ACount,
                               reinterpret_cast<uint8_t*>(AOut));
    }

    TIKTexelView FView;
    bool FVertical;
    int FTaps;
    float FQuality;
    std::vector<float> FWeights;
    int FStep = 0, FShift = 0;
    // Empty unless the step and weights suit the integer kernels; Shade tests this to choose its
    // path.
    std::vector<int16_t> FInt;
    TIKSplineSpare* FSpare;
    TIKSplinePlan FPlan;
    bool FHasPlan = false, FHasDone = false;
    TIKSplineResult FDone;
  };

public:
  std::unique_ptr<TDXPixelJob> Prepare(const TDXDrawInputs& AInputs) const override {
    // The 0 that KernelParams sends for no blur becomes one tap. The upper limit is what the
    // buffer holds: weight 99 lies at 16 + 16 · 99 = 1600 and ends at 1604.
    const int taps = std::clamp(IKConstInt(AInputs, 0), 1, 100);
    std::vector<float> w(static_cast<size_t>(taps));
    for (int i = 0; i < taps; ++i) w[size_t(i)] = IKConstFloat(AInputs, 16 + 16 * i);
    return std::make_unique<TJob>(AInputs.Texture(0), FVertical, taps, IKConstFloat(AInputs, 4), std::move(w), &FSpare);
  }

private:
  bool FVertical;
  // Mutable because Prepare is const but gives its jobs a writable pointer to it.
  mutable TIKSplineSpare FSpare;
};

}  // namespace

// ---- crop ------------------------------------------------------------------------------------------------

TIKCropFilter::TIKCropFilter(QObject* AParent) : TIKFilter(AParent) {
  Defaults();
  AcquireKernel();
}

void TIKCropFilter::Defaults() {
  FInputRect = {0, 0, 100, 100};
  FInputImage = nullptr;
}

void TIKCropFilter::SetInputRect(const TIKRect& AValue) {
  if (IKRectsEqual(AValue, FInputRect)) return;
  FInputRect = AValue;
  ValueChanged();
}

void TIKCropFilter::SetInputImage(TIKImage* AValue) {
  if (AValue == InputImage()) return;
  FInputImage = AValue;
  ValueChanged();
}

std::unique_ptr<TDXShader> TIKCropFilter::MakeKernel() const { return IKMakeKernel(std::make_unique<TPlainKernel>()); }

TIKImage* TIKCropFilter::GetOutputImage() {
  TIKImage* in = InputImage();
  if (EmptyInput(in)) return FOutputImage.get();
  // The image's place is measured from the crop's corner: cropping a 200 × 200 image at the origin
  // to (50, 20, 100, 100) puts it at (−50, −20), and the output keeps (50, 20) as its own origin.
  return RenderPass(FKernel,
                    TIKFilterPass::Mapped(FInputRect, IKOffsetRect(in->Extent(), -FInputRect.X, -FInputRect.Y)),
                    {QStringLiteral("InputImage")});
}

// ---- affine transform ---------------------------------------------------------------------------------

TIKAffineTransformFilter::TIKAffineTransformFilter(QObject* AParent) : TIKFilter(AParent) {
  Defaults();
  AcquireKernel();
}

void TIKAffineTransformFilter::Defaults() {
  FInputImage = nullptr;
  FInputTransform = IdentityMatrix;
}

std::unique_ptr<TDXShader> TIKAffineTransformFilter::MakeKernel() const {
  auto s = std::make_unique<TDXShader>(std::make_unique<TAffineVertexKernel>(), std::make_unique<TPlainKernel>(),
                                       DXVertexLayout());
  // Three columns of three floats, each starting on a 16-byte register, take 16 + 16 + 12 = 44
  // bytes; from offset 16 that ends at 60.
  s->DefineBuffer(TIKProgramType::ptVertex, 60);
  s->DefineVariable(TIKProgramType::ptVertex, QStringLiteral("Affine"), 16, 44);
  return s;
}

// Called back during the pass, so FOutputExtent and FInflateLeftTop must be set before RenderPass.
// Scaling by the extent and back keeps a rotation from skewing an image that is not square. The
// leading translation moves the image in from the output's top left corner by the growth there: 50
// in a width of 200 is 2 · 50 / 200 = 0.5 in clip units. Its y is negated because clip y points
// up.
void TIKAffineTransformFilter::AffineParams(TIKProgram* AProgram, int) {
  const float wo = FOutputExtent.Width, ho = FOutputExtent.Height;
  const TIKMatrix m = IKMultiplyMatrix(
      IKMultiplyMatrix(IKMultiplyMatrix(IKTranslateMatrix(2 * FInflateLeftTop.X / wo, -2 * FInflateLeftTop.Y / ho),
                                        IKScaleMatrix(wo, ho)),
                       FInputTransform),
      IKScaleMatrix(1 / wo, 1 / ho));
  AProgram->SetValue(QStringLiteral("Affine"), m);
}

TIKImage* TIKAffineTransformFilter::GetOutputImage() {
  TIKImage* in = InputImage();
  if (EmptyInput(in)) return FOutputImage.get();
  const float w = in->Extent().Width, h = in->Extent().Height;
  const TIKMatrix m1 = IKMultiplyMatrix(IKMultiplyMatrix(IKScaleMatrix(w, h), FInputTransform), IKScaleMatrix(1 / w, 1 / h));
  // The corners are those of the clip square, whose origin is the image's centre, so rotation and
  // scaling act about that centre.
  std::vector<TIKVector> corners = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
  for (TIKVector& c : corners) c = IKTransformVector(c, m1);
  const TIKRect b = IKBoundsRect(corners);
  // A quarter turn of a 200 × 100 image takes the corners to ±0.5 across and ±2 down. The sides
  // then grow by (−1 + 0.5) · 200 / 2 = −50 and the top and bottom by (−1 + 2) · 100 / 2 = 50,
  // giving 100 × 200. Negative growth shrinks.
  FInflateLeftTop = {(-1 - b.X) * w / 2, (-1 - b.Y) * h / 2};
  FInflateRightBottom = {(b.X + b.Width - 1) * w / 2, (b.Y + b.Height - 1) * h / 2};
  FOutputExtent = IKInflateRect(in->Extent(), FInflateLeftTop.X, FInflateLeftTop.Y, FInflateRightBottom.X,
                                FInflateRightBottom.Y);
  return RenderPass(FKernel,
                    TIKFilterPass::Placed(FOutputExtent, {0, 0, w, h},
                                          [this](TIKProgram* p, int s) { AffineParams(p, s); }),
                    {QStringLiteral("InputImage")});
}

TIKAffineClampFilter::TIKAffineClampFilter(QObject* AParent) : TIKAffineTransformFilter(AParent) {
  // The base constructor's own call to Defaults cannot reach this override, so FInputRect is set
  // by this one.
  Defaults();
  AcquireKernel();
}

void TIKAffineClampFilter::Defaults() {
  TIKAffineTransformFilter::Defaults();
  FInputRect = {0, 0, 100, 100};
}

TIKImage* TIKAffineClampFilter::GetOutputImage() {
  TIKImage* in = InputImage();
  if (EmptyInput(in)) return FOutputImage.get();
  // FInputRect serves as the width and height that AffineParams scales by. The output itself keeps
  // the input's extent, whatever the transform.
  FOutputExtent = FInputRect;
  return RenderPass(FKernel,
                    TIKFilterPass::Placed(in->Extent(), {0, 0, in->Extent().Width, in->Extent().Height},
                                          [this](TIKProgram* p, int s) { AffineParams(p, s); }),
                    {QStringLiteral("InputImage")});
}

// ---- rotation ---------------------------------------------------------------------------------------------

TIKRotationFilter::TIKRotationFilter(QObject* AParent)
    : TIKFilter(AParent), FAffineFilter(std::make_unique<TIKAffineTransformFilter>()) {
  // No kernel is acquired, because the inner affine filter does the drawing.
  Defaults();
}

TIKRotationFilter::~TIKRotationFilter() = default;

void TIKRotationFilter::Defaults() {
  FInputAngle = 0;
  FInputImage = nullptr;
}

void TIKRotationFilter::ValueChanged() {
  TIKFilter::ValueChanged();
  // The inner filter has an output of its own, so it must hear of changes too.
  if (FAffineFilter) FAffineFilter->ValueChanged();
}

TIKImage* TIKRotationFilter::GetOutputImage() {
  // Input and angle are handed over before the output is asked for. An empty image is left to the
  // inner filter's own check, and the image returned is the inner filter's.
  FAffineFilter->SetInputImage(InputImage());
  FAffineFilter->SetInputTransform(IKRotateMatrix(FInputAngle));
  return FAffineFilter->OutputImage();
}

// ---- Gaussian blur -----------------------------------------------------------------------------------------

TIKCustomGaussionFilter::TIKCustomGaussionFilter(bool AVertical, QObject* AParent)
    : TIKFilter(AParent), FVertical(AVertical) {}

int TIKCustomGaussionFilter::Margin() const {
  // NaN is sorted out first because clamp would let it through and its conversion to int is
  // undefined. With clamping on, the output does not grow. Otherwise a radius of 5 adds 15 pixels
  // on either side.
  if (FClamp || SameValue(FInputRadius, 0) || std::isnan(FInputRadius)) return 0;
  // a margin beyond the texture size is refused by the pass; the bound keeps the sums finite
  return int(std::clamp(std::ceil(double(FInputRadius) * 3), -1e6, 1e6));
}

std::unique_ptr<TDXShader> TIKCustomGaussionFilter::MakeKernel() const {
  return IKMakeKernel(std::make_unique<TGaussianKernel>(FVertical), 1604,
                      {{"KernelSize", 0, 4}, {"Quality", 4, 4}, {"Weights", 16, 1588}});
}

void TIKCustomGaussionFilter::KernelParams(TIKProgram* AProgram, int) {
  if (SameValue(FInputRadius, 0) || std::isnan(FInputRadius)) {
    // Prepare raises the size 0 to one tap, and a single weight of 1 then copies the image
    // unchanged.
    AProgram->SetInt(QStringLiteral("KernelSize"), 0, 0);
    AProgram->SetValue(QStringLiteral("Quality"), 1.f, 0);
    AProgram->SetValue(QStringLiteral("Weights"), 1.f, 0);
    return;
  }
  // Wide blurs take fewer taps set further apart: radius 30 uses step 2 with the weights of radius
  // 15. The steps are whole numbers, which the integer kernels require.
  const float q = FInputRadius < 20 ? 1.f : FInputRadius < 50 ? 2.f : 3.f;
  TIKGaussianKernel k;
  IKGaussianKernel(k, FInputRadius / q);
  // The count includes the centre. The other side is not sent, as the kernel mirrors the weights.
  AProgram->SetInt(QStringLiteral("KernelSize"), uint32_t(k.Radius) + 1, 0);
  AProgram->SetValue(QStringLiteral("Quality"), q, 0);
  for (int i = 0; i <= k.Radius; ++i) AProgram->SetValue(QStringLiteral("Weights"), k.Weight(i), i);
}

TIKImage* TIKCustomGaussionFilter::GetOutputImage() {
  TIKImage* in = InputImage();
  if (EmptyInput(in)) return FOutputImage.get();
  const TIKRect e = in->Extent();
  // A pass grows the image along its own axis alone, and the offset k puts the source back in the
  // middle of the larger output.
  const float k = float(Margin());
  const TIKFilterPass pass =
      FVertical ? TIKFilterPass::Mapped({e.X, e.Y - k, e.Width, e.Height + 2 * k}, {0, k, e.Width, e.Height},
                                        [this](TIKProgram* p, int s) { KernelParams(p, s); })
                : TIKFilterPass::Mapped({e.X - k, e.Y, e.Width + 2 * k, e.Height}, {k, 0, e.Width, e.Height},
                                        [this](TIKProgram* p, int s) { KernelParams(p, s); });
  return RenderPass(FKernel, pass, {QStringLiteral("InputImage")});
}

// AcquireKernel is called here and not in the base, after FVertical has been set, because
// MakeKernel reads it to choose the direction.
TIKGaussianHFilter::TIKGaussianHFilter(QObject* AParent) : TIKCustomGaussionFilter(false, AParent) { AcquireKernel(); }

TIKGaussianVFilter::TIKGaussianVFilter(QObject* AParent) : TIKCustomGaussionFilter(true, AParent) { AcquireKernel(); }

TIKGaussianBlurFilter::TIKGaussianBlurFilter(QObject* AParent)
    : TIKFilter(AParent), FBlurV(std::make_unique<TIKGaussianVFilter>()), FBlurH(std::make_unique<TIKGaussianHFilter>()) {
  Defaults();
}

TIKGaussianBlurFilter::~TIKGaussianBlurFilter() = default;

void TIKGaussianBlurFilter::Defaults() {
  FInputImage = nullptr;
  FInputRadius = 5;
}

// Both directions have to agree, or the image would grow along one axis only.
void TIKGaussianBlurFilter::SetClamp() {
  FBlurH->SetClamp(true);
  FBlurV->SetClamp(true);
}

// Both inner passes keep outputs of their own and are told of the change as well.
void TIKGaussianBlurFilter::ValueChanged() {
  TIKFilter::ValueChanged();
  if (FBlurH) FBlurH->ValueChanged();
  if (FBlurV) FBlurV->ValueChanged();
}

void TIKGaussianBlurFilter::SetInputImage(TIKImage* AValue) {
  if (AValue == InputImage()) return;
  FInputImage = AValue;
  ValueChanged();
}

void TIKGaussianBlurFilter::SetInputRadius(float AValue) {
  // An unchanged radius returns early, so the two passes are not notified for nothing.
  if (SameValue(AValue, FInputRadius)) return;
  FInputRadius = AValue;
  ValueChanged();
}

// The order matters: the vertical pass takes the horizontal result as its input. At radius 5 a 100
// × 50 image becomes 130 × 50 and then 130 × 80.
TIKImage* TIKGaussianBlurFilter::GetOutputImage() {
  FBlurH->SetInputImage(InputImage());
  FBlurH->SetInputRadius(FInputRadius);
  TIKImage* across = FBlurH->OutputImage();
  FBlurV->SetInputImage(across);
  FBlurV->SetInputRadius(FInputRadius);
  return FBlurV->OutputImage();
}

TIKGaussianBlurClampFilter::TIKGaussianBlurClampFilter(QObject* AParent) : TIKGaussianBlurFilter(AParent) {
  // Set once at construction, so that the margins are 0 and the blurred image keeps the input's
  // extent.
  SetClamp();
}

void IKRegisterFilterCore() {
  TIKFilter::RegisterFilter(QStringLiteral("Crop"), &TIKCropFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("AffineTransform"), &TIKAffineTransformFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("AffineClamp"), &TIKAffineClampFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("Rotation"), &TIKRotationFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("GaussianBlur"), &TIKGaussianBlurFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("GaussianBlurClamp"), &TIKGaussianBlurClampFilter::staticMetaObject);
}
