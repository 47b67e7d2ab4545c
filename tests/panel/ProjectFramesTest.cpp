// The project's closed-captioning and canvas-size frames and the caption and spoken-text frames on
// the real property pages: SubRip files imported from the frame (byte-order mark, line ends, a
// missing last blank line, overlapping times, a broken time line), the caption commands of the
// main window, changes that mark the project modified without a step, the size presets and Apply,
// typing a caption as one step, and re-speaking a text through a scripted dialog.

#include <QComboBox>
#include <QDataStream>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

#include "PanelFixture.h"
#include "editor/UKScene.h"
#include "model/UKObject.h"
#include "objects/UKAudioTTS.h"
#include "panel/UKFramePropAudioTTS.h"
#include "panel/UKFramePropCaption.h"
#include "panel/UKFramePropClosedCaptioning.h"
#include "panel/UKFramePropProjectSize.h"
#include "properties/UKPropAudioTTS.h"
#include "properties/UKPropCaption.h"
#include "properties/UKPropClosedCaptioning.h"
#include "properties/UKPropProjectSize.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKWidgets.h"

namespace {

// A silent PCM wave of AMs milliseconds (8 kHz, mono, 16 bit).
QByteArray Wave(int AMs) {
  // Eight samples make a millisecond at 8 kHz and each takes two bytes: 1000 ms gives 8000 samples
  // and 16000 bytes of data.
  const quint32 samples = quint32(8 * AMs), data = samples * 2;
  QByteArray bytes;
  QDataStream s(&bytes, QIODevice::WriteOnly);
  s.setByteOrder(QDataStream::LittleEndian);
  s.writeRawData("RIFF", 4);
  s << quint32(36 + data);
  s.writeRawData("WAVEfmt ", 8);
  // In order: the chunk's length, PCM, one channel, the sample rate, bytes per second (8000 x 2),
  // bytes per sample frame and bits per sample. The rates must agree with the data size, or the
  // length read from the file would be wrong.
  s << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
  s.writeRawData("data", 4);
  s << data;
  bytes.append(QByteArray(int(data), '\0'));
  return bytes;
}

// The text-to-speech dialog as a test scripts it: it records what it was given and answers with
// a new text and, when given one, a new wave of that length.
class TScriptedSpeech final : public IKSpokenTextDialog {
public:
  bool ExecuteNew(const QString&) override { return false; }
  void SetTextData(TKObject*) override {}
  // The call is recorded before the answer is chosen, so a cancelled one counts too. A confirmed
  // one overwrites the wave at the path it was given, and a failed write is returned as a refusal.
  bool ExecuteEdit(const QString& AWaveFile, QString& AText, TKTTSRecord& ARecord) override {
    ++Calls;
    File = AWaveFile;
    // Looked up before the wave is written below, since that write would create the file and hide
    // that it was missing.
    FileThere = QFile::exists(AWaveFile);
    Given = AText;
    if (!Confirm) return false;
    AText = NewText;
    ARecord.SAPI_Rate = 3;
    return WriteBytes(AWaveFile, Wave(NewMs));
  }
  bool Confirm = true;
  QString NewText = QStringLiteral("Spoken anew");
  // Differs from the one-second wave the spoken-text tests start with, so a length that was not
  // updated shows.
  int NewMs = 3000;
  int Calls = 0;
  QString File, Given;
  bool FileThere = false;
};

// The closed-captioning and size frames are on the project's own page, so the project itself is
// selected. The getters look frames and properties up afresh at each call and give null when the
// class does not match.
class TProjectFramesTest : public TPanelTest {
protected:
  void SetUp() override {
    TPanelTest::SetUp();
    Show();
    project = NewProject();
    ASSERT_TRUE(project);
    Select(project);
  }
  TFramePropClosedCaptioning* CC() const {
    return dynamic_cast<TFramePropClosedCaptioning*>(Panel->Frame(otProject, ptClosedCaptioning));
  }
  TKPropClosedCaptioning* Look() const {
    return dynamic_cast<TKPropClosedCaptioning*>(project->GetProperty(ptClosedCaptioning, true));
  }
  TFramePropProjectSize* SizeFrame() const {
    return dynamic_cast<TFramePropProjectSize*>(Panel->Frame(otProject, ptProjectSize));
  }
  TKPropProjectSize* Size() const {
    return dynamic_cast<TKPropProjectSize*>(project->GetProperty(ptProjectSize, true));
  }
  void Reshow(TKObject* AObject) {
    AObject->LastIndexShowProperties = -1;
    Panel->ShowSelectedProperties();
  }
  // Lists the captions in the order of the project's objects. The pointers are borrowed from the
  // project, so the list must not be used after the captions are deleted.
  std::vector<TKObject*> Captions() const {
    std::vector<TKObject*> list;
    for (const auto& o : project->Objects)
      if (o->ObjectType() == otCaption) list.push_back(o.get());
    return list;
  }
  TKProject* project = nullptr;
};

// Each start is the time in the file plus the playhead at 2000 ms: 1000 becomes 3000 and 3000
// becomes 5000. In the overlapping case the second caption starts at 2000 + 2000 = 4000, although
// the first runs to 7000; it is not pushed behind it.
TEST_F(TProjectFramesTest, SubRipFilesImportFromThePlayhead) {
  struct TCase {
    const char* Name;
    QByteArray Text;
    int Starts[2];
  } cases[] = {
      {"crlf", "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nTwo\r\n\r\n",
       {3000, 5000}},
      {"bom and lf", "\xEF\xBB\xBF" "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n\n",
       {3000, 5000}},
      {"no final blank line", "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo",
       {3000, 5000}},
      {"overlapping", "1\r\n00:00:01,000 --> 00:00:05,000\r\nOne\r\n\r\n2\r\n00:00:02,000 --> 00:00:03,000\r\nTwo\r\n",
       {3000, 4000}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh project for each case keeps the captions of the case before out of the count.
    project = NewProject();
    ASSERT_TRUE(project);
    Select(project);
    editor->SetPlayHead(2000);
    const QString file = Home->File(QStringLiteral("captions.srt"));
    ASSERT_TRUE(WriteBytes(file, c.Text));
    // The answer is queued before the click, because the import asks for its file while the click
    // is being handled.
    Dialogs.Answers = {file};
    ASSERT_TRUE(CC());
    CC()->btnImport->click();
    const std::vector<TKObject*> list = Captions();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->TimeStart(), c.Starts[0]);
    EXPECT_EQ(list[1]->TimeStart(), c.Starts[1]);
    // Without a final blank line the last block ends with the file, and its text must still arrive
    // whole.
    EXPECT_EQ(dynamic_cast<TKPropCaption*>(list[1]->GetProperty(ptCaption, true))->Caption(), QStringLiteral("Two"));
    EXPECT_TRUE(ScriptedBoxes().Shown.empty());
  }
}

TEST_F(TProjectFramesTest, ABrokenTimeLineIsToldWithItsNumberAndTheBlocksBeforeItStay) {
  const QString file = Home->File(QStringLiteral("Broken.srt"));
  ASSERT_TRUE(WriteBytes(file, "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\nline two\r\n\r\n2\r\n00:00:0x --> later\r\n"
                               "Two\r\n\r\n"));
  Dialogs.Answers = {file};
  CC()->btnImport->click();
  EXPECT_EQ(LastText(), QStringLiteral("Cannot import Broken.srt file.\rParse error at line 7."));
  EXPECT_EQ(Captions().size(), 1u);
  // a cancelled dialog does nothing
  const size_t shown = ScriptedBoxes().Shown.size();
  // The message of the failed import is still in the list of shown boxes, so the cancelled one is
  // checked against a count and not against an empty list.
  Dialogs.Answers = {QString()};
  CC()->btnImport->click();
  EXPECT_EQ(ScriptedBoxes().Shown.size(), shown);
  EXPECT_EQ(Captions().size(), 1u);
}

TEST_F(TProjectFramesTest, DeleteAndExportRunTheWindowsCaptionCommands) {
  const QString file = Home->File(QStringLiteral("in.srt"));
  ASSERT_TRUE(WriteBytes(file, "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n"));
  Dialogs.Answers = {file};
  CC()->btnImport->click();
  ASSERT_EQ(Captions().size(), 1u);
  const QString out = Home->File(QStringLiteral("out.srt"));
  Dialogs.Answers = {out};
  CC()->btnExport->click();
  QFile written(out);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().contains("One"));
  // the window's command asks (unless its confirmation is switched off) and deletes them all
  Answer(mrYes);
  // The reply is queued before the click, since the confirmation is answered while the click is
  // handled.
  CC()->btnDelete->click();
  EXPECT_TRUE(Captions().empty());
  ScriptedBoxes().Clear();
}

