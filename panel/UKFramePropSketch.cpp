/*
 * Edits a sketch's shape, stroke and drawing animation and can play the result. Stroke, shape and
 * timing controls end in edDrawTimeChange, which leads to StoreWidgets writing the property as a
 * whole; the easing menu and the panel's open state bypass that and set their one field directly.
 * Two flags mark changes made by code: the frame's Tag during a fill, and the track's own Tag
 * during a glide, which goes on after the fill has returned. Init creates the animation, so it has
 * to run before the first glide.
 */
#include "panel/UKFramePropSketch.h"

#include <QMenu>
#include <QPainter>

#include "editor/UEditor.h"
#include "editor/UKTimeline.h"
#include "foundation/UKMath.h"
#include "media/UTimelinePlayer.h"
#include "model/UKProject.h"
#include "panel/UKBrushEditor.h"
#include "panel/UKFrameControls.h"
#include "panel/UKFramePropFlipOpacity.h"
#include "panel/UKShapeGallery.h"
#include "properties/UKPropSketch.h"
#include "uikit/IKAnimation.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKEaseMenu.h"
#include "uikit/UKGalleryMenu.h"
#include "uikit/UKGearDial.h"
#include "uikit/UKIcons.h"
#include "uikit/UKPaintButton.h"

TFramePropSketch::TFramePropSketch(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropSketch"));
  resize(Scaled(300), Scaled(235));
  panelBackgroundBorder = MakeFramePanel(this, "panelBackgroundBorder", "Sketch Animation", false, 25, 235);
  TKPanel* box = MakeFrameContainer(panelBackgroundBorder, Scaled(208));
  const int labelLeft = Scaled(30), labelW = Scaled(60), left = Scaled(90), row = Scaled(21);

  // shape and its parameter
  lbType = MakeFrameLabel(box, "lbType", "Type");
  lbType->setGeometry(labelLeft, Scaled(4), labelW, row);
  btnShape = MakeShapePicker(box, QRect(left, Scaled(4), Scaled(53), row),
                             [this] { return Editor ? &Editor->ShapeSketchImageList : nullptr; }, &FImageIndex, gmShape);
  connect(gmShape, &TKGalleryMenu::Change, this, [this] { edDrawTimeChange(); });
  roundness = MakeRoundnessTrack(box, pmadjust);
  roundness->setGeometry(Scaled(148), Scaled(7), Scaled(118), Scaled(15));
  connect(roundness, &TKTrackBar::Change, this, [this] { roundnessChange(); });
  edShapeAngle = MakeAngleDial(box, "edShapeAngle", "pmshapeangle");
  edShapeAngle->setGeometry(Scaled(225), Scaled(4), Scaled(60), row);
  edShapeAngle->OnChange = [this](QObject*) { edDrawTimeChange(); };
  edShapeAngle->hide();

  // the stroke
  lbcolor = MakeFrameLabel(box, "lbcolor", "Fill");
  lbcolor->setGeometry(labelLeft, Scaled(29), labelW, row);
  Brush = new TKBrushEditor(box);
  Brush->move(left, Scaled(29));
  Brush->OnChange = [this](QObject*) { edDrawTimeChange(); };
  edBackgroundBorderThickness = MakeFrameEdit(box, "edBackgroundBorderThickness", "Thickness", 0, 20,
                                              QStringLiteral("px"), 1, 1, {1, 5, 10, 15, 20});
  edBlur = MakeFrameEdit(box, "edBlur", "Blur Size", 0, 20, QStringLiteral("px"), 0, 1, {0, 2, 4, 6, 10, 20});
  int top = StackFrameEdits(Scaled(54), width(), {edBackgroundBorderThickness, edBlur}, [this] { edDrawTimeChange(); });
  lbFlip = MakeFrameLabel(box, "lbFlip", "Flip");
  lbFlip->setGeometry(labelLeft, top + Scaled(2), labelW, row);
  btnFlipH = MakeFlipButton(box, "btnFlipH", "Flip Horizontally", false);
  btnFlipH->setGeometry(left, top + Scaled(2), Scaled(27), row);
  btnFlipV = MakeFlipButton(box, "btnFlipV", "Flip Vertically", true);
  btnFlipV->setGeometry(left + Scaled(29), top + Scaled(2), Scaled(27), row);
  for (TKPaintButton* b : {btnFlipH, btnFlipV}) connect(b, &QToolButton::clicked, this, [this] { edDrawTimeChange(); });

  // the drawing animation
  top += Scaled(25);
  edDrawTime = MakeFrameEdit(box, "edDrawTime", "Draw", 100, 5000, QStringLiteral("ms"), 1000, 10,
                             {100, 500, 1000, 1500, 2000, 3000, 4000, 5000});
  top = StackFrameEdits(top, width(), {edDrawTime}, [this] { edDrawTimeChange(); });
  btnParallel = MakeToggleGlyph(box, "btnParallel", "Draw in parallel", giParallel);
  btnLoop = MakeToggleGlyph(box, "btnLoop", "Loop", giReset);
  btnRevert = MakeToggleGlyph(box, "btnRevert", "Alternate direction", giRevert);
  btnEase = MakeToggleGlyph(box, "btnEase", "Easing function", giEase);
  btnPlay = MakeToggleGlyph(box, "btnPlay", "Play", giPlay);
  // the easing menu and play are plain buttons
  btnEase->setCheckable(false);
  btnPlay->setCheckable(false);
  int x = left;
  // Buttons are 29 wide at a step of 31, so before scaling they start at 90, 121, 152, 183 and
  // 214.
  for (TKGlyphButton* b : {btnParallel, btnLoop, btnRevert, btnEase, btnPlay}) {
    b->setGeometry(x, top + Scaled(2), Scaled(29), row);
    x += Scaled(31);
  }
  connect(btnParallel, &QToolButton::clicked, this, [this] { edDrawTimeChange(); });
  connect(btnRevert, &QToolButton::clicked, this, [this] { edDrawTimeChange(); });
  // Loop has a handler of its own because it also switches the pause edit before the write.
  connect(btnLoop, &QToolButton::clicked, this, [this] { btnLoopClick(); });
  connect(btnPlay, &QToolButton::clicked, this, [this] { btnPlayClick(); });
  pmEase = new QMenu(btnEase);
  pmEase->setObjectName(QStringLiteral("pmEase"));
  // The callback wires the items as the menu is built; the action is captured by value so that
  // Linear1Click can read the ease number from it.
  BuildEaseMenu(pmEase, [this](QAction* AItem) {
    connect(AItem, &QAction::triggered, this, [this, AItem] { Linear1Click(AItem); });
  });
  btnEase->setMenu(pmEase);
  btnEase->setPopupMode(QToolButton::InstantPopup);
  top += Scaled(25);
  edPauseTime = MakeFrameEdit(box, "edPauseTime", "Pause", 0, 5000, QStringLiteral("ms"), 1000, 10,
                              {0, 100, 500, 1000, 1500, 2000, 3000, 4000, 5000});
  StackFrameEdits(top, width(), {edPauseTime}, [this] { edDrawTimeChange(); });

  SetPanel(panelBackgroundBorder, box, Scaled(2));
  panelBackgroundBorder->OnChange = [this](QObject*) { panelBackgroundBorderChange(); };
}

