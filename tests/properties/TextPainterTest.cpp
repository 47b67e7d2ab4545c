// The text painter: an object's text laid out and drawn through the text renderer, with the
// pictures of every path kind, pass, decoration, brush, the erase mode and the animation presets.

#include <functional>

#include <QPainter>

#include "TestSupport.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKSettings.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "objects/UKText.h"
#include "properties/UKPropText.h"
#include "properties/UKPropTextAnimation.h"
#include "properties/UKPropTextPath.h"
#include "tests/platform/d2d/GoldenImage.h"

namespace {

// Paints a text object through BuildTextLayout into an off-screen bitmap and judges it by its dark
// pixels, by the renderer and textGeometry it leaves behind, or by a grid of cells compared with a
// stored picture. SetUp makes a new project and object; a test then changes properties through the
// accessors here and paints again, and settings stay in force from one Paint to the next. Whether
// letters animate depends on the global EditorView and on the project's Exporting flag, not only
// on the animation property.
struct TTextObject : TKText {
  explicit TTextObject(TKProject* AProject) : TKText(AProject, otText) {}
  // The object keeps ownership. The pointer is null when the last layout built nothing or was
  // freed, so ask for it again after each Paint.
  TKCustomTextRenderer* Renderer() const { return textRenderer.get(); }
  TKPropText& Text() { return *GetPropertyAs<TKPropText>(ptText, true); }
  TKPropTextPath& Path() { return *GetPropertyAs<TKPropTextPath>(ptTextPath, true); }
  TKPropTextAnimation& Animation() { return *GetPropertyAs<TKPropTextAnimation>(ptTextAnimation, true); }
};

class TextPainterTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterObjectKinds();
    Settings = TKSettings{};
    Settings.DefaultObjectDuration = 10;
    if (!GraphicsReady) InitializeGraphics();
    ASSERT_TRUE(D2DContext);
    // The view is global too; a player or timeline left from another test would make the letters
    // animate here.
    EditorView = TKEditorView{};
    Project = std::make_unique<TKProject>();
    Object = std::make_unique<TTextObject>(Project.get());
    Object->Text().SetChecked(true);
    Object->Text().SetFontName(QStringLiteral("DejaVu Sans"));
    Object->Text().SetFontSize(20);
    Object->Text().SetText(QStringLiteral("Orlendra text"));
    Object->Text().SetColor(0, 0x202020, 0, 1);
  }
  void TearDown() override {
    EditorView = TKEditorView{};
    // The object was built with a plain pointer to the project, so it goes first.
    Object.reset();
    Project.reset();
  }

  // The object's text laid out in a AWidth × AHeight rectangle on a white target.
  QImage Paint(int AWidth, int AHeight, D2D1_COLOR_F ABack = {1, 1, 1, 1}) {
    D2D1_BITMAP_PROPERTIES1 props;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    const ID2D1Bitmap target = D2DContext->CreateBitmap({uint32_t(AWidth), uint32_t(AHeight)}, nullptr, 0, props);
    D2DContext->SetTarget(target);
    D2DContext->BeginDraw();
    D2DContext->Clear(ABack);
    // This call draws as well as lays out, which is why it stands between BeginDraw and EndDraw
    // with the target already set.
    Object->BuildTextLayout({0, 0, float(AWidth), float(AHeight)}, 1);
    EXPECT_EQ(D2DContext->EndDraw(), S_OK);
    D2DContext->SetTarget(nullptr);
    return target->Image().convertToFormat(QImage::Format_ARGB32);
  }

  std::unique_ptr<TKProject> Project;
  // Declared after Project so that, without TearDown, it would still be destroyed before it.
  std::unique_ptr<TTextObject> Object;
};

// Counts pixels darker than middle grey, so faint edge pixels are left out. Alpha isn't looked at:
// transparent black would count as ink, and the measure needs an opaque light background.
int Inked(const QImage& AImage) {
  int n = 0;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) n += qGray(AImage.pixel(x, y)) < 128;
  return n;
}

