/*
 * Edits the cursor's scale, its highlight or lens effect, and the effects and sounds of both mouse
 * buttons, in sub-panels stacked inside one outer panel. Control changes end in panelCursorChange;
 * the effect lists call UpdateInterface first, to show or enable the controls that fit the choice.
 * ResizeContainer works out the total height and PlaceSubPanels stacks the panels, and eventFilter
 * runs both whenever a sub-panel changes size. SubPanels() and FSubContainers are matched by
 * index, so they must keep the same order.
 */
#include "panel/UKFramePropCursor.h"

#include <QComboBox>
#include <QEvent>

#include "editor/UEditor.h"
#include "model/UKProject.h"
#include "panel/UKColorSwatch.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropCursor.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKPaintButton.h"

namespace {

constexpr int SubCompact = 25;

// Switches the caption, track bar and text field along with the edit, so the whole row changes
// state together.
void EnableEdit(TKGPEditEx* AEdit, bool AEnabled) {
  AEdit->setEnabled(AEnabled);
  AEdit->KCaption()->setEnabled(AEnabled);
  AEdit->KTrackBar()->setEnabled(AEnabled);
  AEdit->KEdit()->setEnabled(AEnabled);
}

}  // namespace

TFramePropCursor::TFramePropCursor(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropCursor"));
  resize(Scaled(300), Scaled(200));
  const int w = width(), labelLeft = Scaled(30), labelW = Scaled(60), left = Scaled(90), rowH = Scaled(21);
  panelCursor = MakeFramePanel(this, "panelCursor", "Cursor", true, 25, 200);
  FContainer = MakeFrameContainer(panelCursor, Scaled(170));
  const auto change = [this] { panelCursorChange(); };

  // a sub-panel with its own container of AHeight (96 DPI) under the header
  const auto sub = [&](const char* AName, const char* ACaption, int AExpanded) {
    TKGPPanelEx* p = MakeFramePanel(FContainer, AName, ACaption, true, SubCompact, AExpanded);
    p->resize(w, p->HeightExpanded);
    // The 27 is the compact height of 25 plus a margin of 2 at the bottom, which PlaceSubPanels
    // also subtracts. An expanded height of 110 leaves a container of 83.
    TKPanel* box = MakeFrameContainer(p, Scaled(AExpanded - 27));
    // The container is created after the header and would be drawn over it. This matters when the
    // panel closes, because PlaceSubPanels then slides the container up behind the header.
    p->KHeader()->raise();
    // the outer panel takes the sub-panel's new size at once; the stacking follows its animation
    p->OnChange = [this](QObject*) {
      ResizeContainer();
      panelCursorChange();
    };
    p->installEventFilter(this);
    // PlaceSubPanels pairs this list with SubPanels() by index, so the calls to sub must follow
    // the order of SubPanels().
    FSubContainers.push_back(box);
    return std::pair{p, box};
  };
  const auto nameRow = [&](TKPanel* ABox, const char* AName, std::initializer_list<const char*> AItems) {
    MakeFrameLabel(ABox, "lbName", "Name")->setGeometry(labelLeft, Scaled(2), labelW, rowH);
    QComboBox* c = MakeFrameCombo(ABox, AName, AItems);
    c->setGeometry(left, Scaled(2), Scaled(110), rowH);
    return c;
  };
  const auto swatch = [&](TKPanel* ABox, const char* AButton, const char* AColor, TColor AInitial) {
    auto* s = new TKColorSwatch(ABox, AButton, AColor);
    s->SetGeometry(QRect(left + Scaled(116), Scaled(2), Scaled(60), rowH));
    s->Button()->setToolTip(QStringLiteral("Color"));
    // Set before OnChange is assigned, so the initial colour cannot report a change while the
    // frame is half built.
    s->SetColor(AInitial);
    s->OnChange = [this](QObject*) { panelCursorChange(); };
    return s;
  };

  auto [ce, ceBox] = sub("panelCursorEffect", "Cursor Effect", 110);
  panelCursorEffect = ce;
  ceffname = nameRow(ceBox, "ceffname", {"Highlight", "Magnify", "Fisheye Lens"});
  // Connected only once the list has its items: adding the first item to an empty combo moves its
  // index from -1 to 0, and the handler would then read lists that do not exist yet.
  connect(ceffname, &QComboBox::currentIndexChanged, this, [this] { ceffnameChange(); });
  FCeffSwatch = swatch(ceBox, "ceffColor", "edColor", 0xA0FFFF);
  ceffColor = FCeffSwatch->Button();
  edColor = FCeffSwatch->ColorButton();
  ceffsize = MakeFrameEdit(ceBox, "ceffsize", "Radius", 0, 300, QStringLiteral("px"), 30, 5,
                           {0, 10, 20, 30, 40, 50, 100, 150, 200, 250, 300});
  ceffopacity = MakeFrameEdit(ceBox, "ceffopacity", "Opacity", 0, 100, QStringLiteral("%"), 50, 5,
                              {10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
  ceffzoom = MakeFrameEdit(ceBox, "ceffzoom", "Zoom", 100, 500, QStringLiteral("%"), 200, 5,
                           {100, 125, 150, 200, 300, 400, 500});
  StackFrameEdits(Scaled(27), w, {ceffsize, ceffopacity}, change);
  // Zoom starts at 52, the second row of the stack that begins at 27, where the opacity edit is.
  // They can share the place because UpdateInterface shows one and hides the other.
  StackFrameEdits(Scaled(52), w, {ceffzoom}, change);

  // Builds the controls that both click effects have in common. The tuple must match the field
  // order in the std::tie calls below; the four edits have the same type, so a swapped pair would
  // compile and mix up two settings. The swatch comes back through a reference, since its two
  // buttons are read from it afterwards.
  const auto clickPanel = [&](const char* APanel, const char* ACaption, const char* AName, const char* AButton,
                              const char* AColor, TColor AInitial, TKColorSwatch*& ASwatch, const char* AOpacity,
                              const char* ASize, const char* AThickness, const char* ADuration) {
    auto [p, box] = sub(APanel, ACaption, 160);
    QComboBox* name = nameRow(box, AName, {"Rings", "Ripple"});
    ASwatch = swatch(box, AButton, AColor, AInitial);
    TKGPEditEx* opacity = MakeFrameEdit(box, AOpacity, "Opacity", 0, 100, QStringLiteral("%"), 100, 5,
                                        {10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    TKGPEditEx* size = MakeFrameEdit(box, ASize, "Radius", 0, 300, QStringLiteral("px"), 30, 5,
                                     {0, 10, 20, 30, 40, 50, 100, 150, 200, 250, 300});
    TKGPEditEx* thickness = MakeFrameEdit(box, AThickness, "Thickness", 1, 10, QStringLiteral("px"), 2, 0, {2, 5, 10});
    TKGPEditEx* duration = MakeFrameEdit(box, ADuration, "Duration", 100, 1000, QStringLiteral("ms"), 300, 5,
                                         {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000});
    StackFrameEdits(Scaled(27), w, {opacity, size, thickness, duration}, change);
    return std::tuple{p, name, opacity, size, thickness, duration};
  };
  const auto soundPanel = [&](const char* APanel, const char* ACaption, const char* AVolume) {
    auto [p, box] = sub(APanel, ACaption, 60);
    TKGPEditEx* volume = MakeFrameEdit(box, AVolume, "Volume", 0, 200, QStringLiteral("%"), 100, 5,
                                       {0, 20, 50, 70, 90, 100, 125, 150, 175, 200});
    StackFrameEdits(Scaled(4), w, {volume}, change);
    return std::pair{p, volume};
  };

  // Together with the cursor effect above, these calls give the stacking order: cursor effect,
  // left effect, left sound, right effect, right sound.
  std::tie(panelLCEffect, leffname, leffopacity, leffsize, leffthickness, leffduration) =
      clickPanel("panelLCEffect", "Left Click Effect", "leffname", "leffcolor", "lcolor", TColor(0xFF0000), FLeffSwatch,
                 "leffopacity", "leffsize", "leffthickness", "leffduration");
  leffcolor = FLeffSwatch->Button();
  lcolor = FLeffSwatch->ColorButton();
  // the left click's list shares the cursor effect's handler, as both only relayout
  connect(leffname, &QComboBox::currentIndexChanged, this, [this] { ceffnameChange(); });
  std::tie(panelLCESound, lcsoundVolume) = soundPanel("panelLCESound", "Left Click Sound", "lcsoundVolume");
  std::tie(panelRCEffect, reffname, reffopacity, reffsize, reffthickness, reffduration) =
      clickPanel("panelRCEffect", "Right Click Effect", "reffname", "reffcolor", "rcolor", TColor(0x0000FF), FReffSwatch,
                 "reffopacity", "reffsize", "reffthickness", "reffduration");
  reffcolor = FReffSwatch->Button();
  rcolor = FReffSwatch->ColorButton();
  connect(reffname, &QComboBox::currentIndexChanged, this, [this] { reffnameChange(); });
  std::tie(panelRCESound, rcsoundVolume) = soundPanel("panelRCESound", "Right Click Sound", "rcsoundVolume");

  // Created after the sub-panels, because PlaceSubPanels and ResizeContainer take a null pointer
  // here as the sign that the frame is still being built.
  panelCursor_Scale = new TKPanel(FContainer);
  panelCursor_Scale->setObjectName(QStringLiteral("panelCursor_Scale"));
  panelCursor_Scale->FrameSides = 0;
  panelCursor_Scale->Transparent = true;
  panelCursor_Scale->resize(w, Scaled(30));
  edScaleCursor = MakeFrameEdit(panelCursor_Scale, "edScaleCursor", "Scale", 100, 500, QStringLiteral("%"), 100, 5,
                                {100, 125, 150, 200, 300, 400, 500});
  StackFrameEdits(Scaled(3), w, {edScaleCursor}, change);

  SetPanel(panelCursor, FContainer, Scaled(2));
}

void TFramePropCursor::Init() {
  for (TKGPPanelEx* p : SubPanels()) p->SetExpanded(false);
  panelCursor->SetExpanded(false);
  panelCursor->Resize();
  UpdateInterface();
  // This sums heights by each sub-panel's expanded state, so it has to follow the calls that set
  // those states.
  ResizeContainer();
  for (TKColorSwatch* s : {FCeffSwatch, FLeffSwatch, FReffSwatch}) s->Init(Editor ? Editor->AppColorDialog : nullptr);
}

TKPropCursor* TFramePropCursor::Cursor() const { return dynamic_cast<TKPropCursor*>(FProperty); }

void TFramePropCursor::PlaceSubPanels() {
  // not while the frame is still being built
  if (FPlacing || !panelCursor_Scale || FSubContainers.size() != SubPanels().size()) return;
  // Resizing a sub-panel below sends a resize event through eventFilter, which calls this method
  // again. The flag makes that inner call return at once.
  FPlacing = true;
  int top = 0;
  for (size_t i = 0; i < SubPanels().size(); ++i) {
    TKGPPanelEx* p = SubPanels()[i];
    TKPanel* box = FSubContainers[i];
    // Only the width is adjusted; the height is left as it is, since the panel may be in the
    // middle of opening or closing.
    if (p->width() != FContainer->width()) p->resize(FContainer->width(), p->height());
    box->resize(p->width(), box->height());
    // The container hangs from the panel's bottom edge, so it slides with the animation instead of
    // being squeezed. Unscaled, a container of 83 sits at 24 in a panel of 110, and at -26 when
    // the panel has shrunk to 60.
    box->move(0, p->height() - Scaled(2) - box->height() - 1);
    p->move(0, top);
    top += p->height();
  }
  panelCursor_Scale->move(0, top);
  FPlacing = false;
}

void TFramePropCursor::ResizeContainer() {
  if (!panelCursor_Scale) return;
  int h = panelCursor_Scale->height();
  // Uses the height each panel will end at, not its current one, which lies in between during the
  // animation. Unscaled, five closed panels and the scale row give 5 * 25 + 30 = 155, so the
  // container becomes 160 and the outer panel 190. Opening the cursor effect adds 110 - 25 = 85.
  for (TKGPPanelEx* p : SubPanels()) h += p->Expanded() ? p->HeightExpanded : p->HeightCompact;
  FContainer->resize(FContainer->width(), h + Scaled(5));
  // The outer panel stays 30 taller than its container (35 against 5), the same difference as
  // between 200 and 170 in the constructor.
  panelCursor->HeightExpanded = h + Scaled(35);
  // a collapsed outer panel keeps its header height; it opens to the new size
  if (panelCursor->Expanded()) panelCursor->SetHeight(h + Scaled(35));
  PlaceSubPanels();
  PanelResize();
}

// Each height step of a sub-panel arrives here as a resize event, so the panels below it move
// along while it opens or closes. The event is only observed and still goes on to the base class.
bool TFramePropCursor::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AEvent->type() == QEvent::Resize)
    for (TKGPPanelEx* p : SubPanels())
      if (AWatched == p) {
        PlaceSubPanels();
        ResizeContainer();
        break;
      }
  return TFrameProp::eventFilter(AWatched, AEvent);
}

void TFramePropCursor::FillWidgets() {
  const TKPropCursor* p = Cursor();
  if (!p) return;
  edScaleCursor->SetValue(p->ScaleCursor());
  // Whether an effect is on and whether its panel is open are separate stored values, so an effect
  // can be active in a closed panel.
  const auto show = [](TKGPPanelEx* APanel, bool AChecked, bool AExpanded) {
    APanel->SetChecked(AChecked);
    APanel->SetExpanded(AExpanded);
  };
  show(panelCursorEffect, p->CEChecked(), p->CEExpanded());
  // An id outside the list clears the selection. With three items, 2 selects the last one and 3
  // gives -1, which StoreWidgets skips, so the stored id is not replaced by a wrong one.
  ceffname->setCurrentIndex(p->CEId() >= 0 && p->CEId() < ceffname->count() ? p->CEId() : -1);
  edColor->SetColorValue(p->CEColor());
  ceffsize->SetValue(p->CESize());
  // Opacities and zoom are stored as fractions, so 0.5 shows as 50 and a zoom of 2 as 200. The
  // radius, thickness, duration, volume and cursor scale are passed on unchanged.
  ceffopacity->SetValue(double(p->CEOpacity()) * 100);
  ceffzoom->SetValue(double(p->CEZoom()) * 100);
  show(panelLCEffect, p->LEChecked(), p->LEExpanded());
  leffname->setCurrentIndex(p->LEId() >= 0 && p->LEId() < leffname->count() ? p->LEId() : -1);
  lcolor->SetColorValue(p->LEColor());
  leffopacity->SetValue(double(p->LEOpacity()) * 100);
  leffsize->SetValue(p->LESize());
  leffthickness->SetValue(p->LEThickness());
  leffduration->SetValue(p->LEDuration());
  show(panelLCESound, p->LSChecked(), p->LSExpanded());
  lcsoundVolume->SetValue(p->LSVolume());
  show(panelRCEffect, p->REChecked(), p->REExpanded());
  reffname->setCurrentIndex(p->REId() >= 0 && p->REId() < reffname->count() ? p->REId() : -1);
  rcolor->SetColorValue(p->REColor());
  reffopacity->SetValue(double(p->REOpacity()) * 100);
  reffsize->SetValue(p->RESize());
  reffthickness->SetValue(p->REThickness());
  reffduration->SetValue(p->REDuration());
  show(panelRCESound, p->RSChecked(), p->RSExpanded());
  rcsoundVolume->SetValue(p->RSVolume());
  // A combo sends no signal when its index stays the same, so the controls and the layout are
  // refreshed here in every case.
  UpdateInterface();
  ResizeContainer();
}

void TFramePropCursor::StoreWidgets() {
  TKPropCursor* p = Cursor();
  if (!p) return;
  p->SetScaleCursor(float(edScaleCursor->Value()));
  p->SetCEChecked(panelCursorEffect->Checked());
  // The open state of the sub-panels belongs to the property, which is why their OnChange in the
  // constructor also calls panelCursorChange.
  p->SetCEExpanded(panelCursorEffect->Expanded());
  if (ceffname->currentIndex() >= 0) p->SetCEId(ceffname->currentIndex());
  p->SetCEColor(edColor->ColorValue());
  p->SetCESize(float(ceffsize->Value()));
  p->SetCEOpacity(float(ceffopacity->Value() / 100));
  p->SetCEZoom(float(ceffzoom->Value() / 100));
  p->SetLEChecked(panelLCEffect->Checked());
  p->SetLEExpanded(panelLCEffect->Expanded());
  if (leffname->currentIndex() >= 0) p->SetLEId(leffname->currentIndex());
  p->SetLEColor(lcolor->ColorValue());
  p->SetLEOpacity(float(leffopacity->Value() / 100));
  p->SetLESize(float(leffsize->Value()));
  p->SetLEThickness(float(leffthickness->Value()));
  p->SetLEDuration(float(leffduration->Value()));
  p->SetLSChecked(panelLCESound->Checked());
  p->SetLSExpanded(panelLCESound->Expanded());
  p->SetLSVolume(float(lcsoundVolume->Value()));
  p->SetREChecked(panelRCEffect->Checked());
  p->SetREExpanded(panelRCEffect->Expanded());
  if (reffname->currentIndex() >= 0) p->SetREId(reffname->currentIndex());
  p->SetREColor(rcolor->ColorValue());
  p->SetREOpacity(float(reffopacity->Value() / 100));
  p->SetRESize(float(reffsize->Value()));
  p->SetREThickness(float(reffthickness->Value()));
  p->SetREDuration(float(reffduration->Value()));
  p->SetRSChecked(panelRCESound->Checked());
  p->SetRSExpanded(panelRCESound->Expanded());
  p->SetRSVolume(float(rcsoundVolume->Value()));
  RepaintOwnerDrawn();
  // no undo step for the cursor, but closing must not lose the change without asking
  Editor->ActiveProject->SetModified(true);
}

void TFramePropCursor::RepaintOwnerDrawn() {
  for (TKColorSwatch* s : {FCeffSwatch, FLeffSwatch, FReffSwatch}) s->Repaint();
}

void TFramePropCursor::ceffnameChange() {
  UpdateInterface();
  panelCursorChange();
}

void TFramePropCursor::reffnameChange() {
  UpdateInterface();
  panelCursorChange();
}

void TFramePropCursor::UpdateInterface() {
  const int ce = ceffname->currentIndex();
  // Highlight uses a colour and an opacity, the two lens effects a zoom. With nothing selected the
  // index is -1 and the controls stay as they were.
  if (ce >= 0 && ce <= 2) {
    const bool highlight = ce == ceHighlight;
    ceffColor->setVisible(highlight);
    ceffopacity->setVisible(highlight);
    ceffzoom->setVisible(!highlight);
  }
  // Rings use the colour and the opacity, while Ripple has both disabled. They are greyed out
  // rather than hidden, since no other control takes their place; an index of -1 changes nothing.
  const auto click = [](int AId, TKPaintButton* ASwatch, TKGPEditEx* AOpacity) {
    if (AId != ceRings && AId != ceRipple) return;
    ASwatch->setEnabled(AId == ceRings);
    EnableEdit(AOpacity, AId == ceRings);
  };
  click(leffname->currentIndex(), leffcolor, leffopacity);
  click(reffname->currentIndex(), reffcolor, reffopacity);
}
