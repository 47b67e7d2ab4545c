/*
 * Edits the font, colours, opacities and alignment of closed captions, and passes three commands
 * on to the editor. The controls for the look all end in panelCCChange, which asks CanWrite,
 * writes the properties and then marks the project as modified; the command buttons bypass that
 * path. The constructor places the rows with one running coordinate, so the order of its calls is
 * the order on the screen. Init then fills the font list and gives the swatches their colour
 * dialog.
 */
#include "panel/UKFramePropClosedCaptioning.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>

#include "editor/UEditor.h"
#include "model/UKProject.h"
#include "panel/UKColorSwatch.h"
#include "panel/UKFontList.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropClosedCaptioning.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKIcons.h"
#include "uikit/UKPaintButton.h"
#include "uikit/UKWidgets.h"

TFramePropClosedCaptioning::TFramePropClosedCaptioning(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropClosedCaptioning"));
  resize(Scaled(300), Scaled(260));
  panelCC = MakeFramePanel(this, "panelCC", "Closed Captioning", true, 25, 260);
  TKPanel* box = MakeFrameContainer(panelCC, Scaled(233));
  const int labelX = Scaled(30), labelW = Scaled(110), row = Scaled(22), step = Scaled(26);
  // The lambdas below capture top by reference and advance it before they place a row, so top
  // holds the position of the latest row. Unscaled, the font row is at 4 and the first colour row
  // at 30.
  int top = Scaled(4);
  MakeFrameLabel(box, "lbFont", "Font")->setGeometry(labelX, top, labelW, row);
  cbfontname = new QComboBox(box);
  cbfontname->setObjectName(QStringLiteral("cbfontname"));
  cbfontname->setGeometry(Scaled(106), top, Scaled(160), row);
  connect(cbfontname, &QComboBox::currentIndexChanged, this, [this] { panelCCChange(); });
  auto swatch = [&](const char* ALabel, const char* ACaption, const char* AButton, const char* AColor) {
    top += step;
    MakeFrameLabel(box, ALabel, ACaption)->setGeometry(labelX, top, labelW, row);
    auto* s = new TKColorSwatch(box, AButton, AColor);
    s->SetGeometry(QRect(Scaled(206), top, Scaled(60), row));
    s->OnChange = [this](QObject*) { panelCCChange(); };
    return s;
  };
  // An edit row takes 25 instead of 26, so top steps back by one afterwards. Unscaled, the font
  // size lands at 56 and the background colour below it at 81.
  auto edit = [&](TKGPEditEx* AEdit) {
    top += step;
    StackFrameEdits(top, width(), {AEdit}, [this] { panelCCChange(); });
    top -= Scaled(1);
    return AEdit;
  };
  FontColor = swatch("lbFontColor", "Font Color", "btnFontColor", "edFontColor");
  edFontSize = edit(MakeFrameEdit(box, "edFontSize", "Font Size", 14, 192, QString(), 32, 5, {14, 32, 64, 96, 192}));
  BackColor = swatch("lbBackColor", "Background Color", "btnBackColor", "edBackColor");
  edBackOpacity =
      edit(MakeFrameEdit(box, "edBackOpacity", "Opacity", 0, 100, QStringLiteral("%"), 100, 5, {0, 25, 50, 75, 100}));
  WindowColor = swatch("lbWindowColor", "Window Color", "btnWindowColor", "edWindowColor");
  edWindowOpacity = edit(
      MakeFrameEdit(box, "edWindowOpacity", "Opacity", 0, 100, QStringLiteral("%"), 100, 5, {0, 25, 50, 75, 100}));
  top += step;
  MakeFrameLabel(box, "lbAlignment", "Alignment")->setGeometry(labelX, top, labelW, row);
  btnAlignLeft = MakeToggleGlyph(box, "btnAlignLeft", "Align Left", giTextAlignLeft);
  btnAlignRight = MakeToggleGlyph(box, "btnAlignRight", "Align Right", giTextAlignRight);
  btnAlignCenter = MakeToggleGlyph(box, "btnAlignCenter", "Align Center", giTextAlignCenter);
  btnJustify = MakeToggleGlyph(box, "btnJustify", "Justify", giTextJustify);
  FAlign = new QButtonGroup(this);
  // Each button's id is its place in the list below: left 0, right 1, centre 2, justify 3.
  // StoreWidgets saves this id as the alignment, so reordering the list would change what stored
  // values mean.
  int bx = Scaled(166), code = 0;
  for (TKGlyphButton* b : {btnAlignLeft, btnAlignRight, btnAlignCenter, btnJustify}) {
    FAlign->addButton(b, code++);
    b->setGeometry(bx, top, Scaled(24), row);
    bx += Scaled(25);
  }
  // idClicked answers to clicks only, so FillWidgets can check a button without reporting a
  // change.
  connect(FAlign, &QButtonGroup::idClicked, this, [this] { panelCCChange(); });
  top += step;
  auto command = [&](const char* AName, const char* ACaption, const char* AHint, int ALeft) {
    auto* b = new QPushButton(QLatin1String(ACaption), box);
    b->setObjectName(QLatin1String(AName));
    b->setToolTip(QLatin1String(AHint));
    b->setGeometry(ALeft, top, Scaled(76), Scaled(24));
    return b;
  };
  // Unscaled, top has reached 209 here, and the buttons of height 24 end at 233, exactly the
  // container's height. One more row would need a taller container and a taller panel.
  btnDelete = command("btnDelete", "Delete", "Delete All Captions", Scaled(30));
  btnExport = command("btnExport", "Export", "Export Captions", Scaled(110));
  btnImport = command("btnImport", "Import", "Import Captions", Scaled(190));
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
  connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
  SetPanel(panelCC, box, Scaled(2));
}

