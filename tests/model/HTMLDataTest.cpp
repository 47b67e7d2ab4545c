// The jump targets of the HTML5 player, the interactivity data of the exported page, and the
// screenshots that a recording leaves as image objects.

#include <QFile>
#include <QFileInfo>

#include "ModelFixture.h"
#include "foundation/UKTimeTexts.h"
#include "model/UKPaintModels.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropInteractivity.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropVideoAction.h"

namespace {

// The helpers build projects from spans, keyframes, click areas and video actions, and the tests
// compare what the project makes of them. GetMarkerObjectsArray lists the jump targets with their
// codes, GetMarkerTime turns a code back into a time, and GetHTMLDataInteractivity writes areas
// and actions as text, with times counted from the start of the exported range and corners mapped
// through ToVideo. The last test swaps the object factory for one that makes fake images and
// follows an import of screenshots through to its undo.
class HTMLDataTest : public TModelTest {
protected:
  void SetUp() override {
    TModelTest::SetUp();
    ASSERT_TRUE(PaintModels());
  }

  // The end is set last, so it stands as given whatever setting the start does. Returning the
  // object lets creation and timing share one expression.
  static TKObject* At(TKObject* AObject, int32_t AStart, int32_t AEnd) {
    AObject->SetTimeStart(AStart);
    AObject->SetTimeEnd(AEnd);
    return AObject;
  }
  // The index is not checked: keyframe 0 exists in a new object, the others only after
  // AddNewTransformation.
  static TKPropPlacement* Placement(TKObject* AObject, size_t AKeyframe) {
    return AObject->Transformations()[AKeyframe].Properties->Get<TKPropPlacement>(ptPlacement);
  }
  static TKPropInteractivity* Area(TKObject* AObject, size_t AKeyframe) {
    return AObject->Transformations()[AKeyframe].Properties->Get<TKPropInteractivity>(ptInteractivity);
  }
  // APosition is the centre of the area and ASize its size before scaling, both in canvas units.
  static void Place(TKObject* AObject, size_t AKeyframe, D2D1_POINT_2F APosition, D2D1_SIZE_F ASize, float AScale = 1) {
    TKPropPlacement* p = Placement(AObject, AKeyframe);
    p->SetPosition(APosition);
    p->SetSize(ASize);
    p->SetScale(AScale);
  }
  static TKPropInteractivity* Click(TKObject* AObject, size_t AKeyframe, int32_t AHand, int32_t AEvent,
                                    int32_t AAction) {
    TKPropInteractivity* a = Area(AObject, AKeyframe);
    // Only a checked property makes its keyframe a click area.
    a->SetChecked(true);
    a->SetHandCursor(AHand);
    a->SetEvent(AEvent);
    a->SetAction(AAction);
    return a;
  }
  static TKPropVideoAction* Action(TKObject* AObject, int32_t AAction) {
    auto* a = AObject->GetPropertyAs<TKPropVideoAction>(ptVideoAction, true);
    a->SetAction(AAction);
    return a;
  }
};

// Canvas to a 640 × 360 video: half size, the canvas centre in the middle of the picture.
const D2D1_MATRIX_3X2_F ToVideo = D2D1_MATRIX_3X2_F::Scale(0.5f, 0.5f) * D2D1_MATRIX_3X2_F::Translation(320, 180);

}  // namespace

