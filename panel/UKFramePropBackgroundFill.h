#pragma once
// The fill frame: the brush of the object's own area and the opacity of the whole fill, in a group
// panel whose check box switches the fill on and off.

#include "panel/UKFrameProp.h"

class TKBrushEditor;
class TKGPEditEx;
class TKLabel;
class TKPropBackgroundFill;

class TFramePropBackgroundFill : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropBackgroundFill(QWidget* AParent = nullptr);

  TKGPPanelEx* panelBackgroundFill;
  TKLabel* lbcolor;
  TKBrushEditor* Brush;
  TKGPEditEx* edBackgroundOpacity;

  void Init();
  void edBackgroundOpacityChange();
  // Switching the fill on or off is a step; expanding or collapsing alone is not.
  void panelBackgroundFillChange();

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoBackgroundFill; }

private:
  TKPropBackgroundFill* Fill() const;
  TKPanel* FContainer = nullptr;
};
