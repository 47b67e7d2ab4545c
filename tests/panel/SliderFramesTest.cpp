// The slider frames on the real property pages: what each edit stores and which step it records,
// fractions shown rounded, the volume frame of clips with and without sound, the zoom source after
// a drag on the scene, the blur frame's own expanded state, check boxes that the property decides,
// the colour swatch pair and the flip glyphs (compared with a golden image). Screenshots of each
// frame expanded at 96 and 144 DPI land in the output folder.

#include <QColorDialog>
#include <QDir>
#include <QPainter>

#include "PanelFixture.h"
#include "model/UKObject.h"
#include "panel/UKColorSwatch.h"
#include "panel/UKFramePropAudio.h"
#include "panel/UKFramePropBlur.h"
#include "panel/UKFramePropColorAdjust.h"
#include "panel/UKFramePropFlipOpacity.h"
#include "panel/UKFramePropZoomAndPan.h"
#include "panel/UKFramePropZoomSource.h"
#include "properties/UKPropAudio.h"
#include "properties/UKPropBlur.h"
#include "properties/UKPropColorAdjust.h"
#include "properties/UKPropFlipOpacity.h"
#include "properties/UKPropZoomAndPan.h"
#include "properties/UKPropZoomSource.h"
#include "tests/platform/d2d/GoldenImage.h"
#include "tests/platform/media/MediaFixtures.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKPaintButton.h"