TFramePropSketch::~TFramePropSketch() {
  // The callback is removed before Stop, so stopping cannot call back into a frame being
  // destroyed. The unique_ptr frees the animation after this body and before the QWidget base
  // deletes child widgets, so it is gone before the track it moves.
  if (FAnimation) {
    FAnimation->OnFinish = nullptr;
    FAnimation->Stop();
  }
}

void TFramePropSketch::Init(TKObjectType AObjectType) {
  panelBackgroundBorder->SetExpanded(false);
  panelBackgroundBorder->Resize();
  // The gallery's Change is connected already; Tag marks what the filling sets off as not the
  // user's.
  Tag = 1;
  if (Editor) gmShape->SetImages(Editor->ShapeSketchLargeList);
  FillShapeGallery(gmShape, AObjectType);
  Tag = 0;
  Brush->Init(Editor ? Editor->AppColorDialog : nullptr);
  // Until this has run FAnimation is null, which FillWidgets and the destructor allow for.
  FAnimation = std::make_unique<TIKPropertyAnimation>(roundness, QStringLiteral("Value"), TIKValue(0.0));
  // The unique_ptr owns the animation, so it must not free itself at the end of a glide.
  FAnimation->FreeOnFinished = false;
  FAnimation->Duration = 0.3;
  FAnimation->TimingFunction = TimingFunctionEaseIn;
  FAnimation->OnFinish = [this](TIKAnimation*) { PropAnimationFinish(); };
}

