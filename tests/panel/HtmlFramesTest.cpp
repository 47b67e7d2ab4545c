// The frames of the exported HTML5 page on the real property pages: the marker list both frames
// offer, the rows each action shows, what a change stores, repaints and records, a stored code of
// a former marker, a URL beyond ASCII, and the "HTML Marker" box that makes an object a marker.

#include <QComboBox>
#include <QLineEdit>

#include "PanelFixture.h"
#include "editor/UKScene.h"
#include "editor/UKTimeline.h"
#include "model/UKObject.h"
#include "panel/UKFramePropHTMLMarker.h"
#include "panel/UKFramePropInteractivity.h"
#include "panel/UKFramePropVideoAction.h"
#include "panel/UKMarkerList.h"
#include "platform/Xml.h"
#include "properties/UKPropInteractivity.h"
#include "properties/UKPropVideoAction.h"
#include "uikit/UKWidgets.h"

namespace {

// Checks the frames for click areas, video actions and markers by changing their widgets and
// looking at the property, the undo list and the paint events that follow. The fixture starts with
// one object selected; tests add markers through Marker() and then call Reshow(), because the list
// of markers is built when a frame is filled. A marker is stored as a number, type * 1000 + id,
// with 0 for the beginning and MarkerCodeEnd for the end. Changes to the click area and the video
// action are undo steps, while the marker tick only marks the project modified.
class THtmlFramesTest : public TPanelObjectTest {
protected:
  void SetUp() override {
    TPanelObjectTest::SetUp();
    Start();
  }
  TFramePropInteractivity* Interactivity() const { return Frame<TFramePropInteractivity>(ptInteractivity); }
  TKPropInteractivity* Clicks() const { return Prop<TKPropInteractivity>(ptInteractivity); }
  // A shape flagged as marker, starting at AStart ms.
  TKObject* Marker(int AStart) {
    TKObject* o = project->AddShape();
    o->SetTimeStartField(AStart);
    o->SetTimeEnd(AStart + 1000);
    o->SetMarker(true);
    // The caption of the "End" entry shows the project's end, which has to take in the new
    // object's end.
    project->UpdateTimeEnd();
    return o;
  }
  static QStringList Items(const QComboBox* AList) {
    QStringList items;
    for (int i = 0; i < AList->count(); ++i) items << AList->itemText(i);
    return items;
  }
  // Paint events the timeline gets while the queued ones run.
  int TimelinePaints(const std::function<void()>& AAct) {
    // Paints already queued by earlier set-up are delivered first, so that they aren't counted as
    // caused by AAct.
    QApplication::processEvents();
    int paints = 0;
    TEventCounter counter(QEvent::Paint, paints);
    editor->Timeline->installEventFilter(&counter);
    // Widgets only queue their repaints here, so the events have to run once more while the filter
    // is still installed.
    AAct();
    QApplication::processEvents();
    editor->Timeline->removeEventFilter(&counter);
    return paints;
  }
  // Counts events of one type on the widget it filters and returns false, so the widget still
  // handles them. It holds a reference to the caller's counter, which therefore has to outlive it.
  class TEventCounter : public QObject {
  public:
    TEventCounter(QEvent::Type AType, int& ACount) : FType(AType), FCount(ACount) {}
    bool eventFilter(QObject*, QEvent* AEvent) override {
      if (AEvent->type() == FType) ++FCount;
      return false;
    }

