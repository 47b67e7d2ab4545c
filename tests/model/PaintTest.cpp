// Object and project painting: frames against reference pictures, the export path without the
// editor's decorations, nested painting for transitions, the thumbnail, and the timeline bar's
// rectangles, hit zones and thumbnail.

#include <QImageReader>
#include <functional>

#include "ModelFixture.h"

#include <QTemporaryDir>
#include "foundation/UKDX12Base.h"
#include "model/UKPaintModels.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropTransition.h"
#include "tests/platform/d2d/GoldenImage.h"

namespace {

// A kind that paints the way the real kinds do: a coloured box into its bitmap, the border bitmap
// laid over it, the result drawn at its placement.
class TBoxObject : public TKObject {
public:
  TBoxObject(TKProject* AProject, TKObjectType AType, TColor AColor) : TKObject(AProject, AType), Color(AColor) {}
  TColor Color;
  int Painted = 0;
  void SetCanResize(bool AValue) { FCanResizeTimeline = AValue; }
  void SetBitmap(ID2D1Bitmap1 ABitmap) { FBitmap = std::move(ABitmap); }
  void SetMediaBitmap(ID2D1Bitmap1 ABitmap) { FMediaBitmap = std::move(ABitmap); }
  int Played = 0, Stopped = 0, Prepared = 0, Mixed = 0;
  void PlayAudio() override { ++Played; }
  void StopAudio() override { ++Stopped; }
  void PrepareAudioToPlay(int Value) override { Prepared += Value; }
  void AddAudioToVideoExporter(TKAudioExporter*) override { ++Mixed; }

  void PaintOnScene(bool, bool) override {
    if (FTimePosition < FTimeStart || FTimePosition > FTimeEnd) return;
    ++Painted;
    auto* placement = GetPropertyAs<TKPropPlacement>(ptPlacement, false);
    auto* border = GetPropertyAs<TKPropBackgroundBorder>(ptBackgroundBorder, false);
    if (!placement) return;
    float b = 0;
    CreateBitmaps(placement, border, b, false);
    if (!FBitmap) return;
    const bool drawing = D2DContext->Drawing();
    if (drawing) D2DContext->EndDraw();
    const ID2D1Image target = D2DContext->GetTarget();
    const D2D1_MATRIX_3X2_F saved = D2DContext->GetTransform();
    D2DContext->SetTarget(FBitmap);
    D2DContext->BeginDraw();
    D2DContext->Clear({0, 0, 0, 0});
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(b, b));
    const D2D1_COLOR_F c{float(Color & 0xFF) / 255, float((Color >> 8) & 0xFF) / 255, float((Color >> 16) & 0xFF) / 255,
                         1};
    D2DContext->FillRectangle(placement->GetZeroBoundsRect(), D2DContext->CreateSolidColorBrush(c));
    D2DContext->EndDraw();
    D2DContext->SetTarget(target);
    if (drawing) D2DContext->BeginDraw();
    if (b != 0) CreateAndUpdateBitmapBorder();
    const ID2D1Image image = b != 0 ? border->DrawBlurAndComposite(FBitmap, FBitmapBorder) : ID2D1Image(FBitmap);
    const D2D1_SIZE_F s = placement->GetScaledSize();
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(-s.width / 2 - b, -s.height / 2 - b) *
                             placement->GetTransformMatrix() * saved);
    D2DContext->DrawImage(image);
    D2DContext->SetTransform(saved);
  }
};

class PaintTest : public TModelTest {
protected:
  void SetUp() override {
    TModelTest::SetUp();
    if (!GraphicsReady) InitializeGraphics();
    ASSERT_TRUE(D2DContext);
    ASSERT_TRUE(PaintModels());
    EditorView = TKEditorView{};
  }
  void TearDown() override {
    EditorView = TKEditorView{};
    TModelTest::TearDown();
  }

  TBoxObject* Add(TKProject& AProject, TColor AColor, D2D1_POINT_2F APos, D2D1_SIZE_F ASize, int32_t AStart = 0,
                  int32_t AEnd = 5000, TKObjectType AType = otShape) {
    auto object = std::make_unique<TBoxObject>(&AProject, AType, AColor);
    object->SetTimeStartField(AStart);
    object->SetTimeEnd(AEnd);
    if (auto* p = object->GetPropertyAs<TKPropPlacement>(ptPlacement, true)) {
      p->SetPosition(APos);
      p->SetSize(ASize);
    }
    TBoxObject* raw = object.get();
    AProject.Objects.push_back(std::move(object));
    return raw;
  }

