#pragma once
// The colour adjustment frame of a media picture: brightness, contrast and saturation as
// percentages.

#include "panel/UKFrameProp.h"

class TKGPEditEx;
class TKPropColorAdjust;

class TFramePropColorAdjust : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropColorAdjust(QWidget* AParent = nullptr);

  TKGPPanelEx* panelColorAdjustment;
  TKGPEditEx* edBrightness;
  TKGPEditEx* edContrast;
  TKGPEditEx* edSaturation;

  void Init();
  void panelColorAdjustmentChange() { WriteProperties(); }

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoColorAdjust; }

private:
  TKPropColorAdjust* ColorAdjust() const;
};