  private:
    QEvent::Type FType;
    int& FCount;
  };
};

TEST_F(THtmlFramesTest, TheMarkerListRunsFromBeginningToEndWithMarkersByTime) {
  TFramePropInteractivity* f = Interactivity();
  ASSERT_TRUE(f);
  // Selects the last entry, so the index check below can't be met by a list that merely stands at
  // its first entry.
  Clicks()->SetMarkerCode(MarkerCodeEnd);
  Reshow();
  const int end = project->TimeEnd();
  EXPECT_EQ(Items(f->cbmarker),
            (QStringList{QStringLiteral("[00:00] Beginning"), MarkerCaption(end, QStringLiteral("End"))}));
  EXPECT_EQ(f->cbmarker->currentIndex(), 1);
  EXPECT_EQ(f->cbmarker->currentData().toInt(), MarkerCodeEnd);

  // The later marker is added first, so creation order and time order differ. 6000000 ms is 100
  // minutes and reads 100:00, without rolling over into hours; 75500 ms is 75.5 seconds and reads
  // 01:15, the half second being dropped.
  TKObject* late = Marker(6000000);
  TKObject* early = Marker(75500);
  Reshow();
  const QStringList items = Items(f->cbmarker);
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[1], QStringLiteral("[01:15] ") + early->ObjectName());
  EXPECT_EQ(items[2], QStringLiteral("[100:00] ") + late->ObjectName());
  EXPECT_EQ(items[3], MarkerCaption(project->TimeEnd(), QStringLiteral("End")));
  EXPECT_EQ(f->cbmarker->itemData(1).toInt(), int(early->ObjectType()) * 1000 + early->ObjectId());
  EXPECT_EQ(f->cbmarker->itemData(3).toInt(), MarkerCodeEnd);
}

TEST_F(THtmlFramesTest, EachActionShowsTheRowsItNeeds) {
  TFramePropInteractivity* f = Interactivity();
  TKObject* action = project->AddVideoAction();
  Select(action);
  auto* v = dynamic_cast<TFramePropVideoAction*>(Panel->Frame(otVideoAction, ptVideoAction));
  ASSERT_TRUE(f && v);
  // Action 3 needs the URL row, 2 the marker row, 1 and 0 neither. Each case differs from the one
  // before, since setCurrentIndex signals nothing when the index stays the same.
  struct TCase {
    int Action;
    bool Url, Marker;
  } cases[] = {{3, true, false}, {1, false, false}, {2, false, true}, {0, false, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Action);
    f->cbaction->setCurrentIndex(c.Action);
    // isHidden() reports the row's own flag, so it also works for the shape's frame while the
    // video action is the selected object.
    EXPECT_EQ(!f->purl->isHidden(), c.Url);
    EXPECT_EQ(!f->pmarker->isHidden(), c.Marker);
    v->cbaction->setCurrentIndex(c.Action);
    EXPECT_EQ(!v->purl->isHidden(), c.Url);
    EXPECT_EQ(!v->pmarker->isHidden(), c.Marker);
  }
}

TEST_F(THtmlFramesTest, AClickAreaChangeIsAStepAndRepaintsNothing) {
  TFramePropInteractivity* f = Interactivity();
  ASSERT_TRUE(f);
  TKObject* target = Marker(2000);
  Reshow();
  // Taken after the marker was added, so adding it can't count as a step of the frame.
  base = project->m_Undo_List.size();
  int repaints = 0;
  // The connection ends with guard, which is destroyed before the counter that the lambda refers
  // to.
  QObject guard;
  QObject::connect(editor->Scene, &TKScene::RepaintRequested, &guard, [&] { ++repaints; });
  const int paints = TimelinePaints([&] {
    f->cbevent->setCurrentIndex(2);
    f->cbaction->setCurrentIndex(2);
    // Entry 0 is the beginning, so the only marker is at 1 and the end at 2.
    f->cbmarker->setCurrentIndex(1);
  });
  EXPECT_EQ(repaints, 0);
  EXPECT_EQ(paints, 0);
  EXPECT_EQ(Clicks()->Event(), 2);
  EXPECT_EQ(Clicks()->Action(), 2);
  EXPECT_EQ(Clicks()->MarkerCode(), int(target->ObjectType()) * 1000 + target->ObjectId());
  // Three changes in a row on the same frame are gathered into a single step, and undoing it takes
  // the action back to 1.
  EXPECT_EQ(Steps(), 1u);
  EXPECT_EQ(project->m_Undo_List.back()->UType, undoInteractivity);
  project->History_Undo();
  EXPECT_EQ(Prop<TKPropInteractivity>(ptInteractivity)->Action(), 1);
}

