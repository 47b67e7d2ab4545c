// The property models' side of what the edits of objects write into them.
#include "model/UKEditModels.h"

#include "properties/UKPropFactory.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropTransition.h"
#include "properties/UKPropZoomSource.h"

namespace {

// Lets editing code write into property models through a model-layer interface, so it needs no
// concrete property type. Each call casts the TKPropBase pointer to the type it needs and forwards
// to it. For a null pointer or a property of another type, setters do nothing and queries give
// false or a zero size.
class TKEditModelsImpl final : public IKEditModels {
  static TKPropPlacement* P(TKPropBase* A) { return dynamic_cast<TKPropPlacement*>(A); }
  static TKPropZoomSource* Z(TKPropBase* A) { return dynamic_cast<TKPropZoomSource*>(A); }

public:
  void SetPosition(TKPropBase* A, D2D1_POINT_2F V) override {
    if (P(A)) P(A)->SetPosition(V);
  }
  void SetScaledSize(TKPropBase* A, D2D1_SIZE_F V) override {
    if (P(A)) P(A)->SetScaledSize(V);
  }
  bool AspectRatio(TKPropBase* A) override { return P(A) && P(A)->AspectRatio(); }
  D2D1_SIZE_F OriginalSize(TKPropBase* A) override { return P(A) ? P(A)->OriginalSize() : D2D1_SIZE_F{0, 0}; }
  void SetTransitionDuration(TKPropBase* A, int32_t V) override {
    if (auto* t = dynamic_cast<TKPropTransition*>(A)) t->SetDuration(V);
  }
  // AZoom and ACenter are written only when the result is true.
  bool ZoomSource(TKPropBase* A, float& AZoom, D2D1_POINT_2F& ACenter) override {
    if (!Z(A)) return false;
    AZoom = Z(A)->Zoom();
    ACenter = Z(A)->CenterPosition();
    return true;
  }
  void SetZoomSourceCenter(TKPropBase* A, D2D1_POINT_2F V) override {
    if (Z(A)) Z(A)->SetCenterPosition(V);
  }
};

}  // namespace

// The instance is static so that the pointer given to SetEditModels stays valid after this
// returns.
void RegisterEditModels() {
  static TKEditModelsImpl Impl;
  SetEditModels(&Impl);
}
