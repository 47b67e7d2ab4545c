#pragma once
// One check box that makes the object a marker the exported HTML5 player can jump to. It edits
// the object's own flag, not a property: nothing is repainted and no undo step is recorded, but
// the project is marked modified so that closing it asks to save.

#include "panel/UKFrameProp.h"

class TKCheckBox;

class TFramePropHTMLMarker : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropHTMLMarker(QWidget* AParent = nullptr);

  TKPanel* panelMarker;
  TKCheckBox* edMarker;

  void Init();
  void ShowProperties(TKObject* AObject, TKPropBase* AProperty) override;
  void edMarkerClick();

protected:
  void resizeEvent(QResizeEvent* AEvent) override;
};