TEST_F(TProjectFramesTest, TheCaptionLookMarksTheProjectModifiedWithoutAStep) {
  TFramePropClosedCaptioning* f = CC();
  ASSERT_TRUE(f);
  project->SetModified(false);
  const size_t steps = project->m_Undo_List.size();
  int repaints = 0;
  // The connection lives as long as this object. Declared after the counter, it is destroyed
  // first, so the lambda cannot reach a counter that is gone.
  QObject guard;
  QObject::connect(editor->Scene, &TKScene::RepaintRequested, &guard, [&] { ++repaints; });
  f->edFontSize->SetValue(64);
  // The handler is called by hand with the edit as its sender, which runs the frame's write for
  // the value just set.
  f->edFontSize->OnChange(f->edFontSize);
  EXPECT_FLOAT_EQ(Look()->FontSize(), 64);
  EXPECT_TRUE(project->Modified());
  EXPECT_GT(repaints, 0);
  EXPECT_EQ(project->m_Undo_List.size(), steps);
  f->btnJustify->click();
  EXPECT_EQ(Look()->AlignmentH(), 3);
}

TEST_F(TProjectFramesTest, TheStoredAlignmentAndAMissingFontAreShownAsStored) {
  Look()->SetAlignmentH(2);
  Look()->SetFontName(QStringLiteral("No Such Font 9"));
  // The values went straight into the property, past the frame, so the frame has to be filled
  // again before it is checked.
  Reshow(project);
  TFramePropClosedCaptioning* f = CC();
  EXPECT_TRUE(f->btnAlignCenter->isChecked());
  EXPECT_FALSE(f->btnAlignLeft->isChecked());
  EXPECT_FALSE(f->btnAlignRight->isChecked());
  EXPECT_FALSE(f->btnJustify->isChecked());
  EXPECT_EQ(f->cbfontname->currentText(), QStringLiteral("No Such Font 9"));
  // another change keeps the name
  f->edBackOpacity->SetValue(50);
  // Writing one field must not replace the stored font name by one that is installed.
  f->edBackOpacity->OnChange(f->edBackOpacity);
  EXPECT_EQ(Look()->FontName(), QStringLiteral("No Such Font 9"));
  EXPECT_FLOAT_EQ(Look()->BackOpacity(), 50);
}