TEST_F(HTMLDataTest, MarkersAreTheBeginningTheMarkedObjectsByTimeAndTheEnd) {
  TKProject project;
  TKMarkerObjectsArray markers;
  project.GetMarkerObjectsArray(markers);
  // Without marked objects the list still holds its two fixed entries, code 0 at the start and
  // code 1000000 at the project end.
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].ObjectName, QStringLiteral("Beginning"));
  EXPECT_EQ(markers[0].ObjectCode, 0);
  EXPECT_EQ(markers[0].ObjectTime, 0);
  EXPECT_EQ(markers[1].ObjectName, QStringLiteral("End"));
  EXPECT_EQ(markers[1].ObjectCode, 1000000);
  EXPECT_EQ(markers[1].ObjectTime, project.TimeEnd());

  // The later object is added first, so the order expected below can only come from sorting by
  // time.
  TKObject* late = At(project.AddShape(), 8000, 12000);
  late->SetMarker(true);
  late->SetObjectName(QStringLiteral("Late"));
  At(project.AddShape(), 1000, 2000);  // not a marker
  TKObject* early = At(project.AddText(), 3000, 4000);
  early->SetMarker(true);
  early->SetObjectName(QStringLiteral("Early"));
  project.UpdateTimeEnd();
  project.GetMarkerObjectsArray(markers);
  // The same array is passed again and holds 4 entries, not 6: the call replaces the old content.
  ASSERT_EQ(markers.size(), 4u);
  EXPECT_EQ(markers[1].ObjectName, QStringLiteral("Early"));
  // A code is the object type times 1000 plus the object's id, and ids count from 1 within each
  // type.
  EXPECT_EQ(markers[1].ObjectCode, otText * 1000 + 1);
  EXPECT_EQ(markers[1].ObjectTime, 3000);
  EXPECT_EQ(markers[2].ObjectName, QStringLiteral("Late"));
  EXPECT_EQ(markers[2].ObjectCode, otShape * 1000 + 1);
  EXPECT_EQ(markers[3].ObjectCode, 1000000);
  EXPECT_EQ(markers[3].ObjectTime, 11999);  // the project end, 1 ms short of the last end

  EXPECT_EQ(project.GetMarkerTime(0), 0);
  EXPECT_EQ(project.GetMarkerTime(1000000), 11999);
  EXPECT_EQ(project.GetMarkerTime(otText * 1000 + 1), 3000);
  // A code that leads to no marker gives 0, the same time as the beginning. The negative and the
  // very large code below must end there too.
  EXPECT_EQ(project.GetMarkerTime(otShape * 1000 + 2), 0);  // an object that is no marker
  EXPECT_EQ(project.GetMarkerTime(otImage * 1000 + 1), 0);  // nothing of that kind
  EXPECT_EQ(project.GetMarkerTime(-2001), 0);
  EXPECT_EQ(project.GetMarkerTime(999999999), 0);
}

TEST_F(HTMLDataTest, AnIdOf1000OrMoreNeverTakesTheCodeOfAnotherObject) {
  TKProject project;
  // Shape 1005 would be 2 × 1000 + 1005 = 3005, the code of image 5.
  TKObject* shape = At(project.AddShape(), 5000, 6000);
  shape->SetObjectId(1005);
  shape->SetMarker(true);
  TKMarkerObjectsArray markers;
  project.GetMarkerObjectsArray(markers);
  // The marked shape is left out altogether, so only the two fixed entries remain.
  EXPECT_EQ(markers.size(), 2u);
  EXPECT_EQ(project.GetMarkerTime(3005), 0);

  project.Objects.push_back(CreateObjectOfType(&project, otImage));
  TKObject* image = At(project.Objects.back().get(), 7000, 8000);
  image->SetObjectId(5);
  image->SetMarker(true);
  // Ids below 1000 keep their codes; the code resolves to the image alone.
  TKObject* kept = At(project.AddText(), 2000, 3000);
  // 999 is the largest id that stays inside the block of 1000 codes of its type.
  kept->SetObjectId(999);
  kept->SetMarker(true);
  project.GetMarkerObjectsArray(markers);
  ASSERT_EQ(markers.size(), 4u);
  EXPECT_EQ(markers[1].ObjectCode, otText * 1000 + 999);
  EXPECT_EQ(markers[2].ObjectCode, 3005);
  EXPECT_EQ(markers[2].ObjectTime, 7000);
  EXPECT_EQ(project.GetMarkerTime(3005), 7000);
  EXPECT_EQ(project.GetMarkerTime(otText * 1000 + 999), 2000);
  // A negative id from a damaged file is no target either.
  kept->SetObjectId(-1);
  project.GetMarkerObjectsArray(markers);
  // The text drops out and the image stays between the two fixed entries.
  EXPECT_EQ(markers.size(), 3u);
}

