#pragma once
// One closed caption: its text at the bottom of the canvas during its span, in the look the
// project gives all captions, each line on its own band. Painted by the project after every other
// object, and only while the project shows captions.

#include "model/UKObject.h"

class TKCaption : public TKObject {
public:
  TKCaption(TKProject* AProject, TKObjectType AObjectType);

  void PaintOnScene(bool AMouseOver, bool APaintAll) override;
};
