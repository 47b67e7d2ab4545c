#pragma once
// The text layout frame: the path the text runs along, how far along it the text is shifted, how
// strongly the path bends, and the four margins between the object's box and the text area. It is
// enabled only while the object's text is on.

#include "panel/UKFrameProp.h"

class QComboBox;
class TKGPEditEx;
class TKLabel;
class TKPropTextPath;
class TKTrackBar;

class TFramePropTextPath : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropTextPath(QWidget* AParent = nullptr);

  TKGPPanelEx* panelTextPath;
  TKGPEditEx* edMLeft;
  TKGPEditEx* edMTop;
  TKGPEditEx* edMRight;
  TKGPEditEx* edMBottom;
  TKLabel* lbPath;
  QComboBox* cbPath;
  TKTrackBar* edAdjust;
  TKGPEditEx* edOffset;

  void Init();
  void ShowProperties(TKObject* AObject, TKPropBase* AProperty) override;
  // Disabled, the frame collapses and its expand glyph fades.
  void UpdateEnabled(bool AEnabled) override;
  void panelTextPathChange();

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoTextPath; }

private:
  TKPropTextPath* TextPath() const;
  TKPanel* FContainer = nullptr;
};