TEST_F(HTMLDataTest, ThePageDataHoldsEveryClickAreaSpanAndVideoActionInTheRange) {
  TKProject project;
  EXPECT_EQ(project.GetHTMLDataInteractivity(0, 30000, ToVideo), QString());

  // A: moved over three keyframes, each with an action of its own.
  TKObject* a = At(project.AddShape(), 0, 10000);
  // With the border left on, the area would be wider than the size set below and the corners would
  // not match.
  a->Transformations()[0].Properties->GetProperty(ptBackgroundBorder)->SetChecked(false);  // on in a new shape
  a->AddNewTransformation(4000);
  a->AddNewTransformation(7000);
  // A keyframe's area begins when its animation has ended, and the area before it ends when that
  // animation starts. With keyframes at 4000 and 7000 lasting 500 and 1000 ms, the spans are 0 to
  // 3500, 4000 to 6000 and 7000 to 10000.
  a->Transformations()[1].AnimateDuration = 500;
  a->Transformations()[2].AnimateDuration = 1000;
  // The left edge is 102 - 99 = 3, halved and shifted to 321.5, written as 322; the right edge is
  // 201, which gives 420.5, written as 420. Halves therefore go to the even number, and a plain
  // rounding up would break the expected text.
  Place(a, 0, {102, -50}, {198, 100});
  Place(a, 1, {-101, 61}, {198, 100});
  // The scale applies to the size: 100 × 50 at scale 2 covers 200 × 100 on the canvas, which is
  // 100 × 50 in the video.
  Place(a, 2, {0, 0}, {100, 50}, 2);
  Click(a, 0, 1, 0, 0);
  // The text that owns this code is added further down; the code is looked up when the data is
  // written, not when it is set.
  Click(a, 1, 0, 1, 2)->SetMarkerCode(otText * 1000 + 1);
  TKPropInteractivity* link = Click(a, 2, 1, 2, 3);
  link->SetURL(QStringLiteral("https://example.org/a?q=\"x\"&r=</script>ü"));
  link->SetWindow(2);
  // B: a border widens the area; its second keyframe is no click area.
  TKObject* b = At(project.AddShape(), 2000, 5000);
  // The time counts from the object's start, so this keyframe lies at 4000 in the project and the
  // first area ends at 3500, where the animation begins.
  b->AddNewTransformation(2000);
  Place(b, 0, {-300, -200}, {50, 40});
  Click(b, 0, 0, 2, 1);
  auto* border = b->Transformations()[0].Properties->Get<TKPropBackgroundBorder>(ptBackgroundBorder);
  border->SetChecked(true);
  border->SetThickness(4);
  // The area grows by 3 on each side, equal to 4 / 2 + 1. Its left edge is -300 - 25 - 3 = -328,
  // which becomes 156 in the video.
  border->SetInflate(1);
  // C: after the range.
  Click(At(project.AddShape(), 17000, 22000), 0, 1, 0, 1);
  TKObject* chapter = At(project.AddText(), 6000, 9000);
  chapter->SetMarker(true);

  // Video actions are written in the order of the objects, not by time, so these are added out of
  // order on purpose. The one with action 0 below is not written at all.
  At(project.AddVideoAction(), 10000, 20000);
  Action(project.Objects.back().get(), 1);
  At(project.AddVideoAction(), 4000, 6000);
  Action(project.Objects.back().get(), 2)->SetMarkerCode(1000000);
  At(project.AddVideoAction(), 0, 2000);
  Action(project.Objects.back().get(), 3)->SetURL(QStringLiteral("javascript:alert(1)"));
  At(project.AddVideoAction(), 2000, 4000);
  Action(project.Objects.back().get(), 0);
  At(project.AddVideoAction(), 6000, 8000);
  TKPropVideoAction* mail = Action(project.Objects.back().get(), 3);
  // The spaces around the link must be gone in the output.
  mail->SetURL(QStringLiteral(" mailto:someone@example.org "));
  mail->SetWindow(0);
  project.UpdateTimeEnd();
  ASSERT_EQ(project.TimeEnd(), 21999);

  // All times are shifted by the range start of 1000, and spans are cut to the range: the first
  // area runs from 0 to 3500 - 1000 = 2500. Jump times are shifted but not cut, so the project end
  // gives 21999 - 1000 = 20999 although the range is only 15000 long.
  const QString expected = QStringLiteral(
      R"("clickareas":[)"
      R"({"x1":322,"y1":130,"x2":420,"y2":130,"x3":420,"y3":180,"x4":322,"y4":180,)"
      R"("timestart":0,"timeend":2500,"hand":1,"event":0,"action":0},)"
      R"({"x1":220,"y1":186,"x2":319,"y2":186,"x3":319,"y3":236,"x4":220,"y4":236,)"
      R"("timestart":3000,"timeend":5000,"hand":0,"event":1,"action":2,"gototime":5000},)"
      R"({"x1":270,"y1":155,"x2":370,"y2":155,"x3":370,"y3":205,"x4":270,"y4":205,)"
      R"("timestart":6000,"timeend":9000,"hand":1,"event":2,"action":3,)"
      R"("url":"https://example.org/a?q=\"x\"\u0026r=\u003c/script\u003e\u00fc","window":2},)"
      R"({"x1":156,"y1":68,"x2":184,"y2":68,"x3":184,"y3":92,"x4":156,"y4":92,)"
      R"("timestart":1000,"timeend":2500,"hand":0,"event":2,"action":1}],)"
      R"("videoactions":[{"time":14000,"action":1},{"time":4000,"action":2,"gototime":20999},)"
      R"({"time":0,"action":3,"url":"","window":1},{"time":6000,"action":3,"url":"mailto:someone@example.org","window":0}])");
  // Wherever the playhead stands, each span keeps the corners of its own keyframe.
  for (const int32_t playhead : {0, 4200, 8000, 15000}) {
    SCOPED_TRACE(playhead);
    project.SetTimePosition(playhead);
    EXPECT_EQ(project.GetHTMLDataInteractivity(1000, 16000, ToVideo).toStdString(), expected.toStdString());
  }
}

