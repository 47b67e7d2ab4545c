#pragma once
// Lets the property panel show its multiple-selection page; it holds no data.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropMultiSelect : public TKPropBase {
public:
  TKPropMultiSelect();
};
