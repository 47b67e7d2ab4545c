#pragma once
// Mirrors a picture, sets its opacity and whether the media is fitted to the object.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropFlipOpacity : public TKPropBase {
public:
  TKPropFlipOpacity();
};
