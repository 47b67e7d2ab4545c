#pragma once
// What the HTML5 player does at a video-action object.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropVideoAction : public TKPropBase {
public:
  TKPropVideoAction();
};
