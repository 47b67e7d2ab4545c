// The copy of an export into its folder: a disk without room says how much more the copy needs and
// keeps the file that was there, a copy the user gives up on is told once, and what a killed copy
// left in the folder goes at the next export.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>
#include <sys/wait.h>
#include <unistd.h>

#include "ExportFixture.h"
#include "SmallDisk.h"
#include "platform/DiskSpace.h"
#include "platform/SafeFile.h"

namespace {

class ExportCopyTest : public TExportTest {
protected:
  void TearDown() override {
    SetMessageBoxes(&ScriptedBoxes());
    SetDiskSpace(nullptr);
    SetSafeFileFaultForTests(QString(), 0);
    TExportTest::TearDown();
  }
};

// One folder, one disk, of as much room as a test says.
class TFakeDiskSpace final : public IDiskSpace {
public:
  TVolumeSpace VolumeOf(const QString&) const override { return {true, "fake", Root, Available}; }
  QString Root;
  int64_t Available = 0;
};

QByteArray Noise(int ASize) {
  QByteArray b(ASize, '\0');
  QRandomGenerator gen(11);
  for (char& c : b) c = char(gen.generate());
  return b;
}

QStringList Temporaries(const QString& AFolder) {
  QStringList names;
  for (const QString& name : QDir(AFolder).entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (IsSafeFileTemporaryName(name)) names << name;
  return names;
}

// The id of a process that has ended and been reaped.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) _exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

}  // namespace

TEST_F(ExportCopyTest, ADiskWithoutRoomSaysHowMuchMoreItNeedsAndKeepsTheFileThatWasThere) {
  const QByteArray video = Noise(600 * 1024);
  const QString destination = Out() + QStringLiteral("/clip.mp4");
  const QString retryText = QStringLiteral(
      "Cannot copy clip.mp4.\rClose any programs that might be using the file and try again.\r");
  const QRegularExpression space(QStringLiteral(
      "^There is not enough space available on the disk (.+)\\.\rPlease free up ([0-9]+) KB of disk space\\.\r$"));

  for (const bool realDisk : {true, false}) {
    SCOPED_TRACE(realDisk ? "a small disk" : "the disk-space seam");
    // A real disk of 1 MB with 200 KB left, or the seam: the disk fills after 1000 bytes and tells
    // of 100 KB free.
    std::unique_ptr<TSmallDisk> disk;
    TFakeDiskSpace fake;
    const QString filler = Out() + QStringLiteral("/filler.bin");
    if (realDisk) {
      disk = std::make_unique<TSmallDisk>(Out(), 1024);
      ASSERT_TRUE(disk->Mounted()) << TSmallDisk::kWhyNot;
    }
    ASSERT_TRUE(WriteBytes(destination, "old"));
    if (realDisk) {
      const int64_t available = DiskSpace().VolumeOf(Out()).BytesAvailable;
      ASSERT_GT(available, 400 * 1024);
      ASSERT_TRUE(WriteBytes(filler, QByteArray(int(available - 200 * 1024), 'f')));
    } else {
      fake.Root = Out();
      fake.Available = 100 * 1024;
      SetDiskSpace(&fake);
      SetSafeFileFaultForTests(destination, 1000);
    }

    auto project = NewProject(64, 36, 200);
    project->ExportOptions.Audio = false;

    // The user gives up: one message says that the disk is full and where, and the old file stays.
    {
      TAnsweringBoxes boxes;
      SetMessageBoxes(&boxes);
      boxes.Answer = [](const TMessageRequest& ARequest) { return ARequest.Buttons == mbRetryCancel ? mrCancel : mrOK; };
      Progress = TScriptedProgress{};
      Summaries.clear();
      Capture(*project, false, video);
      SetMessageBoxes(&ScriptedBoxes());
      EXPECT_TRUE(Progress.Error());
      EXPECT_TRUE(ExportErrorTold);
      ASSERT_EQ(boxes.Shown.size(), 2u);
      EXPECT_EQ(boxes.Shown[0].Buttons, mbRetryCancel);
      const QRegularExpression full(QStringLiteral(
          "^clip\\.mp4 was not saved: the disk that holds (.+) is full\\.\rFree up ([0-9]+) KB there, or export to "
          "another folder\\.$"));
      const QRegularExpressionMatch m = full.match(boxes.Shown[1].Text);
      ASSERT_TRUE(m.hasMatch()) << boxes.Shown[1].Text.toStdString();
      EXPECT_EQ(m.captured(1), Out());
      EXPECT_GT(m.captured(2).toLongLong(), 0);
      if (!realDisk) { EXPECT_EQ(m.captured(2).toLongLong(), 500); }
      EXPECT_EQ(boxes.Shown[1].Buttons, mbOK);
      EXPECT_EQ(ReadBytes(destination), QByteArray("old"));
      EXPECT_TRUE(Temporaries(Out()).isEmpty());
      EXPECT_TRUE(Summaries.empty());
      EXPECT_TRUE(RecordingOpener().Folders.isEmpty());
    }

    TAnsweringBoxes boxes;
    SetMessageBoxes(&boxes);
    int64_t availableAtBox = -1;
    boxes.Answer = [&](const TMessageRequest& ARequest) {
      if (ARequest.Buttons != mbRetryCancel) return int(mrOK);
      // The failed copy left nothing beside the old file, which is whole.
      EXPECT_EQ(ReadBytes(destination), QByteArray("old"));
      EXPECT_TRUE(Temporaries(Out()).isEmpty());
      availableAtBox = DiskSpace().VolumeOf(Out()).BytesAvailable;
      // The user makes room and tries again.
      if (realDisk)
        QFile::remove(filler);
      else
        SetSafeFileFaultForTests(QString(), 0);
      return int(mrRetry);
    };
    Progress = TScriptedProgress{};
    Summaries.clear();
    Capture(*project, false, video);
    SetMessageBoxes(&ScriptedBoxes());
    SetDiskSpace(nullptr);

    EXPECT_FALSE(Progress.Error()) << ExportErrorText.toStdString();
    EXPECT_EQ(Summaries.size(), 1u);
    EXPECT_TRUE(ReadBytes(destination) == video);
    EXPECT_TRUE(Temporaries(Out()).isEmpty());
    ASSERT_EQ(boxes.Shown.size(), 1u);
    const QString text = boxes.Shown[0].Text;
    ASSERT_TRUE(text.startsWith(retryText)) << text.toStdString();
    const QRegularExpressionMatch m = space.match(text.mid(retryText.size()));
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_EQ(m.captured(1), realDisk ? QStorageInfo(Out()).rootPath() : Out());
    // Just the room that was missing, in whole KB.
    const int64_t missing = video.size() - availableAtBox;
    const int64_t kb = m.captured(2).toLongLong();
    EXPECT_GE(kb * 1024, missing);
    EXPECT_LT((kb - 1) * 1024, missing);
    if (!realDisk) {
      EXPECT_EQ(kb, 500);
    }
    QFile::remove(destination);
  }
}

TEST_F(ExportCopyTest, WhatAKilledCopyLeftIsRemovedAtTheNextExportToThatFolder) {
  const pid_t ended = EndedProcess();
  const QString leftHere = Out() + QStringLiteral("/clip.mp4.orltmp-%1-Abc123").arg(ended);
  const QString otherFolder = Home->File(QStringLiteral("other"));
  const QString leftElsewhere = otherFolder + QStringLiteral("/clip.mp4.orltmp-%1-Abc123").arg(ended);
  ASSERT_TRUE(QDir().mkpath(otherFolder));
  ASSERT_TRUE(WriteBytes(leftHere, "half a video"));
  ASSERT_TRUE(WriteBytes(leftElsewhere, "half a video"));
  // Another writer into the same folder, still at work.
  TSafeFileWriter working;
  ASSERT_TRUE(working.Open(Out() + QStringLiteral("/other.mp4")));

  auto project = NewProject(64, 36, 200);
  project->ExportOptions.Audio = false;
  Capture(*project, false);
  ASSERT_FALSE(Progress.Error()) << ExportErrorText.toStdString();
  EXPECT_EQ(ReadBytes(Out() + QStringLiteral("/clip.mp4")), QByteArray("encoded"));
  EXPECT_FALSE(QFile::exists(leftHere));
  EXPECT_TRUE(QFile::exists(leftElsewhere));
  EXPECT_EQ(Temporaries(Out()), QStringList{QFileInfo(working.TemporaryName()).fileName()});
}
