#pragma once
// The border frame: the brush, dash and cap style, thickness, offset from the object's edge, blur
// and opacity of the stroke around the object, in a group panel whose check box switches it on
// and off.

#include "panel/UKFrameProp.h"

class QComboBox;
class TKBrushEditor;
class TKGPEditEx;
class TKLabel;
class TKPropBackgroundBorder;

class TFramePropBackgroundBorder : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropBackgroundBorder(QWidget* AParent = nullptr);

  TKGPPanelEx* panelBackgroundBorder;
  TKLabel* lbcolor;
  TKBrushEditor* Brush;
  TKLabel* lbdash;
  QComboBox* cbdash;
  QComboBox* cbcap;
  TKGPEditEx* edBackgroundBorderThickness;
  TKGPEditEx* edInflate;
  TKGPEditEx* edBlur;
  TKGPEditEx* edBackgroundOpacity;

  void Init();
  void edBackgroundOpacityChange();
  // Switching the border on or off is a step; expanding or collapsing alone is not.
  void panelBackgroundBorderChange();

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoBackgroundBorder; }

private:
  TKPropBackgroundBorder* Border() const;
  TKPanel* FContainer = nullptr;
};