  static TKPropBackgroundBorder* Border(TKObject* AObject) {
    return AObject->GetPropertyAs<TKPropBackgroundBorder>(ptBackgroundBorder, true);
  }

  static ID2D1Bitmap NewTarget(int AWidth, int AHeight) {
    D2D1_BITMAP_PROPERTIES1 props;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    return D2DContext->CreateBitmap({uint32_t(AWidth), uint32_t(AHeight)}, nullptr, 0, props);
  }

  static QImage Render(int AWidth, int AHeight, const D2D1_MATRIX_3X2_F& ATransform,
                       const std::function<void()>& ADraw) {
    const ID2D1Bitmap target = NewTarget(AWidth, AHeight);
    D2DContext->SetTarget(target);
    D2DContext->SetTransform(ATransform);
    D2DContext->BeginDraw();
    ADraw();
    EXPECT_EQ(D2DContext->EndDraw(), S_OK);
    D2DContext->SetTarget(nullptr);
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
    return target->Image().convertToFormat(QImage::Format_ARGB32);
  }

  // The timeline control's public fields as the editor fills them.
  static TKTimelineView MakeTimeline() {
    TKTimelineView t;
    t.PixelPS = 120;
    t.LeftSpace = 10;
    t.TopSpace = 20;
    t.TrackHeight = 30;
    t.TrackSpace = 4;
    t.Width = 800;
    auto brush = [](float r, float g, float b, float a = 1) { return D2DContext->CreateSolidColorBrush({r, g, b, a}); };
    t.m_brush_object = brush(0.25f, 0.45f, 0.7f);
    t.m_brush_stop = brush(0.7f, 0.3f, 0.3f);
    t.m_brush_front = brush(1, 1, 1);
    t.m_brush_back = brush(0.1f, 0.1f, 0.15f);
    t.m_brush_selected = brush(1, 0.75f, 0);
    t.m_brush_zoomsource = brush(0, 1, 0);
    t.m_line_red = brush(1, 0, 0);
    D2D1_STROKE_STYLE_PROPERTIES1 dash;
    dash.dashStyle = D2D1_DASH_STYLE_DASH;
    t.m_end_strokeStyle = D2DFactory->CreateStrokeStyle(dash);
    t.m_ruler_textFormat =
        DWriteFactory->CreateTextFormat(QStringLiteral("DejaVu Sans"), nullptr, 400, 0, 5, 10, QStringLiteral("L"));
    t.m_object_textFormat =
        DWriteFactory->CreateTextFormat(QStringLiteral("DejaVu Sans"), nullptr, 400, 0, 5, 11, QStringLiteral("L"));
    t.m_object_textFormat->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    return t;
  }

  static D2D1_MATRIX_3X2_F Centre(int AWidth, int AHeight, float AScale = 1) {
    return D2D1_MATRIX_3X2_F::Scale(AScale, AScale) * D2D1_MATRIX_3X2_F::Translation(AWidth / 2.f, AHeight / 2.f);
  }
};

// A project of 320 × 180 with a solid background and four boxes, one with a border of each kind.
void FillFrame(TKProject& AProject) {
  AProject.SetProjectSize(320, 180);
  auto* fill = AProject.GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, true);
  fill->SetChecked(true);
  fill->BeginAddColors();
  fill->AddColor(0x403020, 0, 1);
  fill->AddColor(0x403020, 1, 1);
}

TEST_F(PaintTest, AnExportFrameHasBackgroundObjectsAndBordersButNoEditorDecorations) {
  TKProject project;
  FillFrame(project);
  const TColor colors[4] = {0x3366CC, 0x33AA55, 0xCC8833, 0x9955AA};
  for (int i = 0; i < 4; ++i) {
    TBoxObject* box = Add(project, colors[i], {-105.f + i * 70, -30.f + (i % 2) * 60}, {50, 40});
    auto* border = Border(box);
    border->SetChecked(true);
    border->SetThickness(4 + i);
    border->SetDashStyle(i == 2 ? 4 : i);
    border->SetBlur(i == 3 ? 2 : 0);
    border->SetInflate(i == 2 ? 4 : 0);
    border->SetCapStyle(i == 2 ? 2 : 0);
    if (i == 1) border->SetBrushStyle(brsGradientLinear);
  }
  // An invisible object is left out; the one after it still lies on top of the others.
  Add(project, 0xFFFFFF, {0, 0}, {300, 160})->SetVisibility(false);
  Add(project, 0x00FFFF, {0, 0}, {30, 30});
  EditorView.Timeline = nullptr;
  project.Exporting = true;
  const QImage img = Render(320, 180, Centre(320, 180), [&] { project.PaintOnVideo(1000, 0.5f); });
  project.Exporting = false;
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("export-frame")));
  EXPECT_EQ(project.TimePosition(), 1000);
  EXPECT_FLOAT_EQ(project.Progress(), 0.5f);
  // Corners show the background, not the mask.
  EXPECT_EQ(img.pixel(0, 0), qRgb(0x20, 0x30, 0x40));
}

