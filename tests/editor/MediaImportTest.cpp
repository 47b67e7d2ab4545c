// Importing media: Import Image, Video and Audio File from the Insert menu and the object column,
// through the program's own media dialog; files that cannot be opened, dialogs cancelled at every
// command, commands without a project, and two projects open.

#include <QFile>
#include <QFileSystemModel>

#include "EditorFixture.h"
#include "editor/UKObjectColumn.h"
#include "editor/UKStartPage.h"
#include "foundation/UKSettings.h"
#include "media/UMFApi.h"
#include "model/UKObject.h"
#include "tests/media/AudioFixtures.h"
#include "tests/platform/media/MediaFixtures.h"

namespace {

class MediaImportTest : public TEditorTest {
protected:
  void SetUp() override {
    TEditorTest::SetUp();
    static const bool media = [] {
      LoadMediaFoundation();
      return MFAvailable;
    }();
    ASSERT_TRUE(media);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(Picture = Home->File("still.png")));
    Video = Home->File("clip with sound.mp4");
    ASSERT_TRUE(fixtures::MakeVideo(Video, 64, 48, "30", 15,
                                    {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"},
                                    {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=0.5"}));
    ASSERT_TRUE(audio::WriteWav(Sound = Home->File("tone.wav"), 44100, 2, false, 22050, audio::Tone(440, 44100, 8000)));
    // files that only look like media
    for (const char* name : {"broken.png", "broken.mp4", "broken.wav"})
      ASSERT_TRUE(WriteBytes(Home->File(name), "not what its name says"));
    editor->show();
  }
  static int Kinds(const TKProject* AProject, TKObjectType AKind) {
    int n = 0;
    for (const auto& o : AProject->Objects) n += o->ObjectType() == AKind ? 1 : 0;
    return n;
  }
  QStringList Messages() const {
    QStringList texts;
    for (const TMessageRequest& r : ScriptedBoxes().Shown) texts << r.Text;
    return texts;
  }
  QString Picture, Video, Sound;
};

struct TImport {
  const char* Action;
  TKGlyphButton* TKObjectColumn::*Button;
  TKObjectType Kind;
  const char* Pattern;  // a pattern the dialog's filter offers
  const char* Broken;   // a file of that kind that does not open
};
const TImport Imports[] = {{"actAddImage", &TKObjectColumn::btnImage, otImage, "[pP][nN][gG]", "broken.png"},
                           {"actAddVideo", &TKObjectColumn::btnVideo, otVideo, "[mM][pP]4", "broken.mp4"},
                           {"actAddAudio", &TKObjectColumn::btnAudio, otAudio, "[wW][aA][vV]", "broken.wav"}};

}  // namespace

TEST_F(MediaImportTest, TheInsertMenuAndTheColumnsButtonsImportTheFileChosenAndSelectIt) {
  TKProject* p = NewProject();
  const std::map<TKObjectType, QString> files = {{otImage, Picture}, {otVideo, Video}, {otAudio, Sound}};
  for (const TImport& c : Imports) {
    SCOPED_TRACE(c.Action);
    editor->UpdateActions();
    ASSERT_TRUE(Action(c.Action)->isEnabled());
    for (const bool button : {false, true}) {
      Dialogs.Answers = {files.at(c.Kind)};
      Pages.Ensured.clear();
      if (button)
        QTest::mouseClick(editor->panelObjects->*c.Button, Qt::LeftButton);
      else
        Action(c.Action)->trigger();
      ASSERT_EQ(Kinds(p, c.Kind), button ? 2 : 1);
      TKObject* added = p->Objects.back().get();
      EXPECT_EQ(added->ObjectType(), c.Kind);
      EXPECT_EQ(p->SelectedObject, added);
      EXPECT_EQ(Pages.Ensured, QList<TKObjectType>{c.Kind});
      EXPECT_TRUE(Dialogs.Filters.last().contains(QLatin1String(c.Pattern))) << Dialogs.Filters.last().toStdString();
    }
  }
  // each dialog starts where the last file was chosen
  ASSERT_EQ(Dialogs.Folders.size(), 6);
  EXPECT_EQ(Dialogs.Folders.first(), QString());
  for (qsizetype i = 1; i < Dialogs.Folders.size(); ++i) EXPECT_EQ(Dialogs.Folders[i], Home->Path()) << i;
  // the video brings its sound; nothing was told
  EXPECT_TRUE(p->Objects[2]->HasAudio());
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
}

TEST_F(MediaImportTest, AFileThatCannotBeOpenedIsToldAndAddsNothing) {
  TKProject* p = NewProject();
  for (const TImport& c : Imports) {
    SCOPED_TRACE(c.Action);
    const QString name = QString::fromLatin1(c.Broken);
    ScriptedBoxes().Shown.clear();
    Dialogs.Answers = {Home->File(name)};
    Action(c.Action)->trigger();
    EXPECT_TRUE(p->Objects.empty());
    EXPECT_EQ(Messages(), QStringList{"Cannot open " + name + " file."});
  }
  // Edit Item on the start page: a sound given by its name is told too, and the start page comes back
  Answer(mrNo);
  editor->CloseActiveProject();
  editor->panelIntro->btnRecordings->click();
  editor->SetListRecordingsFolder(Home->Path());
  TKMediaList* list = editor->panelIntro->ListRecordings;
  QModelIndex index;
  ASSERT_TRUE(WaitFor([&] { return (index = list->Model()->index(Home->File("broken.wav"))).isValid(); }));
  list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
  ScriptedBoxes().Shown.clear();
  editor->actEditItemExecute();
  EXPECT_EQ(Messages(), QStringList{"Cannot open broken.wav file."});
  EXPECT_EQ(OpenCount(), 0);
  EXPECT_TRUE(editor->panelIntro->isVisible());
}

TEST_F(MediaImportTest, ACancelledDialogLeavesEveryCommandWithoutEffect) {
  TKProject* p = NewProject();
  p->AddShape();
  p->SetModified(false);
  const QString caption = editor->windowTitle();
  const char* const commands[] = {"actAddImage",       "actAddVideo",    "actAddAudio", "actImportCaptions",
                                  "actExportCaptions", "actOpenProject", "actSaveAs"};
  for (const char* name : commands) {
    SCOPED_TRACE(name);
    editor->UpdateActions();
    ASSERT_TRUE(Action(name)->isEnabled());
    Dialogs.Answers.clear();  // an empty answer: the user cancelled
    const qsizetype asked = Dialogs.Filters.size();
    Action(name)->trigger();
    EXPECT_EQ(Dialogs.Filters.size(), asked + 1);  // the dialog was shown
    EXPECT_EQ(p->Objects.size(), 1u);
    EXPECT_FALSE(p->Modified());
    EXPECT_TRUE(p->FileName.isEmpty());
    EXPECT_EQ(editor->ActiveProject, p);
    EXPECT_EQ(OpenCount(), 1);
    EXPECT_EQ(editor->windowTitle(), caption);
    EXPECT_FALSE(editor->ClientInActive());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
  }
}

TEST_F(MediaImportTest, WithoutAProjectTheCommandsAreOffAndAskNothing) {
  editor->UpdateActions();
  for (const char* name : {"actAddImage", "actAddVideo", "actAddAudio", "actImportCaptions", "actExportCaptions"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Action(name)->isEnabled());
  }
  Dialogs.Answers = {Video, Video, Video, Video, Video};
  editor->actAddImageExecute();
  editor->actAddVideoExecute();
  editor->actAddAudioExecute();
  editor->ImportCaptions();
  editor->ExportCaptions();
  EXPECT_EQ(Dialogs.Answers.size(), 5u);
  EXPECT_EQ(OpenCount(), 0);
}

TEST_F(MediaImportTest, AnImportGoesIntoTheActiveProjectOfTwo) {
  TKProject* first = NewProject();
  TKProject* second = NewProject();
  ASSERT_EQ(editor->ActiveProject, second);
  Dialogs.Answers = {Video};
  Action("actAddVideo")->trigger();
  EXPECT_EQ(Kinds(second, otVideo), 1);
  EXPECT_TRUE(first->Objects.empty());
  // the clip lies in the working folder of the project it went into
  const QString media = second->Objects.back()->MediaName();
  EXPECT_TRUE(QFileInfo::exists(JoinPath(second->TempFolder, media)));
  EXPECT_FALSE(QFileInfo::exists(JoinPath(first->TempFolder, media)));
}