TKPropSketch* TFramePropSketch::Sketch() const { return dynamic_cast<TKPropSketch*>(FProperty); }

void TFramePropSketch::ShowProperties(TKObject* AObject, TKPropBase* AProperty) {
  if (!AObject || !AProperty) return;
  // FillWidgets reads FProperty, and the panel's change handler stores the open state in it, so a
  // later assignment would hit the property shown before.
  FProperty = AProperty;
  FObject = AObject;
  Tag = 1;
  panelBackgroundBorder->SetExpanded(AProperty->Expanded());
  FillWidgets();
  // The glide started by FillWidgets may still be running here, so it relies on the track's Tag
  // and not on this one.
  Tag = 0;
  RepaintOwnerDrawn();
}

void TFramePropSketch::ShowShape(TKShapeRow ARow) {
  if (ARow == srNone) return;
  const TKShapeInfo& shape = ShapeInfo(ARow);
  FImageIndex = ARow - 1;
  btnShape->setToolTip(QString(shape.Name));
  btnShape->update();
  roundness->setVisible(shape.Adjustable != 0);
  roundness->setToolTip(QString(shape.Hint));
  edShapeAngle->setVisible(ShapeUsesDial(shape));
}

void TFramePropSketch::UpdateParallel() {
  const TKPropSketch* p = Sketch();
  // One segment or no property greys the button out, but its check mark stays and is still stored.
  btnParallel->setEnabled(p && p->GetNrSegments() > 1);
  btnParallel->update();
}

void TFramePropSketch::FillWidgets() {
  const TKPropSketch* p = Sketch();
  if (!p) return;
  Brush->ShowStyle(*p);
  edDrawTime->SetValue(double(Round(p->DrawTime())));
  edBackgroundBorderThickness->SetValue(double(Round(p->Thickness())));
  edBlur->SetValue(double(Round(p->Blur())));
  btnParallel->setChecked(p->Parallel());
  btnLoop->setChecked(p->Loop());
  // setChecked emits no clicked signal, so the pause edit is brought into line by hand. The call
  // ends in edDrawTimeChange while widgets below still show the previous sketch, so Tag has to be
  // 1 here.
  btnLoopClick();
  btnRevert->setChecked(p->Revert());
  edPauseTime->SetValue(double(Round(p->PauseTime())));
  Brush->ShowStops(*p);
  btnFlipH->setChecked(p->FlipH());
  btnFlipV->setChecked(p->FlipV());
  Brush->Refresh();

  gmShape->SetItemIndex(ShapeGalleryIndex(gmShape, p->ShapeName()));
  const TKShapeRow row = SelectedShapeRow(gmShape);
  ShowShape(row);
  if (row != srNone && ShapeInfo(row).Adjustable != 0 && FAnimation) {
    // the track glides to the new value; what it passes on the way is not the property's
    FAnimation->Stop();
    // Raised after Stop, since stopping may run PropAnimationFinish, which sets it to 0. From here
    // to the end of the glide roundnessChange ignores the track.
    roundness->Tag = 1;
    FAnimation->ToValue = TIKValue(double(RoundnessTrackValue(p->Roundness())));
    FAnimation->Start();
  }
  if (row != srNone && ShapeUsesDial(ShapeInfo(row)))
    if (const auto angle = DialAngleOfRoundness(p->Roundness())) edShapeAngle->SetValue(*angle);
  SetCheckMenuItem(p->Ease());
  UpdateParallel();
}

