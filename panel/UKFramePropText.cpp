/*
 * Edits a text's font, fill, outline, style, alignment and words. The value controls share one
 * handler, edSizeChange, which leads to StoreWidgets writing the property as a whole, so a control
 * that FillWidgets left unfilled would be written back with a stale value. The panel's check box
 * and open state go their own way through panelTextChange. The colour swatches are paired with
 * hidden colour buttons that hold the colour and supply the gallery. Both combos are connected
 * from the start and so are refilled with Tag at 1.
 */
#include "panel/UKFramePropText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <algorithm>

#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "foundation/UKLimits.h"
#include "foundation/UKMath.h"
#include "model/UKProject.h"
#include "panel/UKBrushEditor.h"
#include "panel/UKFontList.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropText.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKGearDial.h"
#include "uikit/UKIcons.h"
#include "uikit/UKPaintButton.h"
#include "uikit/UKTwoThumbTrackBar.h"

namespace {

TKPaintButton* MakeSwatch(QWidget* AParent, const char* AName, const char* AHint) {
  auto* b = new TKPaintButton(AParent);
  b->setObjectName(QLatin1String(AName));
  b->setToolTip(QLatin1String(AHint));
  return b;
}

// Makes the invisible partner of a swatch. AUnder must have its final geometry by now, because it
// is copied once and not followed later.
TKColorButton* MakeHiddenColor(QWidget* AParent, const char* AName, QWidget* AUnder) {
  auto* b = new TKColorButton(AParent);
  b->setObjectName(QLatin1String(AName));
  b->hide();
  b->Gallery()->SetShowAutomatic(false);
  // its gallery drops down directly under the swatch
  b->setGeometry(AUnder->geometry());
  return b;
}

// Stored text breaks lines with CR LF while QPlainTextEdit returns plain LF, so the two can be
// compared after this step. A lone CR is kept.
QString MemoText(const QString& AText) {
  QString t = AText;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

}  // namespace

// Draws a stem with a full-width bar and a shorter bar, each two lines thick, at heights chosen by
// AWhich: 0 top, 1 middle, 2 bottom. This number is the button's position, not the alignment code
// that is stored.
void PaintVAlignGlyph(QPainter& APainter, int AWhich, const QRect& ARect, int AAlpha) {
  // QRect's right and bottom are the last pixels inside, so 1 is added to get the outer edges:
  // left 10 and width 24 give right 33 and R 34.
  const int L = ARect.left(), T = ARect.top(), R = ARect.right() + 1, B = ARect.bottom() + 1;
  const int full[3] = {0, 4, 7}, inset[3] = {3, 7, 10};
  // Out-of-range values are pulled to the nearest glyph, which keeps the two table lookups in
  // bounds.
  const int w = std::clamp(AWhich, 0, 2);
  APainter.save();
  APainter.setRenderHint(QPainter::Antialiasing);
  APainter.setPen(QPen(QColor(255, 255, 255, AAlpha), 1));
  // whole pixel rows lie on the pixel's middle
  const double cx = (L + R) / 2 + 0.5;
  APainter.drawLine(QPointF(cx, T + 2), QPointF(cx, B - 1));
  for (int i = 0; i < 2; ++i) {
    const double yf = T + full[w] + i + 0.5, yi = T + inset[w] + i + 0.5;
    APainter.drawLine(QPointF(L, yf), QPointF(R, yf));
    APainter.drawLine(QPointF(L + 3, yi), QPointF(R - 3, yi));
  }
  APainter.restore();
}

TFramePropText::TFramePropText(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropText"));
  resize(Scaled(300), Scaled(315));
  panelText = MakeFramePanel(this, "panelText", "Text", true, 25, 315);
  FContainer = MakeFrameContainer(panelText, Scaled(288));
  QWidget* c = FContainer;
  const int labelLeft = Scaled(30), labelW = Scaled(65), left = Scaled(90), row = Scaled(21);

  // font
  lbfont = MakeFrameLabel(c, "lbfont", "Font");
  lbfont->setGeometry(labelLeft, Scaled(4), labelW, Scaled(26));
  cbfontname = new QComboBox(c);
  cbfontname->setObjectName(QStringLiteral("cbfontname"));
  cbfontname->setGeometry(left, Scaled(4), Scaled(176), Scaled(26));
  // Wired while still empty, so Init raises Tag when it fills in the fonts.
  connect(cbfontname, &QComboBox::currentIndexChanged, this, [this] { edSizeChange(); });

  // fill
  int top = Scaled(34);
  lbcolor = MakeFrameLabel(c, "lbcolor", "Fill");
  lbcolor->setGeometry(labelLeft, top, labelW, row);
  Brush = new TKBrushEditor(c, true);
  Brush->move(left, top);
  Brush->OnChange = [this](QObject*) { edSizeChange(); };
  Brush->OnUpdateInterface = [this] { UpdateInterface(); };
  cbBitmaps = new QComboBox(c);
  cbBitmaps->setObjectName(QStringLiteral("cbBitmaps"));
  cbBitmaps->setGeometry(Scaled(148), top, Scaled(118), row);
  cbBitmaps->hide();
  connect(cbBitmaps, &QComboBox::currentIndexChanged, this, [this] { edSizeChange(); });

  // size
  top += Scaled(25);
  edSize = MakeFrameEdit(c, "edSize", "Size", 14, 192, QString(), 32, 5, {14, 32, 64, 96, 192});
  edSize->setGeometry(0, top, width(), Scaled(25));
  edSize->OnChange = [this](QObject*) { edSizeChange(); };

  // outline
  top += Scaled(27);
  lbOutline = MakeFrameLabel(c, "lbOutline", "Outline");
  lbOutline->setGeometry(labelLeft, top, labelW, row);
  edOutlineSize = new TKTrackBar(c);
  edOutlineSize->setObjectName(QStringLiteral("edOutlineSize"));
  edOutlineSize->setToolTip(QStringLiteral("Outline Width"));
  edOutlineSize->setRange(0, 70);
  edOutlineSize->JumpToClick = true;
  edOutlineSize->setGeometry(left, top + Scaled(3), Scaled(111), Scaled(15));
  connect(edOutlineSize, &TKTrackBar::Change, this, [this] { edSizeChange(); });
  btnOutlineColor = MakeSwatch(c, "btnOutlineColor", "Outline Color");
  btnOutlineColor->setGeometry(Scaled(206), top, Scaled(60), row);
  btnOutlineColor->OnPaintContent = [this](QPainter* p, const QRect& r, TKPaintButtonState) {
    btnOutlineColorPaintContent(p, r);
  };
  edOutlineColor = MakeHiddenColor(c, "edOutlineColor", btnOutlineColor);
  // A choice in the opened gallery comes back through ChangeColor, connected at the end of the
  // constructor.
  connect(btnOutlineColor, &QToolButton::clicked, this, [this] { edOutlineColor->TrackGalleryMenu(); });

  // style
  top += Scaled(26);
  lbStyle = MakeFrameLabel(c, "lbStyle", "Style");
  lbStyle->setGeometry(labelLeft, top, labelW, row);
  btnBold = MakeToggleGlyph(c, "btnBold", "Bold", giBold);
  btnItalic = MakeToggleGlyph(c, "btnItalic", "Italic", giItalic);
  btnUnderline = MakeToggleGlyph(c, "btnUnderline", "Underline", giUnderline);
  btnStrike = MakeToggleGlyph(c, "btnStrike", "Strikethrough", giStrikethrough);
  int x = left;
  for (TKGlyphButton* b : {btnBold, btnItalic, btnUnderline, btnStrike}) {
    b->setGeometry(x, top, Scaled(24), row);
    x += Scaled(25);
  }
  btnUnderlineColor = MakeSwatch(c, "btnUnderlineColor", "Underline Color");
  btnUnderlineColor->setGeometry(Scaled(194), top, Scaled(24), row);
  btnStrikeColor = MakeSwatch(c, "btnStrikeColor", "Strikethrough Color");
  btnStrikeColor->setGeometry(Scaled(222), top, Scaled(24), row);
  btnUnderlineColor->OnPaintContent = [this](QPainter* p, const QRect& r, TKPaintButtonState) {
    btnUnderlineColorPaintContent(p, r);
  };
  btnStrikeColor->OnPaintContent = [this](QPainter* p, const QRect& r, TKPaintButtonState) {
    btnStrikeColorPaintContent(p, r);
  };
  edUnderlineColor = MakeHiddenColor(c, "edUnderlineColor", btnUnderlineColor);
  edStrikeColor = MakeHiddenColor(c, "edStrikeColor", btnStrikeColor);
  connect(btnUnderlineColor, &QToolButton::clicked, this, [this] { edUnderlineColor->TrackGalleryMenu(); });
  connect(btnStrikeColor, &QToolButton::clicked, this, [this] { edStrikeColor->TrackGalleryMenu(); });
  // Kept hidden, yet still filled and stored, so that the text's WordWrap survives a write.
  btnww = MakeToggleGlyph(c, "btnww", "Word Wrap", giWordWrap);
  btnww->setGeometry(Scaled(246), top, Scaled(20), row);
  btnww->hide();
  // clicked comes from the user and not from setChecked, so FillWidgets can set these buttons
  // without starting a write.
  for (TKGlyphButton* b : {btnBold, btnItalic, btnUnderline, btnStrike, btnww})
    connect(b, &QAbstractButton::clicked, this, [this] { edSizeChange(); });

  // alignment
  top += Scaled(26);
  lbAlignment = MakeFrameLabel(c, "lbAlignment", "Alignment");
  lbAlignment->setGeometry(labelLeft, top, labelW, row);
  btnAlignLeft = MakeToggleGlyph(c, "btnAlignLeft", "Align Left", giTextAlignLeft);
  btnAlignCenter = MakeToggleGlyph(c, "btnAlignCenter", "Align Center", giTextAlignCenter);
  btnAlignRight = MakeToggleGlyph(c, "btnAlignRight", "Align Right", giTextAlignRight);
  btnJustify = MakeToggleGlyph(c, "btnJustify", "Justify", giTextJustify);
  FAlignH = new QButtonGroup(this);
  x = left;
  // Group ids are the stored alignment codes, in button order: center is 2 and right is 1, so
  // neither follows its position.
  const int codesH[4] = {0, 2, 1, 3};
  int i = 0;
  for (TKGlyphButton* b : {btnAlignLeft, btnAlignCenter, btnAlignRight, btnJustify}) {
    b->setGeometry(x, top, Scaled(24), row);
    FAlignH->addButton(b, codesH[i++]);
    x += Scaled(25);
  }
  btnAlignTop = MakeSwatch(c, "btnAlignTop", "Align Top");
  btnAlignMiddle = MakeSwatch(c, "btnAlignMiddle", "Align Middle");
  btnAlignBottom = MakeSwatch(c, "btnAlignBottom", "Align Bottom");
  FAlignV = new QButtonGroup(this);
  // Middle stores 2 and bottom 1, while PaintVAlignGlyph gets 1 and 2 for them; the glyph number
  // and the id must stay separate.
  const int codesV[3] = {0, 2, 1};
  i = 0;
  x += Scaled(4);
  for (TKPaintButton* b : {btnAlignTop, btnAlignMiddle, btnAlignBottom}) {
    b->setCheckable(true);
    b->setGeometry(x, top, Scaled(24), row);
    const int which = i;
    b->OnPaintContent = [which](QPainter* p, const QRect& r, TKPaintButtonState s) {
      PaintVAlignGlyph(*p, which, r, s == pbsDisabled ? 50 : s == pbsNormal ? 200 : 255);
    };
    FAlignV->addButton(b, codesV[i++]);
    x += Scaled(25);
  }
  connect(FAlignH, &QButtonGroup::idClicked, this, [this] { edSizeChange(); });
  connect(FAlignV, &QButtonGroup::idClicked, this, [this] { edSizeChange(); });

  // the words
  top += Scaled(28);
  edText = new QPlainTextEdit(c);
  edText->setObjectName(QStringLiteral("edText"));
  edText->setGeometry(Scaled(30), top, Scaled(236), Scaled(125));
  // setPlainText emits this signal too, so a fill that replaces the words also reaches
  // edSizeChange.
  connect(edText, &QPlainTextEdit::textChanged, this, [this] { edSizeChange(); });

  for (TKColorButton* b : {edOutlineColor, edUnderlineColor, edStrikeColor})
    connect(b, &TKColorButton::ChangeColor, this, [this] { edSizeChange(); });

  SetPanel(panelText, FContainer, Scaled(2));
  panelText->OnChange = [this](QObject*) { panelTextChange(); };
}

void TFramePropText::Init(TKObjectType AObjectType) {
  FObjectType = AObjectType;
  panelText->SetChecked(false);
  panelText->SetExpanded(false);
  panelText->Resize();
  // Erasing the background is offered for text objects alone.
  Brush->EraseBackground1->setVisible(AObjectType == otText);
  QColorDialog* dialog = Editor ? Editor->AppColorDialog : nullptr;
  Brush->Init(dialog);
  Brush->btnColor->setToolTip(Brush->trackGA->toolTip());
  // a right click on the solid swatch sets colour A's opacity
  Brush->btnColor->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Brush->btnColor, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { Brush->pmColorA->popup(Brush->btnColor->mapToGlobal(p)); });
  // The extra gallery entry makes a line follow the text's fill; its state is kept in the
  // property's UnderlineTC and StrikeTC, and it starts selected.
  for (TKColorButton* b : {edUnderlineColor, edStrikeColor}) {
    b->Gallery()->SetCustomEntry(QStringLiteral("Use Text Color"));
    b->SetCustomSelected(true);
  }
  for (TKColorButton* b : {edOutlineColor, edUnderlineColor, edStrikeColor}) b->SetColorDialog(dialog);
  // the installed fonts, in alphabetical order
  const int saved = Tag;
  Tag = 1;
  FillFontList(cbfontname);
  Tag = saved;
}