TEST_F(PaintTest, TheEditorFrameShowsTheMaskAndTheMultiSelection) {
  TKProject project;
  FillFrame(project);
  TKTimelineView timeline = MakeTimeline();
  EditorView.Timeline = &timeline;
  TBoxObject* a = Add(project, 0x3366CC, {-80, -20}, {60, 40});
  TBoxObject* b = Add(project, 0x33AA55, {70, 30}, {50, 50});
  TBoxObject* c = Add(project, 0xCC8833, {0, 50}, {40, 30});
  a->SetMultiSelect(true);
  b->SetMultiSelect(true);
  b->GetPropertyAs<TKPropPlacement>(ptPlacement, true)->SetRotationZ(20);
  c->GetPropertyAs<TKPropPlacement>(ptPlacement, true)->SetLocked(true);
  c->SetMultiSelect(true);
  Border(c)->SetChecked(true);
  project.SelectedObject = &project;
  project.SetTimePosition(1000);
  const QImage img = Render(400, 240, Centre(400, 240), [&] {
    project.PaintOnScene(false, true, true, nullptr);
    project.PaintMultiSelectOnScene();
  });
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("editor-multiselect")));
  // Outside the frame: the mask over transparent black.
  EXPECT_EQ(qAlpha(img.pixel(2, 2)), int(0.7 * 255 + 0.5));

  // While the playhead is dragged the mask is opaque and no selection is drawn.
  timeline.MovingPlayhead = true;
  const QImage busy = Render(400, 240, Centre(400, 240), [&] {
    project.PaintOnScene(false, true, true, nullptr);
    project.PaintMultiSelectOnScene();
  });
  EXPECT_EQ(busy.pixel(2, 2), qRgb(43, 51, 62));
}

TEST_F(PaintTest, AZoomAreaSeesOnlyWhatLiesBelowItAndTransitionsPaintEvenWhenHidden) {
  TKProject project;
  project.SetProjectSize(100, 100);
  project.GetProperty(ptBackgroundFill, true)->SetChecked(false);
  TBoxObject* below = Add(project, 0x0000FF, {-25, 0}, {40, 40});
  TBoxObject* zoom = Add(project, 0x00FF00, {0, 0}, {10, 10});
  TBoxObject* above = Add(project, 0xFF0000, {25, 0}, {40, 40});
  TBoxObject* transition = Add(project, 0xFFFFFF, {0, -40}, {20, 10}, 0, 5000, otTransition);
  transition->SetVisibility(false);
  project.SetTimePosition(100);
  QImage img = Render(100, 100, Centre(100, 100), [&] { project.PaintOnScene(false, false, false, zoom); });
  EXPECT_EQ(img.pixel(25, 50), qRgb(255, 0, 0));  // the box below
  EXPECT_EQ(qAlpha(img.pixel(75, 50)), 0);
  EXPECT_EQ(qAlpha(img.pixel(50, 50)), 0);
  EXPECT_EQ(transition->Painted, 0);
  EXPECT_EQ(above->Painted, 0);
  EXPECT_EQ(below->Painted, 1);
  // Without a background fill the empty canvas stays transparent; the hidden transition paints.
  img = Render(100, 100, Centre(100, 100), [&] { project.PaintOnScene(false, true, true, nullptr); });
  EXPECT_EQ(transition->Painted, 1);
  EXPECT_EQ(above->Painted, 1);
  EXPECT_EQ(img.pixel(75, 50), qRgb(0, 0, 255));
  EXPECT_EQ(qAlpha(img.pixel(50, 90)), 0);
}

