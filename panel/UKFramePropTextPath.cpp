/*
 * Edits how a text is laid out: its four margins, the path it follows, the adjustment of that path
 * and the offset along it. Each control reports to panelTextPathChange, which has the values
 * written, and StoreWidgets then also refreshes the selection handles in the editor. FillWidgets
 * works the other way, from the property to the controls. UpdateEnabled is used to switch the
 * frame with its text, and ShowProperties applies it again after each fill.
 */
#include "panel/UKFramePropTextPath.h"

#include <QComboBox>

#include "editor/UEditor.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "panel/UKBrushEditor.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropTextPath.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"

TFramePropTextPath::TFramePropTextPath(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropTextPath"));
  resize(Scaled(300), Scaled(185));
  panelTextPath = MakeFramePanel(this, "panelTextPath", "Text Layout", false, 25, 185);
  FContainer = MakeFrameContainer(panelTextPath, Scaled(158));
  QWidget* c = FContainer;
  const std::vector<int> marginSnaps{-25, -10, 0, 10, 25};
  edMLeft = MakeFrameEdit(c, "edMLeft", "Margin-L", -200, 200, QStringLiteral("px"), 0, 5, marginSnaps);
  edMTop = MakeFrameEdit(c, "edMTop", "Margin-T", -200, 200, QStringLiteral("px"), 0, 5, marginSnaps);
  edMRight = MakeFrameEdit(c, "edMRight", "Margin-R", -200, 200, QStringLiteral("px"), 0, 5, marginSnaps);
  edMBottom = MakeFrameEdit(c, "edMBottom", "Margin-B", -200, 200, QStringLiteral("px"), 0, 5, marginSnaps);
  // Running top of the next row. Before scaling, the margins sit at 2, 27, 52 and 77, the path row
  // starts at 102 and the offset at 130, ending at 155 within the container's 158.
  int top = Scaled(2);
  for (TKGPEditEx* e : {edMLeft, edMTop, edMRight, edMBottom}) {
    e->setGeometry(0, top, width(), Scaled(25));
    e->OnChange = [this](QObject*) { panelTextPathChange(); };
    top += Scaled(25);
  }
  lbPath = MakeFrameLabel(c, "lbPath", "Path");
  lbPath->setGeometry(Scaled(30), top + Scaled(3), Scaled(60), Scaled(21));
  // The position in this list is the stored path type, with Line as 0, so new kinds belong at the
  // end.
  cbPath = MakeFrameCombo(c, "cbPath", {"Line", "B\u00e9zier curve ", "Circle", "Ellipse", "Spiral", "Sinusoid"});
  cbPath->setGeometry(Scaled(90), top + Scaled(3), Scaled(111), Scaled(21));
  // Connected only after the list is filled, so that filling it does not count as a change.
  connect(cbPath, &QComboBox::currentIndexChanged, this, [this] { panelTextPathChange(); });
  edAdjust = new TKTrackBar(c);
  edAdjust->setObjectName(QStringLiteral("edAdjust"));
  edAdjust->setToolTip(QStringLiteral("Adjust"));
  // Stored as a fraction: the ends of the slider become -0.5 and 0.5.
  edAdjust->setRange(-50, 50);
  edAdjust->JumpToClick = true;
  edAdjust->setGeometry(Scaled(206), top + Scaled(6), Scaled(60), Scaled(15));
  connect(edAdjust, &TKTrackBar::Change, this, [this] { panelTextPathChange(); });
  top += Scaled(28);
  edOffset = MakeFrameEdit(c, "edOffset", "Offset", -100, 100, QStringLiteral("%"), 0, 5, {-100, -50, 0, 50, 100});
  edOffset->setGeometry(0, top, width(), Scaled(25));
  edOffset->OnChange = [this](QObject*) { panelTextPathChange(); };
  SetPanel(panelTextPath, FContainer, Scaled(2));
}

void TFramePropTextPath::Init() {
  panelTextPath->SetExpanded(false);
  panelTextPath->Resize();
}

// Null when there is no property or it is of another type; filling and storing then do nothing.
TKPropTextPath* TFramePropTextPath::TextPath() const { return dynamic_cast<TKPropTextPath*>(FProperty); }

void TFramePropTextPath::ShowProperties(TKObject* AObject, TKPropBase* AProperty) {
  if (!AObject || !AProperty) return;
  TFrameProp::ShowProperties(AObject, AProperty);
  // a frame disabled with its text stays collapsed
  UpdateEnabled(panelTextPath->isEnabled());
}

void TFramePropTextPath::FillWidgets() {
  const TKPropTextPath* p = TextPath();
  if (!p) return;
  edOffset->SetValue(ShownPercent(p->Offset()));
  // A path type beyond the list selects nothing, where StoreWidgets would otherwise replace it
  // with a wrong kind.
  cbPath->setCurrentIndex(p->PathType() >= 0 && p->PathType() < cbPath->count() ? p->PathType() : -1);
  edAdjust->SetValue(ShownPercent(p->PathAdjust()));
  // A straight line has nothing to adjust, so the slider works only for the other kinds.
  edAdjust->setEnabled(p->PathType() != 0);
  edMLeft->SetValue(p->MLeft());
  edMTop->SetValue(p->MTop());
  edMRight->SetValue(p->MRight());
  edMBottom->SetValue(p->MBottom());
}

void TFramePropTextPath::StoreWidgets() {
  TKPropTextPath* p = TextPath();
  if (!p) return;
  // Percent to fraction: an offset of 25 is stored as 0.25.
  p->SetOffset(float(edOffset->Value() / 100));
  // nothing selected (a path kind the list does not hold) keeps the stored kind
  if (cbPath->currentIndex() >= 0) p->SetPathType(cbPath->currentIndex());
  p->SetPathAdjust(float(edAdjust->Value() / 100.0));
  // Asks the property and not the combo, because with nothing selected the kept kind decides.
  // Doing it here makes the slider follow as soon as the user picks another path.
  edAdjust->setEnabled(p->PathType() != 0);
  p->SetMLeft(float(edMLeft->Value()));
  p->SetMTop(float(edMTop->Value()));
  p->SetMRight(float(edMRight->Value()));
  p->SetMBottom(float(edMBottom->Value()));
  // Done after all the setters, so the handles are updated from the new margins and path. The
  // editor or its selection tool may be absent, hence the tests.
  if (Editor && Editor->Scene->SelectionTool) Editor->Scene->SelectionTool->UpdateHandles();
}

void TFramePropTextPath::panelTextPathChange() { WriteProperties(); }

void TFramePropTextPath::UpdateEnabled(bool AEnabled) {
  // Saved and restored so that a call made under a raised guard leaves it raised.
  const int saved = Tag;
  Tag = 1;
  panelTextPath->setEnabled(AEnabled);
  panelTextPath->KCaption()->setEnabled(AEnabled);
  // Only disabling changes the expansion; a frame enabled again stays collapsed until it is
  // opened.
  if (!AEnabled) panelTextPath->SetExpanded(false);
  panelTextPath->KExpandButton()->ImageColorAlpha = AEnabled ? 255 : 50;
  panelTextPath->KExpandButton()->update();
  Tag = saved;
}
