#pragma once
// The canvas size of the project, held in the project's own keyframe.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropProjectSize : public TKPropBase {
public:
  TKPropProjectSize();
};