void TFramePropSketch::StoreWidgets() {
  TKPropSketch* p = Sketch();
  if (!p) return;
  Brush->ApplyStyle(*p);
  Brush->ApplyStops(*p);
  p->SetThickness(float(edBackgroundBorderThickness->Value()));
  p->SetBlur(float(edBlur->Value()));
  p->SetDrawTime(float(edDrawTime->Value()));
  p->SetParallel(btnParallel->isChecked());
  p->SetLoop(btnLoop->isChecked());
  p->SetRevert(btnRevert->isChecked());
  p->SetPauseTime(float(edPauseTime->Value()));
  Brush->SetThumbColors();
  Brush->Refresh();
  const TKShapeRow row = SelectedShapeRow(gmShape);
  if (row != srNone) {
    const TKShapeInfo& shape = ShapeInfo(row);
    p->SetShapeName(QString(shape.Name));
    ShowShape(row);
    // while the track glides the property already holds where it goes
    if (shape.Adjustable != 0) {
      // A track at 80 is stored as 0.8. If another control changes while the track passes 35 on
      // its way there, this test keeps 0.35 out of the property.
      if (roundness->Tag != 1) p->SetRoundness(float(roundness->Value()) / 100);
    } else if (ShapeUsesDial(shape)) {
      p->SetRoundness(RoundnessOfDialAngle(edShapeAngle->Value()));
    }
  }
  p->SetFlipH(btnFlipH->isChecked());
  p->SetFlipV(btnFlipV->isChecked());
  // Runs after the shape name is stored, so the segments are counted on the property as it now
  // stands.
  UpdateParallel();
}

void TFramePropSketch::RepaintOwnerDrawn() {
  btnShape->update();
  btnFlipH->update();
  btnFlipV->update();
  Brush->Refresh();
}

void TFramePropSketch::roundnessChange() {
  // The glide moves the track through intermediate values, and without this test they would be
  // taken for user input.
  if (roundness->Tag == 1) return;
  edDrawTimeChange();
}

void TFramePropSketch::btnLoopClick() {
  const bool loop = btnLoop->isChecked();
  // The pause is editable just while Loop is on; the edit's caption, field and track bar are
  // switched along with it.
  edPauseTime->setEnabled(loop);
  edPauseTime->KCaption()->setEnabled(loop);
  edPauseTime->KEdit()->setEnabled(loop);
  edPauseTime->KTrackBar()->setEnabled(loop);
  edDrawTimeChange();
}

void TFramePropSketch::btnPlayClick() {
  if (Tag == 1 || !Editor || !Editor->ActiveProject || !FProperty || !FObject || !Editor->Player) return;
  // A second click while playing stops the player.
  if (Editor->PlayerRunning()) {
    Editor->Stop();
    return;
  }
  const int start = FObject->TimeStart();
  // Looping or alternating plays the object's whole span. Otherwise one drawing is played: start
  // 2000 with a draw time of 1000 ends at 3000.
  const int end =
      btnLoop->isChecked() || btnRevert->isChecked() ? FObject->TimeEnd() : start + int(Trunc(edDrawTime->Value()));
  Editor->Player->Play(start, end, Editor->Timeline->PlayHead, false, Editor->Timeline->FramePS);
}

void TFramePropSketch::Linear1Click(QAction* ASender) {
  if (!ASender || !CanWrite()) return;
  TKPropSketch* p = Sketch();
  if (!p) return;
  // The action's Tag property carries the ease number; an action without it would read as 0.
  const int tag = ASender->property("Tag").toInt();
  SetCheckMenuItem(tag);
  p->SetEase(tag);
  // no undo step and no repaint, but the project must not close without asking to keep it
  Editor->ActiveProject->SetModified(true);
}

void TFramePropSketch::panelBackgroundBorderChange() {
  if (!CanWrite()) return;
  FProperty->SetExpanded(panelBackgroundBorder->Expanded());
}

// The glide is over, so the track's changes count as the user's again.
void TFramePropSketch::PropAnimationFinish() { roundness->Tag = 0; }

void TFramePropSketch::SetCheckMenuItem(int AValue) { CheckEaseMenu(pmEase, AValue); }