// Cells of the same size side by side, ACols to a row.
QImage Grid(const std::vector<QImage>& ACells, int ACols) {
  // The first cell gives the size for all, so the list can't be empty.
  const QSize s = ACells.front().size();
  // Rounds up, so a last row that isn't full still gets its space: 4 cells in 3 columns make (4 +
  // 2) / 3 = 2 rows.
  const int rows = int(ACells.size() + size_t(ACols) - 1) / ACols;
  QImage grid(s.width() * ACols, s.height() * rows, QImage::Format_ARGB32);
  grid.fill(Qt::white);
  QPainter p(&grid);
  for (size_t i = 0; i < ACells.size(); ++i) {
    p.drawImage(int(i % size_t(ACols)) * s.width(), int(i / size_t(ACols)) * s.height(), ACells[i]);
    p.setPen(QColor(200, 200, 200));
    // A one-pixel pen covers one pixel more than the rectangle's width and height, hence the - 1
    // to stay inside the cell.
    p.drawRect(int(i % size_t(ACols)) * s.width(), int(i / size_t(ACols)) * s.height(), s.width() - 1, s.height() - 1);
  }
  return grid;
}

}  // namespace

TEST_F(TextPainterTest, NothingIsBuiltWithoutACheckedTextOrWithBlanksOnly) {
  // A marker recognised by identity: if the object still holds this very pointer, the layout
  // didn't touch it.
  const ID2D1Geometry earlier = std::make_shared<TD2DRectangleGeometry>(D2D1_RECT_F{0, 0, 1, 1});
  Object->Text().SetBrushStyle(brsEraseBackGround);
  // unchecked: nothing drawn and the earlier geometry stays (it is still an erase text); the text
  // object's own text has no check box, so it is given one here
  Object->Text().SetUseCheckBox(true);
  Object->Text().SetChecked(false);
  Object->textGeometry = earlier;
  EXPECT_EQ(Inked(Paint(200, 60)), 0);
  EXPECT_EQ(Object->textGeometry, earlier);
  EXPECT_FALSE(Object->Renderer());
  EXPECT_TRUE(Object->HasEraseBackgroundText());
  // an object kind without a text property
  auto audio = CreateObjectOfType(Project.get(), otAudio);
  audio->textGeometry = earlier;
  audio->BuildTextLayout({0, 0, 100, 100}, 1);
  EXPECT_EQ(audio->textGeometry, earlier);
  // It holds a geometry as well, so a geometry alone doesn't make an erase text.
  EXPECT_FALSE(audio->HasEraseBackgroundText());
  // blanks only: what an earlier layout left is released and nothing is built
  Object->Text().SetChecked(true);
  Object->Text().SetText(QStringLiteral(" \r\n\t "));
  Paint(200, 60);
  // Unlike the unchecked case above, the marker is gone: a checked text clears the old layout
  // before it finds nothing to build.
  EXPECT_FALSE(Object->textGeometry);
  EXPECT_FALSE(Object->Renderer());
  // a text of letters builds its cut-out
  Object->Text().SetText(QStringLiteral("Cut"));
  // No ink although there are letters, because the erase style only collects their shapes in
  // textGeometry.
  EXPECT_EQ(Inked(Paint(200, 60)), 0);
  ASSERT_TRUE(Object->textGeometry);
  const D2D1_RECT_F b = Object->textGeometry->GetBounds();
  EXPECT_GT(b.right - b.left, 20);
  EXPECT_GE(b.left, 0);
  EXPECT_LE(b.right, 200);
  // Drops both results of a layout, the geometry and the renderer.
  Object->FreeTextLayout();
  EXPECT_FALSE(Object->textGeometry);
  EXPECT_FALSE(Object->Renderer());
}

