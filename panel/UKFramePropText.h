#pragma once
// The text frame: the words, font, size, style, alignment and outline of the object's text, the
// colours of its underline and strike-through (or the text's own fill), and the text's fill: a
// brush of the brush row, another media object's picture ("Media Library"), or cutting the text
// out of the object's fill ("Erase Background", text objects only). Switching the text on or off
// enables or disables the text layout and text animation frames of the page.

#include "panel/UKFrameProp.h"

class QButtonGroup;
class QComboBox;
class QPainter;
class QPlainTextEdit;
class TKBrushEditor;
class TKColorButton;
class TKGPEditEx;
class TKGlyphButton;
class TKLabel;
class TKPaintButton;
class TKPropText;
class TKTrackBar;

// The glyph of a vertical alignment button (0 top, 1 middle, 2 bottom) on ARect in white at AAlpha.
void PaintVAlignGlyph(QPainter& APainter, int AWhich, const QRect& ARect, int AAlpha);

class TFramePropText : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropText(QWidget* AParent = nullptr);

  TKGPPanelEx* panelText;
  TKLabel* lbfont;
  QComboBox* cbfontname;
  TKLabel* lbcolor;
  TKBrushEditor* Brush;
  QComboBox* cbBitmaps;
  TKGPEditEx* edSize;
  TKLabel* lbOutline;
  TKTrackBar* edOutlineSize;
  TKPaintButton* btnOutlineColor;
  TKColorButton* edOutlineColor;
  TKLabel* lbStyle;
  TKGlyphButton* btnBold;
  TKGlyphButton* btnItalic;
  TKGlyphButton* btnUnderline;
  TKGlyphButton* btnStrike;
  TKPaintButton* btnUnderlineColor;
  TKPaintButton* btnStrikeColor;
  TKColorButton* edUnderlineColor;
  TKColorButton* edStrikeColor;
  TKLabel* lbAlignment;
  TKGlyphButton* btnAlignLeft;
  TKGlyphButton* btnAlignCenter;
  TKGlyphButton* btnAlignRight;
  TKGlyphButton* btnJustify;
  TKPaintButton* btnAlignTop;
  TKPaintButton* btnAlignMiddle;
  TKPaintButton* btnAlignBottom;
  TKGlyphButton* btnww;
  QPlainTextEdit* edText;

  void Init(TKObjectType AObjectType);
  void ShowProperties(TKObject* AObject, TKPropBase* AProperty) override;
  // Refills the media list with the project's other media objects.
  void PopulateBitmaps();
  // The controls of the present brush style.
  void UpdateInterface();

  void edSizeChange();
  // Switching the text on or off is a step; expanding or collapsing alone is not.
  void panelTextChange();
  void lbcolorClick() {}
  void btnUnderlineColorPaintContent(QPainter* ACanvas, const QRect& ARect);
  void btnStrikeColorPaintContent(QPainter* ACanvas, const QRect& ARect);
  void btnOutlineColorPaintContent(QPainter* ACanvas, const QRect& ARect);

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoText; }
  void RepaintOwnerDrawn() override;

private:
  TKPropText* Text() const;
  // The text's fill in a swatch.
  void PaintTextFillSwatch(QPainter* ACanvas, const QRect& ARect);
  void UpdateLineSwatches();
  void SelectFont(const QString& AName);
  void RepaintSwatches();

  TKPanel* FContainer = nullptr;
  QButtonGroup* FAlignH = nullptr;
  QButtonGroup* FAlignV = nullptr;
  TKObjectType FObjectType = otBase;
};
