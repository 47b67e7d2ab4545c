// The shape property: catalogue, choice of outline, segments, easing, XML form and thumbnails.

#include <QPainter>

#include "ShapeTestSupport.h"
#include "TestSupport.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKSettings.h"
#include "foundation/UKStyle.h"
#include "model/UKObject.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "properties/UKPropShape.h"
#include "properties/UKShapeBuilders.h"

namespace {

// Twice as wide as high, so results that depend on the shorter side (100) differ from those that
// depend on the width. Roundness 0.3, for example, gives corner bracket arms of 30, not 60.
const D2D1_RECT_F Box = {0, 0, 200, 100};

std::unique_ptr<TKPropShape> Shape(const QString& AName, float ARoundness) {
  auto shape = std::make_unique<TKPropShape>();
  shape->SetShapeName(AName);
  shape->SetRoundness(ARoundness);
  return shape;
}

// The figures of two geometries are the same, point for point.
bool SameFigures(const ID2D1Geometry& A, const ID2D1Geometry& B) {
  // A missing geometry equals nothing, not even another missing one, so two builders that both
  // return null cannot pass as a match.
  if (!A || !B) return false;
  const auto& a = A->Figures().Figures;
  const auto& b = B->Figures().Figures;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The segment counts are compared here so that the inner loop can index both lists with the
    // same k.
    if (!(a[i].Start == b[i].Start) || a[i].Closed != b[i].Closed || a[i].CloseUnstroked != b[i].CloseUnstroked ||
        a[i].Segments.size() != b[i].Segments.size())
      return false;
    for (size_t k = 0; k < a[i].Segments.size(); ++k) {
      const TD2DSegment &s = a[i].Segments[k], &t = b[i].Segments[k];
      // Points are compared exactly, with no tolerance, so this suits only outlines that come from
      // the same arithmetic. The control points count for straight segments too.
      if (s.Cubic != t.Cubic || s.Unstroked != t.Unstroked || !(s.P == t.P) || !(s.C1 == t.C1) || !(s.C2 == t.C2))
        return false;
    }
  }
  return true;
}

TEST(ShapeCatalogue, RowsAndAvailability) {
  ASSERT_EQ(ShapeCatalogue.size(), 33u);
  EXPECT_EQ(ShapeRowOf(QStringLiteral("Rectangle")), srRectangle);
  EXPECT_EQ(ShapeRowOf(QStringLiteral("Cross")), srCross);
  EXPECT_EQ(ShapeRowOf(QStringLiteral("Balloon RR")), srBalloonRR);
  // "Animation" is the name an ease writes into its destination. It has no catalogue row, so
  // drawing has to handle it apart from the row lookup.
  EXPECT_EQ(ShapeRowOf(QStringLiteral("Animation")), srNone);
  // The lookup is case-sensitive: "Star" is a shape, "star" is not.
  EXPECT_EQ(ShapeRowOf(QStringLiteral("star")), srNone);
  EXPECT_EQ(ShapeRowOf(QString()), srNone);
  // Rows count from 1, which is why the picture lists further down are indexed with row - 1. Going
  // from row to name and back also proves the names unique, since a repeated name could give back
  // only one of its rows.
  for (int row = 1; row <= ShapeCount; ++row) EXPECT_EQ(ShapeRowOf(ShapeInfo(TKShapeRow(row)).Name), row);

  // The progress bar offers exactly its seven styles.
  QStringList project;
  for (const TKShapeInfo& info : ShapeCatalogue)
    if (info.Available[otProject]) project << info.Name;
  // The comparison includes the order, so moving these rows within the catalogue fails here as
  // well as adding or removing one.
  EXPECT_EQ(project, QStringList({"Rectangle AB", "Rectangle LRB", "Rectangle TBB", "Top LR", "Top RL", "Bottom LR",
                                  "Bottom RL"}));
  for (const TKShapeInfo& info : ShapeCatalogue)
    for (const TKObjectType kind : {otBase, otAudio, otAudioTTS, otTransition, otVideoAction, otCaption, otEnd})
      EXPECT_FALSE(info.Available[kind]) << info.Name.data() << " " << int(kind);
  EXPECT_TRUE(ShapeInfo(srRectangle).Available[otKeystroke]);
  EXPECT_FALSE(ShapeInfo(srTriangle).Available[otKeystroke]);
  EXPECT_TRUE(ShapeInfo(srLine).Available[otShape]);
  EXPECT_FALSE(ShapeInfo(srLine).Available[otImage]);
  EXPECT_TRUE(ShapeInfo(srCheck).Available[otSketch]);
  EXPECT_FALSE(ShapeInfo(srCheck).Available[otShape]);

  EXPECT_EQ(ShapeInfo(srRectangleCB).DefaultRoundness, 0.3f);
  EXPECT_EQ(ShapeInfo(srParallelogram).DefaultRoundness, 0.4f);
  EXPECT_EQ(ShapeInfo(srBalloonE).Hint, QLatin1String("Angle"));
  // The hint and Adjustable are separate values: this row has a hint although its Adjustable is 0.
  EXPECT_EQ(ShapeInfo(srBalloonE).Adjustable, 0);
  EXPECT_TRUE(ShapeInfo(srHexagon).Hint.isEmpty());
  EXPECT_EQ(ShapeInfo(srTriangle).Hint, QLatin1String("Roundness"));
}