TEST_F(TextPainterTest, TheTextAreaTheRendererAndOddValuesFromAFile) {
  Object->Path().SetMLeft(10);
  Object->Path().SetMTop(5);
  Object->Path().SetMRight(20);
  Object->Path().SetMBottom(15);
  Object->Path().SetOffset(0.25f);
  Object->Path().SetPathAdjust(0.1f);
  Object->Text().SetUnderline(true);
  Object->Text().SetUnderlineTC(false);
  Object->Text().SetStrike(true);
  Paint(200, 100);
  TKCustomTextRenderer* r = Object->Renderer();
  ASSERT_TRUE(r);
  // The margins come off the 200 by 100 rectangle: right is 200 - 20 = 180 and bottom 100 - 15 =
  // 85.
  EXPECT_EQ(r->PathRect, (D2D1_RECT_F{10, 5, 180, 85}));
  EXPECT_EQ(r->destRect, r->PathRect);
  EXPECT_EQ(r->OffsetOnPath, 0.25f);
  EXPECT_EQ(r->PathAdjust, 0.1f);
  EXPECT_TRUE(r->m_Underline && r->m_Strike);
  // An underline with a colour of its own gets its own brush, while the strikethrough follows the
  // text's colour and shares the fill brush.
  EXPECT_NE(r->m_UnderlineBrush, r->FillBrush);
  EXPECT_EQ(r->m_StrikeBrush, r->FillBrush);
  EXPECT_FALSE(r->m_Erase);
  EXPECT_FALSE(r->propTextAnimation);  // a still editor shows the text finished
  // margins larger than the rectangle leave one unit
  Object->Path().SetMLeft(150);
  Object->Path().SetMRight(100);
  Object->Path().SetMTop(80);
  Object->Path().SetMBottom(80);
  Paint(200, 100);
  // 150 + 100 is more than the width of 200, so the right edge would fall left of the left one.
  // Left and top are kept, and right and bottom become 150 + 1 and 80 + 1.
  EXPECT_EQ(Object->Renderer()->PathRect, (D2D1_RECT_F{150, 80, 151, 81}));
  Object->Path().SetMLeft(0);
  Object->Path().SetMRight(0);
  Object->Path().SetMTop(0);
  Object->Path().SetMBottom(0);
  Object->Path().SetOffset(0);
  // a kind outside the list draws on a line, like kind 0
  Object->Path().SetPathType(0);
  // The reference for the kinds below. Underline, strikethrough and the path adjustment are still
  // set, but equally for all these pictures.
  const QImage line = Paint(200, 60);
  EXPECT_GT(Inked(line), 50);
  // One value above and one below the kinds 0 to 5.
  for (int32_t kind : {6, -3}) {
    Object->Path().SetPathType(kind);
    EXPECT_EQ(Paint(200, 60), line) << kind;
  }
  Object->Path().SetPathType(0);
  // an unknown family still draws in an installed font; size 0 draws nothing; a huge size ends
  Object->Text().SetFontName(QStringLiteral("No Such Family 9"));
  EXPECT_GT(Inked(Paint(200, 60)), 50);
  Object->Text().SetFontSize(0);
  // Underline and strikethrough are still on, and they too leave nothing at size 0.
  EXPECT_EQ(Inked(Paint(200, 60)), 0);
  // Only the end of the layout and a renderer are asked for here; what such sizes look like is
  // left open.
  for (float size : {1e30f, std::numeric_limits<float>::infinity(), -5.f}) {
    Object->Text().SetFontSize(size);
    Paint(200, 60);
    EXPECT_TRUE(Object->Renderer()) << size;
  }
}