TEST_F(PaintTest, PaintingATransitionPutsThePositionBack) {
  TKProject project;
  project.SetProjectSize(100, 100);
  TBoxObject* box = Add(project, 0x0000FF, {0, 0}, {40, 40}, 3000, 6000);
  Add(project, 0x00FF00, {0, 0}, {10, 10}, 0, 6000);
  project.SetTimePosition(2500);
  const float progress = project.Progress();
  QImage inner;
  Render(100, 100, Centre(100, 100), [&] {
    project.PaintOnTransition(4000, false);
    EXPECT_EQ(box->Painted, 1);  // drawn at 4,000, where it exists
  });
  EXPECT_EQ(project.TimePosition(), 2500);
  for (const auto& object : project.Objects) EXPECT_EQ(object->TimePosition(), 2500);
  EXPECT_FLOAT_EQ(project.Progress(), progress);
}

TEST_F(PaintTest, TheThumbnailFitsInto240By135AsAJpeg) {
  struct TRow {
    int W, H, TW, TH;
  } rows[] = {{1920, 1080, 240, 135}, {1080, 1920, 75, 135}, {200, 100, 200, 100}};
  QTemporaryDir dir;
  for (const TRow& r : rows) {
    TKProject project;
    FillFrame(project);
    project.SetProjectSize(r.W, r.H);
    Add(project, 0x0000FF, {0, 0}, {float(r.W) / 2, float(r.H) / 2});
    const QString file = dir.filePath(QStringLiteral("project_thumbnail.jpg"));
    project.ExportFrame(file, true);
    EXPECT_FALSE(project.Exporting);
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage img = reader.read();
    ASSERT_FALSE(img.isNull()) << r.W;
    EXPECT_EQ(img.size(), QSize(r.TW, r.TH));
    const QColor centre = img.pixelColor(r.TW / 2, r.TH / 2);
    EXPECT_GT(centre.red(), 200) << r.W;
    const QColor corner = img.pixelColor(1, 1);
    EXPECT_LT(corner.red(), 100) << r.W;
  }
  // A size no bitmap can have writes nothing and still clears Exporting.
  TKProject project;
  project.SetProjectSize(0, 100);
  const QString file = project.TempFolder + QStringLiteral("none.jpg");
  project.ExportFrame(file, false);
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_FALSE(project.Exporting);
}

TEST_F(PaintTest, BitmapsTakeTheScaledSizeAndTheBorder) {
  TKProject project;
  TBoxObject* box = Add(project, 0x0000FF, {0, 0}, {100.7f, 50.2f});
  auto* placement = box->GetPropertyAs<TKPropPlacement>(ptPlacement, true);
  auto* border = Border(box);
  float b = -1;
  box->CreateBitmaps(placement, border, b, false);
  EXPECT_EQ(b, 0.f);
  ASSERT_TRUE(box->Bitmap());
  EXPECT_EQ(box->Bitmap()->GetPixelSize().width, 100u);
  EXPECT_EQ(box->Bitmap()->GetPixelSize().height, 50u);
  EXPECT_FALSE(box->BitmapBorder());
  border->SetChecked(true);
  border->SetThickness(4);
  border->SetInflate(3);
  box->CreateBitmaps(placement, border, b, false);
  EXPECT_EQ(b, 7.f);
  EXPECT_EQ(box->Bitmap()->GetPixelSize().width, 114u);
  ASSERT_TRUE(box->BitmapBorder());
  EXPECT_EQ(box->BitmapBorder()->GetPixelSize().height, 64u);
  // Thickness and a negative inflate that cancel out: the border lies inside, the delta is 0.
  border->SetInflate(-2);
  EXPECT_EQ(box->GetDeltaBorder(), 0.f);
  // Below one pixel, and without a placement.
  placement->SetSize({0.5f, 0});
  border->SetChecked(false);
  box->CreateBitmaps(placement, border, b, false);
  EXPECT_EQ(box->Bitmap()->GetPixelSize().width, 1u);
  box->CreateBitmaps(nullptr, nullptr, b, true);
  EXPECT_EQ(box->Bitmap()->GetPixelSize().width, 100u);
  EXPECT_EQ(box->MediaBitmap()->GetPixelSize().height, 100u);
  // An absurd size from a damaged file makes no bitmap rather than a huge one.
  placement->SetSize({1e9f, 10});
  box->CreateBitmaps(placement, nullptr, b, false);
  EXPECT_FALSE(box->Bitmap());
}

