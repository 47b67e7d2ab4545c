// A direct recording's files: their names, what the live recorder is given, and what a discarded
// session deletes.

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>

#include "RecorderFixture.h"

// Runs whole sessions and compares the names and options the engines were given with the files on
// the disk. Run(true) is a direct recording, where the live recorder gets one set of options;
// Run(false) is a project recording, where each engine gets a file of its own. Inside a session
// Rec starts the recording, then the stop button keeps it, or closing the panel with a Yes
// discards it. The tests write the output files themselves, under the names the engines received,
// so that there is something to delete or list.
class DirectRecordingTest : public RecorderFixture {};

TEST_F(DirectRecordingTest, TheRecordingsNameNeverMeetsAFileOfTheUsers) {
  struct Case {
    const char* Name;
    QString Given;
    QStringList Existing;
    QString Expected;  // a pattern
  };
  // A blank name counts as none and gets the stamp, while blanks around a real name stay. In a
  // path the slashes become hyphens and the control character disappears. A number is taken
  // whatever the extension: one .mp4 and one "(2)" .gif lead to "(3)".
  const Case cases[] = {
      {"stamped", QString(), {}, QStringLiteral("Recording \\d\\d-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d-\\d{1,3}")},
      {"blank given", QStringLiteral("   "), {}, QStringLiteral("Recording \\d\\d-.*")},
      {"given, blanks kept", QStringLiteral("  My take "), {}, QStringLiteral("  My take ")},
      {"given, taken twice",
       QStringLiteral("  My take "),
       {QStringLiteral("  My take .mp4"), QStringLiteral("  My take  (2).gif")},
       QStringLiteral("  My take  \\(3\\)")},
      {"given with a path", QStringLiteral("../up\x01/x"), {}, QStringLiteral("\\.\\.-up-x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The files must be there before the session starts, since the name is chosen around them.
    for (const QString& f : c.Existing) ASSERT_TRUE(WriteBytes(Folder + f, "the user's"));
    Sources(true, false, true, false);
    // Gives the voice a file of its own, whose suffix is compared below.
    Settings.SaveMicFile = true;
    const bool recorded = Run(
        true,
        [&] {
          Rec();
          Panel->btnStop->click();
        },
        c.Given);
    EXPECT_TRUE(recorded);
    const QString name = Panel->filename_recording();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + c.Expected + QStringLiteral("$")).match(name).hasMatch())
        << name.toStdString();
    // The name is handed over with its folder but without an extension.
    EXPECT_EQ(Engines.Options.OutputFileName, Folder + name);
    // the voice's file shares the suffix
    if (name.endsWith(QLatin1Char(')'))) {
      // Only the taken name ends in a bracket. No voice file was there before, so its "(3)" comes
      // from the recording's number and not from a search of its own.
      EXPECT_TRUE(Engines.Mic.FileName.endsWith(QStringLiteral(" (3)")));
    }
    // The contents are compared, since a file that was overwritten would still exist.
    for (const QString& f : c.Existing) EXPECT_EQ(ReadBytes(Folder + f), "the user's");
    for (const QString& f : c.Existing) QFile::remove(Folder + f);
  }
}

TEST_F(DirectRecordingTest, DiscardingDeletesOnlyTheSessionsFiles) {
  Sources(true, false, true, true);
  Settings.SaveMicFile = true;
  Settings.SaveSoundFile = false;
  // The user's file has the very name given to the session, which therefore becomes "Take (2)".
  // Deleting by the given name would hit this file.
  const QString users = Folder + QStringLiteral("Take.mp4");
  ASSERT_TRUE(WriteBytes(users, "the user's"));
  // Answers the question asked when the panel is closed during a recording.
  Boxes.Answers = {mrYes};
  QStringList written;
  const bool recorded = Run(
      true,
      [&] {
        Rec();
        // The names can be read only after Rec, when the engines have received them, and the files
        // must exist before the close that deletes them.
        written = {Engines.Options.OutputFileName + QStringLiteral(".mp4"), Engines.Mic.FileName + QStringLiteral(".m4a")};
        for (const QString& f : written) WriteBytes(f, "rec");
        Panel->close();
      },
      QStringLiteral("Take"));
  EXPECT_FALSE(recorded);
  EXPECT_EQ(Panel->filename_recording(), QStringLiteral("Take (2)"));
  EXPECT_TRUE(Engines.Sound.FileName.isEmpty()) << "no sound file of its own";
  for (const QString& f : written) EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
  EXPECT_EQ(ReadBytes(users), "the user's");
}

