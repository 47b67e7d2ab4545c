// What a gesture on the canvas leaves behind: one undo step per gesture (never merged with the one
// before it, never split into one per mouse move), and the property panel refreshed at every
// applied step.

#include "SceneFixture.h"
#include "editor/UKEditorServices.h"
#include "properties/UKPropZoomSource.h"

namespace {

// The refreshes the scene asks of the property panel, counted.
class TRefreshCounter final : public IKPropertyPages {
public:
  void CreatePropertyPages(TKPageViewer*) override {}
  void ShowSelectedProperties() override {}
  void FreePropertyPages() override {}
  void UpdatePlacementFrame() override { ++Placement; }
  void UpdateZoomSourceFrame() override { ++ZoomSource; }
  int Placement = 0, ZoomSource = 0;
};

class TSceneStepsTest : public TSceneTest {
protected:
  void SetUp() override {
    TSceneTest::SetUp();
    SetPropertyPages(&Pages);
  }
  void TearDown() override {
    SetPropertyPages(nullptr);
    TSceneTest::TearDown();
  }
  // Press, the moves, release, with the scene laid out first.
  void Gesture(QPoint AFrom, std::initializer_list<QPoint> AMoves, Qt::KeyboardModifiers M = Qt::NoModifier) {
    Layout();
    Press(AFrom, M);
    for (const QPoint& p : AMoves) MoveTo(p, M);
    Release(AMoves.size() ? *(AMoves.end() - 1) : AFrom, M);
  }
  TRefreshCounter Pages;
};

struct TPlaced {
  float X, Y, W, H, Turn;
  bool operator==(const TPlaced&) const = default;
};

TPlaced Placed(TKObject* AObject) {
  const TKPropPlacement* p = ObjectPlacement(AObject);
  const D2D1_SIZE_F s = p->GetScaledSize();
  return {p->Position().x, p->Position().y, s.width, s.height, p->RotationZ()};
}

TEST_F(TSceneStepsTest, EveryGestureOnTheHandlesIsOneStepAndThePanelFollowsEachMove) {
  TKObject* o = AddShapeAt(0, 0, 200, 100);
  project->History_Init();
  const size_t base = project->m_Undo_List.size();
  struct TCase {
    const char* Name;
    // from the object's centre: where the press lands and where the two moves go
    QPointF From, To1, To2;
  } cases[] = {
      {"move", {0, 0}, {20, 10}, {40, 10}},
      {"move again", {0, 0}, {-10, 0}, {-30, 0}},
      {"resize on the right", {108, 0}, {118, 0}, {128, 0}},
      {"turn", {0, -50 - 48}, {150, 0}, {0, 150}},
  };
  std::vector<TPlaced> before;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    before.push_back(Placed(o));
    Layout();
    const TPlaced at = Placed(o);
    auto screen = [&](QPointF d) { return OnScreen(at.X + float(d.x()), at.Y + float(d.y())); };
    Pages.Placement = 0;
    Gesture(screen(c.From), {screen(c.To1), screen(c.To2)});
    EXPECT_NE(Placed(o), before.back());
    EXPECT_EQ(Pages.Placement, 2);  // at each applied move, not only at the end
    EXPECT_EQ(project->m_Undo_List.size(), base + before.size());
  }
  // one Undo per gesture, each back to where that gesture began
  for (size_t i = before.size(); i-- > 0;) {
    SCOPED_TRACE(cases[i].Name);
    ASSERT_TRUE(project->History_CanUndo());
    project->History_Undo();
    EXPECT_EQ(Placed(o), before[i]);
  }
  EXPECT_FALSE(project->History_CanUndo());
}

TEST_F(TSceneStepsTest, AMultipleMoveIsOneStepHoweverManyMovesItTakes) {
  TKObject* a = AddShapeAt(-200, 0, 100, 100, false);
  TKObject* b = AddShapeAt(200, 0, 100, 100);
  project->History_Init();
  Layout();
  Gesture(OnScreen(200, 0), {}, Qt::ControlModifier);
  Gesture(OnScreen(-200, 0), {}, Qt::ControlModifier);
  ASSERT_TRUE(project->HasMultiSelect());
  Gesture(OnScreen(-200, 0), {OnScreen(-190, 0), OnScreen(-180, 10), OnScreen(-170, 20)});
  EXPECT_FLOAT_EQ(ObjectPlacement(a)->Position().x, -170);
  EXPECT_FLOAT_EQ(ObjectPlacement(b)->Position().x, 230);
  project->History_Undo();
  EXPECT_EQ(Placed(a), (TPlaced{-200, 0, 100, 100, 0}));
  EXPECT_EQ(Placed(b), (TPlaced{200, 0, 100, 100, 0}));
  EXPECT_FALSE(project->History_CanUndo());
}

TEST_F(TSceneStepsTest, DraggingAZoomSourceRefreshesItsFrameAndIsAStepOfItsOwn) {
  project->SetProjectSize(800, 600);
  project->SetTimePosition(1000);
  TKObject* z = project->AddZoomArea();
  ASSERT_NE(z, nullptr);
  TKPropPlacement* p = ObjectPlacement(z);
  p->SetScale(1);
  p->SetPosition({200, 100});
  p->SetSize({80, 80});
  auto* source = dynamic_cast<TKPropZoomSource*>(z->GetProperty(ptZoomSource, true));
  ASSERT_NE(source, nullptr);
  source->SetZoom(2);
  source->SetCenterPosition({-0.5f, -0.5f});  // centred at (-200, -150) on the canvas
  project->History_Init();
  Layout();
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    const D2D1_POINT_2F c{source->CenterX() * 400, source->CenterY() * 300};
    Gesture(OnScreen(c.x, c.y), {OnScreen(c.x + 20, c.y), OnScreen(c.x + 40, c.y + 30)});
    ASSERT_EQ(project->SelectedObject, z);
    EXPECT_EQ(Pages.ZoomSource, 2 * i);
  }
  EXPECT_NEAR(source->CenterX(), -0.3, 1e-5);
  EXPECT_NEAR(source->CenterY(), -0.3, 1e-5);
  project->History_Undo();
  source = dynamic_cast<TKPropZoomSource*>(z->GetProperty(ptZoomSource, true));
  EXPECT_NEAR(source->CenterX(), -0.4, 1e-5);
  EXPECT_NEAR(source->CenterY(), -0.4, 1e-5);
}

}  // namespace
