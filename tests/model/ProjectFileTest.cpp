// Saving a project into its pack, opening it again, and recovering a leftover working folder.

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "ProjectFileFixture.h"
#include "model/UPackFiles.h"
#include "platform/SafeFile.h"
#include "properties/UKPropText.h"

namespace {

class ProjectFileTest : public TProjectFileTest {};

TEST_F(ProjectFileTest, SavedProjectOpensWithTheSameObjectsOptionsAndName) {
  const QString target = Home->File("Demo.orq");
  QByteArray description;
  {
    TKProject project;
    project.SetTimePosition(1000);
    TKObject* shape = project.AddShape();
    ASSERT_NE(shape, nullptr);
    shape->AddNewTransformation(2000);
    project.AddText();
    project.ExportOptions.Quality = 55;
    project.ExportOptions.FileName = QStringLiteral("Out Näme");
    project.InterfaceOptions.DesignScale = 0.75f;
    project.InterfaceOptions.Timeline_PlayHead = 1000;
    ASSERT_TRUE(WriteBytes(project.TempFolder + "Img1_5_Pic.png", "PNGDATA"));
    shape->SetMediaName("Img1_5_Pic.png");
    project.AddShape()->SetMediaName("gone.png");  // its file went missing: saved without it

    ASSERT_TRUE(project.Modified());
    EXPECT_EQ(project.SaveToFile(target), QString());
    EXPECT_FALSE(project.Modified());
    EXPECT_EQ(project.ObjectName(), "Demo");
    EXPECT_EQ(project.FileName, "Demo.orq");
    EXPECT_EQ(project.Path, Home->Path() + "/");
    EXPECT_FALSE(project.History_CanUndo());
    EXPECT_TRUE(QFile::exists(project.TempFolder + "project.xml"));
    // The pack is written where it goes: no second copy of the media in the working folder.
    EXPECT_FALSE(QFile::exists(project.TempFolder + "project.orq"));
    description = Description(project);

    // The saved description: informative root attributes, then the parts in their order.
    TXmlDocument doc;
    ASSERT_TRUE(doc.LoadFromXML(ReadBytes(project.TempFolder + "project.xml")));
    const TXmlNode root = doc.DocumentElement();
    EXPECT_TRUE(root.HasAttribute("Version"));
    EXPECT_TRUE(root.Attribute("OS").startsWith("10_0_0_"));
    EXPECT_EQ(root.Attribute("Decimal"), ".");
    QStringList children;
    for (const TXmlNode& c : root.ChildElements()) children << c.NodeName();
    EXPECT_EQ(children, QStringList({"Object", "Export", "Interface", "Objects"}));
  }
  // The pack: the thumbnail, the description, then the media file that exists.
  TPackFiles check;
  const QString dir = Home->File("check");
  ASSERT_TRUE(check.Extract(target, dir));
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList({"Img1_5_Pic.png", "project.xml", "project_thumbnail.jpg"}));
  const QByteArray packed = ReadBytes(target);
  EXPECT_EQ(packed.mid(9 + 8, 21), "project_thumbnail.jpg");
  const int64_t thumbSize = qFromLittleEndian<qint64>(packed.constData() + 9 + 8 + 21);
  EXPECT_EQ(packed.mid(9 + 8 + 21 + 8 + thumbSize + 8, 11), "project.xml");
  EXPECT_EQ(check.TotalTimeMs(), 5999);
  QImage thumb;
  ASSERT_TRUE(thumb.load(dir + "/project_thumbnail.jpg"));
  EXPECT_EQ(thumb.size(), QSize(240, 135));

  TKProject opened;
  EXPECT_EQ(opened.OpenFromFile(target), QString());
  EXPECT_FALSE(opened.Modified());
  EXPECT_EQ(opened.ObjectName(), "Demo");
  EXPECT_EQ(opened.FileName, "Demo.orq");
  ASSERT_EQ(opened.Objects.size(), 3u);
  EXPECT_EQ(opened.Objects[0]->ObjectName(), "Shape 1");
  EXPECT_EQ(opened.Objects[0]->Transformations().size(), 2u);
  EXPECT_EQ(opened.Objects[1]->ObjectType(), otText);
  EXPECT_EQ(opened.ExportOptions.Quality, 55);
  EXPECT_EQ(opened.InterfaceOptions.DesignScale, 0.75f);
  EXPECT_EQ(ReadBytes(opened.TempFolder + "Img1_5_Pic.png"), "PNGDATA");
  EXPECT_FALSE(opened.History_CanUndo());
  EXPECT_EQ(Description(opened), description);
}

