#pragma once
// Lets the property panel show its multiple-selection page (aligning the selected objects); it
// holds no data of its own.

#include "model/UKPropBase.h"

class TKPropMultiSelect : public TKPropBase {
public:
  TKPropMultiSelect();
};