TEST(ShapeProperty, Defaults) {
  const TKPropShape shape;
  EXPECT_EQ(shape.PropType(), ptShape);
  EXPECT_EQ(shape.ShapeName(), QStringLiteral("Rectangle"));
  EXPECT_FLOAT_EQ(shape.Roundness(), 0.25f);
  EXPECT_FALSE(shape.UseCheckBox());
  EXPECT_TRUE(shape.GetChecked());
  EXPECT_FALSE(shape.Expanded());
  // The two shape names and APos describe a running ease. They stay empty and zero until EaseTo
  // fills them or a test sets them by hand.
  EXPECT_TRUE(shape.AShapeName.isEmpty());
  EXPECT_TRUE(shape.BShapeName.isEmpty());
  EXPECT_EQ(shape.APos, 0);
  EXPECT_TRUE(shape.HasEaseTo());
}

TEST(ShapeProperty, EaseWritesAnAnimationBetweenTheTwoShapes) {
  auto from = Shape(QStringLiteral("Rectangle"), 0.1f);
  auto to = Shape(QStringLiteral("Circle"), 0.3f);
  TKPropShape destination;
  // Set to something other than the default, so that an ease which reset or copied the base fields
  // would show.
  destination.SetExpanded(true);
  // Halfway from 0.1 to 0.3 gives 0.1 + 0.5 x 0.2 = 0.2. The result goes to the destination alone;
  // the shape being eased keeps its own values.
  from->EaseTo(0.5f, to.get(), &destination);
  EXPECT_EQ(destination.ShapeName(), QStringLiteral("Animation"));
  EXPECT_FLOAT_EQ(destination.Roundness(), 0.2f);
  EXPECT_EQ(destination.AShapeName, QStringLiteral("Rectangle"));
  EXPECT_EQ(destination.BShapeName, QStringLiteral("Circle"));
  EXPECT_EQ(destination.APos, 0.5f);
  EXPECT_TRUE(destination.Expanded());  // base fields untouched

  // Also between equal names.
  auto same = Shape(QStringLiteral("Circle"), 0.3f);
  to->EaseTo(0.25f, same.get(), &destination);
  EXPECT_EQ(destination.ShapeName(), QStringLiteral("Animation"));
  EXPECT_EQ(destination.AShapeName, QStringLiteral("Circle"));

  // Nothing without a target or a destination.
  TKPropShape untouched;
  from->EaseTo(0.5f, nullptr, &untouched);
  EXPECT_EQ(untouched.ShapeName(), QStringLiteral("Rectangle"));
  EXPECT_EQ(untouched.Roundness(), 0.25f);
  from->EaseTo(0.5f, to.get(), nullptr);
  EXPECT_EQ(from->ShapeName(), QStringLiteral("Rectangle"));
}

TEST(ShapeProperty, UnknownNamesDrawAsTheRectangle) {
  // One name outside the catalogue, one empty, and one that differs from a known name only in
  // case.
  for (const QString& name : {QStringLiteral("Pentagon"), QString(), QStringLiteral("circle")}) {
    auto shape = Shape(name, 0.1f);
    // Index -1 asks for the whole outline. Index 3 lies past the single segment of the fallback
    // rectangle and must still give the whole outline, not an empty or missing geometry.
    EXPECT_TRUE(SameFigures(shape->GetGeometry(Box, 3), Shape(QStringLiteral("Rectangle"), 0.1f)->GetGeometry(Box, -1)))
        << name.toStdString();
    EXPECT_EQ(shape->GetNrSegments(), 1);
  }
}

