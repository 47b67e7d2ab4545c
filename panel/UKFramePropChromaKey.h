#pragma once
// The chroma-key frame: the colour a media object makes transparent, chosen from the colour gallery
// or picked anywhere on the screen, the tolerance and whether the key is inverted.

#include "panel/UKFrameProp.h"

class TKColorButton;
class TKColorSwatch;
class TKGlyphButton;
class TKGPEditEx;
class TKLabel;
class TKPaintButton;
class TKPropChromaKey;

// The screen picker's glyph.
constexpr int giColorPicker = 3111;
constexpr int giInvertColors = 3112;

class TFramePropChromaKey : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropChromaKey(QWidget* AParent = nullptr);

  TKGPPanelEx* panelChromaKey;
  TKLabel* lbColor;
  TKPaintButton* btnColor;
  TKColorButton* edColor;
  TKGlyphButton* btnPicker;
  TKGlyphButton* btnInvert;
  TKGPEditEx* edTolerance;

  void Init();

  void panelChromaKeyChange() { WriteProperties(); }
  // The picker button pressed: the colour picked on the screen becomes the key colour (any colour,
  // black too); a cancelled pick changes nothing. The button is released in every case.
  void btnPickerClick();

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoChromaKey; }
  void RepaintOwnerDrawn() override;

private:
  TKPropChromaKey* ChromaKey() const;

  TKColorSwatch* FSwatch = nullptr;
};