TEST_F(HTMLDataTest, AVideoActionCountsAtTheMiddleOfItsSpan) {
  TKProject project;
  At(project.AddVideoAction(), 10000, 20000);
  Action(project.Objects.back().get(), 1);
  // The middle of 10000 to 20000 is 15000, exactly the end of the range, and still counts: the end
  // is inclusive.
  EXPECT_EQ(project.GetHTMLDataInteractivity(0, 15000, ToVideo).toStdString(),
            R"("videoactions":[{"time":15000,"action":1}])");
  // This range overlaps the last 4000 ms of the span, but the middle lies before it, so nothing is
  // written.
  EXPECT_EQ(project.GetHTMLDataInteractivity(16000, 30000, ToVideo), QString());
  // Click areas outside the range give nothing either.
  TKObject* shape = At(project.AddShape(), 0, 5000);
  Click(shape, 0, 1, 0, 1);
  EXPECT_EQ(project.GetHTMLDataInteractivity(16000, 30000, ToVideo), QString());
  // A span that ends at 5000 is out for a range from 5001 and in for one from 5000, so a single
  // shared millisecond is enough.
  EXPECT_EQ(shape->GetHTMLDataInteractivity(5001, 9000, ToVideo), QString());
  EXPECT_FALSE(shape->GetHTMLDataInteractivity(5000, 9000, ToVideo).isEmpty());
}

