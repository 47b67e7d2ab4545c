// Pasting objects from the in-application clipboard: where they land, what they are called, the
// media files that come along into another project, and what a cut does to the source.

#include <QDir>
#include <QRegularExpression>

#include "EditFixture.h"

namespace {

// A video kind that tells which media it was asked to open.
class TOpeningVideo final : public TKObject {
public:
  // The name takes its number from the object's id, so a video made here reads like "Video 1".
  TOpeningVideo(TKProject* AProject) : TKObject(AProject, otVideo) {
    SetObjectName(QStringLiteral("Video ") + QString::number(ObjectId()));
  }
  // The three names are joined with bars, and an empty one leaves its place open: a clip with
  // media and sound but no cursor file is recorded as "media||audio". Returning true reports the
  // media as opened without any real file being decoded.
  bool OpenMedia() override {
    Opened << MediaName() + QLatin1Char('|') + CursorName() + QLatin1Char('|') + AudioName();
    return true;
  }
  // Static, because the clips are created through the object factory and the test has no handle on
  // them beforehand. All instances write to this one list, so it has to be cleared before the step
  // under test.
  static inline QStringList Opened;
};

// Works with two projects: the one from the base fixture, and a second that serves as paste target
// or as source.
class PasteTest : public TEditTest {
protected:
  void SetUp() override {
    TEditTest::SetUp();
    other = std::make_unique<TKProject>();
    TOpeningVideo::Opened.clear();
  }
  void TearDown() override {
    // The second project goes before the base fixture takes down what it set up earlier. A test
    // may already have reset it, which makes this a no-op.
    other.reset();
    TEditTest::TearDown();
  }
  // What the main window's Copy and Cut commands put into the clipboard.
  void CopyFrom(TKProject& AProject, const QList<TKObject*>& AObjects, bool ACut) {
    // Entries, cut flag and source project are put in place before the copy fills the clipboard.
    // The old selection is dropped first, since otherwise objects selected earlier would come
    // along with the requested ones.
    AppClipboard.Objects.clear();
    AppClipboard.IsCut = ACut;
    AppClipboard.Project = &AProject;
    AProject.UnSelectAll();
    for (TKObject* o : AObjects) o->SetMultiSelect(true);
    AProject.CopyMultiSelect();
  }
  // Sorted by name, so that two listings taken at different times can be compared directly.
  static QStringList Files(const TKProject& AProject) {
    return QDir(AProject.TempFolder).entryList(QDir::Files, QDir::Name);
  }
  std::unique_ptr<TKProject> other;
};

TEST_F(PasteTest, CopiesLandAtThePlayheadWithNewIdsNamesAndTracks) {
  TKObject* a = Add(otShape, 10000, 12000, 5);
  TKObject* b = Add(otShape, 12500, 16000, 7);
  TKObject* clip = Add(otVideo, 11000, 13000, 6);
  clip->SetMediaName(QStringLiteral("m1_7_clip.mp4"));
  ASSERT_TRUE(WriteBytes(project->TempFolder + clip->MediaName(), "video"));
  project->UpdateTimeEnd();
  project->History_Init();
  CopyFrom(*project, {a, b, clip}, false);
  EXPECT_EQ(AppClipboard.StartTime, 10000);
  // The earliest copied start, 10000, lands on the playhead at 3000, so everything moves by -7000:
  // 12500 to 16000 becomes 5500 to 9000, and the clip's 11000 to 13000 becomes 4000 to 6000.
  project->SetTimePosition(3000);
  const QStringList files = Files(*project);
  QString first;
  ExpectUndoRedo([&] {
    const TKObject* r = project->PasteObjectsFromClipboard();
    // Only the name leaves the lambda. The copies are looked up again by index afterwards, so no
    // check depends on a pointer from before the undo and redo.
    first = r ? r->ObjectName() : QString();
  });
  ASSERT_EQ(project->Objects.size(), 6u);
  TKObject* pa = project->Objects[3].get();
  TKObject* pb = project->Objects[4].get();
  TKObject* pclip = project->Objects[5].get();
  EXPECT_EQ(first, pa->ObjectName());
  EXPECT_EQ(Spans(*project)[3], (std::array<int32_t, 3>{3000, 5000, 0}));
  // Tracks follow the order of the copies, not the source tracks 5, 7 and 6. This one gets track 1
  // although track 0 is free again from 5000.
  EXPECT_EQ(Spans(*project)[4], (std::array<int32_t, 3>{5500, 9000, 1}));
  EXPECT_EQ(Spans(*project)[5], (std::array<int32_t, 3>{4000, 6000, 2}));
  // Numbers run per kind: two shapes exist, so the copies become 3 and 4, while the single video
  // is followed by 2.
  EXPECT_EQ(pa->ObjectName(), "Shape 3");
  EXPECT_EQ(pb->ObjectName(), "Shape 4");
  EXPECT_EQ(pclip->ObjectName(), "Video 2");
  // Into its own project a clip shares its media file: nothing is copied.
  EXPECT_EQ(pclip->MediaName(), clip->MediaName());
  EXPECT_EQ(Files(*project), files);
  // A copy can be pasted again; the clipboard keeps its entries.
  EXPECT_EQ(AppClipboard.Objects.size(), 3);
  project->SetTimePosition(20000);
  EXPECT_NE(project->PasteObjectsFromClipboard(), nullptr);
  EXPECT_EQ(project->Objects.size(), 9u);
  // The clip is the last copy and started 1000 after the earliest object, hence 20000 + 1000.
  EXPECT_EQ(project->Objects.back()->TimeStart(), 21000);
}

TEST_F(PasteTest, IntoAnotherProjectTheMediaFilesComeAlong) {
  SetObjectFactory([](TKProject* AProject, TKObjectType AType) -> std::unique_ptr<TKObject> {
    if (AType != otVideo) return nullptr;
    return std::make_unique<TOpeningVideo>(AProject);
  });
  TKObject* clip = Add(otVideo, 1000, 4000, 0);
  // The name carries blanks at both ends while the file on disk has none, so the content check
  // after the paste passes only if they are trimmed on the way.
  clip->SetMediaName(QStringLiteral(" m1_5_screen.qvf "));
  clip->SetCursorName(QStringLiteral("m1_5_screen.qcf"));
  clip->SetAudioName(QStringLiteral("m1_5_sound.m4a"));
  ASSERT_TRUE(WriteBytes(project->TempFolder + "m1_5_screen.qvf", "screen"));
  ASSERT_TRUE(WriteBytes(project->TempFolder + "m1_5_screen.qcf", "cursor"));
  ASSERT_TRUE(WriteBytes(project->TempFolder + "m1_5_sound.m4a", "sound"));
  // Both of a second clip's files end in ".m4a": the names made in one millisecond must differ.
  TKObject* twin = Add(otVideo, 2000, 3000, 1);
  twin->SetMediaName(QStringLiteral("m2_5_a.m4a"));
  twin->SetAudioName(QStringLiteral("m2_5_b.m4a"));
  ASSERT_TRUE(WriteBytes(project->TempFolder + "m2_5_a.m4a", "first"));
  ASSERT_TRUE(WriteBytes(project->TempFolder + "m2_5_b.m4a", "second"));
  Add(otVideo, 0, 1000, 2, other.get());  // the target already has Video 1

  CopyFrom(*project, {clip, twin}, false);
  other->SetTimePosition(500);
  other->History_Init();
  TOpeningVideo::Opened.clear();
  TKObject* pasted = other->PasteObjectsFromClipboard();
  ASSERT_NE(pasted, nullptr);
  ASSERT_EQ(other->Objects.size(), 3u);
  EXPECT_EQ(pasted->ObjectId(), 2);
  // The new name starts with the pasted object's id, here 2, followed by a number that is
  // captured. The first clip's three files can share that number because their extensions differ.
  const QRegularExpression named(QStringLiteral("^m2_(\\d+)\\.qvf$"));
  const QRegularExpressionMatch match = named.match(pasted->MediaName());
  ASSERT_TRUE(match.hasMatch()) << pasted->MediaName().toStdString();
  const QString tick = match.captured(1);
  EXPECT_EQ(pasted->CursorName(), "m2_" + tick + ".qcf");
  EXPECT_EQ(pasted->AudioName(), "m2_" + tick + ".m4a");
  EXPECT_EQ(ReadBytes(other->TempFolder + pasted->MediaName()), "screen");
  EXPECT_EQ(ReadBytes(other->TempFolder + pasted->CursorName()), "cursor");
  EXPECT_EQ(ReadBytes(other->TempFolder + pasted->AudioName()), "sound");
  // Each pasted clip opened its new files last.
  ASSERT_FALSE(TOpeningVideo::Opened.isEmpty());
  // Looks anywhere in the list, because the twin is pasted after this clip and its entry comes
  // last.
  EXPECT_TRUE(
      TOpeningVideo::Opened.contains(pasted->MediaName() + '|' + pasted->CursorName() + '|' + pasted->AudioName()));

  TKObject* pastedTwin = other->Objects[2].get();
  EXPECT_NE(pastedTwin->MediaName(), pastedTwin->AudioName());
  EXPECT_EQ(ReadBytes(other->TempFolder + pastedTwin->MediaName()), "first");
  EXPECT_EQ(ReadBytes(other->TempFolder + pastedTwin->AudioName()), "second");
  EXPECT_EQ(TOpeningVideo::Opened.last(), pastedTwin->MediaName() + "||" + pastedTwin->AudioName());
  // The source keeps its files.
  EXPECT_EQ(ReadBytes(project->TempFolder + "m1_5_screen.qvf"), "screen");
}

TEST_F(PasteTest, AMediaNameThatLeavesItsFolderIsNotCopied) {
  // The file really exists beside the working folder, so an empty target folder shows that the
  // copy was refused and not that the source was missing.
  ASSERT_TRUE(WriteBytes(QDir(project->TempFolder).absoluteFilePath(QStringLiteral("../secret.mp4")), "secret"));
  TKObject* clip = Add(otVideo, 0, 1000, 0);
  clip->SetMediaName(QStringLiteral("../secret.mp4"));
  CopyFrom(*project, {clip}, false);
  TKObject* pasted = other->PasteObjectsFromClipboard();
  ASSERT_NE(pasted, nullptr);
  EXPECT_TRUE(pasted->MediaName().startsWith(QStringLiteral("m1_")));
  EXPECT_TRUE(pasted->MediaName().endsWith(QStringLiteral(".mp4")));
  EXPECT_TRUE(Files(*other).isEmpty());
}

TEST_F(PasteTest, CutAndPasteWithinAProjectIsOneStep) {
  TKObject* a = Add(otShape, 1000, 3000, 0);
  TKObject* b = Add(otShape, 2000, 4000, 1);
  Add(otShape, 0, 9000, 2);
  project->History_Init();
  CopyFrom(*project, {a, b}, true);
  project->SetTimePosition(6000);
  ExpectUndoRedo([&] { project->PasteObjectsFromClipboard(); });
  // The shift is 6000 - 1000 = 5000. The uncut object now comes first in the list, with the two
  // pasted ones behind it.
  const std::vector<std::array<int32_t, 3>> expected = {{0, 9000, 2}, {6000, 8000, 0}, {7000, 9000, 1}};
  EXPECT_EQ(Spans(*project), expected);
  EXPECT_EQ(project->Objects[1]->ObjectName(), "Shape 4");
  // The cut can be pasted once.
  EXPECT_TRUE(AppClipboard.Objects.isEmpty());
  const int32_t group = project->m_Undo_GroupIndex;
  EXPECT_EQ(project->PasteObjectsFromClipboard(), nullptr);
  EXPECT_EQ(project->m_Undo_GroupIndex, group);
}

TEST_F(PasteTest, CutAndPasteIntoAnotherProject) {
  TKObject* a = Add(otShape, 1000, 3000, 0);
  Add(otShape, 0, 9000, 1);
  project->History_Init();
  other->History_Init();
  const QStringList sourceBefore = ObjectsXml(*project);
  CopyFrom(*project, {a}, true);
  // Both pointers refer to the object that the paste removes from its source. They must be moved
  // off it, the selection to the project itself and the hover to null, or they would dangle.
  project->SelectedObject = a;
  project->MouseOverObject = a;
  ASSERT_NE(other->PasteObjectsFromClipboard(), nullptr);
  EXPECT_EQ(other->Objects.size(), 1u);
  EXPECT_EQ(project->Objects.size(), 1u);
  EXPECT_EQ(project->SelectedObject, project.get());
  EXPECT_EQ(project->MouseOverObject, nullptr);
  // A second paste does nothing.
  EXPECT_EQ(other->PasteObjectsFromClipboard(), nullptr);
  EXPECT_EQ(other->Objects.size(), 1u);
  // Each project undoes its own part.
  project->History_Undo();
  EXPECT_EQ(ObjectsXml(*project), sourceBefore);
  EXPECT_EQ(other->Objects.size(), 1u);
  other->History_Undo();
  EXPECT_TRUE(other->Objects.empty());
}

TEST_F(PasteTest, NothingToPasteOpensNoStep) {
  const int32_t group = project->m_Undo_GroupIndex;
  EXPECT_EQ(project->PasteObjectsFromClipboard(), nullptr);
  EXPECT_EQ(project->m_Undo_GroupIndex, group);
  EXPECT_TRUE(project->m_Undo_List.empty());

  // A cut object deleted before the paste is not pasted; the rest is.
  TKObject* a = Add(otShape, 1000, 3000, 0, other.get());
  TKObject* b = Add(otShape, 4000, 5000, 1, other.get());
  CopyFrom(*other, {a, b}, true);
  other->DeleteObject(a);
  TKObject* pasted = project->PasteObjectsFromClipboard();
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(project->Objects.size(), 1u);
  // One object went through the delete, the other through the paste that completed the cut.
  EXPECT_TRUE(other->Objects.empty());

  // Closing the source project empties the clipboard of its objects.
  TKObject* c = Add(otShape, 0, 1000, 0, other.get());
  CopyFrom(*other, {c}, false);
  // The clipboard refers to its source by plain pointer, so the project has to clear that
  // reference when it is destroyed.
  other.reset();
  EXPECT_TRUE(AppClipboard.Objects.isEmpty());
  EXPECT_EQ(AppClipboard.Project, nullptr);
  EXPECT_EQ(project->PasteObjectsFromClipboard(), nullptr);
}

}  // namespace
