// Sounds and spoken text, and the sound of video clips: import and adoption of sound files, the
// preview player against the playhead, the export mixdown "ktmp.wav", and the waveform outline.

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "MediaObjectsFixture.h"
#include "media/UAudioPlayer.h"
#include "media/UAudioReader.h"
#include "media/UAudioWaveForm.h"
#include "media/UKAudioExporter.h"
#include "model/UKProject.h"
#include "objects/UKAudioTTS.h"
#include "objects/UKVideo.h"
#include "properties/UKPropAudio.h"
#include "properties/UKPropAudioTTS.h"

namespace {

class AudioObjectTest : public TMediaObjectsTest {
protected:
  // Gives the volume and fades held by the object's first transformation. The tests change them in
  // place through this pointer, which stays the object's own.
  static TKPropAudio* Levels(TKObject* AObject) {
    return AObject->Transformations()[0].Properties->Get<TKPropAudio>(ptAudio);
  }
  // The mean absolute level of the left channel in each 1/30 s frame of a mixdown.
  static std::vector<double> FrameLevels(const QString& AFile) {
    TAudioReader reader;
    EXPECT_TRUE(reader.OpenFile(AFile, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM));
    EXPECT_TRUE(reader.SetFormat(44100, 2, 16));
    const std::vector<int16_t> values = audio::ReadAll(reader);
    std::vector<double> levels;
    // At 44100 Hz a frame of 1/30 s has 1470 samples a channel. Left and right alternate, so a
    // frame takes 2940 values and the left channel is at the even ones. An incomplete frame at the
    // end is left out.
    for (size_t at = 0; at + 1470 * 2 <= values.size(); at += 1470 * 2) {
      double sum = 0;
      for (size_t i = 0; i < 1470; ++i) sum += std::abs(values[at + i * 2]);
      levels.push_back(sum / 1470);
    }
    return levels;
  }
};

}  // namespace

TEST_F(AudioObjectTest, SoundFilesInTheWorkingFolderAreMovedAndOthersCopied) {
  auto project = NewProject();
  const QString folder = project->TempFolder;
  // The microphone and speech files must be in the project's folder before the objects are added,
  // since AddAudioMic and AddAudioTTS are given no path. Three different lengths let the loop
  // below tell the clips apart.
  ASSERT_TRUE(WriteLevel(Home->File("Voice Over (1).wav"), 600, 1000));
  ASSERT_TRUE(WriteLevel(folder + "mic.m4a", 900, 1000));
  ASSERT_TRUE(WriteLevel(folder + "tts.wav", 1200, 1000));
  TKObject* outside = project->AddAudio(Home->File("Voice Over (1).wav"));
  TKObject* mic = project->AddAudioMic();
  auto* tts = dynamic_cast<TKAudioTTS*>(project->AddAudioTTS());
  ASSERT_NE(outside, nullptr);
  ASSERT_NE(mic, nullptr);
  ASSERT_NE(tts, nullptr);
  // The project's copy gets a prefix with two numbers, and the blanks and brackets are gone from
  // the name: "Voice Over (1).wav" ends as "VoiceOver1.wav".
  EXPECT_TRUE(outside->MediaName().contains(QRegularExpression("^m\\d+_\\d+_VoiceOver1\\.wav$")));
  EXPECT_TRUE(QFileInfo::exists(Home->File("Voice Over (1).wav")));
  EXPECT_TRUE(mic->MediaName().endsWith("_mic.m4a"));
  EXPECT_FALSE(QFileInfo::exists(folder + "mic.m4a"));
  EXPECT_TRUE(tts->MediaName().endsWith("_tts.wav"));
  EXPECT_FALSE(QFileInfo::exists(folder + "tts.wav"));
  EXPECT_EQ(tts->ObjectName(), "Text-to-Speech 1");
  for (const auto& [object, ms] : std::vector<std::pair<TKObject*, int>>{{outside, 600}, {mic, 900}, {tts, 1200}}) {
    EXPECT_TRUE(QFileInfo::exists(folder + object->MediaName()));
    EXPECT_EQ(object->MediaEnd(), ms);
    // The bar may differ from the media by one frame of 1/30 s, about 33.3 ms, hence the 34.
    EXPECT_NEAR(object->TimeEnd() - object->TimeStart(), ms, 34);
    EXPECT_TRUE(object->HasAudio());
  }

  TKTTSRecord record;
  record.API = 1;
  tts->SetTextData("  Hello there \n", record);
  EXPECT_EQ(tts->GetText(), "Hello there");
  EXPECT_EQ(tts->Transformations()[0].Properties->Get<TKPropAudioTTS>(ptAudioTTS)->TTSRecord().API, 1);

  // A file that is no sound is refused; a missing media file on reopening leaves no sound.
  ASSERT_TRUE(WriteBytes(Home->File("noise.wav"), "RIFF"));
  EXPECT_EQ(project->AddAudio(Home->File("noise.wav")), nullptr);
  ASSERT_TRUE(QFile::remove(folder + mic->MediaName()));
  EXPECT_FALSE(mic->OpenMedia());
  EXPECT_FALSE(mic->HasAudio());
}