TEST(ShapeProperty, AnEaseShowsItsStartShapeWhole) {
  auto shape = Shape(QStringLiteral("Animation"), 0.2f);
  shape->AShapeName = QStringLiteral("Star");
  shape->BShapeName = QStringLiteral("Circle");
  // The position has no influence here, because only an ease that starts from "Rectangle" changes
  // its outline with the position.
  shape->APos = 0.4f;
  const ID2D1Geometry star = Shape(QStringLiteral("Star"), 0.2f)->GetGeometry(Box, -1);
  for (const int segment : {-1, 0, 1, 5}) EXPECT_TRUE(SameFigures(shape->GetGeometry(Box, segment), star)) << segment;
  // A segmented start shape is also whole.
  shape->AShapeName = QStringLiteral("Cross");
  // Outside an ease the cross has two segments, and index 1 would pick one of its strokes. During
  // an ease the index is ignored and the count below is 1, so both strokes come together.
  EXPECT_TRUE(SameFigures(shape->GetGeometry(Box, 1), Shape(QStringLiteral("Cross"), 0.2f)->GetGeometry(Box, -1)));
  EXPECT_EQ(shape->GetNrSegments(), 1);
  // An unknown start shape falls back to the rectangle.
  shape->AShapeName = QStringLiteral("Blob");
  EXPECT_TRUE(SameFigures(shape->GetGeometry(Box, -1), Shape(QStringLiteral("Rectangle"), 0.2f)->GetGeometry(Box, -1)));
  // Still 0.2 and not raised to the position 0.4: a start shape that merely falls back to the
  // rectangle does not take the morphing path.
  EXPECT_FLOAT_EQ(shape->Roundness(), 0.2f);
}

TEST(ShapeProperty, TheRectangleMorphsIntoTheTargetShape) {
  auto shape = Shape(QStringLiteral("Animation"), 0.1f);
  shape->AShapeName = QStringLiteral("Rectangle");
  shape->BShapeName = QStringLiteral("Circle");
  shape->APos = 0.5f;
  // This call changes the shape as well as reading it: a roundness of 0.1 becomes max(0.1, 0.5) =
  // 0.5. A second call would therefore start from the raised value.
  const ID2D1Geometry morph = shape->GetGeometry(Box, -1);
  // The roundness is raised to the position and stays so.
  EXPECT_FLOAT_EQ(shape->Roundness(), 0.5f);
  // The rounded rectangle (20, 10, 180, 90) with radii 40, united with a ring of inner radius 47.5.
  EXPECT_TRUE(morph->FillContainsPoint({100, 50}));  // inside the rectangle, in the ring's hole
  // The corner circle on this side has its centre at (60, 50) and radius 40. This point is 38 away
  // from it and so inside, while the ring reaches no further left than x = 50.
  EXPECT_TRUE(morph->FillContainsPoint({22, 50}));   // the rectangle's left edge
  // From (60, 50) this is 38 across and 38 up, about 53.7, which is beyond the radius of 40.
  EXPECT_FALSE(morph->FillContainsPoint({22, 12}));  // its rounded corner
  // 49 above the centre (100, 50), so between the ring's inner radius 47.5 and its outer radius
  // 50.
  EXPECT_TRUE(morph->FillContainsPoint({100, 1}));   // the ring above it
  EXPECT_FALSE(morph->FillContainsPoint({18, 50}));
  // The union takes its left and right edges from the rectangle (20 and 180) and its top and
  // bottom from the ring, 50 - 50 = 0 and 50 + 50 = 100.
  const D2D1_RECT_F bounds = morph->GetBounds();
  EXPECT_NEAR(bounds.left, 20, 0.5);
  EXPECT_NEAR(bounds.top, 0, 0.5);
  EXPECT_NEAR(bounds.right, 180, 0.5);
  EXPECT_NEAR(bounds.bottom, 100, 0.5);

  // To another rectangle: just the rectangle with the eased value.
  auto plain = Shape(QStringLiteral("Animation"), 0.1f);
  plain->AShapeName = plain->BShapeName = QStringLiteral("Rectangle");
  plain->APos = 0.5f;
  // With the same shape at both ends the rectangle neither shrinks nor has its roundness raised,
  // even halfway through.
  EXPECT_TRUE(SameFigures(plain->GetGeometry(Box, -1), Shape(QStringLiteral("Rectangle"), 0.1f)->GetGeometry(Box, -1)));
  EXPECT_FLOAT_EQ(plain->Roundness(), 0.1f);

  // To a name outside the catalogue: the shrinking rectangle alone.
  auto unknown = Shape(QStringLiteral("Animation"), 0.1f);
  unknown->AShapeName = QStringLiteral("Rectangle");
  unknown->BShapeName = QStringLiteral("Blob");
  unknown->APos = 0.5f;
  const ID2D1Geometry alone = unknown->GetGeometry(Box, -1);
  // The cast shows that nothing was united with the rectangle: a combined outline would not be a
  // rounded rectangle geometry. Its radius of 40 is half of the remaining height of 80.
  auto rounded = std::dynamic_pointer_cast<TD2DRoundedRectangleGeometry>(alone);
  ASSERT_TRUE(rounded);
  EXPECT_EQ(rounded->GetRoundedRect().rect, RectF(20, 10, 180, 90));
  EXPECT_FLOAT_EQ(rounded->GetRoundedRect().radiusX, 40);
}