TEST_F(HTMLDataTest, OnlyLinksAPageMayFollowAreWritten) {
  struct TRow {
    const char16_t* URL;
    const char* Written;
  } rows[] = {
      {u"https://example.org/", R"("https://example.org/")"},
      {u"HTTP://EXAMPLE.ORG/", R"("HTTP://EXAMPLE.ORG/")"},
      {u"mailto:a@b.c", R"("mailto:a@b.c")"},
      {u"http://пример.рф/\u2028x", R"("http://\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444/\u2028x")"},
      {u"http://a/\"</script><script>x()//", R"("http://a/\"\u003c/script\u003e\u003cscript\u003ex()//")"},
      {u"http://a/\\\n\t\x01", R"("http://a/\\\n\t\u0001")"},
      {u"javascript:alert(1)", R"("")"},
      {u"java\nscript:alert(1)", R"("")"},
      {u"file:///etc/passwd", R"("")"},
      {u"data:text/html,x", R"("")"},
      {u"//example.org/", R"("")"},
      {u"", R"("")"},
  };
  TKProject project;
  TKObject* action = At(project.AddVideoAction(), 0, 2000);
  for (const TRow& row : rows) {
    SCOPED_TRACE(QString::fromUtf16(row.URL).toStdString());
    // One action serves all rows, each replacing the URL of the row before. Its span of 0 to 2000
    // puts the time at 1000 throughout.
    Action(action, 3)->SetURL(QString::fromUtf16(row.URL));
    const QString text = project.GetHTMLDataInteractivity(0, 2000, ToVideo);
    const QString expected = QStringLiteral(R"("videoactions":[{"time":1000,"action":3,"url":)") +
                             QString::fromUtf8(row.Written) + QStringLiteral(R"(,"window":1}])");
    EXPECT_EQ(text.toStdString(), expected.toStdString());
    // Whatever the URL, the data stays within ASCII.
    for (const QChar c : text) EXPECT_LT(c.unicode(), 0x7F);
  }
}

namespace {

// Stands in for the image kind: loads a file when it exists.
class TFakeImage : public TKObject {
public:
  using TKObject::TKObject;
  // A false result leaves the object without a name or size, and the import must then drop it.
  bool LoadMedia(const QString& AFileName, int& AWidth, int& AHeight, const QString&) override {
    if (!QFileInfo::exists(AFileName)) return false;
    // The name is kept without its folder, which is what the test compares.
    SetMediaName(QFileInfo(AFileName).fileName());
    AWidth = 64;
    AHeight = 48;
    return true;
  }
};

// Makes images only and answers null for other types, which this import does not need.
std::unique_ptr<TKObject> CreateFake(TKProject* AProject, TKObjectType AType) {
  if (AType != otImage) return nullptr;
  return std::make_unique<TFakeImage>(AProject, AType);
}

}  // namespace

TEST_F(HTMLDataTest, ScreenshotsFollowEachOtherFromThePlayheadInOneUndoStep) {
  // The factory must be in place before the import creates its first image.
  SetObjectFactory(&CreateFake);
  TKProject project;
  project.History_Init();
  QTemporaryDir dir;
  // The files stay empty: the fake image looks only at whether a file exists.
  auto file = [&](const char* AName) {
    const QString path = dir.filePath(QString::fromLatin1(AName));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
  };
  // An empty list must not open an undo group, or the user would get an undo step that changes
  // nothing.
  const int32_t group = project.m_Undo_GroupIndex;
  project.ImportScreenshots({});
  EXPECT_TRUE(project.Objects.empty());
  EXPECT_EQ(project.m_Undo_GroupIndex, group);

  TKScreenShotsArray shots;
  shots.append({100, file("one.png")});
  // The missing file gives no object and leaves no gap: "two.png" follows directly after
  // "one.png".
  shots.append({200, dir.filePath(QStringLiteral("missing.png"))});
  shots.append({300, file("two.png")});
  shots.append({400, file("three.png")});
  project.ImportScreenshots(shots);
  ASSERT_EQ(project.Objects.size(), 3u);
  EXPECT_EQ(project.Objects[0]->MediaName(), QStringLiteral("one.png"));
  EXPECT_EQ(project.Objects[1]->MediaName(), QStringLiteral("two.png"));
  EXPECT_EQ(project.Objects[2]->MediaName(), QStringLiteral("three.png"));
  EXPECT_EQ(project.Objects[0]->TimeStart(), 0);
  // Each picture starts 33 ms after the end of the one before, snapped to a frame; the times in
  // the list, 100 to 400, play no part. The literal 5033 beside the formula also pins down
  // SnapToFrame, which would otherwise stand on both sides of the comparison.
  EXPECT_EQ(project.Objects[1]->TimeStart(), SnapToFrame(5000 + 33));
  EXPECT_EQ(project.Objects[1]->TimeStart(), 5033);
  EXPECT_EQ(project.Objects[2]->TimeStart(), SnapToFrame(project.Objects[1]->TimeEnd() + 33));
  EXPECT_EQ(project.Objects[2]->TimeStart(), 10067);
  EXPECT_EQ(project.TimeEnd(), project.Objects[2]->TimeEnd() - 1);
  // The import starts at the playhead but does not move it.
  EXPECT_EQ(project.TimePosition(), 0);
  EXPECT_TRUE(project.Modified());

  // One undo step takes all three away.
  ASSERT_TRUE(project.History_CanUndo());
  project.History_Undo();
  EXPECT_TRUE(project.Objects.empty());
}
