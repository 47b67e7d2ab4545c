/*
 * Builds the sharpening shader as three weighted taps for the shared neighbour kernel and
 * registers the filter by name.
 */
#include "uikit/IKFilterSharpen.h"

#include "uikit/IKNeighbourKernel.h"

TIKSharpenFilter::TIKSharpenFilter(QObject* AParent) : TIKPixelFilter(AParent) {
  Defaults();
  AcquireKernel();
}

// (c.rgb + InputAmount · (s(uv − (1, 1) texel).rgb − s(uv + (1, 1) texel).rgb), c.a);
// "InputAmount" at 0.
std::unique_ptr<TDXShader> TIKSharpenFilter::MakeKernel() const {
  return IKMakeKernel(
      std::make_unique<TIKNeighbourKernel>([](const TDXDrawInputs& AInputs) {
        const float a = IKConstFloat(AInputs, 0);
        TIKNeighbourKernel::TWeights w;
        // With an amount of 1, a centre of 100, an upper-left of 110 and a lower-right of 90 give
        // 120. On a flat area the outer taps cancel, and their zero alpha weights leave alpha to
        // the centre.
        w.Taps = {{0, 0, {1, 1, 1, 1}}, {-1, -1, {a, a, a, 0}}, {1, 1, {-a, -a, -a, 0}}};
        return w;
      }),
      16, {{"InputAmount", 0, 4}});
}

void IKRegisterFilterSharpen() {
  TIKFilter::RegisterFilter(QStringLiteral("Sharpen"), &TIKSharpenFilter::staticMetaObject);
}