TEST_F(THtmlFramesTest, AVideoActionChangeRepaintsTheTimelineAndIsAStep) {
  TKObject* action = project->AddVideoAction();
  // The fixture's object is what Prop reads from, so it has to be the video action and no longer
  // the object from Start().
  object = action;
  Select(action);
  auto* v = Frame<TFramePropVideoAction>(ptVideoAction);
  ASSERT_TRUE(v);
  base = project->m_Undo_List.size();
  const int paints = TimelinePaints([&] { v->cbaction->setCurrentIndex(1); });
  EXPECT_GT(paints, 0);
  EXPECT_EQ(Prop<TKPropVideoAction>(ptVideoAction)->Action(), 1);
  EXPECT_EQ(Steps(), 1u);
  EXPECT_EQ(project->m_Undo_List.back()->UType, undoVideoAction);
}

TEST_F(THtmlFramesTest, TheCodeOfAFormerMarkerStaysUntilAMarkerIsChosen) {
  TFramePropInteractivity* f = Interactivity();
  ASSERT_TRUE(f);
  TKObject* target = Marker(3000);
  const int code = int(target->ObjectType()) * 1000 + target->ObjectId();
  Clicks()->SetAction(2);
  Clicks()->SetMarkerCode(code);
  // The object stays in the project but leaves the marker list, so the stored code no longer
  // matches an entry and the box shows index -1.
  target->SetMarker(false);
  Reshow();
  EXPECT_EQ(f->cbmarker->currentIndex(), -1);
  // Changing another field must not write the empty selection back: the code has to survive until
  // an entry is picked.
  f->cbevent->setCurrentIndex(1);
  EXPECT_EQ(Clicks()->Event(), 1);
  EXPECT_EQ(Clicks()->MarkerCode(), code);
  f->cbmarker->setCurrentIndex(0);
  EXPECT_EQ(Clicks()->MarkerCode(), 0);
}

TEST_F(THtmlFramesTest, AUrlBeyondAsciiIsStoredAndSavedAsTyped) {
  TFramePropInteractivity* f = Interactivity();
  ASSERT_TRUE(f);
  // The escapes keep the source independent of its encoding. The text mixes Latin and Japanese
  // characters in both path and query, so a conversion to a narrow character set or to percent
  // codes would show.
  const QString url = QStringLiteral("https://example.org/stra\u00dfe/\u65e5\u672c?q=\u00e9t\u00e9");
  f->cbaction->setCurrentIndex(3);
  f->edurl->setText(url);
  EXPECT_EQ(Clicks()->URL(), url);
  TXmlDocument doc;
  Clicks()->SaveToXML(doc.CreateRoot(QStringLiteral("Project")));
  TXmlDocument back;
  ASSERT_TRUE(back.LoadFromXML(doc.SaveToXML()));
  // A separate property does the reading, so its URL can only come from the parsed text and not
  // from the one that was saved.
  TKPropInteractivity read;
  read.OpenFromXML(back.DocumentElement().ChildNode(QStringLiteral("Property")), false);
  EXPECT_EQ(read.URL(), url);
  Reshow();
  EXPECT_EQ(f->edurl->text(), url);
}

TEST_F(THtmlFramesTest, TickingHtmlMarkerListsTheObjectAndMarksTheProjectModified) {
  auto* m = Frame<TFramePropHTMLMarker>(ptHTMLMarker);
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->edMarker->isChecked());
  project->SetModified(false);
  base = project->m_Undo_List.size();
  m->edMarker->click();
  EXPECT_TRUE(object->Marker());
  EXPECT_TRUE(project->Modified());
  // Ticking the box is not undoable, yet it has to mark the project modified, or the change could
  // be lost on closing.
  EXPECT_EQ(Steps(), 0u);
  Reshow();
  const QStringList items = Items(Interactivity()->cbmarker);
  // The caption is built from the object's start time and name, the same way the list builds it;
  // on failure the whole list is printed.
  EXPECT_TRUE(items.contains(MarkerCaption(object->TimeStart(), object->ObjectName()))) << items.join('|').toStdString();
}

}  // namespace