TEST(ShapeProperty, SegmentsAndTheirLengths) {
  struct TCount {
    const char* Name;
    float Roundness;
    int Count;
  };
  // The count can depend on the roundness: a circle or ellipse is one solid outline at 0 but a
  // ring with two outlines from the smallest value up. The corner brackets count 4 even at 0,
  // where their arms have no length.
  const TCount counts[] = {
      {"Rectangle CB", 0, 4}, {"Rectangle CB", 0.4f, 4}, {"Rectangle LRB", 0.1f, 2}, {"Rectangle TBB", 0.1f, 2},
      {"Arrow", 0.25f, 2},    {"Cross", 0.25f, 2},       {"Circle", 0, 1},           {"Circle", 0.01f, 2},
      {"Ellipse", 0, 1},      {"Ellipse", 0.3f, 2},      {"Line", 0.25f, 1},         {"Rectangle AB", 0.3f, 1},
      {"Animation", 0.3f, 1}, {"Unknown", 0.3f, 1},
  };
  for (const TCount& c : counts)
    EXPECT_EQ(Shape(QString::fromLatin1(c.Name), c.Roundness)->GetNrSegments(), c.Count)
        << c.Name << " " << c.Roundness;

  // Four corner brackets with arms of 30.
  auto brackets = Shape(QStringLiteral("Rectangle CB"), 0.3f);
  // Each bracket has two arms of 0.3 x 100 = 30, so the longest segment is 60 and all four make
  // 240.
  EXPECT_NEAR(brackets->GetTotalLength(Box), 240, 1e-3);
  EXPECT_NEAR(brackets->GetMaxSegmentLength(Box), 60, 1e-3);
  auto cross = Shape(QStringLiteral("Cross"), 0.3f);
  // The strokes are the two diagonals of the box, each the square root of 200² + 100², about
  // 223.607.
  EXPECT_NEAR(cross->GetTotalLength(Box), 447.2136, 1e-2);
  EXPECT_NEAR(cross->GetMaxSegmentLength(Box), 223.6068, 1e-2);
  // A one-segment shape measures its whole outline, closing edge included.
  EXPECT_NEAR(Shape(QStringLiteral("Parallelogram"), 0.25f)->GetTotalLength(Box), 600, 1e-3);
  // Segments of a ring: the hole's circumference and the outer one.
  EXPECT_NEAR(Shape(QStringLiteral("Circle"), 0.25f)->GetTotalLength(Box), 2 * M_PI * (23.75 + 50), 0.5);

  // Never below 1, even when every segment is shorter.
  EXPECT_EQ(Shape(QStringLiteral("Rectangle CB"), 0)->GetMaxSegmentLength(Box), 1);
  // Only the longest segment has the lower limit of 1; the total length may be 0.
  EXPECT_EQ(Shape(QStringLiteral("Rectangle CB"), 0)->GetTotalLength(Box), 0);
  // The outline measures 4 x 0.1 = 0.4 and is reported as 1.
  EXPECT_EQ(Shape(QStringLiteral("Rectangle"), 0)->GetMaxSegmentLength({0, 0, 0.1f, 0.1f}), 1);
}