TEST_F(TProjectFramesTest, APresetFillsTheSizeWhichOnlyApplyWrites) {
  TFramePropProjectSize* f = SizeFrame();
  ASSERT_TRUE(f);
  project->SetProjectSize(1280, 720);
  // The original size is set equal to the project size, so that the frame picks the "Original
  // Size" entry.
  Size()->SetOriginalWidth(1280);
  Size()->SetOriginalHeight(720);
  Reshow(project);
  EXPECT_EQ(f->cbpresets->currentText(), QStringLiteral("Original Size"));
  EXPECT_FALSE(f->edProjWidth->isEnabled());
  // The preset is found by its text, so its place in the list does not matter. A missing entry
  // would give index -1, and the sizes expected next would not appear.
  f->cbpresets->setCurrentIndex(f->cbpresets->findText(QStringLiteral("1920 x 1080 - Full HD")));
  EXPECT_EQ(f->edProjWidth->value(), 1920);
  EXPECT_EQ(f->edProjHeight->value(), 1080);
  EXPECT_FALSE(f->edProjWidth->isEnabled());
  EXPECT_FALSE(f->edProjHeight->isEnabled());
  // The edits already show 1920 x 1080, but the property keeps the old size until Apply.
  EXPECT_EQ(Size()->Width(), 1280);
  // The first entry brings back the project's 1280 and opens the edits for typing; the other
  // presets tried here keep them disabled.
  f->cbpresets->setCurrentIndex(0);
  EXPECT_EQ(f->edProjWidth->value(), 1280);
  EXPECT_TRUE(f->edProjWidth->isEnabled());
  f->cbpresets->setCurrentIndex(f->cbpresets->findText(QStringLiteral("1920 x 1080 - Full HD")));

  project->SetModified(false);
  const size_t steps = project->m_Undo_List.size();
  f->btnAplly->click();
  EXPECT_EQ(Size()->Width(), 1920);
  EXPECT_EQ(Size()->Height(), 1080);
  EXPECT_TRUE(project->Modified());
  EXPECT_EQ(project->m_Undo_List.size(), steps);
  Reshow(project);
  // The choice of preset is not kept: once applied, 1920 x 1080 comes back as a custom size that
  // can be edited, not as the Full HD entry.
  EXPECT_EQ(f->cbpresets->currentText(), QStringLiteral("Custom Size"));
  EXPECT_TRUE(f->edProjWidth->isEnabled());
}

TEST_F(TProjectFramesTest, TypingACaptionIsOneStep) {
  TKObject* caption = project->AddCaption();
  Select(caption);
  auto* f = dynamic_cast<TFramePropCaption*>(Panel->Frame(otCaption, ptCaption));
  ASSERT_TRUE(f);
  const size_t steps = project->m_Undo_List.size();
  f->edCaption->setFocus();
  f->edCaption->selectAll();
  // Two runs of typing and the line break between them must all end up in a single undo step.
  QTest::keyClicks(f->edCaption, QStringLiteral("Hi"));
  QTest::keyClick(f->edCaption, Qt::Key_Return);
  QTest::keyClicks(f->edCaption, QStringLiteral("there"));
  auto* p = dynamic_cast<TKPropCaption*>(caption->GetProperty(ptCaption, true));
  // The property holds line breaks as CR LF while the edit uses a bare LF, so the text is
  // converted on the way in and back again when the frame is refilled below.
  EXPECT_EQ(p->Caption(), QStringLiteral("Hi\r\nthere"));
  EXPECT_EQ(project->m_Undo_List.size(), steps + 1);
  EXPECT_EQ(project->m_Undo_List.back()->UType, undoCaption);
  f->btnBold->click();
  EXPECT_TRUE(p->Bold());
  Reshow(caption);
  EXPECT_EQ(f->edCaption->toPlainText(), QStringLiteral("Hi\nthere"));
}

