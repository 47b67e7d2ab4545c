// The scene fills only the squares of the checkerboard that it shows, whatever the canvas size.

#include "SceneFixture.h"

namespace {

TEST_F(TSceneTest, AHugeCanvasPaintsOnlyTheSquaresTheSceneShows) {
  // A canvas no file brings any more (opening refuses it), set directly: filling all of its 3.9
  // billion squares took hours; the scene of 800 × 600 shows some two thousand of them.
  project->SetProjectSize(1000000, 1000000);
  TKPropBase* fill = project->GetProperty(ptBackgroundFill, true);
  ASSERT_NE(fill, nullptr);
  // Without the project's background, which covers the squares.
  fill->SetChecked(false);
  ASSERT_FALSE(fill->GetChecked());
  const double start = ThreadCpuSeconds();
  const QImage img = scene->RenderToImage();
  EXPECT_LT(ThreadCpuSeconds() - start, 10);  // a few milliseconds
  ASSERT_EQ(img.size(), QSize(800, 600));
  // The squares keep their places, counted from the canvas's top-left corner at (-500000,
  // -500000): the one right of and below the centre is row and column 31250, light.
  auto at = [&](float x, float y) { return QColor(img.pixel(OnScreen(x, y))).name(); };
  EXPECT_EQ(at(8, 8), "#cacaca");
  EXPECT_EQ(at(24, 8), "#474747");
  EXPECT_EQ(at(-8, 8), "#474747");
  EXPECT_EQ(at(-8, -8), "#cacaca");
  // Out to the edges of the scene.
  EXPECT_EQ(QColor(img.pixel(0, 0)).name(), at(-399.5f, -299.5f));
  EXPECT_NE(QColor(img.pixel(0, 0)).name(), "#20262f");
  EXPECT_NE(QColor(img.pixel(799, 599)).name(), "#20262f");
}

}  // namespace
