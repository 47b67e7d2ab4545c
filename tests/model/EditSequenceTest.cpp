// Scripted edits of projects of fixture objects, each undone and redone: Undo gives back the objects
// as they were before the edit and Redo as they were after it.

#include "EditFixture.h"
#include "properties/UKPropAudio.h"
#include "tests/media/AudioFixtures.h"

namespace {

class EditSequenceTest : public TEditTest {
protected:
  // A video clip from 1,000 to 9,000 ms on track 2 with both transitions and media 0 to 8,000 ms.
  TKObject* AddClip() {
    TKObject* clip = Add(otVideo, 1000, 9000, 2);
    clip->SetMediaName(QStringLiteral("m1_1_clip.mp4"));
    clip->SetMediaEnd(8000);
    clip->TrIn()->SetChecked(true);
    clip->TrOut()->SetChecked(true);
    return clip;
  }
  // The main window's split command.
  void Split(TKObject* AObject, bool AFreeze) {
    project->History_Increment();
    project->SplitObject(AObject, AFreeze);
    project->UpdateTimeEnd();
  }
};

TEST_F(EditSequenceTest, SplitAtThePlayhead) {
  TKObject* clip = AddClip();
  Add(otShape, 0, 20000, 0);
  project->History_Init();
  project->SetTimePosition(3000);
  ExpectUndoRedo([&] { Split(clip, false); });
  ASSERT_EQ(project->Objects.size(), 3u);
  TKObject* front = project->Objects[0].get();
  TKObject* back = project->Objects[2].get();  // painted above every other object
  EXPECT_EQ(front->ObjectName(), "Video 1");
  EXPECT_EQ(back->ObjectName(), "Video 2");
  EXPECT_EQ(back->ObjectId(), 2);
  EXPECT_EQ(Spans(*project)[0], (std::array<int32_t, 3>{1000, 3000, 2}));
  EXPECT_EQ(Spans(*project)[2], (std::array<int32_t, 3>{3000, 9000, 2}));
  EXPECT_FALSE(front->TrOut()->GetChecked());
  EXPECT_TRUE(front->TrIn()->GetChecked());
  EXPECT_FALSE(back->TrIn()->GetChecked());
  EXPECT_TRUE(back->TrOut()->GetChecked());
  EXPECT_EQ(front->MediaEnd(), 2000);
  EXPECT_EQ(back->MediaStart(), 2000);
  EXPECT_EQ(back->MediaName(), front->MediaName());  // one file for both parts
  EXPECT_NE(back->UniqueID, front->UniqueID);
  // One Undo brings back the single clip.
  project->History_Undo();
  ASSERT_EQ(project->Objects.size(), 2u);
  EXPECT_EQ(Spans(*project)[0], (std::array<int32_t, 3>{1000, 9000, 2}));
}

TEST_F(EditSequenceTest, SplitAndFreezeHoldsTheLastFrame) {
  TKObject* clip = AddClip();
  Add(otShape, 10000, 12000, 2);  // in the way of the moved back part
  project->History_Init();
  project->SetTimePosition(3000);
  ExpectUndoRedo([&] { Split(clip, true); });
  ASSERT_EQ(project->Objects.size(), 3u);
  // The front part shows its last frame for 5 s more; the back part follows and leaves the track
  // it would overlap another object on, also after a Redo.
  EXPECT_EQ(Spans(*project)[0], (std::array<int32_t, 3>{1000, 8000, 2}));
  EXPECT_EQ(Spans(*project)[2], (std::array<int32_t, 3>{8000, 14000, 0}));
  EXPECT_EQ(project->Objects[0]->MediaEnd(), 2000);
  EXPECT_EQ(project->TimeEnd(), 13999);
}

TEST_F(EditSequenceTest, SplitAllLeavesTheNewBackPartsAlone) {
  Add(otVideo, 1000, 5000, 0);
  Add(otShape, 2000, 9000, 1);
  Add(otShape, 2800, 4000, 2);  // too close to the playhead
  Add(otShape, 5000, 6000, 3);  // not under it
  project->History_Init();
  project->SetTimePosition(3000);
  ExpectUndoRedo([&] {
    project->History_Increment();
    project->SplitAllObjects();
  });
  const std::vector<std::array<int32_t, 3>> expected = {{1000, 3000, 0}, {2000, 3000, 1}, {2800, 4000, 2},
                                                        {5000, 6000, 3}, {3000, 5000, 0}, {3000, 9000, 1}};
  EXPECT_EQ(Spans(*project), expected);
}

TEST_F(EditSequenceTest, TrimTheProjectsFrontAndEnd) {
  Add(otShape, 500, 1800, 0);   // before the playhead: deleted
  Add(otShape, 1000, 6000, 1);  // cut: the back part moves to 0
  Add(otShape, 3000, 5000, 2);  // moved left
  Add(otShape, 1800, 2200, 3);  // too short to cut: moved and kept at 0 with its length
  project->UpdateTimeEnd();
  project->History_Init();
  project->SetTimePosition(2000);
  // The project end is not part of the undo records: it is checked right after the edit.
  int32_t end = 0;
  ExpectUndoRedo([&] {
    project->History_Increment();
    project->TrimProject(false);
    project->UpdateTimeEnd();
    end = project->TimeEnd();
  });
  const std::vector<std::array<int32_t, 3>> expected = {{0, 4000, 1}, {1000, 3000, 2}, {0, 400, 3}};
  EXPECT_EQ(Spans(*project), expected);
  EXPECT_EQ(end, 5999 - 2000);

  // Trimming the end at 2,500 cuts what runs over and deletes what starts later.
  project->History_Init();
  project->SetTimePosition(2500);
  ExpectUndoRedo([&] {
    project->History_Increment();
    project->TrimProject(true);
    project->UpdateTimeEnd();
    end = project->TimeEnd();
  });
  const std::vector<std::array<int32_t, 3>> trimmed = {{0, 2500, 1}, {1000, 2500, 2}, {0, 400, 3}};
  EXPECT_EQ(Spans(*project), trimmed);
  EXPECT_EQ(end, 2500);  // not below the playhead
}

TEST_F(EditSequenceTest, RepeatedTrimsOfOneObjectAreOneStep) {
  TKObject* o = Add(otShape, 0, 9000, 0);
  project->History_Init();
  const QStringList before = ObjectsXml(*project);
  project->SetTimePosition(8000);
  project->TrimObject(o, true);
  project->SetTimePosition(6000);
  project->TrimObject(o, true);
  project->SetTimePosition(6000);
  project->TrimObject(o, true);  // at its end now: nothing
  EXPECT_EQ(o->TimeEnd(), 6000);
  project->History_Undo();
  EXPECT_EQ(ObjectsXml(*project), before);
  EXPECT_FALSE(project->History_CanUndo());
}

TEST_F(EditSequenceTest, RippleDeleteOfARange) {
  Add(otShape, 0, 3000, 0);
  Add(otVideo, 4000, 10000, 1);
  Add(otShape, 6000, 8000, 2);
  project->UpdateTimeEnd();
  project->History_Init();
  std::vector<int32_t> playheads;
  EditorHooks.SetPlayHead = [&](TKProject* AProject, int32_t ATime) {
    playheads.push_back(ATime);
    AProject->SetTimePosition(ATime);
    return true;
  };
  EditorHooks.TimelineSelection = [](TKProject*, int32_t& AStart, int32_t& AEnd) {
    AStart = 5000;  // given backwards
    AEnd = 2000;
    return true;
  };
  int32_t end = 0;
  ExpectUndoRedo([&] {
    project->DeleteSelection(true);
    end = project->TimeEnd();
  });
  const std::vector<std::array<int32_t, 3>> expected = {{0, 2000, 0}, {3000, 5000, 2}, {2000, 7000, 1}};
  EXPECT_EQ(Spans(*project), expected);
  EXPECT_EQ(playheads, std::vector<int32_t>{2000});
  EXPECT_EQ(end, 6999);

  // Without ripple the gap stays and the playhead goes to the range's start.
  project->History_Init();
  ExpectUndoRedo([&] { project->DeleteSelection(false, 1000, 2500); });
  const std::vector<std::array<int32_t, 3>> kept = {{0, 1000, 0}, {3000, 5000, 2}, {2500, 7000, 1}};
  EXPECT_EQ(Spans(*project), kept);
  EXPECT_EQ(project->TimePosition(), 1000);

  // A range past the end, or none, changes nothing.
  const size_t records = project->m_Undo_List.size();
  project->DeleteSelection(true, 1000, project->TimeEnd() + 1);
  project->DeleteSelection(true, -1, -1);
  EditorHooks.TimelineSelection = nullptr;
  project->DeleteSelection(true);
  EXPECT_EQ(project->m_Undo_List.size(), records);
  EXPECT_EQ(Spans(*project), kept);
}

TEST_F(EditSequenceTest, InsertAndRemoveTimeResolvingOverlaps) {
  Add(otShape, 0, 3000, 0);
  Add(otShape, 4000, 6000, 0);
  Add(otShape, 5000, 9000, 1);
  project->UpdateTimeEnd();
  project->History_Init();
  ExpectUndoRedo([&] { project->InsertTime(3500, 1000); });
  std::vector<std::array<int32_t, 3>> expected = {{0, 3000, 0}, {5000, 7000, 0}, {6000, 10000, 1}};
  EXPECT_EQ(Spans(*project), expected);

  // Removing time as the timeline does: the shifted object that now overlaps leaves its track, and
  // a Redo puts it there again.
  ExpectUndoRedo([&] {
    project->InsertTime(3500, -2500);
    project->CheckAndResolveOverlap();
  });
  expected = {{0, 3000, 0}, {2500, 4500, 2}, {3500, 7500, 1}};
  EXPECT_EQ(Spans(*project), expected);
}

TEST_F(EditSequenceTest, SeparateTheSoundOfAClip) {
  TKObject* clip = AddClip();
  clip->SetMediaStart(500);
  clip->SetMediaOffset(200);
  clip->SetAudioName(QStringLiteral("m1_1_sound.m4a"));
  // The separated sound opens its file.
  ASSERT_TRUE(audio::WriteWav(project->TempFolder + "m1_1_sound.m4a", 44100, 2, false, 44100,
                              [](int64_t, int) { return 1000.0; }));
  auto* volume = dynamic_cast<TKPropAudio*>(clip->AudioV());
  ASSERT_NE(volume, nullptr);
  volume->SetVolume(0.5f);
  volume->SetFadeIN(300);
  volume->SetFadeOUT(400);
  TKObject* shape = Add(otShape, 0, 5000, 0);
  project->History_Init();

  // Nothing for a shape, or for a clip without sound of its own.
  project->SelectedObject = shape;
  project->SeparateAudioVideo();
  EXPECT_EQ(project->Objects.size(), 2u);

  project->SelectedObject = clip;
  project->SetModified(false);
  ExpectUndoRedo([&] { project->SeparateAudioVideo(); });
  ASSERT_EQ(project->Objects.size(), 3u);
  TKObject* clipNow = project->Objects[0].get();
  TKObject* audio = project->Objects[2].get();
  EXPECT_EQ(audio->ObjectType(), otAudio);
  EXPECT_EQ(audio->MediaName(), "m1_1_sound.m4a");
  EXPECT_EQ(audio->TimeStart(), 1000);
  EXPECT_EQ(audio->TimeEnd(), 8500);
  EXPECT_EQ(audio->MediaOffset(), 200);
  EXPECT_EQ(audio->MediaStart(), 500);
  EXPECT_EQ(audio->MediaEnd(), 8000);
  auto* taken = audio->GetPropertyAs<TKPropAudio>(ptAudio, true);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->Volume(), 0.5f);
  EXPECT_EQ(taken->FadeIN(), 300);
  EXPECT_EQ(taken->FadeOUT(), 400);
  EXPECT_TRUE(clipNow->AudioName().isEmpty());
  EXPECT_TRUE(project->Modified());

  project->SelectedObject = clipNow;
  project->SeparateAudioVideo();  // it has none now
  EXPECT_EQ(project->Objects.size(), 3u);
}

}  // namespace