TEST_F(AudioObjectTest, ALongerSpeechReplacesTheOldOneWhichGoesOnlyWithItsLastUser) {
  auto project = NewProject();
  const QString folder = project->TempFolder;
  ASSERT_TRUE(WriteLevel(folder + "tts.wav", 1000, 1000));
  auto* tts = dynamic_cast<TKAudioTTS*>(project->AddAudioTTS());
  ASSERT_NE(tts, nullptr);
  const QString first = tts->MediaName();

  // A copy made by pasting or splitting names the same file.
  TKObject* copy = project->AddShape();
  // A shape is enough as a second user, because what keeps the file alive is that another object
  // names it.
  copy->SetMediaName(first);
  // New speech arrives under the same working name as before. UpdateMedia has to move it in under
  // a fresh name, so the file that the copy names stays untouched.
  ASSERT_TRUE(WriteLevel(folder + "tts.wav", 2500, 1000));
  tts->UpdateMedia(folder + "tts.wav");
  EXPECT_NE(tts->MediaName(), first);
  EXPECT_TRUE(tts->MediaName().endsWith("_tts.wav"));
  EXPECT_TRUE(QFileInfo::exists(folder + first));
  EXPECT_FALSE(QFileInfo::exists(folder + "tts.wav"));
  // The whole new speech plays, draws and exports.
  EXPECT_EQ(tts->MediaEnd(), 2500);
  EXPECT_NEAR(tts->TimeEnd() - tts->TimeStart(), 2500, 34);
  ASSERT_TRUE(tts->HasAudio());
  EXPECT_EQ(tts->Sound().Player()->Duration(), 2500);
  // The peaks arrive some time after the media is opened, so the count is awaited first. There are
  // 60 peaks a second: 2.5 s give 150.
  EXPECT_TRUE(pulse::WaitFor([&] { return tts->Sound().WaveForm()->Count() > 0; }));
  EXPECT_EQ(tts->Sound().WaveForm()->Count(), 150);
  TKAudioExporter exporter;
  exporter.SetTempPath(folder);
  tts->AddAudioToVideoExporter(&exporter);
  ASSERT_TRUE(exporter.Save());
  ASSERT_EQ(exporter.Groups().size(), 1u);
  // 2500 ms at 30 frames a second are 75 frames, so the export covers the new length and not the
  // old 1000 ms.
  EXPECT_EQ(exporter.Groups()[0].FrameEnd, 75u);

  // Once nobody else names it, the replaced file goes.
  const QString second = tts->MediaName();
  // The copy still names the first file, but nobody else names the second one, so this replacement
  // deletes it.
  ASSERT_TRUE(WriteLevel(folder + "tts.wav", 500, 1000));
  tts->UpdateMedia(folder + "tts.wav");
  EXPECT_FALSE(QFileInfo::exists(folder + second));
  EXPECT_EQ(tts->MediaEnd(), 500);
  // A blank path is ignored, and the clip keeps its 500 ms of media.
  tts->UpdateMedia("  ");
  EXPECT_EQ(tts->MediaEnd(), 500);
}

