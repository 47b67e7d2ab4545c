#pragma once
// The effect frame: a named image effect from the catalogue (the names the object kind offers), its
// intensity, and the colour of "Colorize" or the angle of "Directional Blur"; the invert box reads
// "Border" for the kinds that draw a border with it and is absent for zoom areas.

#include "panel/UKFrameProp.h"

class QComboBox;
class QMenu;
class TKCheckBox;
class TKColorButton;
class TKColorSwatch;
class TKGearDial;
class TKGPEditEx;
class TKLabel;
class TKPaintButton;
class TKPropEffect;

class TFramePropEffect : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropEffect(QWidget* AParent = nullptr);

  TKGPPanelEx* panelEffect;
  TKLabel* lbName;
  QComboBox* cbName;
  TKGPEditEx* edintensity;
  TKPaintButton* btnColor;
  TKColorButton* edColor;
  TKGearDial* edAngle;
  QMenu* pmAngle = nullptr;
  TKLabel* linvert;
  TKCheckBox* edInvert;

  void Init(TKObjectType AObjectType);

  void panelEffectChange() { WriteProperties(); }
  void cbNameChange();

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoEffect; }
  void RepaintOwnerDrawn() override;

private:
  TKPropEffect* Effect() const;
  // The swatch only for "Colorize", the dial only for "Directional Blur".
  void ShowNameControls();

  TKPanel* FContainer = nullptr;
  TKColorSwatch* FSwatch = nullptr;
};