TEST_F(PaintTest, SceneHitsAndOutlinesCountTheBorder) {
  TKProject project;
  TBoxObject* box = Add(project, 0x0000FF, {100, 50}, {40, 20}, 1000, 3000);
  auto* border = Border(box);
  border->SetChecked(true);
  border->SetThickness(10);  // reaches 5 beyond the box
  project.SetTimePosition(2000);
  EXPECT_EQ(box->TestHitOnScene(100, 50, nullptr), hsObject);
  EXPECT_EQ(box->TestHitOnScene(123, 50, nullptr), hsObject);
  EXPECT_EQ(box->TestHitOnScene(127, 50, nullptr), hsNone);
  const auto pts = box->GetTransformedPoints();
  EXPECT_FLOAT_EQ(pts[0].x, 100);
  EXPECT_FLOAT_EQ(pts[1].x, 75);
  EXPECT_FLOAT_EQ(pts[1].y, 35);
  EXPECT_FLOAT_EQ(pts[3].x, 125);
  project.SetTimePosition(3500);
  EXPECT_EQ(box->TestHitOnScene(100, 50, nullptr), hsNone);
  // An object without a placement has its points at the origin.
  TBoxObject* audio = Add(project, 0, {0, 0}, {0, 0}, 0, 5000, otAudio);
  for (const auto& p : audio->GetTransformedPoints()) {
    EXPECT_EQ(p.x, 0.f);
    EXPECT_EQ(p.y, 0.f);
  }
  EXPECT_EQ(audio->TestHitOnScene(0, 0, nullptr), hsNone);
}

TEST_F(PaintTest, TheMouseOverOutlineSkipsTheSelectionAndMarksHiddenObjects) {
  TKProject project;
  TKTimelineView timeline = MakeTimeline();
  EditorView.Timeline = &timeline;
  TBoxObject* box = Add(project, 0x0000FF, {0, 0}, {40, 20});
  auto* placement = box->GetPropertyAs<TKPropPlacement>(ptPlacement, true);
  auto* border = Border(box);
  const ID2D1Brush red = D2DContext->CreateSolidColorBrush({1, 0, 0, 1});
  auto outline = [&] {
    return Render(100, 100, Centre(100, 100), [&] { box->PaintMouseOverRectangle(placement, border, red, 2); });
  };
  // Margin 2 around the 40 × 20 box: the line runs along x = 50 − 22.
  QImage img = outline();
  EXPECT_EQ(img.pixel(28, 50), qRgb(255, 0, 0));
  EXPECT_EQ(qAlpha(img.pixel(32, 50)), 0);
  // A checked border widens the margin by its delta (2.5).
  border->SetChecked(true);
  img = outline();
  EXPECT_EQ(qAlpha(img.pixel(28, 50)), 0);
  EXPECT_EQ(img.pixel(25, 50), qRgb(255, 0, 0));
  border->SetChecked(false);
  // A hidden object is outlined with the zoom-source brush.
  box->SetVisibility(false);
  img = outline();
  EXPECT_EQ(img.pixel(28, 50), qRgb(0, 255, 0));
  box->SetVisibility(true);
  // A turned object gets the turned outline: the middle of the left side is off the line.
  placement->SetRotationZ(45);
  img = outline();
  EXPECT_EQ(qAlpha(img.pixel(28, 50)), 0);
  placement->SetRotationZ(0);
  // The selected object has the selection tool instead.
  project.SelectedObject = box;
  img = outline();
  EXPECT_EQ(qAlpha(img.pixel(28, 50)), 0);
}

