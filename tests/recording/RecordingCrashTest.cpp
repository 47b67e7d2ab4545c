// Recordings that end badly, made by a child process (RecordingChild.h): killed at a random moment,
// on a busy, calm or still screen, a recording leaves files that open up to the last second or two,
// and the next start recovers them;
// a disk that fills ends the recording with the disk's failure, and every file keeps, finished, what
// was written before it; a disk another program fills leaves the screen as long as the sound.

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "codec/UVideoReaderQVC.h"
#include "media/UVideoReaderMP4.h"
#include "platform/media/MediaSinkWriter.h"
#include "properties/UCursorReader.h"
#include "tests/model/ProjectFileFixture.h"
#include "tests/platform/audio/PulseFixtures.h"
#include "tests/platform/media/MediaReadBack.h"
#include "tests/recording/RecordingChild.h"
#include "tests/recording/RecordingFixtures.h"
#include "tests/support/DrivenClock.h"
#include "tests/support/SmallDisk.h"

namespace {

class RecordingCrashTest : public TProjectFileTest {
protected:
  void SetUp() override {
    TProjectFileTest::SetUp();
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "scripts/test starts the X display";
    ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
    Tone = Home->File(QStringLiteral("tone.wav"));
    ASSERT_TRUE(audio::WriteWav(Tone, 44100, 2, false, 90 * 44100, audio::Tone(440, 44100, 8000)));
  }
  QString Folder(const QString& AName) const {
    const QString folder = Home->File(AName) + QLatin1Char('/');
    QDir().mkpath(folder);
    return folder;
  }
  QProcessEnvironment Orders(const QString& AMode, const QString& AFiles, const QString& AStatus,
                             const QString& AUntil, const QString& ACopy = QString()) const {
    QProcessEnvironment env;
    env.insert(QStringLiteral("ORL_CHILD_MODE"), AMode);
    env.insert(QStringLiteral("ORL_CHILD_FILES"), AFiles);
    env.insert(QStringLiteral("ORL_CHILD_STATUS"), AStatus);
    env.insert(QStringLiteral("ORL_CHILD_UNTIL"), AUntil);
    env.insert(QStringLiteral("ORL_CHILD_COPY"), ACopy);
    env.insert(QStringLiteral("ORL_CHILD_TEMP"), TempRootFolder);
    env.insert(QStringLiteral("ORL_CHILD_TONE"), Tone);
    return env;
  }
  // Takes every byte the disk of AFile has left, as another program may; true when it is full.
  static bool FillUp(const QString& AFile) {
    const int fd = ::open(QFile::encodeName(AFile).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::vector<char> block(64 * 1024, 'x');
    ssize_t n = 0;
    while ((n = ::write(fd, block.data(), block.size())) > 0) {
    }
    const bool full = n < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
  }
  static int64_t SoundMs(const QString& AFile) {
    int rate = 0;
    const std::vector<int16_t> samples = DecodeAudio(AFile, &rate);
    return rate > 0 ? int64_t(samples.size() / 2) * 1000 / rate : -1;
  }
  QString Tone;
};

}  // namespace

TEST_F(RecordingCrashTest, KilledAtAnyMomentItKeepsAllButItsLastSecondsAndIsRecoveredAtTheNextStart) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  struct TCase {
    const char* Mode;
    const char* Screen;
  };
  // A calm or still screen stores a frame now and then, or none at all for seconds.
  const std::vector<TCase> cases = {{"project", "busy"}, {"project", "calm"}, {"project", "still"},
                                    {"direct", "busy"},  {"direct", "calm"}};
  for (const TCase& c : cases) {
    const QString mode = QString::fromLatin1(c.Mode);
    const bool direct = mode == QLatin1String("direct");
    const int64_t killAt = std::uniform_int_distribution<int64_t>(3000, 7000)(random);
    SCOPED_TRACE(testing::Message() << c.Mode << ", " << c.Screen << " screen, seed " << seed << ", killed after "
                                    << killAt << " ms");
    // A project records into a working folder of this instance, a direct recording into the user's.
    const QString files = direct ? Folder(QStringLiteral("Recordings-%1").arg(QLatin1String(c.Screen)))
                                 : NewTempProjectFolder();
    ASSERT_FALSE(files.isEmpty());
    const QString status = Folder(mode + QLatin1Char('-') + QLatin1String(c.Screen) + QStringLiteral("-status"));
    QProcessEnvironment orders = Orders(mode, files, status, QStringLiteral("killed"));
    orders.insert(QStringLiteral("ORL_CHILD_SCREEN"), QLatin1String(c.Screen));
    QProcess child;
    child::Start(child, orders);
    ASSERT_TRUE(WaitUntil([&] { return child::Progress(status) >= killAt || child.state() == QProcess::NotRunning; },
                          300000));
    ASSERT_EQ(child.state(), QProcess::Running);
    const int64_t at = child::Progress(status);  // the recording's time at the kill, or a little before
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(60000));