namespace {

// The frame tests work in one pattern: Start creates the project and its object, a widget of the
// frame is edited as a user would do it, and the property, the widgets and the undo list are then
// compared. Where steps are counted, base takes the length of the undo list just before the edit,
// so that the setup is not counted. Values set straight on a property reach the widgets only when
// the frame is shown again, which is why Reshow or Select stands between the two.
class TSliderFramesTest : public TPanelObjectTest {
protected:
  TKObject* AddImage() {
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString file = Home->File(QStringLiteral("picture.png"));
    picture.save(file);
    int w = 0, h = 0;
    return project->AddImage(file, w, h);
  }
  // A short clip, with a tone when ASound.
  TKObject* AddVideo(bool ASound) {
    // Two file names, because the volume test adds both clips to the same folder; with one name
    // the second clip would overwrite the file of the first.
    const QString file = Home->File(ASound ? QStringLiteral("sound.mp4") : QStringLiteral("silent.mp4"));
    const QStringList inputs =
        ASound ? QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1"} : QStringList{};
    // yuv420p halves the colour planes in both directions, so libx264 needs an even width and
    // height; 32 x 16 fits.
    QStringList args = {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
    // The maps take the picture from the first input and the tone from the second, and -shortest
    // ends the file with the shorter of the two.
    if (ASound) args = QStringList{"-map", "0:v", "-map", "1:a", "-c:a", "aac", "-shortest"} + args;
    EXPECT_TRUE(fixtures::MakeVideo(file, 32, 16, "10", 10, args, inputs));
    int w = 0, h = 0;
    return project->AddVideo(file, w, h);
  }
  // An empty list answers undoInit, since back() on an empty container is undefined.
  TUndoType LastStep() const { return project->m_Undo_List.empty() ? undoInit : project->m_Undo_List.back()->UType; }
};

TEST_F(TSliderFramesTest, EachEditStoresItsFieldAndRecordsTheFramesStep) {
  Start([this](TKProject*) { return AddImage(); });
  TKObject* image = object;
  TKObject* zoom = project->AddZoomArea();
  struct TCase {
    const char* Name;
    TKObject* Object;
    TKPropertyType Kind;
    const char* Edit;
    const char* Typed;
    // Reads the stored value through a static_cast, so the class named in a row must match its
    // Kind; a wrong pair is undefined behaviour, not a failed check.
    std::function<float(TKPropBase*)> Field;
    float Stored;
    TUndoType Step;
  };
  // Percentages are stored as fractions, 150 as 1.5 and -25 as -0.25, while the rotation is stored
  // in degrees as typed. Rows of one kind stand together and share one object, because the step
  // check below compares only the kind with that of the row before: "zoom" expects a new step,
  // "pan left" none, "contrast" a new one again.
  const std::vector<TCase> cases = {
      {"zoom", image, ptZoomAndPan, "edZoom", "150",
       [](TKPropBase* p) { return static_cast<TKPropZoomAndPan*>(p)->Zoom(); }, 1.5f, undoZoomAndPan},
      {"pan left", image, ptZoomAndPan, "edZoomLeft", "-25",
       [](TKPropBase* p) { return static_cast<TKPropZoomAndPan*>(p)->ZoomLeft(); }, -0.25f, undoZoomAndPan},
      {"contrast", image, ptColorAdjust, "edContrast", "200",
       [](TKPropBase* p) { return static_cast<TKPropColorAdjust*>(p)->Contrast(); }, 2.0f, undoColorAdjust},
      {"brightness", image, ptColorAdjust, "edBrightness", "-100",
       [](TKPropBase* p) { return static_cast<TKPropColorAdjust*>(p)->Brightness(); }, -1.0f, undoColorAdjust},
      {"opacity", image, ptFlipOpacity, "edOpacity", "40",
       [](TKPropBase* p) { return static_cast<TKPropFlipOpacity*>(p)->Opacity(); }, 0.4f, undoFlipOpacity},
      {"source zoom", zoom, ptZoomSource, "edZoom", "300",
       [](TKPropBase* p) { return static_cast<TKPropZoomSource*>(p)->Zoom(); }, 3.0f, undoZoomSource},
      {"source rotation", zoom, ptZoomSource, "edRotation", "-90",
       [](TKPropBase* p) { return static_cast<TKPropZoomSource*>(p)->Rotation(); }, -90.0f, undoZoomSource},
  };
  TKPropertyType last = ptBase;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Select(c.Object);
    TFrameProp* f = Panel->Frame(c.Object->ObjectType(), c.Kind);
    ASSERT_TRUE(f);
    // Searched inside the frame, since edZoom is the name of an edit in both the zoom and pan
    // frame and the zoom source frame.
    auto* edit = f->findChild<TKGPEditEx*>(QLatin1String(c.Edit));
    ASSERT_TRUE(edit);
    // Taken anew for each row, so that Steps counts the edit of this row alone.
    base = project->m_Undo_List.size();
    Type(edit->KEdit(), QLatin1String(c.Typed));
    // An exact comparison: the typed 40 must give the very float 0.4f, not one near it.
    EXPECT_EQ(c.Field(c.Object->GetProperty(c.Kind, true)), c.Stored);
    // a run of changes of one object in one frame stays one step
    EXPECT_EQ(Steps(), c.Kind == last ? 0u : 1u);
    EXPECT_EQ(LastStep(), c.Step);
    last = c.Kind;
  }
}

// Shown rounded: with Trunc a stored 0.29 showed 28 and was written back as 0.28 at the next edit.
TEST_F(TSliderFramesTest, FractionsShowRoundedAndAreWrittenBackUnchanged) {
  Start([this](TKProject*) { return AddImage(); });
  auto* f = Frame<TFramePropColorAdjust>(ptColorAdjust);
  auto* p = Prop<TKPropColorAdjust>(ptColorAdjust);
  ASSERT_TRUE(f && p);
  // The floats nearest to 0.29 and 0.57 lie just below them, so a hundred times the stored value
  // falls short of 29 and 57 and needs rounding.
  p->SetSaturation(0.29f);
  p->SetBrightness(0.57f);
  Reshow();
  EXPECT_EQ(f->edSaturation->Value(), 29);
  EXPECT_EQ(f->edBrightness->Value(), 57);
  // Contrast is the field edited, so that saturation and brightness are written back from what
  // their edits show, 29 and 57, without being touched.
  Type(f->edContrast->KEdit(), QStringLiteral("10"));
  EXPECT_EQ(p->Saturation(), 0.29f);
  EXPECT_EQ(p->Brightness(), 0.57f);

  auto* z = Frame<TFramePropZoomAndPan>(ptZoomAndPan);
  Prop<TKPropZoomAndPan>(ptZoomAndPan)->SetZoom(2.5f);
  Reshow();
  EXPECT_EQ(z->edZoom->Value(), 250);
}

TEST_F(TSliderFramesTest, TheVolumeFrameFollowsWhetherTheClipHasSound) {
  Start([this](TKProject*) { return AddVideo(false); });
  TKObject* silent = object;
  // Both clips are of the same type and therefore share the one frame fetched below.
  TKObject* sound = AddVideo(true);
  ASSERT_TRUE(sound);
  // Checked first, so that a clip made wrongly stops the test here and is not mistaken for a fault
  // of the frame.
  ASSERT_FALSE(silent->HasAudio());
  ASSERT_TRUE(sound->HasAudio());
  auto* f = dynamic_cast<TFramePropAudio*>(Panel->Frame(otVideo, ptAudioV));
  ASSERT_TRUE(f);

  sound->AudioV()->SetExpanded(true);
  static_cast<TKPropAudio*>(sound->AudioV())->SetVolume(0.8f);
  // The silent clip is stored as expanded too, so its panel can only be collapsed below because it
  // has no sound.
  silent->AudioV()->SetExpanded(true);
  // The silent clip comes between two visits to the other one: the panel has to be disabled and
  // then enabled again, and the clip with sound is left selected for the edits that follow.
  for (TKObject* o : {sound, silent, sound}) {
    const bool has = o == sound;
    SCOPED_TRACE(has ? "sound" : "silent");
    Select(o);
    EXPECT_EQ(f->panelVolume->isEnabled(), has);
    EXPECT_EQ(f->panelVolume->Expanded(), has);
    EXPECT_EQ(f->panelVolume->KExpandButton()->ImageColorAlpha, has ? 255 : 50);
    // without sound the edits keep what they showed
    EXPECT_EQ(f->edVolume->Value(), 80);
  }
  base = project->m_Undo_List.size();
  // Two edits of one object in one frame, hence the single step expected below.
  Type(f->edVolume->KEdit(), QStringLiteral("150"));
  Type(f->edFadeIn->KEdit(), QStringLiteral("2000"));
  auto* audio = static_cast<TKPropAudio*>(sound->AudioV());
  EXPECT_EQ(audio->Volume(), 1.5f);
  EXPECT_EQ(audio->FadeIN(), 2000);  // longer than the clip: kept as the user set it
  EXPECT_EQ(Steps(), 1u);
  EXPECT_EQ(LastStep(), undoAudio);
}

TEST_F(TSliderFramesTest, ADragOfTheZoomSourceRefreshesOnlyTheCentreAtOnce) {
  Start([](TKProject* P) { return P->AddZoomArea(); });
  auto* f = Frame<TFramePropZoomSource>(ptZoomSource);
  auto* p = Prop<TKPropZoomSource>(ptZoomSource);
  ASSERT_TRUE(f && p);
  AnimationThread()->Advance(1);
  // Remembered from before the drag, as the zoom edit is expected to go on showing it.
  const int zoomShown = int(f->edZoom->Value());
  base = project->m_Undo_List.size();
  // what a drag on the scene leaves in the property
  p->SetCenterX(0.3f);
  p->SetCenterY(-0.2f);
  // The zoom is changed as well, to show that the refresh leaves its edit alone.
  p->SetZoom(4.0f);
  Panel->UpdateZoomSourceFrame();
  EXPECT_EQ(f->edZoomCenterX->Value(), 30);
  EXPECT_EQ(f->edZoomCenterY->Value(), -20);
  // no glide: the track bars stand there already
  EXPECT_EQ(f->edZoomCenterX->KTrackBar()->Value(), 30);
  EXPECT_EQ(f->edZoomCenterY->KTrackBar()->Value(), -20);
  // The jump must not cost the edit its animation for later changes.
  EXPECT_TRUE(f->edZoomCenterX->Animate);
  EXPECT_EQ(f->edZoom->Value(), zoomShown);
  EXPECT_EQ(Steps(), 0u);
  // The refresh only reads: the property still holds 4.0 although the edit shows another zoom.
  EXPECT_EQ(p->Zoom(), 4.0f);

  // An edit writes the other fields of the frame too. The centre was refreshed, so 30 and -20 go
  // back as 0.3 and -0.2; the zoom was not, so the value still shown replaces the 4.0.
  Type(f->edRotation->KEdit(), QStringLiteral("45"));
  EXPECT_EQ(p->CenterX(), 0.3f);
  EXPECT_EQ(p->CenterY(), -0.2f);
  EXPECT_EQ(p->Zoom(), zoomShown / 100.0f);
  EXPECT_EQ(p->Rotation(), 45);
  EXPECT_EQ(Steps(), 1u);
}

TEST_F(TSliderFramesTest, NothingIsWrittenWithoutAnOpenProject) {
  Start([this](TKProject*) { return AddImage(); });
  auto* f = Frame<TFramePropFlipOpacity>(ptFlipOpacity);
  auto* p = Prop<TKPropFlipOpacity>(ptFlipOpacity);
  ASSERT_TRUE(f && p);
  base = project->m_Undo_List.size();
  // The frame keeps showing the object while the editor has no project, so the typing and the
  // click do reach its widgets.
  editor->ActiveProject = nullptr;
  Type(f->edOpacity->KEdit(), QStringLiteral("20"));
  f->btnFlipH->click();
  editor->ActiveProject = project;
  // Still the opacity the picture started with; a written edit would have left 0.2.
  EXPECT_EQ(p->Opacity(), 1.0f);
  EXPECT_FALSE(p->FlipH());
  EXPECT_EQ(Steps(), 0u);
}

TEST_F(TSliderFramesTest, TheFlipButtonsAreIndependentSwitches) {
  Start([this](TKProject*) { return AddImage(); });
  auto* f = Frame<TFramePropFlipOpacity>(ptFlipOpacity);
  auto* p = Prop<TKPropFlipOpacity>(ptFlipOpacity);
  ASSERT_TRUE(f && p);
  f->btnFlipV->click();
  EXPECT_TRUE(p->FlipV());
  EXPECT_FALSE(p->FlipH());
  f->btnFlipH->click();
  // Both can be on together, so the buttons must not form an exclusive group.
  EXPECT_TRUE(p->FlipH() && p->FlipV());
  f->btnFlipV->click();
  EXPECT_TRUE(p->FlipH());
  EXPECT_FALSE(p->FlipV());
  f->edScale->click();
  // Compared with the button, so the test does not depend on the state the switch starts in.
  EXPECT_EQ(p->Scale(), f->edScale->isChecked());
  Reshow();
  EXPECT_TRUE(f->btnFlipH->isChecked());
  EXPECT_FALSE(f->btnFlipV->isChecked());
}

// No object kind lists the blur property; the frame is made as the page would make it for one.
TEST_F(TSliderFramesTest, TheBlurWritesWithoutAStepAndKeepsItsOwnExpandedState) {
  Start();
  object->Transformations()[0].Properties->CreatePropertyOfType(ptBlur);
  auto* p = Prop<TKPropBlur>(ptBlur);
  ASSERT_TRUE(p);
  p->SetUseCheckBox(true);
  p->SetChecked(true);
  // Collapsed in the property and opened in the panel further down, so that the two states differ
  // and cannot be confused.
  p->SetExpanded(false);
  // This frame is a local of the test, so ShowProperties is called on it directly in place of
  // Reshow.
  TFramePropBlur f(editor.get());
  f.SetPropertyType(ptBlur);
  f.Init();
  EXPECT_EQ(f.panelBlur->Expanded(), f.panelBlur->Checked());
  f.ShowProperties(object, p);
  EXPECT_TRUE(f.panelBlur->Checked());
  f.panelBlur->SetExpanded(true);
  base = project->m_Undo_List.size();
  Type(f.edBlur->KEdit(), QStringLiteral("20"));
  f.edBlurBorder->click();
  EXPECT_EQ(p->Size(), 20);
  EXPECT_EQ(p->Border(), f.edBlurBorder->isChecked());
  EXPECT_FALSE(p->Expanded());
  EXPECT_EQ(Steps(), 0u);
  // The property still says collapsed, yet the panel stays open when shown again.
  f.ShowProperties(object, p);
  EXPECT_TRUE(f.panelBlur->Expanded());
  f.panelBlur->KCheckBox()->click();
  EXPECT_FALSE(p->GetChecked());
  EXPECT_EQ(Steps(), 0u);
}

// The zoom source and the mask have a check box exactly when their property uses one.
TEST_F(TSliderFramesTest, ThePropertyDecidesWhetherThePanelHasACheckBox) {
  Start([](TKProject* P) { return P->AddZoomArea(); });
  auto* f = Frame<TFramePropZoomSource>(ptZoomSource);
  auto* p = Prop<TKPropZoomSource>(ptZoomSource);
  ASSERT_TRUE(f && p);
  EXPECT_FALSE(f->panelZoomSource->UseCheckBox);
  p->SetUseCheckBox(true);
  p->SetChecked(true);
  Reshow();
  EXPECT_TRUE(f->panelZoomSource->UseCheckBox);
  f->panelZoomSource->KCheckBox()->click();
  EXPECT_FALSE(p->GetChecked());
  // Switching the panel off clears only the checked state; the check box itself stays, so the
  // panel can be switched on again.
  EXPECT_TRUE(p->UseCheckBox());
}

TEST_F(TSliderFramesTest, TheSwatchPairShowsAndEditsItsColour) {
  Start();
  QWidget host;
  host.resize(200, 60);
  TKColorSwatch swatch(&host, "btnColor", "edColor");
  swatch.SetGeometry(QRect(40, 10, 60, 21));
  swatch.Init(editor->AppColorDialog);
  int changes = 0;
  swatch.OnChange = [&changes](QObject*) { ++changes; };
  // The colour button lies hidden at the place of the visible button and supplies the gallery from
  // which the colour is picked.
  EXPECT_EQ(swatch.ColorButton()->geometry(), swatch.Button()->geometry());
  EXPECT_TRUE(swatch.ColorButton()->isHidden());
  EXPECT_EQ(swatch.ColorButton()->Gallery()->ColorDialog(), editor->AppColorDialog);
  // A TColor holds red in its lowest byte, so 0x0000FF is pure red. Setting it from code does not
  // call OnChange; picking a cell does.
  swatch.SetColor(0x0000FF);
  EXPECT_EQ(changes, 0);
  const QImage red = swatch.Button()->grab().toImage();
  const QPoint mid(red.width() / 2, red.height() / 2);
  EXPECT_EQ(red.pixelColor(mid), QColor(255, 0, 0));
  swatch.ColorButton()->Gallery()->Cell(8)->click();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(swatch.Color(), TKColorGallery::GridColors()[8]);
  EXPECT_EQ(swatch.Button()->grab().toImage().pixelColor(mid), TKColorButton::SwatchColor(swatch.Color()));
}

TEST_F(TSliderFramesTest, TheFlipGlyphs) {
  const int W = 27, H = 21;
  const TKPaintButtonState states[2] = {pbsNormal, pbsHot};
  // Four cells of 27 pixels for the 96 DPI glyphs, then two of 40 for 144 DPI: 188 x 40 in all.
  QImage img(4 * W + 2 * 40, 40, QImage::Format_ARGB32);
  img.fill(QColor(0x33, 0x33, 0x33));
  QPainter p(&img);
  // Cell v * 2 + s holds one glyph in one state; the second glyph in its normal state is cell 2
  // and starts at x = 2 * 27 + 3 = 57.
  for (int v = 0; v < 2; ++v)
    for (int s = 0; s < 2; ++s) PaintFlipGlyph(p, v == 1, QRect((v * 2 + s) * W + 3, 3, W - 6, H - 6), states[s]);
  SetScreenPPI(144);
  for (int v = 0; v < 2; ++v) PaintFlipGlyph(p, v == 1, QRect(4 * W + v * 40 + 4, 4, 32, 32), pbsNormal);
  // Set back because the setting is not part of this test's fixture and would carry over to later
  // tests.
  SetScreenPPI(96);
  p.end();
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("flip-glyphs")));
}