TEST_F(PaintTest, TheBarLiesWhereTheTimelineSaysAndItsZonesAnswerTheHitTest) {
  TKProject project;
  TKTimelineView timeline = MakeTimeline();
  EditorView.Timeline = &timeline;
  TBoxObject* box = Add(project, 0x0000FF, {0, 0}, {40, 40}, 2000, 5000);
  box->SetTrack(2);
  const QImage img = Render(700, 160, D2D1_MATRIX_3X2_F::Identity(), [&] { box->PaintOnTimeline(false); });
  EXPECT_EQ(box->rectTimeline, (TD2D_RECT_F{250.5f, 92.5f, 610.5f, 122.5f}));
  // The in transition is off: just inside the left edge is the body, just outside the left zone.
  EXPECT_EQ(box->TestHitOnTimeline(252, 100), htObject);
  EXPECT_EQ(box->TestHitOnTimeline(248, 100), htObjectLeft);
  EXPECT_EQ(box->TestHitOnTimeline(612, 100), htObjectRight);
  EXPECT_EQ(box->TestHitOnTimeline(614, 100), htNone);
  EXPECT_EQ(box->TestHitOnTimeline(300, 92), htNone);
  box->SetCanResize(false);
  EXPECT_EQ(box->TestHitOnTimeline(248, 100), htNone);
  EXPECT_EQ(box->TestHitOnTimeline(252, 100), htObject);
  box->SetCanResize(true);

  // Both transitions on, and two animations: one 12 pixels wide (no bow tie), one wide.
  box->TrIn()->SetChecked(true);
  static_cast<TKPropTransition*>(box->TrIn())->SetDuration(500);
  box->TrOut()->SetChecked(true);
  static_cast<TKPropTransition*>(box->TrOut())->SetDuration(1000);
  box->AddNewTransformation(1000);
  box->AddNewTransformation(2000);
  ASSERT_EQ(box->Transformations().size(), 3u);
  box->Transformations()[1].AnimateDuration = 100;  // 12 pixels
  box->Transformations()[2].AnimateDuration = 500;  // 60 pixels
  project.SelectedObject = box;
  box->LastIndexShowProperties = 1;
  box->hitTransfIndex = 2;
  const QImage bars = Render(700, 160, D2D1_MATRIX_3X2_F::Identity(), [&] { box->PaintOnTimeline(false); });
  EXPECT_TRUE(MatchesGolden(bars, QStringLiteral("timeline-bar-selected")));
  EXPECT_EQ(box->rectTrIn, (TD2D_RECT_F{250.5f, 92.5f, 310.5f, 122.5f}));
  EXPECT_EQ(box->rectTrOut, (TD2D_RECT_F{490.5f, 92.5f, 610.5f, 122.5f}));
  EXPECT_EQ(box->Transformations()[1].rectTransf, (TD2D_RECT_F{358.5f, 92.5f, 370.5f, 122.5f}));
  EXPECT_EQ(box->Transformations()[2].rectTransf, (TD2D_RECT_F{430.5f, 92.5f, 490.5f, 122.5f}));
  struct TRow {
    int X;
    TKHitTimeline Hit;
    int Index;
  } rows[] = {{309, htTrIn, -1},         {312, htTrIn, -1},          {314, htObject, -1},   {489, htTrOut, -1},
              {360, htObjTransfLeft, 1}, {370, htObjTransfRight, 1}, {365, htObjTransf, 1}, {432, htObjTransfLeft, 2},
              {460, htObjTransf, 2},     {420, htObject, -1}};
  for (const TRow& r : rows) {
    box->hitTransfIndex = -1;
    EXPECT_EQ(box->TestHitOnTimeline(r.X, 100), r.Hit) << r.X;
    if (r.Index >= 0) {
      EXPECT_EQ(box->hitTransfIndex, r.Index) << r.X;
    }
  }
  // Turning the in transition off moves its zone out of reach.
  box->TrIn()->SetChecked(false);
  Render(700, 160, D2D1_MATRIX_3X2_F::Identity(), [&] { box->PaintOnTimeline(false); });
  EXPECT_EQ(box->rectTrIn.right, -10000.f);
  EXPECT_EQ(box->TestHitOnTimeline(310, 100), htObject);

  // No timeline control: nothing drawn, nothing stored.
  EditorView.Timeline = nullptr;
  box->rectTimeline = {};
  box->PaintOnTimeline(false);
  EXPECT_EQ(box->rectTimeline, TD2D_RECT_F{});
}