TEST_F(ProjectFileTest, SavingNamesTheProjectAfterTheFileUnlessTheUserNamedIt) {
  struct Case {
    QString name, oldFile, newFile, expected;
  };
  const std::vector<Case> cases = {
      {"Untitled Project", "", "Demo.orq", "Demo"},
      {"Intro", "Demo.orq", "Other.orq", "Intro"},
      {"demo", "Demo.orq", "Other.orq", "Other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newFile.toStdString() + " " + c.name.toStdString());
    TKProject project;
    project.SetObjectName(c.name);
    project.FileName = c.oldFile;
    EXPECT_EQ(project.SaveToFile(Home->File(c.newFile)), QString());
    EXPECT_EQ(project.ObjectName(), c.expected);
  }
}

TEST_F(ProjectFileTest, BadTargetsAndFailingWritesKeepThePreviousFile) {
  TKProject project;
  project.AddShape();
  EXPECT_EQ(project.SaveToFile(Home->File("no/such/Demo.orq")), "Invalid file path.");
  EXPECT_FALSE(QFileInfo::exists(Home->File("no")));
  EXPECT_EQ(project.SaveToFile(Home->File(".orq")), "Invalid file name.");

  const QString target = Home->File("Demo.orq");
  ASSERT_TRUE(WriteBytes(target, "OLD PROJECT"));
  // A full disk while copying over the target.
  SetSafeFileFaultForTests("Demo.orq", 10);
  EXPECT_EQ(project.SaveToFile(target), "Cannot copy file.");
  SetSafeFileFaultForTests(QString(), 0);
  EXPECT_EQ(ReadBytes(target), "OLD PROJECT");
  EXPECT_FALSE(QFileInfo::exists(Home->File("Demo_backup.orq")));
  EXPECT_TRUE(project.Modified());
  EXPECT_TRUE(project.History_CanUndo());

  // Then a save that works replaces it and leaves no backup; an object naming the save's own pack
  // does not get the pack packed into itself.
  project.Objects[0]->SetMediaName("project.orq");
  EXPECT_EQ(project.SaveToFile(QString()), QString());
  EXPECT_EQ(project.SaveToFile(QString()), QString());
  EXPECT_TRUE(ReadBytes(target).startsWith("ORQ01"));
  EXPECT_EQ(ReadBytes(target).indexOf("ORQ01", 1), -1);
  EXPECT_FALSE(QFileInfo::exists(Home->File("Demo_backup.orq")));
}

TEST_F(ProjectFileTest, CraftedDescriptionsAreReadSafely) {
  // Media names that leave the folder are dropped; a lower-cased record meets its mixed-case name;
  // unknown kinds and the project's own kind are skipped; "," numbers read as the file says.
  const QByteArray xml =
      "<?xml version=\"1.0\"?><Project Decimal=\",\"><Object Type=\"2\" Name=\"Crafted\"/>"
      "<Interface DesignScale=\"1,5\"/><Objects>"
      "<Object Type=\"2\" Name=\"A\" MediaName=\"../../outside.png\" AudioName=\"/etc/passwd\"/>"
      "<Object Type=\"1\" Name=\"Project again\"/><Object Type=\"16\" Name=\"End\"/><Object Type=\"99\"/>"
      "<Object Type=\"3\" Name=\"B\" MediaName=\"Img2_9_Photo.PNG\" MediaSpeed=\"0,5\"/>"
      "</Objects></Project>";
  const QString file = Home->File("crafted.orq");
  ASSERT_TRUE(WriteBytes(file, Pack(Record("project.xml", xml) + Record("img2_9_photo.png", "IMG"))));
  TKProject project;
  EXPECT_EQ(project.OpenFromFile(file), QString());
  EXPECT_EQ(project.ObjectType(), otProject);
  EXPECT_EQ(project.ObjectName(), "Crafted");
  EXPECT_EQ(project.InterfaceOptions.DesignScale, 1.5f);
  ASSERT_EQ(project.Objects.size(), 2u);
  EXPECT_EQ(project.Objects[0]->MediaName(), QString());
  EXPECT_EQ(project.Objects[0]->AudioName(), QString());
  EXPECT_EQ(project.Objects[1]->MediaName(), "Img2_9_Photo.PNG");
  EXPECT_EQ(project.Objects[1]->MediaSpeed(), 0.5f);
  EXPECT_EQ(ReadBytes(project.TempFolder + "Img2_9_Photo.PNG"), "IMG");

  // A description without a "Project" root, and a pack that is no pack.
  ASSERT_TRUE(WriteBytes(file, Pack(Record("project.xml", "<Other/>"))));
  TKProject other;
  EXPECT_EQ(other.OpenFromFile(file), sNotValidProject);
  ASSERT_TRUE(WriteBytes(file, "ORQ0"));
  TKProject bad;
  EXPECT_EQ(bad.OpenFromFile(file), sNotValidProject);
  TKProject missing;
  EXPECT_EQ(missing.OpenFromFile(Home->File("none.orq")), sFileDoesNotExist);
}

TEST_F(ProjectFileTest, LeftoverWorkingFolderOpensAsRecoveredAndModified) {
  QString folder;
  {
    TKProject crashed;
    crashed.SetObjectName("Lesson");
    crashed.AddShape();
    crashed.AutoSave();
    folder = crashed.TempFolder;
    TXmlDocument doc;
    ASSERT_TRUE(doc.LoadFromXML(ReadBytes(folder + "project.xml")));
    EXPECT_FALSE(doc.DocumentElement().HasAttribute("Version"));
    EXPECT_EQ(doc.DocumentElement().Attribute("Decimal"), ".");
    // As a crash would leave it: the files stay, no instance holds the folder.
    crashed.TempFolder.clear();
    UnlockTempFolder(folder);
  }
  ASSERT_FALSE(IsTempFolderInUse(folder));
  TKProject recovered;
  const QString own = recovered.TempFolder;
  EXPECT_EQ(recovered.OpenFromFile(folder), QString());
  EXPECT_EQ(recovered.ObjectName(), "Lesson_r");
  EXPECT_TRUE(recovered.Modified());
  EXPECT_TRUE(recovered.FileName.isEmpty());
  EXPECT_EQ(recovered.TempFolder, IncludeTrailingPathDelimiter(folder));
  EXPECT_TRUE(IsTempFolderInUse(folder));
  EXPECT_FALSE(QFileInfo::exists(own));
  ASSERT_EQ(recovered.Objects.size(), 1u);
  EXPECT_FALSE(recovered.History_CanUndo());

  const QString empty = TempRootFolder + "70";
  ASSERT_TRUE(QDir().mkpath(empty));
  TKProject nothing;
  EXPECT_EQ(nothing.OpenFromFile(empty), "Recovering error!");
}

TEST_F(ProjectFileTest, AFolderThatIsNoLeftoverWorkingFolderIsNeitherAdoptedNorDeleted) {
  // A project's folder elsewhere (a recent entry that became a folder), a link in the root that
  // leads there, a folder of the root that is not numbered, and a working folder in use.
  const QString outside = Home->File("Projects/Demo.orq");
  ASSERT_TRUE(QDir().mkpath(outside));
  ASSERT_TRUE(WriteBytes(outside + "/project.xml", "<Project><Object Name=\"X\"/></Project>"));
  ASSERT_TRUE(WriteBytes(outside + "/keep.png", "KEEP"));
  ASSERT_TRUE(QFile::link(outside, TempRootFolder + "5"));
  ASSERT_TRUE(QDir().mkpath(TempRootFolder + "named"));
  ASSERT_TRUE(WriteBytes(TempRootFolder + "named/project.xml", "<Project/>"));
  const QString inUse = NewTempProjectFolder();
  ASSERT_TRUE(WriteBytes(inUse + "project.xml", "<Project/>"));

  for (const QString& folder :
       QStringList{outside, outside + "/", TempRootFolder + "5", TempRootFolder + "named", inUse}) {
    SCOPED_TRACE(folder.toStdString());
    QString own;
    {
      TKProject project;
      own = project.TempFolder;
      EXPECT_EQ(project.OpenFromFile(folder), sNotValidProject);
      EXPECT_EQ(project.TempFolder, own);
      EXPECT_TRUE(QFileInfo(own).isDir());
    }
    EXPECT_FALSE(QFileInfo::exists(own));  // its own working folder went with it
    EXPECT_EQ(ReadBytes(outside + "/keep.png"), "KEEP");
    EXPECT_TRUE(QFileInfo::exists(TempRootFolder + "named/project.xml"));
    EXPECT_TRUE(QFileInfo::exists(inUse + "project.xml"));
  }
}

TEST_F(ProjectFileTest, AProjectElementOfAnotherKindIsReadAsTheProject) {
  TKProject original;
  original.SetProjectSize(800, 600);
  original.GetProperty(ptProgressBar, true)->SetChecked(true);
  original.GetProperty(ptClosedCaptioning, true)->SetChecked(false);
  original.AddShape();
  const QByteArray description = Description(original);

  // The project's own element and its keyframe claim to be an audio object (kind 8).
  QByteArray xml = description;
  const QByteArray projectKind = "<Object Version=\"1\" Type=\"1\"";
  const qsizetype own = xml.indexOf(projectKind);
  ASSERT_GE(own, 0);
  xml.replace(own, projectKind.size(), "<Object Version=\"1\" Type=\"8\"");
  ASSERT_GT(xml.count("ObjectType=\"1\""), 0);
  xml.replace("ObjectType=\"1\"", "ObjectType=\"8\"");
  const QString file = Home->File("kind8.orq");
  ASSERT_TRUE(WriteBytes(file, Pack(Record("project.xml", xml))));

  TKProject opened;
  EXPECT_EQ(opened.OpenFromFile(file), QString());
  EXPECT_EQ(opened.ObjectType(), otProject);
  int32_t width = 0, height = 0;
  opened.GetProjectSize(width, height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  EXPECT_TRUE(opened.GetProperty(ptProgressBar, true)->StoredChecked());
  EXPECT_FALSE(opened.GetProperty(ptClosedCaptioning, true)->StoredChecked());
  // Saved again, it is the project it was, kind 1 throughout.
  EXPECT_EQ(Description(opened), description);
}

TEST_F(ProjectFileTest, KeyframesAndTextsReadBackWhereverTheirObjectsPlaceThem) {
  // Texts longer than the reader's blocks, with characters of several bytes that fall across them;
  // objects of many keyframes, the project's own element among them.
  TKProject original;
  original.SetProjectSize(640, 360);
  QString text;
  for (int i = 0; i < 900; ++i) text += QStringLiteral("Grüße ✓ 𝄞 %1\r\n").arg(i);
  TKObject* title = original.AddText();
  title->Transformations()[0].Properties->Get<TKPropText>(ptText)->SetText(text);
  TKObject* shape = original.AddShape();
  shape->SetTimeEnd(20000);
  for (int k = 1; k < 40; ++k) shape->AddNewTransformation(k * 400);
  original.AddShape();
  for (int k = 1; k < 5; ++k) original.AddNewTransformation(k * 100);
  const QByteArray description = Description(original);

  // The first object's transitions after its keyframes, as another writer might place them.
  QByteArray moved = description;
  const qsizetype objects = moved.indexOf("<Objects");
  const qsizetype from = moved.indexOf("<Transitions", objects);
  const qsizetype to = moved.indexOf("</Transitions>", from) + qsizetype(strlen("</Transitions>"));
  ASSERT_TRUE(objects > 0 && from > objects && to > from);
  const QByteArray transitions = moved.mid(from, to - from);
  moved.remove(from, to - from);
  const qsizetype after = moved.indexOf("</Transformations>", from) + qsizetype(strlen("</Transformations>"));
  ASSERT_GT(after, from);
  moved.insert(after, transitions);

  const struct {
    const char* Name;
    QByteArray Xml;
  } cases[] = {{"as saved", description}, {"transitions after the keyframes", moved}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = Home->File("placed.orq");
    ASSERT_TRUE(WriteBytes(file, Pack(Record("project.xml", c.Xml))));
    TKProject opened;
    ASSERT_EQ(opened.OpenFromFile(file).toStdString(), "");
    ASSERT_EQ(opened.Objects.size(), 3u);
    EXPECT_EQ(opened.Objects[1]->Transformations().size(), 40u);
    EXPECT_EQ(opened.Transformations().size(), 5u);
    EXPECT_EQ(opened.Objects[0]->Transformations()[0].Properties->Get<TKPropText>(ptText)->Text(), text);
    // Saved again, it is the project it was.
    EXPECT_EQ(Description(opened), description);
  }
}

}  // namespace
