/*
 * Makes an effect on the first Get that finds a drawing context, and attempts it once per holder.
 */
#include "properties/UKLazyEffect.h"

#include "foundation/UKDX12Base.h"
#include "platform/d2d/D2DEffect.h"

// Without a context FTried starts true, so a context that appears later gives this holder no
// effect.
TKLazyEffect::TKLazyEffect(const TD2DGuid& AClassId) : FClassId(&AClassId), FTried(!D2DContext) {}

const std::shared_ptr<TD2DEffect>& TKLazyEffect::Get() const {
  if (!FEffect && !FTried && D2DContext) {
    FTried = true;
    FEffect = D2DContext->CreateEffect(*FClassId);
  }
  return FEffect;
}