TEST_F(TSliderFramesTest, ScreenshotsOfTheFramesExpandedAt96And144DPI) {
  for (const int ppi : {96, 144}) {
    SCOPED_TRACE(ppi);
    if (ppi != 96) {
      // The editor goes first, then the resolution changes, and only then are new pages made, so
      // that they are built at 144 DPI. They are registered before Start creates the next editor.
      editor.reset();
      SetScreenPPI(ppi);
      Panel = std::make_unique<TKPropertiesPages>();
      SetPropertyPages(Panel.get());
    }
    Start([this](TKProject*) { return AddVideo(true); });
    TKObject* zoom = project->AddZoomArea();
    for (TKObject* o : {object, zoom}) {
      Select(o);
      // expanded heights at 96 DPI
      for (const auto& [k, height] : std::vector<std::pair<TKPropertyType, int>>{
               {ptZoomAndPan, 110}, {ptColorAdjust, 110}, {ptFlipOpacity, 85}, {ptZoomSource, 135}, {ptAudioV, 110}}) {
        TKPropBase* p = k == ptAudioV ? o->AudioV() : o->GetProperty(k, true);
        TFrameProp* f = Panel->Frame(o->ObjectType(), k);
        // The table covers both objects; a kind that the selected object does not have is passed
        // over.
        if (!p || !f) continue;
        p->SetChecked(true);
        p->SetExpanded(true);
        o->LastIndexShowProperties = -1;
        Panel->ShowSelectedProperties();
        AnimationThread()->Advance(1);
        // 110 at 96 DPI becomes 165 at 144 DPI.
        EXPECT_EQ(f->height(), ScalePPI(height));
        QDir().mkpath(TestOutputFolder());
        f->grab().save(TestOutputFolder() + QStringLiteral("/slider-frame-%1-%2.png").arg(int(k)).arg(ppi));
      }
    }
  }
}

}  // namespace