TEST(ShapeProperty, XmlRoundTripAndMissingAttributes) {
  auto shape = Shape(QStringLiteral("Balloon RR"), 0.375f);
  TXmlDocument doc;
  const TXmlNode element = shape->SaveToXML(doc.CreateRoot(QStringLiteral("Transformation")));
  QString name;
  ASSERT_TRUE(element.ReadAttribute(QStringLiteral("ShapeName"), name));
  EXPECT_EQ(name, QStringLiteral("Balloon RR"));
  int32_t type = 0;
  ASSERT_TRUE(element.ReadAttribute(QStringLiteral("Type"), type));
  EXPECT_EQ(type, ptShape);

  // The document is written to text and parsed again, so the check covers the written form and not
  // just the element in memory.
  TXmlDocument reparsed;
  ASSERT_TRUE(reparsed.LoadFromXML(doc.SaveToXML()));
  TKPropShape copy;
  copy.OpenFromXML(reparsed.DocumentElement().ChildElements().value(0), false);
  EXPECT_EQ(copy.ShapeName(), QStringLiteral("Balloon RR"));
  // 0.375 is exact in binary, so equality without a tolerance is fair here.
  EXPECT_EQ(copy.Roundness(), 0.375f);

  // Neither name nor range is checked; absent attributes keep the defaults.
  TXmlDocument odd;
  ASSERT_TRUE(
      odd.LoadFromXML(QByteArrayLiteral("<P><Property Type=\"5\" ShapeName=\"Nonagon\" Roundness=\"7.5\"/>"
                                        "<Property Type=\"5\"/></P>")));
  TKPropShape oddShape, plain;
  oddShape.OpenFromXML(odd.DocumentElement().ChildElements().value(0), false);
  EXPECT_EQ(oddShape.ShapeName(), QStringLiteral("Nonagon"));
  EXPECT_EQ(oddShape.Roundness(), 7.5f);
  plain.OpenFromXML(odd.DocumentElement().ChildElements().value(1), false);
  EXPECT_EQ(plain.ShapeName(), QStringLiteral("Rectangle"));
  EXPECT_EQ(plain.Roundness(), 0.25f);
}

TEST(ShapeProperty, ObjectsEaseTheirShapeBetweenKeyframes) {
  RegisterObjectKinds();
  // Settings is shared by the whole test program. It is kept here and put back at the end; in
  // between, fresh values keep earlier tests from influencing the timing.
  const TKSettings saved = Settings;
  Settings = TKSettings{};
  Settings.DefaultObjectDuration = 5;
  Settings.DefaultAnimationDuration = 500;
  TKProject project;
  // The object starts at this position, so its keyframe at 2,000 falls at 3,000 on the project's
  // timeline.
  project.SetTimePosition(1000);
  project.Objects.push_back(CreateObjectOfType(&project, otShape));
  TKObject& object = *project.Objects.back();
  object.AddNewTransformation(2000);  // keyframes at 0 and 2,000, animation 500 ms
  object.Transformations()[0].Properties->Get<TKPropShape>(ptShape)->SetRoundness(0.1f);
  auto* target = object.Transformations()[1].Properties->Get<TKPropShape>(ptShape);
  target->SetShapeName(QStringLiteral("Circle"));
  target->SetRoundness(0.3f);

  // The 500 ms animation leads up to the keyframe, from 2,500 to 3,000, so 2,750 is halfway:
  // position 0.5 and roundness 0.2.
  object.SetTimePosition(2750);
  const auto* eased = object.GetPropertyAs<TKPropShape>(ptShape, false);
  ASSERT_NE(eased, nullptr);
  EXPECT_EQ(eased->ShapeName(), QStringLiteral("Animation"));
  EXPECT_FLOAT_EQ(eased->Roundness(), 0.2f);
  EXPECT_EQ(eased->BShapeName, QStringLiteral("Circle"));
  EXPECT_FLOAT_EQ(eased->APos, 0.5f);
  // On the keyframe itself the ease is over, and the object gives the keyframe's own shape name
  // again instead of "Animation".
  object.SetTimePosition(3000);
  EXPECT_EQ(object.GetPropertyAs<TKPropShape>(ptShape, false)->ShapeName(), QStringLiteral("Circle"));

  // Copying an object's keyframe goes through XML: the shape comes back whole.
  TKPropList copy;
  copy.CreateObjectProperties(ObjectPropertyTable[otShape], otShape);
  copy.CopyFrom(object.Transformations()[1].Properties.get());
  EXPECT_EQ(copy.Get<TKPropShape>(ptShape)->ShapeName(), QStringLiteral("Circle"));
  EXPECT_EQ(copy.Get<TKPropShape>(ptShape)->Roundness(), 0.3f);
  Settings = saved;
}

// ---- thumbnails ----

class ShapeThumbnails : public ::testing::Test {
protected:
  // Graphics and style are set up only if no earlier test has done so. A failed assertion here
  // keeps the test body from running without a drawing context.
  void SetUp() override {
    if (!GraphicsReady) InitializeGraphics();
    ASSERT_TRUE(GraphicsReady);
    // The program's dark look, whose colours the system-colour constants then name.
    if (!CustomStyleActive()) {
      ASSERT_TRUE(ApplyApplicationStyle());
    }
  }
};