TEST_F(TextPainterTest, LettersAnimateOnlyWhileThePreviewPlaysThePlayheadMovesOrTheProjectExports) {
  Object->Animation().SetChecked(true);
  Object->Animation().SetName(QStringLiteral("Custom In"));
  Object->Animation().SetInterval(1000);  // at 0 ms only the first letter has started
  Object->Animation().SetDuration(0);
  Object->SetTimePosition(0);
  // Painted with the animation checked but nothing running, so this is the finished text and the
  // measure for all that follows.
  const int still = Inked(Paint(200, 60));
  EXPECT_GT(still, 100);
  // Lives outside the table because EditorView holds its address while the dragging state is on.
  TKTimelineView timeline;
  struct TState {
    const char* Name;
    std::function<void(bool)> Set;
  } states[] = {
      {"playing", [](bool on) { EditorView.PlayerRunning = [on] { return on; }; }},
      {"dragging", [&](bool on) {
         // The flag counts only through the view, so the timeline is hooked in as well and
         // unhooked when the state ends.
         timeline.MovingPlayhead = on;
         EditorView.Timeline = on ? &timeline : nullptr;
       }},
      {"exporting", [&](bool on) { Project->Exporting = on; }},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(s.Name);
    s.Set(true);
    const int animated = Inked(Paint(200, 60));
    EXPECT_GT(animated, 0);
    // One letter of twelve is about a twelfth of the ink; a quarter leaves room for a wide first
    // letter.
    EXPECT_LT(animated, still / 4);
    s.Set(false);
    // Each state is switched off again before the next, which shows that it worked alone and left
    // nothing behind.
    EXPECT_EQ(Inked(Paint(200, 60)), still);
  }
  // time counts from the start of the keyframe span: 12 letters later every letter shows
  Project->Exporting = true;
  // The text has 13 characters at 1000 ms apart, so the last one starts at 12000 ms at the latest,
  // and with a duration of 0 it is finished at once.
  Object->SetTimePosition(13000);
  EXPECT_EQ(Inked(Paint(200, 60)), still);
  Project->Exporting = false;
}

// ---- pictures ----

TEST_F(TextPainterTest, GoldenPathKindsWithABend) {
  // Long enough to run well along the path, so that its course can be seen in the picture.
  Object->Text().SetText(QStringLiteral("Orlendra writes along every path it is given, round and round"));
  Object->Text().SetFontSize(14);
  Object->Path().SetPathAdjust(0.2f);
  std::vector<QImage> cells;
  // Goes through the whole list of kinds with the same bend, one cell for each, in two rows of
  // three.
  for (int32_t kind = 0; kind <= 5; ++kind) {
    Object->Path().SetPathType(kind);
    cells.push_back(Paint(200, 150));
  }
  EXPECT_TRUE(MatchesGolden(Grid(cells, 3), QStringLiteral("text-paths"), 8, 0.01));
}

TEST_F(TextPainterTest, GoldenOutlineFillAndDecorationsOnACircle) {
  Object->Text().SetText(QStringLiteral("Outlined"));
  Object->Text().SetFontSize(40);
  Object->Text().SetColor(0, 0x00D0FF, 0, 1);  // yellow fill
  Object->Text().SetOutlineColor(0x800000);   // dark blue outline
  Object->Text().SetOutlineSize(3);
  // The cells build on one another: each changes only some settings of the one before, so their
  // order is part of the stored picture.
  std::vector<QImage> cells{Paint(240, 120)};
  // only the outline pass
  Object->Text().SetColor(0, 0x00D0FF, 0, 0);
  cells.push_back(Paint(240, 120));
  // underline (own colour) and strikethrough (text colour) along a circle, from a to b only
  Object->Text().SetOutlineSize(0);
  Object->Text().SetColor(0, 0x202020, 0, 1);
  Object->Text().SetText(QStringLiteral("Underline and strike"));
  Object->Text().SetFontSize(16);
  Object->Text().SetUnderline(true);
  Object->Text().SetUnderlineTC(false);
  Object->Text().SetUnderlineColor(0x0000FF);
  Object->Text().SetStrike(true);
  Object->Path().SetPathType(2);
  Object->Path().SetOffset(0.1f);
  cells.push_back(Paint(240, 120));
  // The same text, offset and decorations once more on the next path kind, to compare with the
  // cell before.
  Object->Path().SetPathType(3);
  cells.push_back(Paint(240, 120));
  EXPECT_TRUE(MatchesGolden(Grid(cells, 2), QStringLiteral("text-outline-decorations"), 8, 0.01));
}