TKPropText* TFramePropText::Text() const { return dynamic_cast<TKPropText*>(FProperty); }

void TFramePropText::ShowProperties(TKObject* AObject, TKPropBase* AProperty) {
  if (!AObject || !AProperty) return;
  TFrameProp::ShowProperties(AObject, AProperty);
}

void TFramePropText::SelectFont(const QString& AName) { SelectFontName(cbfontname, AName); }

void TFramePropText::FillWidgets() {
  TKPropText* p = Text();
  if (!p) return;
  if (IKPropertyPages* pages = PropertyPages()) pages->EnableTextFrames(panelText->Checked());
  Brush->SetBrushStyle(int(p->BrushStyle()));
  PopulateBitmaps();
  Brush->MediaBitmap1->setEnabled(cbBitmaps->count() > 0);
  // The entry is found by object code, not by position. If the medium is not in the list the index
  // stays -1, and StoreWidgets then keeps the stored code.
  int selected = -1;
  for (int i = 0; i < cbBitmaps->count(); ++i)
    if (cbBitmaps->itemData(i).toInt() == p->BitmapCode()) selected = i;
  cbBitmaps->setCurrentIndex(selected);
  Brush->ShowStyle(*p);
  SelectFont(p->FontName());
  edSize->SetValue(p->FontSize());
  btnBold->setChecked(p->Bold());
  btnItalic->setChecked(p->Italic());
  btnUnderline->setChecked(p->Underline());
  btnStrike->setChecked(p->Strike());
  btnww->setChecked(p->WordWrap());
  btnww->hide();
  edUnderlineColor->SetCustomSelected(p->UnderlineTC());
  edUnderlineColor->SetColorValue(p->UnderlineColor());
  edStrikeColor->SetCustomSelected(p->StrikeTC());
  edStrikeColor->SetColorValue(p->StrikeColor());
  UpdateLineSwatches();
  edOutlineColor->SetColorValue(p->OutlineColor());
  // Clamped to the track's range before the cast to int: 85 shows as 70 and a negative width as 0.
  edOutlineSize->SetValue(int(std::clamp<int64_t>(Round(p->OutlineSize()), 0, 70)));
  btnOutlineColor->setVisible(edOutlineSize->Value() > 0);
  // setPlainText resets the cursor and the undo history, so equal text is left alone. Without the
  // comparison a refill during typing would throw the caret back to the start.
  if (edText->toPlainText() != MemoText(p->Text())) edText->setPlainText(MemoText(p->Text()));
  // Compared by group id, so a stored 2 checks Align Center and not the third button.
  for (QAbstractButton* b : FAlignH->buttons()) b->setChecked(FAlignH->id(b) == p->AlignmentH());
  for (QAbstractButton* b : FAlignV->buttons()) b->setChecked(FAlignV->id(b) == p->AlignmentV());
  Brush->ShowStops(*p);
}

