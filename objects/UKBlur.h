#pragma once
// An effect area: applies its effect to everything painted on the target before it, inside its
// shape, or with the effect's Invert everywhere but inside it, then draws its border on top. It
// has no picture of its own; its bitmap is a copy of the target.

#include "model/UKObject.h"

class TKBlur : public TKObject {
public:
  TKBlur(TKProject* AProject, TKObjectType AObjectType);

  void PaintOnScene(bool AMouseOver, bool APaintAll) override;
};