TEST_F(ShapeThumbnails, FourListsOfThirtyThreePictures) {
  struct TList {
    int Width, Height;
    bool Filled;
    TColor Back;
  };
  // The lists come in pairs, filled then outline, with equal size and background. Lists 0 and 1,
  // and lists 2 and 3, can therefore be compared picture by picture.
  const TList lists[] = {
      {20, 14, true, clBtnFace}, {20, 14, false, clBtnFace}, {24, 20, true, clWindow}, {24, 20, false, clWindow}};
  QList<QImage> images[4];
  for (int i = 0; i < 4; ++i) {
    BuildShapeImageList(images[i], lists[i].Width, lists[i].Height, lists[i].Filled, lists[i].Back);
    // Stops the test on a wrong count, because the checks below index the lists directly by row.
    ASSERT_EQ(images[i].size(), 33) << i;
    const QColor back = TColorToQColor(StyleColor(lists[i].Back));
    // The style must really translate the constant; otherwise the corner check below could pass on
    // an untranslated colour.
    EXPECT_NE(StyleColor(lists[i].Back), lists[i].Back);
    for (const QImage& image : images[i]) EXPECT_EQ(image.size(), QSize(lists[i].Width, lists[i].Height));
    // The circle leaves the corners to the background.
    EXPECT_EQ(QColor(images[i].value(srCircle - 1).pixel(0, 0)).rgb(), back.rgb());
  }
  // Filled pictures are lighter inside; "Line" and "Arrow" stay outlines.
  EXPECT_NE(images[0][srRectangle - 1].pixel(10, 7), images[1][srRectangle - 1].pixel(10, 7));
  EXPECT_EQ(images[0][srLine - 1], images[1][srLine - 1]);
  EXPECT_EQ(images[0][srArrow - 1], images[1][srArrow - 1]);
  EXPECT_EQ(images[2][srArrow - 1], images[3][srArrow - 1]);
  EXPECT_NE(images[2][srStar - 1], images[3][srStar - 1]);

  // A strip for a person: one row per list, four times the size.
  QImage strip(33 * 26 * 4, 4 * 22 * 4, QImage::Format_RGB32);
  // Each picture gets a cell of 26 x 22 before enlarging, so even the 24 x 20 ones keep a black
  // gap of 2 on the right and below.
  strip.fill(Qt::black);
  QPainter p(&strip);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < images[i].size(); ++k)
      p.drawImage(QRect(k * 26 * 4, i * 22 * 4, images[i][k].width() * 4, images[i][k].height() * 4), images[i][k]);
  // The painter has to let go of the image before it is saved.
  p.end();
  EXPECT_TRUE(strip.save(TestOutputFolder() + QStringLiteral("/shape-thumbnails.png")));
}

TEST_F(ShapeThumbnails, NothingWhenThePicturesCannotBeMade) {
  QList<QImage> images;
  // A width of zero, a negative height and a huge width in turn: each must return without adding a
  // picture or failing.
  BuildShapeImageList(images, 0, 14, true, clBtnFace);
  BuildShapeImageList(images, 20, -1, true, clBtnFace);
  BuildShapeImageList(images, 40000, 14, true, clBtnFace);
  EXPECT_TRUE(images.isEmpty());
}

TEST_F(ShapeThumbnails, TheSharedContextIsLeftAsItWas) {
  // A shift instead of the identity, so that a builder which merely reset the transform would be
  // noticed.
  const D2D1_MATRIX_3X2_F before = D2D1_MATRIX_3X2_F::Translation(3, 4);
  D2DContext->SetTransform(before);
  // Taken before the call, because drawing the pictures needs a target of its own and the previous
  // one has to come back afterwards.
  const ID2D1Image target = D2DContext->GetTarget();
  QList<QImage> images;
  BuildShapeImageList(images, 20, 14, false, 0x00336699);
  EXPECT_EQ(D2DContext->GetTransform(), before);
  EXPECT_EQ(D2DContext->GetTarget(), target);
  // A plain colour is used as it is: red in the low byte.
  EXPECT_EQ(QColor(images.value(srCircle - 1).pixel(0, 0)), QColor(0x99, 0x66, 0x33));
  // The context outlives this test, so the shift must not reach the drawings of later ones.
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
}

}  // namespace