// The order of the set-up matters: the wave is written before the object that needs it is added,
// and the text is set before the object is selected, so that the frame is filled with it.
class TSpokenTextFrameTest : public TProjectFramesTest {
protected:
  void SetUp() override {
    TProjectFramesTest::SetUp();
    SetSpokenTextDialog(&Speech);
    ASSERT_TRUE(WriteBytes(project->TempFolder + QStringLiteral("tts.wav"), Wave(1000)));
    tts = project->AddAudioTTS();
    ASSERT_TRUE(tts);
    dynamic_cast<TKPropAudioTTS*>(tts->GetProperty(ptAudioTTS, true))->SetText(QStringLiteral("Old words"));
    Select(tts);
    frame = dynamic_cast<TFramePropAudioTTS*>(Panel->Frame(otAudioTTS, ptAudioTTS));
    ASSERT_TRUE(frame);
  }
  void TearDown() override {
    // The dialog is a member of this fixture, so it is unregistered here; otherwise the program
    // would keep a pointer to a destroyed object.
    SetSpokenTextDialog(nullptr);
    TProjectFramesTest::TearDown();
  }
  TKPropAudioTTS* Words() const { return dynamic_cast<TKPropAudioTTS*>(tts->GetProperty(ptAudioTTS, true)); }
  TScriptedSpeech Speech;
  TKObject* tts = nullptr;
  TFramePropAudioTTS* frame = nullptr;
};

TEST_F(TSpokenTextFrameTest, ConfirmingReplacesTheTextTheAudioAndTheLength) {
  const int length = tts->TimeEnd() - tts->TimeStart();
  // The object takes its length from the wave, with 40 ms allowed for rounding.
  EXPECT_NEAR(length, 1000, 40);
  project->SetModified(false);
  frame->btnEdit->click();
  EXPECT_EQ(Speech.Calls, 1);
  EXPECT_EQ(Speech.File, project->TempFolder + QStringLiteral("tts.wav"));
  EXPECT_TRUE(Speech.FileThere);
  EXPECT_EQ(Speech.Given, QStringLiteral("Old words"));
  EXPECT_EQ(Words()->Text(), QStringLiteral("Spoken anew"));
  // The rate of 3 was set by the scripted dialog, so finding it here shows that the changed voice
  // record was stored along with the text.
  EXPECT_EQ(Words()->TTSRecord().SAPI_Rate, 3);
  EXPECT_NEAR(tts->TimeEnd() - tts->TimeStart(), 3000, 40);
  // The media name may differ after the edit, so the file is looked up under the name the object
  // has now.
  EXPECT_TRUE(QFile::exists(project->TempFolder + tts->MediaName()));
  EXPECT_TRUE(project->Modified());
}

TEST_F(TSpokenTextFrameTest, CancellingOrAFailedCopyChangesNothingItShouldNot) {
  const int end = tts->TimeEnd();
  const QString media = tts->MediaName();
  // A refusal returns before the scripted dialog touches the text or the wave, so text, length,
  // media name and file must all stay as they were.
  Speech.Confirm = false;
  frame->btnEdit->click();
  EXPECT_EQ(Words()->Text(), QStringLiteral("Old words"));
  EXPECT_EQ(tts->TimeEnd(), end);
  EXPECT_EQ(tts->MediaName(), media);
  EXPECT_TRUE(QFile::exists(project->TempFolder + media));

  // without the current audio to copy the dialog opens without one and may still speak anew
  ASSERT_TRUE(QFile::remove(project->TempFolder + media));
  Speech.Confirm = true;
  frame->btnEdit->click();
  // Two calls, as the cancelled one above was counted as well.
  EXPECT_EQ(Speech.Calls, 2);
  EXPECT_FALSE(Speech.FileThere);
  EXPECT_EQ(Words()->Text(), QStringLiteral("Spoken anew"));
  // The length still becomes three seconds, because the dialog writes the new wave itself and
  // needs no earlier file.
  EXPECT_NEAR(tts->TimeEnd() - tts->TimeStart(), 3000, 40);
}

}  // namespace
