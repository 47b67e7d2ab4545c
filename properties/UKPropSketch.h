#pragma once
// The property of sketch objects: a catalogue shape drawn as a stroke that grows along its path.
// So far the kind, its base state and its shape; the stroke, XML and drawing come with the model.

#include "properties/UKPropShape.h"

class TKPropSketch : public TKPropShape {
public:
  TKPropSketch();
};