    // What is left plays to within two seconds of the kill.
    const int64_t near = at - 2000;
    EXPECT_GE(SoundMs(files + QStringLiteral("sound.m4a")), near);
    if (direct) {
      const std::vector<TDecodedFrame> frames = DecodeVideo(files + QStringLiteral("direct.mp4"));
      ASSERT_GE(frames.size(), 2u);
      // the last picture shows until the next would have come
      const int64_t end = 2 * frames.back().PtsMs - frames[frames.size() - 2].PtsMs;
      EXPECT_GE(end, near);
    } else {
      TVideoReaderQVC picture;
      picture.OpenFile(files + QStringLiteral("screen.qvf"), 0, 0);
      ASSERT_TRUE(picture.IsValid()) << picture.ErrorText.toStdString();
      EXPECT_GE(picture.DurationMs(), near);
      std::vector<uint8_t> shown(size_t(picture.Width()) * picture.Height() * 4);
      picture.GetFrame(0, picture.DurationMs(), shown.data());
      EXPECT_EQ(picture.LastFrameId, picture.NrFrames()) << "the last frame decodes";
      TCursorReader cursor;
      ASSERT_TRUE(cursor.OpenFile(files + QStringLiteral("screen.qcf"), 0)) << cursor.ErrorText.toStdString();
      EXPECT_GE(cursor.DurationMs(), near);
    }

    // The next start finds what the recording left and opens it as a recovered project.
    if (!direct) UnlockTempFolder(files);
    const QString leftover = FindLeftoverTempProject();
    ASSERT_FALSE(leftover.isEmpty());
    if (!direct) {
      EXPECT_EQ(leftover, files);
    }
    TKProject project;
    EXPECT_EQ(project.OpenFromFile(leftover), QString());
    EXPECT_TRUE(project.ObjectName().endsWith(QStringLiteral("_r")));
    const TKObject* clip = nullptr;
    for (const auto& o : project.Objects)
      if (o->ObjectType() == (direct ? otVideo : otScreenRecorder)) clip = o.get();
    ASSERT_TRUE(clip);
    EXPECT_GE(clip->MediaEnd(), near);
    EXPECT_GE(project.TimeEnd(), near);
    if (direct) {
      // The user's file is the usual one now, which every reader of the program takes.
      EXPECT_FALSE(MFIsFragmentedFile(files + QStringLiteral("direct.mp4")));
      TVideoReaderMP4 reader;
      reader.OpenFile(files + QStringLiteral("direct.mp4"), 0, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
      EXPECT_GE(reader.DurationMs(), near);
      EXPECT_FALSE(QFileInfo::exists(leftover + QStringLiteral("recording.txt")));
    } else {
      // The screen clip with its pointer and the system sound.
      ASSERT_TRUE(clip->CursorReader);
      EXPECT_GE(clip->CursorReader->DurationMs(), near);
      EXPECT_FALSE(clip->AudioName().isEmpty());
    }
  }
}

