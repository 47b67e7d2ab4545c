#pragma once
// The progress bar drawn over the video, held by the project object.
// So far the kind, its base state and its shape; the bar, XML and drawing come with the model.

#include "properties/UKPropShape.h"

class TKPropProgressBar : public TKPropShape {
public:
  TKPropProgressBar();
};
