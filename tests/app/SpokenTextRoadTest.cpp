// Spoken text as a user makes it, on the test display and sound server: Insert, Text-To-Speech, a
// voice and a text, Convert, Play to the end, a look at both engine pages, Create; the new object
// lies on the timeline with the text and the length of its speech.

#include <QComboBox>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "ProgramRun.h"
#include "editor/UEditor.h"
#include "editor/UKNewBlankProject.h"
#include "editor/UKStartPage.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "speech/UKNewTTS.h"

namespace {

constexpr int kDeadlineMs = 120000;

std::vector<TKObject*> SpokenTexts() {
  std::vector<TKObject*> found;
  for (const auto& o : Editor->ActiveProject->Objects)
    if (o->ObjectType() == otAudioTTS) found.push_back(o.get());
  return found;
}

}  // namespace

class SpokenTextRoadTest : public TTempHomeTest {};

TEST_F(SpokenTextRoadTest, ANewUserAddsSpokenTextFromTheInsertMenu) {
  TKDialogAnswers answers;
  const QString text = QStringLiteral("Welcome to Orlendra. Straße, café.");
  const int code = RunProgramWith([&] {
    answers.Next<Tnewblankproject>([](Tnewblankproject* D) { D->btnCreate->click(); });
    QTest::mouseClick(Editor->panelIntro->btnNewProject, Qt::LeftButton);
    ASSERT_NE(Editor->ActiveProject, nullptr);

    bool answered = false;
    answers.Next<TnewTTS>([&](TnewTTS* D) {
      answered = true;
      ASSERT_GT(D->cbSAPIVoices->count(), 10);
      D->cbSAPIVoices->setCurrentText(QStringLiteral("English (Great Britain) (en-gb)"));
      D->edText->selectAll();
      // typed as far as the test's keyboard has the letters, the rest as an input method gives it
      QTest::keyClicks(D->edText, QStringLiteral("Welcome to Orlendra. "));
      D->edText->insertPlainText(QStringLiteral("Straße, café."));
      ASSERT_EQ(D->edText->toPlainText(), text);
      QTest::mouseClick(D->btnConvert, Qt::LeftButton);
      ASSERT_TRUE(D->btnPlay->isEnabled()) << "the conversion made nothing";
      QTest::mouseClick(D->btnPlay, Qt::LeftButton);
      ASSERT_TRUE(D->progress->isVisible());
      ASSERT_TRUE(WaitFor([&] { return D->progress->isHidden(); }, kDeadlineMs));
      D->grab().save(TestOutputFolder() + QStringLiteral("/tts-local-page.png"));
      D->cbSpeechApi->setCurrentIndex(TTS_GOOGLE);
      D->grab().save(TestOutputFolder() + QStringLiteral("/tts-cloud-page.png"));
      // the program's cloud form is there: the cloud voices convert
      EXPECT_TRUE(D->btnConvert->isEnabled());
      D->cbSpeechApi->setCurrentIndex(TTS_LOCAL);
      QTest::mouseClick(D->btnCreate, Qt::LeftButton);
    });
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(2, "actAddTTS"));
    ASSERT_TRUE(answered);
    EXPECT_TRUE(answers.Unexpected.isEmpty()) << answers.Unexpected.join(", ").toStdString();
    const std::vector<TKObject*> spoken = SpokenTexts();
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_EQ(spoken.front()->GetText(), text);
    EXPECT_EQ(Editor->ActiveProject->SelectedObject, spoken.front());
    // "Welcome to Orlendra. Straße, café." takes two to four seconds
    EXPECT_GT(spoken.front()->TimeEnd() - spoken.front()->TimeStart(), 1500);
    EXPECT_LT(spoken.front()->TimeEnd() - spoken.front()->TimeStart(), 6000);
    EXPECT_EQ(Settings.TTS.SAPI_Voice.Get(), QStringLiteral("English (Great Britain) (en-gb)"));
    Editor->grab().save(TestOutputFolder() + QStringLiteral("/tts-on-the-timeline.png"));
  });
  EXPECT_EQ(code, 0);
}