void TFramePropText::PopulateBitmaps() {
  // FillWidgets calls this when Tag may already be 1; restoring the saved value instead of writing
  // 0 keeps the outer fill marked as such.
  const int saved = Tag;
  Tag = 1;
  cbBitmaps->clear();
  if (Editor && Editor->ActiveProject && FProperty && FObject) {
    TKMediaObjectsArray media;
    Editor->ActiveProject->GetMediaObjectsArray(FObject, media);
    // The name is shown; the object code travels as item data and is what FillWidgets and
    // StoreWidgets read.
    for (const TKMediaObject& m : media) cbBitmaps->addItem(m.ObjectName, m.ObjectCode);
  }
  Tag = saved;
}

void TFramePropText::UpdateLineSwatches() {
  // In the erase style the line buttons and their swatches go; otherwise a swatch shows just while
  // its line is switched on.
  const bool erase = Brush->BrushStyle() == brsEraseBackGround;
  btnUnderline->setVisible(!erase);
  btnStrike->setVisible(!erase);
  btnUnderlineColor->setVisible(!erase && btnUnderline->isChecked());
  btnStrikeColor->setVisible(!erase && btnStrike->isChecked());
}

void TFramePropText::UpdateInterface() {
  UpdateLineSwatches();
  const int t = Brush->BrushStyle();
  // For these two styles the brush editor's angle and colour controls are hidden; for other styles
  // they are left as the editor set them.
  if (t == brsMediaLibrary || t == brsEraseBackGround) {
    Brush->btnType->setToolTip(t == brsMediaLibrary ? QStringLiteral("Media Library")
                                                    : QStringLiteral("Erase Background"));
    Brush->edAngle->hide();
    Brush->panelColor->hide();
    Brush->btnColor->hide();
  }
  // Outside the test above, so that leaving the media style hides the combo again.
  cbBitmaps->setVisible(t == brsMediaLibrary);
}

