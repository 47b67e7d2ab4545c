#pragma once
// A 400 ms marker where the HTML5 player stops, jumps to a marker or opens a page. It has no
// picture and no sound; the timeline paints its bar in the stop colour when it carries an action.

#include "model/UKObject.h"

class TKVideoAction : public TKObject {
public:
  TKVideoAction(TKProject* AProject, TKObjectType AObjectType);

  void UpdateBitmap() override;
  int GetVideoAction() override;
};
