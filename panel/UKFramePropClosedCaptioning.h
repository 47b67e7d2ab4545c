#pragma once
// The look of the project's closed captions (font, colours and opacities, alignment) and the
// project's three caption commands: delete all, export to and import from a SubRip file. A change
// marks the project modified and repaints the scene without an undo step.

#include "panel/UKFrameProp.h"

class QButtonGroup;
class QComboBox;
class QPushButton;
class TKColorSwatch;
class TKGPEditEx;
class TKGlyphButton;
class TKPropClosedCaptioning;

class TFramePropClosedCaptioning : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropClosedCaptioning(QWidget* AParent = nullptr);

  TKGPPanelEx* panelCC;
  QComboBox* cbfontname;
  TKColorSwatch* FontColor;
  TKGPEditEx* edFontSize;
  TKColorSwatch* BackColor;
  TKGPEditEx* edBackOpacity;
  TKColorSwatch* WindowColor;
  TKGPEditEx* edWindowOpacity;
  TKGlyphButton* btnAlignLeft;
  TKGlyphButton* btnAlignRight;
  TKGlyphButton* btnAlignCenter;
  TKGlyphButton* btnJustify;
  QPushButton* btnDelete;
  QPushButton* btnExport;
  QPushButton* btnImport;

  void Init();
  void panelCCChange();
  void btnDeleteClick();
  void btnExportClick();
  void btnImportClick();

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  void RepaintOwnerDrawn() override;

private:
  TKPropClosedCaptioning* Captioning() const;
  QButtonGroup* FAlign = nullptr;
};