void TFramePropText::StoreWidgets() {
  TKPropText* p = Text();
  if (!p) return;
  Brush->ApplyStyle(*p);
  // a font entry of its own is the stored name, kept as it was
  if (cbfontname->currentIndex() >= 0) p->SetFontName(cbfontname->currentText());
  p->SetFontSize(float(edSize->Value()));
  p->SetBold(btnBold->isChecked());
  p->SetItalic(btnItalic->isChecked());
  p->SetUnderline(btnUnderline->isChecked());
  p->SetStrike(btnStrike->isChecked());
  p->SetWordWrap(btnww->isChecked());
  p->SetOutlineColor(edOutlineColor->ColorValue());
  p->SetOutlineSize(float(edOutlineSize->Value()));
  QString text = edText->toPlainText();
  // The reverse of MemoText. It comes before the cut, so a line break counts as two characters
  // towards the limit: A, LF, B is stored as four.
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  // no longer than a project may hold, so that what is saved opens again
  p->SetText(text.left(limits::kMaxTextLength));
  btnOutlineColor->setVisible(edOutlineSize->Value() > 0);
  p->SetUnderlineColor(edUnderlineColor->ColorValue());
  p->SetUnderlineTC(edUnderlineColor->CustomSelected());
  p->SetStrikeColor(edStrikeColor->ColorValue());
  p->SetStrikeTC(edStrikeColor->CustomSelected());
  UpdateLineSwatches();
  // No selection, or data that is no number, keeps the stored code instead of overwriting it.
  if (cbBitmaps->currentIndex() >= 0) {
    bool ok = false;
    const int code = cbBitmaps->currentData().toInt(&ok);
    if (ok) p->SetBitmapCode(code);
  }
  // checkedId is -1 when no button is checked, and the cast would turn that into 255.
  if (FAlignH->checkedId() >= 0) p->SetAlignmentH(uint8_t(FAlignH->checkedId()));
  if (FAlignV->checkedId() >= 0) p->SetAlignmentV(uint8_t(FAlignV->checkedId()));
  Brush->ApplyStops(*p);
  Brush->SetThumbColors();
  Brush->Refresh();
  // A line that uses the text colour shows the fill in its swatch, so a brush change has to
  // repaint the swatches too.
  RepaintSwatches();
}

