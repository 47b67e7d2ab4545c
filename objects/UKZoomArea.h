#pragma once
// A magnified part of the project shown in a shape.
// So far its kind, name and flags; media, painting and sound come with the kind itself.

#include "model/UKObject.h"

class TKZoomArea : public TKObject {
public:
  TKZoomArea(TKProject* AProject, TKObjectType AObjectType);
};