TEST_F(TextPainterTest, GoldenBrushesAndTheEraseCutOut) {
  Object->Text().SetText(QStringLiteral("BRUSH"));
  Object->Text().SetFontSize(48);
  Object->Text().SetBold(true);
  // Starts a new list of stops. The solid cell takes its colour from the first, the gradients use
  // both.
  Object->Text().BeginAddColors();
  Object->Text().AddColor(0x0000FF, 0.2f, 1);
  Object->Text().AddColor(0xFF8000, 0.8f, 1);
  Object->Text().EndAddColors();
  Object->Text().SetRotation(90);
  // An 8-pixel checkerboard as the picture: x / 8 + y / 8 is 0 in the top left square, which is
  // dark red, and 1 in the two beside and below it, which are green.
  struct TPictureObject : TKObject {
    explicit TPictureObject(TKProject* AProject) : TKObject(AProject, otImage) {
      SetObjectId(3);
      QImage checker(16, 16, QImage::Format_ARGB32_Premultiplied);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) checker.setPixel(x, y, (x / 8 + y / 8) % 2 ? 0xff00a000 : 0xffa00000);
      FMediaBitmap = D2DContext->CreateBitmapFromImage(checker);
    }
  };
  Project->Objects.push_back(std::make_unique<TPictureObject>(Project.get()));
  // Kind times 1000 plus the id 3 given above. It can be set before the loop, as only the media
  // library style looks at it.
  Object->Text().SetBitmapCode(otImage * 1000 + 3);
  std::vector<QImage> cells;
  for (TKBrushStyle style : {brsSolid, brsGradientLinear, brsGradientRadial, brsMediaLibrary}) {
    Object->Text().SetBrushStyle(style);
    cells.push_back(Paint(240, 80));
  }
  // erase mode paints nothing; the letters' union is left for the shape to cut out
  Object->Text().SetBrushStyle(brsEraseBackGround);
  // Kept as a picture of its own, so the grid also records that the target stayed blank.
  const QImage erased = Paint(240, 80);
  EXPECT_EQ(Inked(erased), 0);
  ASSERT_TRUE(Object->textGeometry);
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  const ID2D1Bitmap cut = D2DContext->CreateBitmap({240, 80}, nullptr, 0, props);
  D2DContext->SetTarget(cut);
  D2DContext->BeginDraw();
  D2DContext->Clear({0.2f, 0.4f, 0.8f, 1});
  // Stands in for the shape: the letters' union is filled in white on a blue ground, so the
  // cut-out can be seen.
  D2DContext->FillGeometry(Object->textGeometry, D2DContext->CreateSolidColorBrush({1, 1, 1, 1}));
  EXPECT_EQ(D2DContext->EndDraw(), S_OK);
  D2DContext->SetTarget(nullptr);
  cells.push_back(erased);
  cells.push_back(cut->Image().convertToFormat(QImage::Format_ARGB32));
  EXPECT_TRUE(MatchesGolden(Grid(cells, 2), QStringLiteral("text-brushes-erase"), 8, 0.01));
}

TEST_F(TextPainterTest, GoldenAnimationPresetsAtAFewMoments) {
  Object->Text().SetText(QStringLiteral("Animate\r\nLines"));
  Object->Text().SetFontSize(22);
  Object->Text().SetOutlineColor(0x0000C0);
  Object->Text().SetOutlineSize(1);
  // A reference to the object's own property, so the changes of name in the loop act on the next
  // Paint.
  TKPropTextAnimation& a = Object->Animation();
  a.SetChecked(true);
  a.SetInterval(60);
  a.SetDuration(400);
  // One set of values serves all presets: the custom ones use scale, fade, spin and move
  // direction, the reveals and slides use the direction.
  a.SetScale(2);
  a.SetFade(true);
  a.SetSpin(true);
  a.SetMoveDirection(1);
  a.SetDirection(4);
  a.SetOutline(1);
  // Without this the editor stands still and each cell would show the finished text.
  Project->Exporting = true;
  std::vector<QImage> cells;
  for (const QString& name : TextAnimationPresets) {
    a.SetName(name);
    // With 400 ms for a letter, the first one is at 0.3 and 0.75 of its time, before easing, and
    // then past its end, while later letters lag by 60 ms each. Three moments and three columns
    // give each preset a row.
    for (int32_t t : {120, 300, 520}) {
      Object->SetTimePosition(t);
      cells.push_back(Paint(150, 70));
    }
  }
  Project->Exporting = false;
  EXPECT_TRUE(MatchesGolden(Grid(cells, 3), QStringLiteral("text-animations"), 8, 0.01));
}
