#pragma once
// Makes a placed object a click area of the HTML5 player.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropInteractivity : public TKPropBase {
public:
  TKPropInteractivity();
};