TEST_F(PaintTest, BarsOfSeveralKindsDrawLikeTheirReferencePicture) {
  TKProject project;
  TKTimelineView timeline = MakeTimeline();
  timeline.TopSpace = 0;
  timeline.LeftSpace = 4;
  EditorView.Timeline = &timeline;
  // A plain bar with a thumbnail and a label, a very short bar, a multi-selected one, and a
  // video whose media ends inside it (end line and still-frame mark) and one that goes on beyond.
  TBoxObject* plain = Add(project, 0, {0, 0}, {1, 1}, 0, 3000);
  plain->SetObjectName(QStringLiteral("Shape 1"));
  const ID2D1Bitmap thumb = NewTarget(32, 24);
  D2DContext->SetTarget(thumb);
  D2DContext->BeginDraw();
  D2DContext->Clear({0.9f, 0.3f, 0.2f, 1});
  D2DContext->EndDraw();
  D2DContext->SetTarget(nullptr);
  plain->SetBitmap(thumb);
  plain->SetTrack(0);
  TBoxObject* tiny = Add(project, 0, {0, 0}, {1, 1}, 3200, 3300);
  tiny->SetTrack(0);
  TBoxObject* multi = Add(project, 0, {0, 0}, {1, 1}, 500, 2500);
  multi->SetTrack(1);
  multi->SetMultiSelect(true);
  multi->SetObjectName(QStringLiteral("Selected too"));
  TBoxObject* video = Add(project, 0, {0, 0}, {1, 1}, 0, 4000, otVideo);
  video->SetTrack(2);
  video->SetMediaStart(1000);
  video->SetMediaEnd(3000);  // ends at 2,000 on the timeline
  TBoxObject* loop = Add(project, 0, {0, 0}, {1, 1}, 0, 4000, otVideo);
  loop->SetTrack(3);
  loop->SetMediaEnd(1500);
  loop->LoopAnimation = true;
  TBoxObject* longer = Add(project, 0, {0, 0}, {1, 1}, 0, 2000, otScreenRecorder);
  longer->SetTrack(4);
  longer->SetMediaEnd(9000);
  EditorView.CursorClicks = [](const TKObject*) { return std::vector<int32_t>{100, 600, 1200, 1900, 5000}; };
  project.SelectedObject = &project;
  const QImage img = Render(500, 175, D2D1_MATRIX_3X2_F::Identity(), [&] { project.PaintOnTimeline(false); });
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("timeline-bars")));
  EXPECT_EQ(tiny->rectTimeline.right - tiny->rectTimeline.left, 12.f);
}

// A clip that the scene has not drawn (a project just opened with the playhead elsewhere) shows the
// picture of its media in its bar; once drawn, the object as the scene drew it.
TEST_F(PaintTest, ABarShowsItsMediaPictureUntilTheSceneHasDrawnTheObject) {
  TKProject project;
  TKTimelineView timeline = MakeTimeline();
  EditorView.Timeline = &timeline;
  TBoxObject* clip = Add(project, 0x00FF00, {0, 0}, {64, 36}, 0, 3000, otScreenRecorder);
  clip->SetMediaEnd(3000);
  const ID2D1Bitmap media = NewTarget(64, 36);
  D2DContext->SetTarget(media);
  D2DContext->BeginDraw();
  D2DContext->Clear({1, 0, 1, 1});
  D2DContext->EndDraw();
  D2DContext->SetTarget(nullptr);
  clip->SetMediaBitmap(media);
  project.SelectedObject = &project;
  // how many pixels of the bar's middle row are mostly AColor
  auto shown = [&](const QImage& AImage, QRgb AColor) {
    const D2D1_RECT_F bar = clip->rectTimeline;
    const int y = int((bar.top + bar.bottom) / 2);
    int n = 0;
    for (int x = int(bar.left); x < int(bar.right); ++x) {
      const QColor c = AImage.pixelColor(x, y);
      n += std::abs(c.red() - qRed(AColor)) < 80 && std::abs(c.green() - qGreen(AColor)) < 80 &&
           std::abs(c.blue() - qBlue(AColor)) < 80;
    }
    return n;
  };
  const QImage before = Render(700, 80, D2D1_MATRIX_3X2_F::Identity(), [&] { project.PaintOnTimeline(false); });
  EXPECT_GT(shown(before, qRgb(255, 0, 255)), 40);
  EXPECT_EQ(shown(before, qRgb(0, 255, 0)), 0);
  Render(64, 36, D2D1_MATRIX_3X2_F::Identity(), [&] { clip->PaintOnScene(false, true); });
  const QImage after = Render(700, 80, D2D1_MATRIX_3X2_F::Identity(), [&] { project.PaintOnTimeline(false); });
  EXPECT_GT(shown(after, qRgb(0, 255, 0)), 40);
  EXPECT_EQ(shown(after, qRgb(255, 0, 255)), 0);
}

