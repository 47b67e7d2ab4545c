// Saves that cannot succeed: a disk that is too small or full, a read-only or vanished folder. Each
// gives a clear message, leaves the previous file whole and the project modified and undoable.
// Also names with dots, blanks and non-ASCII letters through a save and an open.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <functional>

#include "NoFileOverride.h"
#include "ProjectFileFixture.h"
#include "SmallDisk.h"
#include "model/UPackFiles.h"
#include "platform/DiskSpace.h"

namespace {

// File systems as a test describes them: by the folder's first path part below the home.
class TFakeDiskSpace final : public IDiskSpace {
public:
  struct TVolume {
    QString Folder;  // folders at or below this path lie on the volume
    int64_t Available;
  };
  TVolumeSpace VolumeOf(const QString& AFolder) const override {
    for (const TVolume& v : Volumes)
      if (AFolder.startsWith(v.Folder)) return {true, v.Folder.toUtf8(), v.Folder, v.Available};
    return {};
  }
  std::vector<TVolume> Volumes;
};

QByteArray Noise(int ASize) {
  QByteArray b(ASize, '\0');
  QRandomGenerator gen(7);
  for (char& c : b) c = char(gen.generate());
  return b;
}

class ProjectSaveFailureTest : public TProjectFileTest {
protected:
  void TearDown() override {
    SetDiskSpace(nullptr);
    TProjectFileTest::TearDown();
  }
  // A project with a picture, saved once to ATarget, then changed again.
  void MakeSavedProject(TKProject& AProject, const QString& ATarget, int AMediaBytes = 3000) {
    TKObject* shape = AProject.AddShape();
    ASSERT_TRUE(WriteBytes(AProject.TempFolder + "m1_5_pic.png", Noise(AMediaBytes)));
    shape->SetMediaName("m1_5_pic.png");
    ASSERT_EQ(AProject.SaveToFile(ATarget), QString());
    AProject.AddText();
    ASSERT_TRUE(AProject.Modified());
    ASSERT_TRUE(AProject.History_CanUndo());
  }
  static int64_t PackedSize(const TKProject& AProject) {
    int64_t size = 0;
    for (const char* f : {"project_thumbnail.jpg", "project.xml", "m1_5_pic.png"})
      size += QFileInfo(AProject.TempFolder + f).size();
    return size;
  }
  static QString NoSpace(const QString& AVolume, int64_t ANeeded) {
    return "There is not enough space available on the disk " + AVolume + ".\rPlease free up " +
           QString::number(ANeeded / 1024) + " KB of disk space.\r";
  }
};

TEST_F(ProjectSaveFailureTest, TooLittleSpaceIsToldForTheTargetDisk) {
  const QString work = Home->Path() + "/.cache", docs = Home->Path() + "/docs";
  ASSERT_TRUE(QDir().mkpath(docs));
  const QString target = docs + "/Demo.orq";
  TKProject project;
  MakeSavedProject(project, target);
  // A first attempt with room everywhere gives the size that the save packs.
  TFakeDiskSpace disks;
  disks.Volumes = {{Home->Path(), int64_t(1) << 40}};
  SetDiskSpace(&disks);
  ASSERT_EQ(project.SaveToFile(QString()), QString());
  const QByteArray saved = ReadBytes(target);
  project.AddText();
  project.AddText();  // the description grows a little; leave room for that below
  const int64_t size = PackedSize(project);

  struct TCase {
    const char* what;
    std::vector<TFakeDiskSpace::TVolume> volumes;
    std::function<QString(int64_t)> message;  // from the packed size of the attempt
  };
  const std::vector<TCase> cases = {
      {"one disk for both: the pack is written once, where it goes",
       {{Home->Path(), size / 2}},
       [&](int64_t n) { return NoSpace(Home->Path(), n); }},
      {"the target disk is full", {{work, int64_t(1) << 40}, {docs, 100}}, [&](int64_t n) { return NoSpace(docs, n); }},
      {"free space that cannot be told", {}, [&](int64_t n) { return NoSpace(project.Path, n); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    disks.Volumes = c.volumes;
    const QString result = project.SaveToFile(QString());
    EXPECT_EQ(result, c.message(PackedSize(project)));
    EXPECT_EQ(ReadBytes(target), saved);
    EXPECT_TRUE(project.Modified());
    EXPECT_TRUE(project.History_CanUndo());
    EXPECT_FALSE(QFileInfo::exists(docs + "/Demo_backup.orq"));
  }
  // Room for the pack once and a half on one disk is enough: it is not built twice.
  disks.Volumes = {{Home->Path(), PackedSize(project) + PackedSize(project) / 2}};
  EXPECT_EQ(project.SaveToFile(QString()), QString());
  EXPECT_FALSE(project.Modified());
}

TEST_F(ProjectSaveFailureTest, ReadOnlyAndVanishedFoldersKeepTheOldFileAndTheChanges) {
  struct TCase {
    const char* what;
    // Makes the failure; returns where the previously saved file is now.
    std::function<QString(TKProject&, const QString& ATarget)> make;
    QString message;
    bool reasonFollows = false;  // the message is followed by the system's reason
  };
  const std::vector<TCase> cases = {
      {"read-only target folder",
       [](TKProject&, const QString& ATarget) -> QString {
         QFile::setPermissions(QFileInfo(ATarget).path(), QFile::ReadOwner | QFile::ExeOwner);
         return ATarget;
       },
       "Cannot copy file."},
      {"target folder vanished",
       [this](TKProject&, const QString& ATarget) -> QString {
         const QString moved = Home->File("moved");
         EXPECT_TRUE(QDir().rename(QFileInfo(ATarget).path(), moved));
         return moved + "/Demo.orq";
       },
       "Invalid file path."},
      {"working folder vanished",
       [](TKProject& AProject, const QString& ATarget) -> QString {
         EXPECT_TRUE(QDir(AProject.TempFolder).removeRecursively());
         return ATarget;
       },
       "XML error."},
      {"media file that cannot be read",
       [](TKProject& AProject, const QString& ATarget) -> QString {
         EXPECT_TRUE(QFile::setPermissions(AProject.TempFolder + "m1_5_pic.png", QFileDevice::Permissions()));
         return ATarget;
       },
       sCannotPackFiles + "\n\r", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = Home->File(c.what);
    ASSERT_TRUE(QDir().mkpath(folder));
    TKProject project;
    MakeSavedProject(project, folder + "/Demo.orq");
    const QByteArray saved = ReadBytes(folder + "/Demo.orq");
    const QString old = c.make(project, folder + "/Demo.orq");
    {
      TNoFileOverride modes;
      const QString result = project.SaveToFile(QString());
      if (c.reasonFollows)
        EXPECT_TRUE(result.startsWith(c.message) && result.size() > c.message.size()) << result.toStdString();
      else
        EXPECT_EQ(result, c.message);
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadBytes(old), saved);
    EXPECT_EQ(QDir(QFileInfo(old).path()).entryList(QDir::Files), QStringList{"Demo.orq"});
    EXPECT_TRUE(project.Modified());
    ASSERT_TRUE(project.History_CanUndo());
    const size_t count = project.Objects.size();
    project.History_Undo();
    EXPECT_EQ(project.Objects.size(), count - 1);
  }
}

TEST_F(ProjectSaveFailureTest, ASmallDiskGivesTheMessageAndAFullOneKeepsTheOldFile) {
  const QString small = Home->File("small");
  TSmallDisk disk(small, 1024);
  ASSERT_TRUE(disk.Mounted()) << TSmallDisk::kWhyNot;

  // The working folder and the target on a disk of 1 MiB that holds the 600 KB picture: the pack
  // needs its 600 KB more there.
  UnlockAllTempFolders();
  Settings.TempStorageFolder.Set(small);
  SetUpTempRootFolder();
  ASSERT_EQ(TempRootFolder, small + "/ORQTemp/");
  const QString target = small + "/Demo.orq";
  {
    TKProject project;
    TKObject* shape = project.AddShape();
    ASSERT_TRUE(WriteBytes(project.TempFolder + "m1_5_pic.png", Noise(600 * 1024)));
    shape->SetMediaName("m1_5_pic.png");
    const QString result = project.SaveToFile(target);
    EXPECT_EQ(result, NoSpace(small, PackedSize(project)));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(project.Modified());

    // When the disk fills up during the save all the same (the free space looked enough), the
    // target cannot be written and nothing is left half written.
    TFakeDiskSpace roomy;
    roomy.Volumes = {{Home->Path(), int64_t(1) << 40}};
    SetDiskSpace(&roomy);
    EXPECT_EQ(project.SaveToFile(target), "Cannot copy file.");
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(QDir(small).entryList(QDir::Files), QStringList());
    EXPECT_TRUE(project.Modified());
    EXPECT_TRUE(project.History_CanUndo());
    SetDiskSpace(nullptr);
  }

  // The working folder elsewhere; the old target fills most of the small disk, so the copy runs
  // out of space: the old file stays whole.
  UnlockAllTempFolders();
  Settings.TempStorageFolder.Set(Home->File("work"));
  ASSERT_TRUE(QDir().mkpath(Home->File("work")));
  SetUpTempRootFolder();
  const QByteArray old = Noise(500 * 1024);
  ASSERT_TRUE(WriteBytes(target, old));
  TKProject project;
  TKObject* shape = project.AddShape();
  ASSERT_TRUE(WriteBytes(project.TempFolder + "m1_5_pic.png", Noise(600 * 1024)));
  shape->SetMediaName("m1_5_pic.png");
  TFakeDiskSpace roomy;
  roomy.Volumes = {{Home->Path(), int64_t(1) << 40}};
  SetDiskSpace(&roomy);
  EXPECT_EQ(project.SaveToFile(target), "Cannot copy file.");
  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_EQ(QDir(small).entryList(QDir::Files), QStringList{"Demo.orq"});
  EXPECT_TRUE(project.Modified());
}

TEST_F(ProjectSaveFailureTest, NamesWithDotsBlanksAndOtherLettersRoundTrip) {
  const QStringList media = {"m1_5_..png", "m2_7_my photo.v2.png", "m3_9_家族.旅行.png", "m4_2_.hidden"};
  const QString target = Home->File("Été 2024 – family trip.v2.orq");
  {
    TKProject project;
    for (const QString& name : media) {
      TKObject* shape = project.AddShape();
      ASSERT_TRUE(WriteBytes(project.TempFolder + name, name.toUtf8()));
      shape->SetMediaName(name);
    }
    ASSERT_EQ(project.SaveToFile(target), QString());
    EXPECT_EQ(project.ObjectName(), "Été 2024 – family trip.v2");
  }
  TKProject opened;
  ASSERT_EQ(opened.OpenFromFile(target), QString());
  EXPECT_EQ(opened.ObjectName(), "Été 2024 – family trip.v2");
  EXPECT_EQ(opened.FileName, "Été 2024 – family trip.v2.orq");
  ASSERT_EQ(opened.Objects.size(), size_t(media.size()));
  for (int i = 0; i < media.size(); ++i) {
    SCOPED_TRACE(media[i].toStdString());
    EXPECT_EQ(opened.Objects[size_t(i)]->MediaName(), media[i]);
    EXPECT_EQ(ReadBytes(opened.TempFolder + media[i]), media[i].toUtf8());
  }

  // A media name that cannot be packed is an error, not a file silently left out.
  opened.Objects[0]->SetMediaName("sub/m5_1_x.png");
  const QByteArray saved = ReadBytes(target);
  EXPECT_EQ(opened.SaveToFile(QString()), sCannotPackFiles + "\n\rsub/m5_1_x.png");
  EXPECT_EQ(ReadBytes(target), saved);
}

}  // namespace
