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

namespace {

uint32_t Crc32(const QByteArray& AData) {
  uint32_t c = 0xFFFFFFFFu;
  for (const char ch : AData) {
    c ^= uint8_t(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

QByteArray BigEndian32(uint32_t AValue) {
  return QByteArray(1, char(AValue >> 24)) + char(AValue >> 16) + char(AValue >> 8) + char(AValue);
}

QByteArray LittleEndian(uint32_t AValue, int ABytes) {
  QByteArray b;
  for (int i = 0; i < ABytes; ++i) b += char(AValue >> (8 * i));
  return b;
}

// A PNG whose header declares AW × AH, with no picture data.
QByteArray PngHeaderOnly(uint32_t AW, uint32_t AH) {
  const QByteArray ihdr = QByteArray("IHDR") + BigEndian32(AW) + BigEndian32(AH) + QByteArray("\x08\x06\x00\x00\x00", 5);
  const QByteArray iend("IEND");
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + BigEndian32(13) + ihdr + BigEndian32(Crc32(ihdr)) + BigEndian32(0) +
         iend + BigEndian32(Crc32(iend));
}

// A GIF whose screen and one image declare AW × AH, with a few bytes of picture.
QByteArray GifDeclaring(uint16_t AW, uint16_t AH) {
  return QByteArray("GIF89a") + LittleEndian(AW, 2) + LittleEndian(AH, 2) + QByteArray("\x00\x00\x00", 3) + ',' +
         LittleEndian(0, 4) + LittleEndian(AW, 2) + LittleEndian(AH, 2) + QByteArray("\x00\x02\x02\x44\x01\x00;", 7);
}

// A WebP whose extended header declares a canvas of AW × AH, with no frame.
QByteArray WebpDeclaring(uint32_t AW, uint32_t AH) {
  const QByteArray vp8x = QByteArray("VP8X") + LittleEndian(10, 4) + QByteArray("\x02\x00\x00\x00", 4) +
                          LittleEndian(AW - 1, 3) + LittleEndian(AH - 1, 3);
  const QByteArray anim = QByteArray("ANIM") + LittleEndian(6, 4) + LittleEndian(0, 4) + LittleEndian(0, 2);
  const QByteArray body = QByteArray("WEBP") + vp8x + anim;
  return QByteArray("RIFF") + LittleEndian(uint32_t(body.size()), 4) + body;
}

}  // namespace

// Damaged pictures, videos and sounds, through each command that takes them: each is told by
// name and adds nothing.
TEST_F(MediaImportTest, ADamagedFileIsToldByNameAndAddsNothing) {
  QByteArray garbage(4000, '\0');
  for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919) >> 3);
  const struct {
    const char* Name;
    QByteArray Bytes;
    const char* Action;
  } cases[] = {
      {"huge.gif", GifDeclaring(19000, 19000), "actAddImage"},
      {"huge.gif", GifDeclaring(19000, 19000), "actAddVideo"},
      {"huge.webp", WebpDeclaring(19000, 19000), "actAddImage"},
      {"huge.webp", WebpDeclaring(19000, 19000), "actAddVideo"},
      {"huge.png", PngHeaderOnly(60000, 60000), "actAddImage"},
      {"empty.png", QByteArray(), "actAddImage"},
      {"garbage.png", garbage, "actAddImage"},
      {"text.wav", "just some words, not a sound", "actAddAudio"},
      {"text.mp4", "just some words, not a video", "actAddVideo"},
      // Open takes any file that is no project as a video of a new project
      {"huge.webp", WebpDeclaring(19000, 19000), "actOpenProject"},
      {"text.mp4", "just some words, not a video", "actOpenProject"},
  };
  TKProject* p = NewProject();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " by " + c.Action);
    const QString file = Home->File(QLatin1String(c.Name));
    ASSERT_TRUE(WriteBytes(file, c.Bytes));
    ScriptedBoxes().Clear();
    Dialogs.Answers = {file};
    Action(c.Action)->trigger();
    EXPECT_TRUE(p->Objects.empty());
    EXPECT_FALSE(p->Modified());
    EXPECT_EQ(OpenCount(), 1);
    EXPECT_EQ(Messages(), QStringList{"Cannot open " + QString::fromLatin1(c.Name) + " file."});
    editor->SetActiveProject(p);
  }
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
