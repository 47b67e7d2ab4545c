#pragma once
// Where the HTML5 player stops, jumps or opens a page.
// So far its kind, name and flags; media, painting and sound come with the kind itself.

#include "model/UKObject.h"

class TKVideoAction : public TKObject {
public:
  TKVideoAction(TKProject* AProject, TKObjectType AObjectType);
};
