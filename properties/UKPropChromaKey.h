#pragma once
// Makes one colour of a picture transparent.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropChromaKey : public TKPropBase {
public:
  TKPropChromaKey();
};