// A bar keeps its label whatever its picture: a line of text or a caption (far wider than high, as
// the scene draws it under the playhead) shows its left part, a picture that finds no room is left
// out, and the label takes the room the picture does not.
TEST_F(PaintTest, ABarKeepsItsLabelBesideAWideOrMissingPicture) {
  struct TCase {
    const char* Name;
    int Width, Height;  // the scene's picture; 0 for none (a sound)
    int32_t Length;     // ms
    bool Selected;
    bool Picture;  // the picture shows in the bar
  };
  const TCase cases[] = {
      {"a line of text under the playhead", 3000, 40, 3000, false, true},
      {"a picture", 64, 48, 3000, false, true},
      {"a sound", 0, 0, 3000, false, false},
      {"a short bar with a wide picture", 3000, 40, 400, false, false},
      {"the selected text", 3000, 40, 3000, true, false},
  };
  TKTimelineView timeline = MakeTimeline();
  EditorView.Timeline = &timeline;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKProject project;
    TBoxObject* bar = Add(project, 0, {0, 0}, {1, 1}, 0, c.Length);
    bar->SetObjectName(QStringLiteral("Hello world"));
    if (c.Width > 0) {
      const ID2D1Bitmap picture = NewTarget(c.Width, c.Height);
      D2DContext->SetTarget(picture);
      D2DContext->BeginDraw();
      D2DContext->Clear({1, 0, 0, 1});
      D2DContext->EndDraw();
      D2DContext->SetTarget(nullptr);
      bar->SetBitmap(picture);
    }
    project.SelectedObject = c.Selected ? static_cast<TKObject*>(bar) : &project;
    const QImage img = Render(500, 80, D2D1_MATRIX_3X2_F::Identity(), [&] { project.PaintOnTimeline(false); });
    const D2D1_RECT_F r = bar->rectTimeline;
    int red = 0, ink = 0;
    for (int y = int(r.top) + 2; y < int(r.bottom) - 2; ++y)
      for (int x = int(r.left) + 2; x < int(r.right) - 2; ++x) {
        const QColor p = img.pixelColor(x, y);
        red += p.red() > 170 && p.green() < 90 && p.blue() < 90;
        // the label's glyphs: the dark brush, or the light one on the selected bar
        ink += c.Selected ? p.red() > 200 && p.green() > 200 && p.blue() > 200
                          : p.red() < 60 && p.green() < 60 && p.blue() < 80;
      }
    EXPECT_EQ(red > 100, c.Picture) << red;
    // the picture never runs past the bar's left two track heights
    EXPECT_LE(red, 2 * int(timeline.TrackHeight) * int(timeline.TrackHeight));
    EXPECT_GT(ink, 20);
  }
}

TEST_F(PaintTest, MediaObjectsAreListedByCodeAndAudioCallsReachEveryObject) {
  TKProject project;
  TBoxObject* image = Add(project, 0, {0, 0}, {1, 1}, 0, 5000, otImage);
  TBoxObject* shape = Add(project, 0, {0, 0}, {1, 1});
  TBoxObject* rec1 = Add(project, 0, {0, 0}, {1, 1}, 0, 5000, otScreenRecorder);
  TBoxObject* rec2 = Add(project, 0, {0, 0}, {1, 1}, 0, 5000, otScreenRecorder);
  rec2->SetObjectId(2);
  rec2->SetObjectName(QStringLiteral("Recording 2"));
  TKMediaObjectsArray arr{{QStringLiteral("stale"), 1}};
  project.GetMediaObjectsArray(rec1, arr);
  ASSERT_EQ(arr.size(), 2u);
  EXPECT_EQ(arr[0].ObjectCode, 3000 + image->ObjectId());
  EXPECT_EQ(arr[1].ObjectCode, 5002);
  EXPECT_EQ(arr[1].ObjectName, QStringLiteral("Recording 2"));
  const ID2D1Bitmap picture = NewTarget(4, 4);
  image->SetMediaBitmap(picture);
  EXPECT_EQ(project.GetMediaObjectBitmap(otImage, image->ObjectId()), picture);
  EXPECT_FALSE(project.GetMediaObjectBitmap(otImage, 7));
  project.PlayAudio();
  project.StopAudio();
  project.PrepareAudioToPlay(3);
  project.AddAudioToVideoExporter(nullptr);
  for (TBoxObject* o : {image, shape, rec1, rec2}) {
    EXPECT_EQ(o->Played, 1);
    EXPECT_EQ(o->Stopped, 1);
    EXPECT_EQ(o->Prepared, 3);
    EXPECT_EQ(o->Mixed, 1);
  }
}

}  // namespace