void TFramePropClosedCaptioning::Init() {
  panelCC->UseCheckBox = true;
  panelCC->SetExpanded(false);
  panelCC->Resize();
  for (TKColorSwatch* s : {FontColor, BackColor, WindowColor}) s->Init(Editor ? Editor->AppColorDialog : nullptr);
  // Filling the list and selecting a name both move the combo's index, and that signal calls
  // panelCCChange. Tag is 1 for that time and then gets its earlier value back instead of 0, so a
  // value set by a caller survives.
  const int saved = Tag;
  Tag = 1;
  FillFontList(cbfontname);
  SelectFontName(cbfontname, QStringLiteral("Segoe UI"));
  Tag = saved;
}

TKPropClosedCaptioning* TFramePropClosedCaptioning::Captioning() const {
  return dynamic_cast<TKPropClosedCaptioning*>(FProperty);
}

void TFramePropClosedCaptioning::FillWidgets() {
  const TKPropClosedCaptioning* p = Captioning();
  if (!p) return;
  SelectFontName(cbfontname, p->FontName());
  FontColor->SetColor(p->FontColor());
  BackColor->SetColor(p->BackColor());
  WindowColor->SetColor(p->WindowColor());
  edFontSize->SetValue(p->FontSize());
  edBackOpacity->SetValue(p->BackOpacity());
  edWindowOpacity->SetValue(p->WindowOpacity());
  // exactly the button of the stored alignment is down; another value leaves all up
  FAlign->setExclusive(false);
  // An exclusive group does not let its checked button be released, which is why exclusivity is
  // off around this loop. A stored 2 presses only the centre button; a stored 7 matches no id and
  // releases all four.
  for (QAbstractButton* b : FAlign->buttons()) b->setChecked(FAlign->id(b) == p->AlignmentH());
  FAlign->setExclusive(true);
}

void TFramePropClosedCaptioning::StoreWidgets() {
  TKPropClosedCaptioning* p = Captioning();
  if (!p) return;
  // With no font selected the index is -1, and the stored name is kept instead of being replaced
  // by the combo's text.
  if (cbfontname->currentIndex() >= 0) p->SetFontName(cbfontname->currentText());
  p->SetFontColor(FontColor->Color());
  p->SetFontSize(float(edFontSize->Value()));
  p->SetBackColor(BackColor->Color());
  p->SetBackOpacity(float(edBackOpacity->Value()));
  p->SetWindowColor(WindowColor->Color());
  p->SetWindowOpacity(float(edWindowOpacity->Value()));
  // checkedId is -1 while no button is down. Skipping it preserves an alignment that has no
  // button, and keeps the cast from turning -1 into 255.
  if (FAlign->checkedId() >= 0) p->SetAlignmentH(uint8_t(FAlign->checkedId()));
}

void TFramePropClosedCaptioning::RepaintOwnerDrawn() {
  for (TKColorSwatch* s : {FontColor, BackColor, WindowColor}) s->Repaint();
}

void TFramePropClosedCaptioning::panelCCChange() {
  // The check stands before both steps: when writing is not allowed, the project must not be
  // marked as modified either.
  if (!CanWrite()) return;
  // the look of the captions is no undo step, but it is a change to save
  WriteProperties();
  Editor->ActiveProject->SetModified(true);
}

// The three commands leave the frame's widgets alone and do nothing without an editor.
void TFramePropClosedCaptioning::btnDeleteClick() {
  if (Editor) Editor->DeleteCaptions();
}

void TFramePropClosedCaptioning::btnExportClick() {
  if (Editor) Editor->ExportCaptions();
}

void TFramePropClosedCaptioning::btnImportClick() {
  if (Editor) Editor->ImportCaptions();
}