TEST_F(RecordingCrashTest, AFullDiskEndsTheRecordingAndEveryFileKeepsWhatWasWritten) {
  // A real full disk where the system lets the test mount one; else files that may not grow.
  const bool tmpfs = child::CanMountTmpfs();
  const HRESULT expected = tmpfs ? E_DISK_FULL : E_FILE_TOO_LARGE;
  for (const QString& mode : {QStringLiteral("project"), QStringLiteral("direct")}) {
    const bool direct = mode == QLatin1String("direct");
    SCOPED_TRACE(testing::Message() << mode.toStdString() << (tmpfs ? " on a small tmpfs" : " with a file size limit"));
    const QString files = Folder(mode + QStringLiteral("-disk"));
    const QString kept = tmpfs ? Folder(mode + QStringLiteral("-kept")) : files;
    const QString status = Folder(mode + QStringLiteral("-status"));
    QProcess child;
    child::Start(child, Orders(mode, files, status, QStringLiteral("failure"), tmpfs ? kept : QString()),
                 tmpfs ? child::TDisk::Tmpfs : child::TDisk::SizeLimit, 3 << 20);
    ASSERT_TRUE(child.waitForFinished(300000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child.exitCode(), 0);

    // The recording stopped on the failure, and the owners kept its code for the panel.
    const QMap<QString, uint32_t> codes = child::Codes(status);
    EXPECT_EQ(HRESULT(codes.value(QStringLiteral("event"))), expected);
    if (direct)
      EXPECT_TRUE(HRESULT(codes.value(QStringLiteral("live"))) == expected ||
                  HRESULT(codes.value(QStringLiteral("sound"))) == expected);
    else
      EXPECT_EQ(HRESULT(codes.value(QStringLiteral("screen"))), expected);

    // Every file opens with what it held.
    EXPECT_GT(SoundMs(kept + QStringLiteral("sound.m4a")), 500);
    if (direct) {
      EXPECT_GT(DecodeVideo(kept + QStringLiteral("direct.mp4")).size(), 15u);
    } else {
      TVideoReaderQVC picture;
      picture.OpenFile(kept + QStringLiteral("screen.qvf"), 0, 0);
      ASSERT_TRUE(picture.IsValid()) << picture.ErrorText.toStdString();
      EXPECT_FALSE(picture.Recovered()) << "the index went in after the failure";
      EXPECT_GT(picture.NrFrames(), 15);
      TCursorReader cursor;
      ASSERT_TRUE(cursor.OpenFile(kept + QStringLiteral("screen.qcf"), 0)) << cursor.ErrorText.toStdString();
      EXPECT_GT(cursor.NrCursors(), 10);
    }
  }
}

TEST_F(RecordingCrashTest, ADiskAnotherProgramFillsLeavesTheScreenAsLongAsTheSound) {
  // The screen as the program records it by default: an MP4 made as the screen changes. A calm
  // screen gives the encoder a picture now and then, a busy one all the time.
  for (const char* screen : {"calm", "busy"}) {
    SCOPED_TRACE(screen);
    const QString files = Folder(QStringLiteral("filled-%1").arg(QLatin1String(screen)));
    TSmallDisk disk(files, 16 * 1024);
    ASSERT_TRUE(disk.Mounted()) << TSmallDisk::kWhyNot;
    const QString status = Folder(QStringLiteral("filled-%1-status").arg(QLatin1String(screen)));
    QProcessEnvironment orders = Orders(QStringLiteral("project-mp4"), files, status, QStringLiteral("failure"));
    orders.insert(QStringLiteral("ORL_CHILD_SCREEN"), QLatin1String(screen));
    QProcess child;
    child::Start(child, orders);
    ASSERT_TRUE(WaitUntil([&] { return child::Progress(status) >= 4000 || child.state() == QProcess::NotRunning; },
                          300000));
    ASSERT_EQ(child.state(), QProcess::Running);
    const int64_t filledAt = child::Progress(status);
    const QString filler = files + QStringLiteral("filler");
    ASSERT_TRUE(FillUp(filler));
    ASSERT_TRUE(child.waitForFinished(300000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child.exitCode(), 0);
    EXPECT_EQ(HRESULT(child::Codes(status).value(QStringLiteral("event"))), E_DISK_FULL);

    // The disk has room again, as when the user made some: the files become the usual ones.
    ASSERT_TRUE(QFile::remove(filler));
    for (const char* name : {"screen.mp4", "sound.m4a"}) {
      QString why;
      EXPECT_TRUE(SUCCEEDED(MFFinishFragmentedFile(files + QLatin1String(name), &why))) << name << ": " << why.toStdString();
    }
    const int64_t sound = SoundMs(files + QStringLiteral("sound.m4a"));
    EXPECT_GE(sound, filledAt - 1000) << "the sound keeps what came before the disk was full";
    TVideoReaderMP4 reader;
    reader.OpenFile(files + QStringLiteral("screen.mp4"), 0, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
    std::printf("%s screen: filled at %lld ms, sound %lld ms, screen %lld ms\n", screen, (long long)filledAt,
                (long long)sound, (long long)reader.DurationMs());
    EXPECT_GE(int64_t(reader.DurationMs()), sound - 1000) << "the screen keeps about as much as the sound";
    EXPECT_GE(DecodeVideo(files + QStringLiteral("screen.mp4")).size(), 2u);
  }
}
