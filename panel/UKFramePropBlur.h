#pragma once
// The blur frame: the blur's size and whether the area's border is blurred too. Its changes only
// repaint the scene; they record no undo step, and the panel's expanded state is the frame's own.

#include "panel/UKFrameProp.h"

class TKCheckBox;
class TKGPEditEx;
class TKPropBlur;

class TFramePropBlur : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropBlur(QWidget* AParent = nullptr);

  TKGPPanelEx* panelBlur;
  TKGPEditEx* edBlur;
  TKCheckBox* edBlurBorder;

  void Init();
  void panelBlurChange() { WriteProperties(); }

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  bool KeepsExpanded() const override { return false; }

private:
  TKPropBlur* Blur() const;
};
