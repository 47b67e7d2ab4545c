#pragma once
// The look of all captions of a project and the switch that shows them; held by the project object.
// So far the kind and its base state; its values and XML come with the model itself.

#include "model/UKPropBase.h"

class TKPropClosedCaptioning : public TKPropBase {
public:
  TKPropClosedCaptioning();
};