void TFramePropText::RepaintSwatches() {
  btnOutlineColor->update();
  btnUnderlineColor->update();
  btnStrikeColor->update();
}

void TFramePropText::RepaintOwnerDrawn() {
  Brush->btnType->update();
  RepaintSwatches();
}

void TFramePropText::edSizeChange() { WriteProperties(); }

void TFramePropText::panelTextChange() {
  if (!CanWrite()) return;
  // The open state is stored first, because a click that just opens or closes the panel returns at
  // the test below.
  FProperty->SetExpanded(panelText->Expanded());
  if (FProperty->GetChecked() == panelText->Checked()) return;
  FObject->Changed();
  FProperty->SetChecked(panelText->Checked());
  // without a check box of its own the text is always on
  if (IKPropertyPages* pages = PropertyPages()) pages->EnableTextFrames(FProperty->GetChecked());
  if (Editor->Scene->SelectionTool) Editor->Scene->SelectionTool->UpdateHandles();
  Editor->Scene->Repaint();
  // Recorded after the change and only when the check box changed, so opening or closing the panel
  // adds no undo step here.
  Editor->ActiveProject->History_AddModify(FObject, undoText, undoIncrement);
}

// Paints the text's current fill in small for a line swatch that follows it; it reads the brush
// editor's widgets, not the property.
void TFramePropText::PaintTextFillSwatch(QPainter* ACanvas, const QRect& ARect) {
  ACanvas->save();
  ACanvas->setRenderHint(QPainter::Antialiasing);
  const QColor a = OpaqueColor(Brush->edColorA->ColorValue()), b = OpaqueColor(Brush->edColorB->ColorValue());
  const QRectF r(ARect.left(), ARect.top(), ARect.width() - 1, ARect.height() - 1);
  switch (Brush->BrushStyle()) {
    case brsSolid:
      ACanvas->fillRect(r, a);
      break;
    case brsGradientLinear: {
      // Runs left to right whatever angle is set, so the swatch shows the colours and not the
      // direction.
      QLinearGradient g(QPointF(ARect.left(), ARect.top()), QPointF(ARect.right() + 1, ARect.top()));
      g.setColorAt(0, a);
      g.setColorAt(1, b);
      ACanvas->fillRect(r, g);
      break;
    }
    case brsGradientRadial: {
      // Half the diagonal as radius puts colour B exactly at the corners: 24 by 18 gives hypot(12,
      // 9) = 15.
      QRadialGradient g(QRectF(ARect).center(), std::hypot(ARect.width() / 2.0, ARect.height() / 2.0));
      g.setColorAt(0, a);
      g.setColorAt(1, b);
      ACanvas->fillRect(ARect, g);
      break;
    }
    case brsMediaLibrary:
      PaintBrushTypeGlyph(*ACanvas, brsMediaLibrary, ARect);
      break;
    default:
      break;
  }
  ACanvas->restore();
}