TEST_F(DirectRecordingTest, TheLiveRecorderGetsTheSettingsFieldByField) {
  TKSettings& s = Settings;
  // Fields that could be mixed up get different values, such as the margins 7 and 8 or the click
  // radii 21 and 17, so a swapped copy fails.
  s.CursorVisible = true;
  s.CursorScale = 150;
  s.CursorEffect = true;
  s.CursorEffectKind = 2;
  s.CursorEffectColor = 0x112233;
  s.CursorEffectOpacity = 40;
  s.CursorEffectRadius = 33;
  s.CursorEffectZoom = 1.5f;
  s.LeftClickEffect = true;
  s.LeftClickColor = 0x445566;
  s.LeftClickRadius = 21;
  // The effect is off, yet its colour and radius are still expected in the options.
  s.RightClickEffect = false;
  s.RightClickColor = 0x778899;
  s.RightClickRadius = 17;
  s.CameraWidth = 640;
  s.CameraHeight = 360;
  s.CameraOverlayScale = 3;
  s.CameraOverlayMask = 2;
  s.CameraOverlayBorderWidth = 4;
  s.CameraOverlayBorderColor = 0xABCDEF;
  s.CameraOverlayFlipH = true;
  s.CameraOverlayFlipV = false;
  s.CameraOverlayOpacity = 5;
  s.CameraOverlayChromaKey = true;
  s.CameraOverlayKeyColor = 0x00FF00;
  s.CameraOverlayKeyTolerance = 12;
  s.CameraOverlayBackground = true;
  s.CameraOverlayBackgroundFile.Set(QStringLiteral("/pictures/back.png"));
  s.CameraOverlayBackgroundFit = 3;
  s.CameraOverlayBackgroundBlur = 6;
  s.VideoFormat = 2;
  s.VideoFPS = 25;
  s.VideoFrameRateMode = 1;
  s.VideoQuality = 70;
  s.VideoBackColor = 0x010203;
  s.VideoAudioBitrate = 1;
  s.GifFPS = 10;
  s.GifOptimize = 3;
  s.GifColor = 0x040506;
  s.VideoLogo = true;
  s.VideoLogoFile.Set(QStringLiteral("/pictures/logo.png"));
  s.VideoLogoPosition = 4;
  s.VideoLogoMarginX = 7;
  s.VideoLogoMarginY = 8;
  s.VideoLogoOpacity = 2;
  s.VideoLogoScale = 1;

  struct Case {
    const char* Name;
    bool Screen, Camera, Mic, Sound;
  };
  const Case cases[] = {{"screen, camera and voice", true, true, true, false},
                        {"camera and sound only", false, true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The checks below search the whole log, so entries of the previous case would count for this
    // one.
    Engines.Log.clear();
    Sources(c.Screen, c.Camera, c.Mic, c.Sound);
    Run(true, [&] {
      Rec();
      Panel->btnStop->click();
    });
    const TKVideoRecorderOptions& o = Engines.Options;
    EXPECT_EQ(o.RecordScreen, c.Screen);
    // The size comes from the recent rectangle {10, 20, 650, 500}, 650 - 10 by 500 - 20, and is
    // given even when the screen is not recorded.
    EXPECT_EQ(o.ScreenWidth, 640);
    EXPECT_EQ(o.ScreenHeight, 480);
    EXPECT_TRUE(o.ShowCursor);
    EXPECT_FLOAT_EQ(o.ScaleCursor, 150.0f);
    EXPECT_TRUE(o.CursorEffect);
    EXPECT_EQ(o.CEId, 2);
    EXPECT_EQ(o.CEColor, 0x112233u);
    // The setting is a percentage and the option a fraction: 40 becomes 0.4. The camera's opacity
    // below is passed on unchanged.
    EXPECT_FLOAT_EQ(o.CEOpacity, 0.4f);
    EXPECT_FLOAT_EQ(o.CESize, 33.0f);
    EXPECT_FLOAT_EQ(o.CEZoom, 1.5f);
    EXPECT_TRUE(o.LeftClick);
    EXPECT_EQ(o.LEColor, 0x445566u);
    // Opacity, thickness and duration of the click effects are not among the settings above; both
    // buttons get 1, 2 and 300.
    EXPECT_FLOAT_EQ(o.LEOpacity, 1.0f);
    EXPECT_FLOAT_EQ(o.LESize, 21.0f);
    EXPECT_FLOAT_EQ(o.LEThickness, 2.0f);
    EXPECT_FLOAT_EQ(o.LEDuration, 300.0f);
    EXPECT_FALSE(o.RightClick);
    EXPECT_EQ(o.REColor, 0x778899u);
    EXPECT_FLOAT_EQ(o.REOpacity, 1.0f);
    EXPECT_FLOAT_EQ(o.RESize, 17.0f);
    EXPECT_FLOAT_EQ(o.REThickness, 2.0f);
    EXPECT_FLOAT_EQ(o.REDuration, 300.0f);
    // with the screen on, the camera reaches the recording through its window on the screen
    EXPECT_EQ(o.RecordCamera, !c.Screen);
    // The log has to agree with the option: a camera that is also fed to the live recorder would
    // appear twice in the picture.
    EXPECT_EQ(Engines.Of(QStringLiteral("camera")).contains(QStringLiteral("FeedLive=live")), !c.Screen);
    EXPECT_EQ(o.CameraWidth, 640);
    EXPECT_EQ(o.CameraHeight, 360);
    EXPECT_EQ(o.CameraScale, 3);
    EXPECT_EQ(o.CameraMask, 2);
    EXPECT_EQ(o.CameraBorderWidth, 4);
    EXPECT_EQ(o.CameraBorderColor, 0xABCDEFu);
    EXPECT_TRUE(o.CameraFlipH);
    EXPECT_FALSE(o.CameraFlipV);
    EXPECT_EQ(o.CameraOpacity, 5);
    EXPECT_TRUE(o.CameraChroma);
    EXPECT_EQ(o.CameraChColor, 0x00FF00u);
    EXPECT_EQ(o.CameraChTol, 12);
    EXPECT_TRUE(o.CameraBack);
    EXPECT_EQ(o.CameraBackFile, QStringLiteral("/pictures/back.png"));
    EXPECT_EQ(o.CameraBackScaleMode, 3);
    EXPECT_EQ(o.CameraBackBlur, 6);
    EXPECT_EQ(o.RecordMic, c.Mic);
    EXPECT_EQ(o.RecordSC, c.Sound);
    EXPECT_EQ(o.OutputFileName, Folder + Panel->filename_recording());
    EXPECT_EQ(o.OutputFormat, 2);
    EXPECT_EQ(o.OutputFramePS, 25);
    EXPECT_EQ(o.OutputFrameMode, 1);
    EXPECT_EQ(o.OutputVideoQuality, 70);
    EXPECT_EQ(o.OutputBkColor, 0x010203u);
    EXPECT_EQ(o.OutputAudioBitrate, 1);
    // Both rates are handed over whatever the format, here 10 for a GIF beside 25 for the video.
    EXPECT_EQ(o.OutputFrameGIF, 10);
    EXPECT_EQ(o.OutputGifOptimize, 3);
    EXPECT_EQ(o.OutputGifColor, 0x040506u);
    EXPECT_TRUE(o.Logo);
    EXPECT_EQ(o.LogoFileName, QStringLiteral("/pictures/logo.png"));
    EXPECT_EQ(o.LogoPosition, 4);
    EXPECT_EQ(o.LogoMarginsX, 7);
    EXPECT_EQ(o.LogoMarginsY, 8);
    EXPECT_EQ(o.LogoOpacity, 2);
    EXPECT_EQ(o.LogoScale, 1);
    // the sound engines write into the live recorder's rings at 16,000 bytes a second
    const TKAudioParams& audio = c.Mic ? Engines.Mic : Engines.Sound;
    // Only one of the two sources is on in each case, so the parameters of that one are looked at.
    EXPECT_EQ(audio.BytesPerSecond, 16000);
    if (c.Screen) {
      EXPECT_EQ(Engines.Screen.Mode, 255);
      // Without a file name the screen engine writes nothing itself; its pictures go to the live
      // recorder attached to it.
      EXPECT_TRUE(Engines.Screen.FileName.isEmpty());
      EXPECT_TRUE(Engines.Of(QStringLiteral("screen")).contains(QStringLiteral("Live=live")));
      EXPECT_TRUE(Engines.Of(QStringLiteral("live")).contains(QStringLiteral("AttachCursor=screen")));
    }
  }
}

TEST_F(DirectRecordingTest, ProjectRecordingsAreNamedInTheWorkingFolder) {
  Sources(true, true, true, true);
  Settings.CaptureMode = 1;
  Settings.CaptureFPS = 24;
  Settings.CaptureQuality = 90;
  Run(false, [&] {
    Rec();
    Panel->btnStop->click();
  });
  // Project files have fixed names in the folder, with no stamp and no number.
  EXPECT_EQ(Engines.Screen.FileName, Folder + QStringLiteral("screen"));
  EXPECT_EQ(Engines.Screen.Mode, 1);
  EXPECT_EQ(Engines.Screen.FPS, 24);
  EXPECT_EQ(Engines.Screen.Quality, 90);
  // The engine gets the edges, not a size: 650 and 500 are right and bottom. The outer brackets
  // keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ((TRect{Engines.Screen.Rect}), (TRect{10, 20, 650, 500}));
  EXPECT_EQ(Engines.Camera.FileName, Folder + QStringLiteral("camera"));
  EXPECT_EQ(Engines.Mic.FileName, Folder + QStringLiteral("mic"));
  EXPECT_EQ(Engines.Sound.FileName, Folder + QStringLiteral("sound"));
  // Higher than the 16000 of a direct recording, which is tied to the live recorder's rings.
  EXPECT_EQ(Engines.Mic.BytesPerSecond, 24000);
  EXPECT_EQ(Engines.Log.filter(QStringLiteral("live:")), QStringList()) << "no live recorder for a project";
}

TEST_F(DirectRecordingTest, TheRecordingIsWrittenAndDiscardedUnderTheExtensionOfItsSources) {
  struct Case {
    const char* Name;
    bool Screen, Camera;
    int Format;
    QString Extension;
  };
  // Without screen and camera there is no picture, so the video format is ignored and the file is
  // an .m4a. Otherwise format 6 gives .gif and 2 gives .mp4.
  const Case cases[] = {{"sound only", false, false, 1, ".m4a"},
                        {"screen as GIF", true, false, 6, ".gif"},
                        {"camera as MP4", false, true, 2, ".mp4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Sources(c.Screen, c.Camera, false, true);
    Settings.VideoFormat = c.Format;
    Boxes.Answers = {mrYes};
    QString base;
    Run(true, [&] {
      Rec();
      base = Engines.Options.OutputFileName;
      // All three files are put there, so the discard has to pick the right one and leave the
      // others.
      for (const char* ext : {".m4a", ".gif", ".mp4"}) WriteBytes(base + QLatin1String(ext), "some");
      Panel->close();
    });
    for (const char* ext : {".m4a", ".gif", ".mp4"}) {
      // Only the session's own extension may be gone: for the GIF, the .m4a and .mp4 must still
      // exist.
      EXPECT_EQ(QFile::exists(base + QLatin1String(ext)), c.Extension != QLatin1String(ext)) << ext;
      QFile::remove(base + QLatin1String(ext));
    }
  }
}

// A GIF has no sound: the voice and the sound go to files of their own, and the user is told of
// each file written beside the recording (those that are on the disk).
TEST_F(DirectRecordingTest, TheFilesBesideTheRecordingAreTheVoiceAndSoundOnTheDisk) {
  struct Case {
    const char* Name;
    bool SaveMic, SaveSound, SoundWritten;
    QStringList Beside;  // the names' starts
  };
  // In the second row a sound file is asked for but never appears on the disk, so it must not be
  // listed. In the last row nothing is kept apart, and SoundWritten has no effect.
  const Case cases[] = {
      {"voice and sound", true, true, true, {QStringLiteral("Voice "), QStringLiteral("Sound ")}},
      {"the sound's file never written", true, true, false, {QStringLiteral("Voice ")}},
      {"neither kept apart", false, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Sources(true, false, true, true);
    Settings.VideoFormat = 6;
    Settings.SaveMicFile = c.SaveMic;
    Settings.SaveSoundFile = c.SaveSound;
    QStringList written;
    // The list is only worth checking for a recording that was kept, so a discarded one ends the
    // test here.
    ASSERT_TRUE(Run(true, [&] {
      Rec();
      // The recording itself is on the disk too, but does not belong in the list.
      written << Engines.Options.OutputFileName + QStringLiteral(".gif");
      if (c.SaveMic) written << Engines.Mic.FileName + QStringLiteral(".m4a");
      if (c.SaveSound && c.SoundWritten) written << Engines.Sound.FileName + QStringLiteral(".m4a");
      for (const QString& f : written) WriteBytes(f, "rec");
      Panel->btnStop->click();
    }));
    const QStringList beside = Panel->FilesBeside();
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(beside.size(), c.Beside.size()) << beside.join(QLatin1Char(',')).toStdString();
    for (qsizetype i = 0; i < beside.size(); ++i) {
      // Only the start is compared, as no name was given and the rest of it is not fixed.
      EXPECT_TRUE(beside[i].startsWith(Folder + c.Beside[i])) << beside[i].toStdString();
      EXPECT_TRUE(beside[i].endsWith(QStringLiteral(".m4a"))) << beside[i].toStdString();
    }
    // FilesBeside goes by what is on the disk, so nothing is left for the next case.
    for (const QString& f : written) QFile::remove(f);
  }
}