TEST_F(AudioObjectTest, ThePreviewStartsAtTheMatchingMediaTimeFadesAndStopsPastTheEnd) {
  ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
  auto project = NewProject();
  const QString folder = project->TempFolder;
  ASSERT_TRUE(WriteLevel(Home->File("level.wav"), 3000, 1000));
  TKObject* sound = project->AddAudio(Home->File("level.wav"));
  ASSERT_NE(sound, nullptr);
  // The bar runs from 1000 to 2800 ms and the media from 500 to 2500 ms. Inside the bar the media
  // time is the project time less 1000 plus 500, so 1700 falls on 1200.
  sound->SetTimeStartField(1000);
  sound->SetMediaStart(500);
  sound->SetMediaEnd(2500);
  sound->SetTimeEnd(2800);  // the bar ends 200 ms before the media does
  TAudioPlayer* player = dynamic_cast<TKAudio*>(sound)->Sound().Player();
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(player->IsValid());

  // The order of the rows matters: the start at 3500 is past the bar and keeps the 2300 set by the
  // row before. A start at 0 is before the bar and waits at the media's start, 500.
  for (const auto& [start, position] :
       std::vector<std::pair<int, int64_t>>{{0, 500}, {1000, 500}, {1700, 1200}, {2800, 2300}, {3500, 2300}}) {
    SCOPED_TRACE(start);
    sound->PrepareAudioToPlay(start);
    EXPECT_EQ(player->Position(), position);  // a start past the end leaves it
  }

  Levels(sound)->SetVolume(0.8f);
  Levels(sound)->SetFadeIN(1000);
  Levels(sound)->SetFadeOUT(400);
  // 1250 is 250 ms into a fade of 1000 ms, a quarter of the way, so the player's volume is 0.8 ×
  // 0.25.
  sound->PrepareAudioToPlay(1250);
  PlayHeadAt(*project, 1250);
  sound->PlayAudio();
  EXPECT_TRUE(player->Running());
  EXPECT_FLOAT_EQ(player->Volume(), 0.8f * 0.25f);
  // The fade out is measured from the bar's end at 2800, not from the media's. With 100 of its 400
  // ms left the factor is again a quarter.
  PlayHeadAt(*project, 2700);  // 100 ms before the bar's end
  sound->PlayAudio();
  EXPECT_TRUE(player->Running());
  EXPECT_FLOAT_EQ(player->Volume(), 0.8f * 0.25f);
  // At the bar's end itself the sound already stops, although the media would go on for another
  // 200 ms.
  PlayHeadAt(*project, 2800);
  sound->PlayAudio();
  EXPECT_FALSE(player->Running());
  // Not started again after the end.
  PlayHeadAt(*project, 2900);
  sound->PlayAudio();
  EXPECT_FALSE(player->Running());

  // A video clip fades by its sound track's levels and stops at the end of its media.
  ASSERT_TRUE(MakeVideo(Home->File("tone.mp4"), 64, 48, "10", 10,
                        {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"},
                        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1"}));
  int w = 0, h = 0;
  auto* clip = dynamic_cast<TKVideo*>(project->AddVideo(Home->File("tone.mp4"), w, h));
  ASSERT_NE(clip, nullptr);
  ASSERT_TRUE(clip->HasAudio());
  clip->SetTimeStartField(0);
  // Here the media is shorter than the bar, 800 against 3000 ms, so the media's end has to stop
  // the player. For the sound above it was the bar's end.
  clip->SetMediaEnd(800);
  clip->SetTimeEnd(3000);
  auto* track = dynamic_cast<TKPropAudio*>(clip->AudioV());
  ASSERT_NE(track, nullptr);
  track->SetFadeIN(1000);
  clip->PrepareAudioToPlay(0);
  PlayHeadAt(*project, 250);
  clip->PlayAudio();
  TAudioPlayer* clipPlayer = clip->Sound().Player();
  EXPECT_TRUE(clipPlayer->Running());
  // 250 of 1000 ms of fade give a quarter, and with the volume left as it was on import nothing
  // else lowers it.
  EXPECT_FLOAT_EQ(clipPlayer->Volume(), 0.25f);
  PlayHeadAt(*project, 900);  // past the media's end, inside the bar
  clip->PlayAudio();
  EXPECT_FALSE(clipPlayer->Running());
}

TEST_F(AudioObjectTest, TheMixdownHoldsTheClipInItsFramesWithItsFadesAndVolume) {
  auto project = NewProject();
  // The level is a steady 10000, so any change in the mixdown comes from the volume or a fade.
  // Half volume makes the plateau 5000.
  ASSERT_TRUE(WriteLevel(Home->File("level.wav"), 3000, 10000));
  TKObject* sound = project->AddAudio(Home->File("level.wav"));
  ASSERT_NE(sound, nullptr);
  sound->SetTimeStartField(1000);
  sound->SetMediaStart(500);
  // The media lasts 1500 ms from 1000 on the timeline and so ends at 2500, before the bar's end at
  // 3000. The mix must fall silent at the media's end.
  sound->SetMediaEnd(2000);
  sound->SetTimeEnd(3000);
  Levels(sound)->SetVolume(0.5f);
  Levels(sound)->SetFadeIN(200);   // 6 frames
  Levels(sound)->SetFadeOUT(100);  // 3 frames
  TKAudioExporter exporter;
  exporter.SetTempPath(project->TempFolder);
  project->AddAudioToVideoExporter(&exporter);
  // The end is set beyond the clip so that the mixdown has silent frames after it to check.
  exporter.SetFrameEnd(100);
  ASSERT_TRUE(exporter.Save());
  const std::vector<double> levels = FrameLevels(project->TempFolder + "ktmp.wav");
  ASSERT_GE(levels.size(), 90u);
  // Frames 30 to 75: (1000 + 2000 − 500) × 30 div 1000 = 75.
  for (size_t f = 0; f < levels.size(); ++f) {
    SCOPED_TRACE(f);
    // The fade in takes frames 30 to 36 and the fade out 72 to 75. Frames 36 and 72, where a fade
    // meets the plateau, are not checked, since they may fall on either side of the limit.
    if (f < 30 || f > 75) {
      EXPECT_LT(levels[f], 1);
    } else if (f >= 37 && f < 72) {
      EXPECT_NEAR(levels[f], 5000, 50);
    } else if (f != 36 && f != 72) {
      EXPECT_LT(levels[f], 5000 - 50);
    }
  }
  // Being below the plateau does not yet prove a fade, so these two lines check that the level
  // rises at the start and falls at the end.
  EXPECT_LT(levels[31], levels[34]);
  EXPECT_GT(levels[73], levels[75]);

  // A fade longer than the clip rises over the whole clip.
  Levels(sound)->SetFadeIN(100000);
  TKAudioExporter longer;
  longer.SetTempPath(project->TempFolder);
  project->AddAudioToVideoExporter(&longer);
  ASSERT_TRUE(longer.Save());
  ASSERT_EQ(longer.Groups().size(), 1u);
  ASSERT_EQ(longer.Groups()[0].Items.size(), 1u);
  EXPECT_EQ(longer.Groups()[0].Items[0].FrameFIn, 75u);
}

TEST_F(AudioObjectTest, TheTimelineIsRepaintedWhenASoundsPeaksHaveBeenRead) {
  // A reopened project paints its bars before the peaks are read: nothing else repaints them.
  auto project = NewProject();
  ASSERT_TRUE(WriteLevel(Home->File("long.wav"), 3000, 8000));
  auto* sound = dynamic_cast<TKAudio*>(project->AddAudio(Home->File("long.wav")));
  ASSERT_NE(sound, nullptr);
  int repaints = 0;
  // The hook refers to a local counter, so it is cleared once the wait is over and before the
  // counter goes out of scope.
  EditorView.RepaintTimeline = [&] { ++repaints; };
  const TAudioWaveForm* wave = sound->Sound().WaveForm();
  ASSERT_NE(wave, nullptr);
  EXPECT_TRUE(WaitFor([&] { return repaints > 0; }));
  EditorView.RepaintTimeline = nullptr;
  // 3 s at 60 peaks a second are 180. A last peak above zero shows that the file was read to its
  // end.
  EXPECT_EQ(wave->Count(), 180);
  EXPECT_GT(wave->Value(179), 0);
}

TEST_F(AudioObjectTest, WaveFormOutlines) {
  const TD2D_RECT_F bar{10, 20, 410, 50};  // peaks from y 47 up, inner height 25
  // Two seconds of peaks at 60 a second, more than the clips below use, so the outline must stop
  // at the clip's end and not at the end of the data. A peak of 100 rises 12.5, half the inner
  // height.
  const std::vector<uint8_t> flat(120, 100);
  // Gives the height of the inner points above the baseline at y 47. The first and last points are
  // left out, as they lie on the baseline.
  auto heights = [](const std::vector<D2D1_POINT_2F>& AOutline) {
    std::vector<float> h;
    for (size_t i = 1; i + 1 < AOutline.size(); ++i) h.push_back(47 - AOutline[i].y);
    return h;
  };
  TKSoundLevels levels;
  {
    SCOPED_TRACE("a plain clip of one second");
    // The four times are the bar's start and end, then the media's. A zoom of 4 px a frame of 1/30
    // s makes 2 px a peak, starting 1 px inside the bar.
    const auto o = WaveFormOutline(flat, bar, {0, 1000, 0, 1000}, nullptr, 4, false);
    ASSERT_EQ(o.size(), 63u);  // the start, 60 peaks, the last one's end, back down
    EXPECT_EQ(o.front().x, 11);
    EXPECT_EQ(o.front().y, 47);
    EXPECT_FLOAT_EQ(o[1].y, 47 - 12.5f);
    EXPECT_FLOAT_EQ(o[60].x, 11 + 59 * 2);
    EXPECT_FLOAT_EQ(o[61].x, 11 + 60 * 2);  // the second's end
    EXPECT_EQ(o[61].y, o[60].y);
    EXPECT_EQ(o.back().x, o[61].x);
    EXPECT_EQ(o.back().y, 47);
  }
  {
    SCOPED_TRACE("fades and half volume; a sound runs on to the bar's end");
    // The levels are the fade in, the volume and the fade out. 250 ms × 60 / 1000 are 15 peaks,
    // and half volume lowers the plateau from 12.5 to 6.25. Peak 5 is then at 5/15 of that, and
    // peak 57, with 3 left of 60, at 3/6.
    levels = {250, 0.5f, 100};  // 15 and 6 peaks
    const auto o = WaveFormOutline(flat, bar, {0, 1000, 0, 1000}, &levels, 4, true);
    // One point more than for the plain clip: with the last argument true the outline goes on
    // along the baseline to the bar's edge at 409.
    ASSERT_EQ(o.size(), 64u);
    const std::vector<float> h = heights(o);
    EXPECT_FLOAT_EQ(h[0], 0);
    EXPECT_NEAR(h[5], 6.25 * 5 / 15, 1e-4);
    EXPECT_FLOAT_EQ(h[20], 6.25f);
    EXPECT_NEAR(h[57], 6.25 * 3 / 6, 1e-4);
    EXPECT_EQ(o.back().x, 409);
    EXPECT_EQ(o.back().y, 47);
  }
  {
    SCOPED_TRACE("trimmed: the bar ends before the media");
    // The media starts at 250 ms, which is peak 15, and the bar's 500 ms cover 30 peaks. With the
    // start, the last one's end and the way down that makes 33 points.
    const auto o = WaveFormOutline(flat, bar, {1000, 1500, 250, 1000}, nullptr, 4, false);
    ASSERT_EQ(o.size(), 33u);  // peaks 15 to 45
  }
  {
    SCOPED_TRACE("the sound's last peaks reach the end of a bar as long as the sound");
    // The width of 122 less 1 px at either side leaves 120, exactly 60 peaks of 2 px. A rounding
    // slip would lose the last peak here.
    const TD2D_RECT_F tight{10, 20, 132, 50};  // one second at 4 px a frame, inside the bar's edges
    const auto o = WaveFormOutline(std::vector<uint8_t>(60, 100), tight, {0, 1000, 0, 1000}, nullptr, 4, false);
    ASSERT_EQ(o.size(), 63u);
    EXPECT_FLOAT_EQ(o[60].y, 47 - 12.5f);  // the file's own last peak
    EXPECT_FLOAT_EQ(o[61].x, 131);
    EXPECT_FLOAT_EQ(o[61].y, 47 - 12.5f);
  }
  {
    SCOPED_TRACE("the coarse zoom");
    const auto o = WaveFormOutline(flat, bar, {0, 1000, 0, 1000}, nullptr, 0, false);
    // At zoom 0 a second is 1 px wide, so the last of 60 peaks starts 59/60 px from the left.
    EXPECT_NEAR(o[60].x, 11 + 59.0 / 60, 1e-4);
  }
  {
    // A project file may hold any float: fades far beyond the clip keep the outline at the baseline.
    const float huge = 3e38f, inf = std::numeric_limits<float>::infinity();
    const struct {
      const char* Name;
      TKSoundLevels Levels;
      float Height;  // of every peak
    } rows[] = {{"fade in of 3e38 ms", {huge, 1, 0}, 0},
                {"fade out of 3e38 ms", {0, 1, huge}, 0},
                {"infinite fades", {inf, 1, inf}, 0},
                {"negative fades are none", {-huge, 0.5f, -huge}, 6.25f},
                {"fades that are no number are none", {std::nanf(""), 0.5f, std::nanf("")}, 6.25f}};
    for (const auto& row : rows) {
      SCOPED_TRACE(row.Name);
      const auto o = WaveFormOutline(flat, bar, {0, 1000, 0, 1000}, &row.Levels, 4, false);
      ASSERT_EQ(o.size(), 63u);
      for (const float h : heights(o)) EXPECT_NEAR(h, row.Height, 1e-4);
    }
  }
  {
    SCOPED_TRACE("a sound of a single peak shows it for its 1/60 s");
    // One peak lasts 1/60 s, which is 2 px here, so its top runs from x 11 to 13. The outline
    // still goes on to the bar's edge, as the last argument is true.
    const auto o = WaveFormOutline({100}, bar, {0, 1000, 0, 1000}, nullptr, 4, true);
    ASSERT_EQ(o.size(), 5u);
    EXPECT_FLOAT_EQ(o[1].y, 47 - 12.5f);
    EXPECT_FLOAT_EQ(o[2].x, 13);
    EXPECT_EQ(o.back().x, 409);
  }
}