void TFramePropText::btnUnderlineColorPaintContent(QPainter* ACanvas, const QRect& ARect) {
  // Painting can come before an object is shown, and then nothing is drawn.
  if (!ACanvas || !Editor || !Editor->ActiveProject || !FProperty || !FObject) return;
  if (edUnderlineColor->CustomSelected())
    PaintTextFillSwatch(ACanvas, ARect);
  else
    ACanvas->fillRect(ARect, OpaqueColor(edUnderlineColor->ColorValue()));
}

void TFramePropText::btnStrikeColorPaintContent(QPainter* ACanvas, const QRect& ARect) {
  if (!ACanvas || !Editor || !Editor->ActiveProject || !FProperty || !FObject) return;
  if (edStrikeColor->CustomSelected())
    PaintTextFillSwatch(ACanvas, ARect);
  else
    ACanvas->fillRect(ARect, OpaqueColor(edStrikeColor->ColorValue()));
}

// The outline has no entry for following the text's fill, so its swatch shows its own colour and
// needs no property.
void TFramePropText::btnOutlineColorPaintContent(QPainter* ACanvas, const QRect& ARect) {
  if (!ACanvas) return;
  ACanvas->setRenderHint(QPainter::Antialiasing);
  ACanvas->fillRect(QRectF(ARect.left(), ARect.top(), ARect.width() - 1, ARect.height() - 1),
                    OpaqueColor(edOutlineColor->ColorValue()));
}
