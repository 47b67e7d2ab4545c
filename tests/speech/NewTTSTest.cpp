// The text-to-speech dialog run as its callers run it: modally, with the test's steps inside it,
// real local voices, the tests' sound server for Play, and the encoders for Export.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <set>

#include "../platform/media/MediaReadBack.h"
#include "SpeechFixture.h"
#include "TestSupport.h"
#include "editor/UKFileDialogs.h"
#include "export/UKExportSummary.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTables.h"
#include "media/UAudioPlayer.h"
#include "media/UWavFile.h"
#include "speech/UKNewTTS.h"
#include "speech/UKSpeechWorker.h"
#include "speech/UKTTSExport.h"
#include "speech/UTTSSapi.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKPageViewer.h"

namespace {

// Full descriptions as the voice list gives them, since only an exact match selects a voice.
const QString English = QStringLiteral("English (America) (en-us)");
const QString German = QStringLiteral("German (de)");

// Runs ASteps inside the dialog's modal loop once it shows; a dialog still open afterwards is
// cancelled, so a failed step never leaves the test waiting.
void WhenShown(TnewTTS& ADialog, std::function<void(TnewTTS&)> ASteps, bool* AShown = nullptr) {
  auto* timer = new QTimer(&ADialog);
  QObject::connect(timer, &QTimer::timeout, &ADialog, [&ADialog, timer, ASteps, AShown] {
    if (!ADialog.isVisible()) return;
    // Stopped before the steps because these run event loops of their own, for a conversion or a
    // wait, and the timer would otherwise start them again from inside.
    timer->stop();
    if (AShown) *AShown = true;
    ASteps(ADialog);
    if (ADialog.isVisible()) ADialog.btnCancelClick();
  });
  timer->start(5);
}

// Fills the record in one line, so a test can state all eight fields and spot one that changed by
// mistake. AAPI 0 opens the dialog on its local page and 1 on its cloud page.
TKTTSRecord Record(int AAPI, const QString& AVoice, int ARate, int AVolume, int ALang, int AGoogleVoice, int AGoogleRate,
                   int AGain) {
  TKTTSRecord r;
  r.API = AAPI;
  r.SAPI_Voice.Set(AVoice);
  r.SAPI_Rate = ARate;
  r.SAPI_Volume = AVolume;
  r.Google_Lang = ALang;
  r.Google_Voice = AGoogleVoice;
  r.Google_Rate = AGoogleRate;
  r.Google_Volume = AGain;
  return r;
}

// Compares field by field, with the voice through Get(). A field added to the record has to be
// added here as well, or the tests won't notice it changing.
bool SameRecord(const TKTTSRecord& A, const TKTTSRecord& B) {
  return A.API == B.API && A.SAPI_Voice.Get() == B.SAPI_Voice.Get() && A.SAPI_Rate == B.SAPI_Rate &&
         A.SAPI_Volume == B.SAPI_Volume && A.Google_Lang == B.Google_Lang && A.Google_Voice == B.Google_Voice &&
         A.Google_Rate == B.Google_Rate && A.Google_Volume == B.Google_Volume;
}

// True only if all three buttons are in the asked state. With one on and two off both
// AudioButtons(D, true) and AudioButtons(D, false) are false, so the second is not the opposite of
// the first.
bool AudioButtons(const TnewTTS& D, bool AEnabled) {
  return D.btnPlay->isEnabled() == AEnabled && D.btnCreate->isEnabled() == AEnabled &&
         D.btnExport->isEnabled() == AEnabled;
}

// Starts each test from the default settings in a temporary home and puts the program's settings
// back afterwards, since Settings is global and Create writes to it.
class NewTTSTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    Saved = Settings;
    SetDefaultSettings(Settings);
    Wave = Home->File(QStringLiteral("tts.wav"));
  }
  void TearDown() override {
    Settings = Saved;
    TTempHomeTest::TearDown();
  }
  // A spoken "Sample text" in Wave, as a spoken-text object hands it to the dialog.
  void MakeWave(const QString& AText = QStringLiteral("Sample text")) {
    // The dialog is never shown here: with the file name and the text set by hand, btnConvertClick
    // works without the modal loop and returns once the file is there.
    TnewTTS dialog;
    dialog.filename = Wave;
    dialog.edText->setPlainText(AText);
    dialog.cbSAPIVoices->setCurrentText(English);
    dialog.btnConvertClick();
    ASSERT_TRUE(QFileInfo::exists(Wave));
  }
  TKSettings Saved;
  QString Wave;
};

}  // namespace

TEST_F(NewTTSTest, ExecuteNewShowsTheStoredChoicesConvertsAndStoresOnlyTheLocalFields) {
  // The cloud fields get values of their own, so that the comparison at the end shows whether a
  // local conversion left them alone.
  Settings.TTS = Record(0, German, 3, 80, 20, 7, 150, -6);
  ASSERT_TRUE(WriteBytes(Wave, "an older speech"));
  TnewTTS dialog;
  WhenShown(dialog, [&](TnewTTS& D) {
    EXPECT_FALSE(QFileInfo::exists(Wave)) << "the old result goes first";
    EXPECT_EQ(D.windowTitle(), QStringLiteral("Orlendra: Text-To-Speech"));
    EXPECT_EQ(D.edText->toPlainText(), QStringLiteral("Sample text"));
    EXPECT_EQ(D.btnCreate->text(), QStringLiteral("Create"));
    EXPECT_EQ(D.pageViewer->ActivePage(), D.pageSAPI);
    EXPECT_EQ(D.btnConvert->menu(), nullptr);
    EXPECT_EQ(D.cbSAPIVoices->currentText(), German);
    EXPECT_EQ(D.edRate->Value(), 3);
    EXPECT_EQ(D.edVolume->Value(), 80);
    EXPECT_EQ(D.cbGoogleLanguages->currentIndex(), 20);
    EXPECT_TRUE(AudioButtons(D, false));
    EXPECT_TRUE(D.btnConvert->isEnabled());
    EXPECT_TRUE(D.lconvert->isHidden());
    EXPECT_TRUE(D.progress->isHidden());

    D.cbSAPIVoices->setCurrentText(English);
    // Fractions are cut off, not rounded, when the record is stored: 5.7 becomes 5 and 64.9
    // becomes 64.
    D.edRate->SetValue(5.7);
    D.edVolume->SetValue(64.9);
    // The worker is held busy, so the conversion surely waits: meanwhile the dialog runs its
    // events, shows that it converts and takes neither Convert nor Cancel nor its close box.
    QSemaphore hold;
    // Occupies the worker until the semaphore is released, so the speech requested next has to
    // queue behind it.
    RunOnSpeechWorker([&hold] { hold.acquire(); });
    bool looked = false;
    // Fires inside the event loop that btnConvertClick runs while it waits. The flag proves that
    // these checks really ran, as a Convert that blocked the thread would skip them.
    QTimer::singleShot(0, &D, [&] {
      looked = true;
      EXPECT_TRUE(D.Converting());
      EXPECT_TRUE(D.lconvert->isVisible());
      // A Qt progress bar with both limits at 0 shows endless movement; the maximum of 1
      // afterwards brings it to rest.
      EXPECT_EQ(D.activityBar->maximum(), 0) << "the activity bar runs";
      EXPECT_TRUE(AudioButtons(D, false));
      D.btnConvertClick();
      D.btnCancelClick();
      D.close();
      EXPECT_TRUE(D.isVisible());
      // Released last: earlier, the conversion could finish while the checks above were still
      // looking at its busy state.
      hold.release();
    });
    D.btnConvertClick();
    EXPECT_TRUE(looked);
    EXPECT_EQ(D.activityBar->maximum(), 1);
    EXPECT_TRUE(D.lconvert->isHidden());
    EXPECT_TRUE(AudioButtons(D, true));
    const TWaveFacts w = ReadWave(Wave);
    EXPECT_TRUE(w.Ok);
    EXPECT_EQ(w.Rate, 44100);
    EXPECT_EQ(w.Channels, 1);
    EXPECT_GT(w.Peak(), 1000);
    D.btnCreateClick();
  });
  // The blanks around the name have to be trimmed, or the speech would not land in Wave.
  ASSERT_TRUE(dialog.ExecuteNew(QStringLiteral("  ") + Wave + QStringLiteral(" ")));
  EXPECT_TRUE(SameRecord(Settings.TTS, Record(0, English, 5, 64, 20, 7, 150, -6)));
  EXPECT_EQ(dialog.edText->toPlainText(), QStringLiteral("Sample text"));
  EXPECT_EQ(dialog.audioplayer, nullptr);
}

// The cloud page: its languages and voices as stored, the record's cloud fields, and the settings
// left alone by an edit.
TEST_F(NewTTSTest, ExecuteEditModifiesTheCloudFieldsOfTheRecordWithoutConverting) {
  MakeWave();
  const TKSettings before = Settings;
  const QList<int> english = GoogleVoiceRows(DefaultGoogleLanguage);
  // The second and third cases show the two fallbacks. Language 99 is outside the table and
  // becomes 12 with its first voice. Language 2 is valid, but voice 80 belongs to language 12, so
  // the voice becomes row 10, the first of language 2.
  const struct {
    const char* Name;
    int Lang, Voice;
    int ShownLang, ShownVoiceRow;
  } cases[] = {
      {"a stored voice", 12, english.last(), 12, english.last()},
      {"a language outside the table, an unknown voice", 99, 999, 12, english.first()},
      {"a voice of another language", 2, 80, 2, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TKTTSRecord record = Record(1, German, -4, 30, c.Lang, c.Voice, 175, 3);
    QString text = QStringLiteral("  Hello <break time=\"1s\"/> you \n");
    TnewTTS dialog;
    WhenShown(dialog, [&](TnewTTS& D) {
      EXPECT_EQ(D.btnCreate->text(), QStringLiteral("Modify"));
      EXPECT_TRUE(AudioButtons(D, true));
      EXPECT_EQ(D.pageViewer->ActivePage(), D.pageGoogle);
      EXPECT_EQ(D.btnConvert->menu(), D.pmGoogle);
      EXPECT_EQ(D.btnConvert->popupMode(), QToolButton::MenuButtonPopup);
      // without the cloud form nothing speaks with the cloud: Convert is off and makes nothing
      EXPECT_FALSE(D.btnConvert->isEnabled());
      // Calls the handler directly, past the disabled button, so the handler itself has to refuse.
      // The audio made beforehand must survive that.
      D.btnConvertClick();
      EXPECT_TRUE(QFileInfo::exists(Wave));
      EXPECT_EQ(D.cbGoogleLanguages->currentIndex(), c.ShownLang);
      EXPECT_EQ(D.cbGoogleVoices->currentData().toInt(), c.ShownVoiceRow);
      EXPECT_EQ(D.edGoogleRate->Value(), 175);
      // Again cut and not rounded: 149.9 is stored as 149.
      D.edGoogleRate->SetValue(149.9);
      D.edGoogleVolume->SetValue(-6);
      D.btnCreateClick();
    });
    ASSERT_TRUE(dialog.ExecuteEdit(Wave, text, record));
    // The text comes back trimmed at both ends, with the markup inside it untouched.
    EXPECT_EQ(text, QStringLiteral("Hello <break time=\"1s\"/> you"));
    // The local voice, rate and volume come back as they went in, though the dialog was confirmed
    // on its cloud page.
    EXPECT_TRUE(SameRecord(record, Record(1, German, -4, 30, c.ShownLang, c.ShownVoiceRow, 149, -6)));
  }
  // An edit belongs to the object's own record; the choices for the next new speech must stay as
  // they were.
  EXPECT_TRUE(SameRecord(Settings.TTS, before.TTS));
}

TEST_F(NewTTSTest, NothingIsCreatedWithoutANameAConfirmationOrAFileAndABlankTextConvertsNothing) {
  const TKTTSRecord stored = Record(0, English, 2, 90, 12, 80, 100, 0);
  const struct {
    const char* Name;
    bool Edit;
    QString File;
    std::function<void(TnewTTS&)> Steps;
    bool Shows;
  } cases[] = {
      {"ExecuteNew without a name", false, QStringLiteral("  "), [](TnewTTS&) {}, false},
      {"ExecuteEdit without a name", true, QString(), [](TnewTTS&) {}, false},
      {"Cancel after a conversion", false, Wave,
       [](TnewTTS& D) {
         D.btnConvertClick();
         D.btnCancelClick();
       },
       true},
      {"Create after the file vanished", true, Wave,
       [this](TnewTTS& D) {
         QFile::remove(Wave);
         D.btnCreateClick();
       },
       true},
      {"a blank text keeps the audio and the buttons", true, Wave,
       [this](TnewTTS& D) {
         D.edText->setPlainText(QStringLiteral(" \n\t "));
         D.btnConvertClick();
         EXPECT_TRUE(QFileInfo::exists(Wave));
         EXPECT_TRUE(AudioButtons(D, true));
         EXPECT_TRUE(D.lconvert->isHidden());
         D.btnCancelClick();
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Made anew for each case, since a case may delete the file and ExecuteNew removes an old
    // result before it shows the dialog.
    MakeWave();
    Settings.TTS = stored;
    TKTTSRecord record = Record(1, German, 1, 1, 1, 1, 100, 1);
    const TKTTSRecord given = record;
    QString text = QStringLiteral("Text");
    bool shown = false;
    TnewTTS dialog;
    WhenShown(dialog, c.Steps, &shown);
    const bool done = c.Edit ? dialog.ExecuteEdit(c.File, text, record) : dialog.ExecuteNew(c.File);
    EXPECT_FALSE(done);
    // Without a name the dialog must refuse before it appears; its watching timer then simply goes
    // away with it.
    EXPECT_EQ(shown, c.Shows);
    EXPECT_TRUE(SameRecord(Settings.TTS, stored));
    EXPECT_TRUE(SameRecord(record, given));
    // A refused or cancelled edit leaves the caller's text alone as well as the record.
    EXPECT_EQ(text, QStringLiteral("Text"));
  }
}

// Play runs to 100 % and hides its bar; Play again starts over; a conversion stops the playback
// before it rewrites the file.
TEST_F(NewTTSTest, PlayRunsToTheEndAndStartsOverAndAConversionStopsIt) {
  MakeWave();
  TKTTSRecord record = Record(0, English, 0, 100, 12, 80, 100, 0);
  QString text = QStringLiteral("Sample text");
  TnewTTS dialog;
  WhenShown(dialog, [&](TnewTTS& D) {
    std::set<int> values;
    QObject::connect(D.progress, &QProgressBar::valueChanged, &D, [&values](int V) { values.insert(V); });
    D.btnPlayClick();
    ASSERT_NE(D.audioplayer, nullptr);
    EXPECT_TRUE(D.progress->isVisible());
    ASSERT_TRUE(WaitFor([&] { return D.progress->isHidden(); }));
    EXPECT_EQ(D.audioplayer, nullptr);
    // The set is sorted, so its last element is the highest value the bar reached.
    EXPECT_EQ(*values.rbegin(), 100);
    EXPECT_GE(values.size(), 3u) << "the bar moved on the way";

    D.btnPlayClick();
    ASSERT_NE(D.audioplayer, nullptr);
    EXPECT_EQ(D.progress->value(), 0);
    EXPECT_TRUE(D.progress->isVisible());
    // The bar has to be off 0 first, otherwise finding it at 0 after the next Play would not show
    // a fresh start.
    ASSERT_TRUE(WaitFor([&] { return D.progress->value() > 0; }));
    // a new player from the start (its address may be the old one's, freed just before)
    D.btnPlayClick();
    EXPECT_NE(D.audioplayer.get(), nullptr);
    EXPECT_EQ(D.progress->value(), 0);

    D.edText->setPlainText(QStringLiteral("Sample text, longer now."));
    // Measured before converting, because the conversion writes to the same file.
    const double before = ReadWave(Wave).Seconds();
    D.btnConvertClick();
    EXPECT_EQ(D.audioplayer, nullptr);
    EXPECT_TRUE(D.progress->isHidden());
    // The new text has more words, so a longer wave shows that the file was really replaced while
    // its player was open.
    EXPECT_GT(ReadWave(Wave).Seconds(), before);
    D.btnCreateClick();
  });
  EXPECT_TRUE(dialog.ExecuteEdit(Wave, text, record));
  EXPECT_EQ(text, QStringLiteral("Sample text, longer now."));
}

namespace {

// Stands in for the save dialog without a window: it notes the proposed name, the filters and the
// preselected filter, then gives back the scripted name and index. The other three questions are
// answered with an empty name, like a cancelled dialog.
class TScriptedSaveDialog final : public IKFileDialogs {
public:
  QString GetOpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
  QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString GetExistingDirectory(QWidget*, const QString&) override { return {}; }
  QString GetSaveFileNameIndexed(QWidget*, const QString& AProposed, const QString& AFilters, int& AFilterIndex) override {
    Proposed = AProposed;
    Filters = AFilters;
    // Taken before the next line overwrites the caller's variable, which serves for the
    // preselection on the way in and for the user's choice on the way out.
    ShownIndex = AFilterIndex;
    AFilterIndex = Index;
    return Answer;
  }
  QString Answer, Proposed, Filters;
  int Index = 1, ShownIndex = 0;
};

}  // namespace

TEST_F(NewTTSTest, ExportWritesTheChosenNameAsWaveAACOrMP3AndShowsTheSummary) {
  MakeWave(QStringLiteral("Sample text, a little longer to export."));
  const double seconds = ReadWave(Wave).Seconds();
  TScriptedSaveDialog files;
  SetFileDialogs(&files);
  TKExportSummary summary;
  KExportSummary = &summary;
  const QString out = Home->File(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(out));
  // A known extension in the name wins over the filter: speech.M4A is encoded as AAC although
  // filter 1 was chosen. Without an extension the filter supplies it, so filter 2 adds ".m4a". An
  // unknown extension or a missing folder writes nothing.
  const struct {
    const char* Answer;
    int Index;
    const char* Written;  // nullptr: nothing
    const char* Codec;
    // Expected size for each second of speech: 24,000 bytes are 192 kbit/s and 40,000 are 320
    // kbit/s.
    int BytesPerSecond;
  } cases[] = {
      {"speech.wav", 1, "speech.wav", nullptr, 0},
      {"speech.M4A", 1, "speech.M4A", "aac", 24000},
      {"speech.mp3", 3, "speech.mp3", "mp3", 40000},
      {"no extension", 2, "no extension.m4a", "aac", 24000},
      {"speech.ogg", 3, nullptr, nullptr, 0},
      {"missing folder/speech.m4a", 2, nullptr, nullptr, 0},
  };
  // Follows the remembered filter from round to round: the first dialog must open with 2, and each
  // later one with the index chosen in the round before.
  int shownIndex = 2;
  Settings.TTSExportFilterIndex = shownIndex;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    files.Answer = out + QLatin1Char('/') + QLatin1String(c.Answer);
    files.Index = c.Index;
    QString shown;
    QTimer closer;
    // Closes the summary as soon as it appears and keeps the name it showed. If nothing was
    // exported, no summary comes and the name stays empty.
    QObject::connect(&closer, &QTimer::timeout, &summary, [&] {
      if (!summary.isVisible()) return;
      shown = summary.FFileName;
      summary.btnCloseClick();
    });
    closer.start(5);
    TKTTSRecord record;
    QString text = QStringLiteral("Sample text");
    TnewTTS dialog;
    WhenShown(dialog, [](TnewTTS& D) { D.btnExportClick(); });
    dialog.ExecuteEdit(Wave, text, record);
    EXPECT_EQ(files.ShownIndex, shownIndex);
    EXPECT_EQ(files.Proposed, JoinPath(GetVideosFolder(Settings), QStringLiteral("tts")));
    EXPECT_TRUE(files.Filters.contains(QStringLiteral("MP3 File")));
    // The chosen filter is remembered even when the export then writes nothing.
    EXPECT_EQ(Settings.TTSExportFilterIndex, c.Index);
    shownIndex = c.Index;
    if (!c.Written) {
      EXPECT_TRUE(shown.isEmpty());
      continue;
    }
    const QString written = out + QLatin1Char('/') + QLatin1String(c.Written);
    EXPECT_EQ(shown, written);
    if (!c.Codec) {
      // Without a codec the export is a plain copy, so it must equal the source byte for byte.
      EXPECT_EQ(ReadBytes(written), ReadBytes(Wave));
      continue;
    }
    const TProbe probe = ProbeMedia(written);
    ASSERT_TRUE(probe.Ok);
    ASSERT_NE(probe.Audio(), nullptr);
    EXPECT_EQ(probe.Audio()->Codec.toStdString(), c.Codec);
    EXPECT_EQ(probe.Audio()->SampleRate, 44100);
    // whole thirtieths of a second, the last one begun filled up
    EXPECT_NEAR(probe.Audio()->DurationS, std::ceil(seconds * 30) / 30, 1.0 / 30);
    // A quarter either way allows for the container's own bytes, which weigh more in a short file,
    // and for the encoder's varying rate.
    EXPECT_NEAR(double(QFileInfo(written).size()) / seconds, c.BytesPerSecond, c.BytesPerSecond * 0.25);
  }
  // what was written is the chosen files alone: no temporary file stays behind
  QStringList names = QDir(out).entryList(QDir::Files | QDir::Hidden);
  names.sort();
  EXPECT_EQ(names, (QStringList{QStringLiteral("no extension.m4a"), QStringLiteral("speech.M4A"),
                                QStringLiteral("speech.mp3"), QStringLiteral("speech.wav")}));
  // Both globals point at objects of this test, so they are cleared before those objects go out of
  // scope.
  KExportSummary = nullptr;
  SetFileDialogs(nullptr);
}

// A speech shorter than a thirtieth of a second still gives one block of sound.
TEST_F(NewTTSTest, ASpeechShorterThanAFrameExportsOneBlockOfSound) {
  QFile f(Wave);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  TWaveFormatEx format{1, 1, 44100, 88200, 2, 16, 0};
  ASSERT_TRUE(WriteWavHeader(format, f));
  // 441 samples at 44,100 Hz last 10 ms, well under the 1,470 samples of a thirtieth of a second.
  std::vector<int16_t> click(441, 8000);
  f.write(reinterpret_cast<const char*>(click.data()), qint64(click.size() * 2));
  // Written a second time after the samples, when their size is known and the header can state it.
  ASSERT_TRUE(WriteWavHeader(format, f));
  f.close();
  const QString m4a = Home->File(QStringLiteral("click.m4a"));
  ASSERT_TRUE(EncodeTTSAudio(Wave, m4a, false));
  const TProbe probe = ProbeMedia(m4a);
  ASSERT_TRUE(probe.Ok && probe.Audio());
  EXPECT_NEAR(probe.Audio()->DurationS, 1.0 / 30, 0.03);
  int rate = 0;
  const std::vector<int16_t> decoded = DecodeAudio(m4a, &rate);
  int peak = 0;
  // Widened to int before abs, because the magnitude of -32,768 does not fit in 16 bits.
  for (int16_t s : decoded) peak = std::max(peak, std::abs(int(s)));
  // Lossy coding changes the level, so a quarter of the original 8,000 is enough to tell sound
  // from a block of silence.
  EXPECT_GT(peak, 2000);
}

TEST_F(NewTTSTest, CloudCaptionsAndNumbersAreTheServicesWhateverTheLocale) {
  TnewTTS dialog;
  const struct {
    int Lang, Row;
    const char* Caption;
  } captions[] = {{12, 80, "Standard-A - MALE"}, {2, 10, "bg-bg-Standard-A - FEMALE"}};
  for (const auto& c : captions) {
    SCOPED_TRACE(c.Caption);
    dialog.cbGoogleLanguages->setCurrentIndex(c.Lang);
    // The item is looked up by its table row, since its place in the box counts only the voices of
    // the chosen language.
    const int item = dialog.cbGoogleVoices->findData(c.Row);
    ASSERT_GE(item, 0);
    EXPECT_EQ(dialog.cbGoogleVoices->itemText(item).toStdString(), c.Caption);
    EXPECT_EQ(dialog.cbGoogleVoices->currentIndex(), 0);
  }
  EXPECT_EQ(dialog.cbGoogleLanguages->count(), 49);
  // The slider works in percent, which the request turns into a factor: 25 stands for 0.25 and 400
  // for 4.
  EXPECT_EQ(dialog.edGoogleRate->SnapValues(), (std::vector<int>{25, 50, 75, 100, 150, 200, 300, 400}));

  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // Whole numbers carry no decimal part, others keep a point and no trailing zeros, although the
  // German default locale would write 3,33.
  const struct {
    double Value;
    const char* Text;
  } numbers[] = {{100 / 100.0, "1"}, {25 / 100.0, "0.25"}, {150 / 100.0, "1.5"}, {400 / 100.0, "4"},
                 {333 / 100.0, "3.33"}, {-6, "-6"}, {0, "0"}, {10, "10"}};
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.Text);
    EXPECT_EQ(TTSNumberText(n.Value).toStdString(), n.Text);
  }
  QLocale::setDefault(before);
}

// Without the voices' data (a separate run of this program, since the library starts once per
// process) the local page is off, Convert makes nothing and nothing crashes.
TEST_F(NewTTSTest, WithoutTheVoicesDataTheLocalPageIsOffAndNothingIsSpoken) {
  // The child process comes in here. It does the checks and returns before the part that starts
  // processes, so it never starts one of its own.
  if (qEnvironmentVariableIsSet("ORL_SPEECH_NO_DATA_RUN")) {
    TKTTSRecord record = Record(0, English, 0, 100, 12, 80, 100, 0);
    QString text = QStringLiteral("Sample text");
    bool shown = false;
    TnewTTS dialog;
    WhenShown(
        dialog,
        [&](TnewTTS& D) {
          EXPECT_EQ(D.cbSAPIVoices->count(), 0);
          for (QWidget* w : std::initializer_list<QWidget*>{D.lsapivoice, D.cbSAPIVoices, D.edRate, D.edVolume})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
          // The handler is called directly; it must neither replace the existing audio nor switch
          // off the buttons that use it.
          D.btnConvertClick();
          EXPECT_TRUE(QFileInfo::exists(Wave));
          EXPECT_TRUE(AudioButtons(D, true));
          D.btnCreateClick();
        },
        &shown);
    // These bytes are no wave at all, so finding them unchanged afterwards shows that nothing was
    // written.
    ASSERT_TRUE(WriteBytes(Wave, "kept"));
    EXPECT_TRUE(dialog.ExecuteEdit(Wave, text, record));
    EXPECT_TRUE(shown);
    EXPECT_EQ(ReadBytes(Wave), QByteArray("kept"));
    const QString other = Home->File(QStringLiteral("other.wav"));
    // Goes past the dialog to the worker itself, which must report an error and leave no file.
    EXPECT_FALSE(WaitForSpeechResult(SpeakToWaveFile({}, QStringLiteral("Sample text"), other)).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(other));
    return;
  }
  ASSERT_TRUE(QDir().mkpath(Home->File(QStringLiteral("empty-data"))));
  // One folder exists but is empty, the other is never made, so the library's start fails in two
  // ways.
  for (const char* folder : {"empty-data", "no-data"}) {
    SCOPED_TRACE(folder);
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORL_SPEECH_NO_DATA_RUN"), QStringLiteral("1"));
    env.insert(QStringLiteral("ESPEAK_DATA_PATH"), Home->File(QLatin1String(folder)));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=NewTTSTest.WithoutTheVoicesDataTheLocalPageIsOffAndNothingIsSpoken")});
    ASSERT_TRUE(run.waitForFinished(300000));
    const QByteArray output = run.readAll();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // The exit code is not enough: a filter that matches no test also ends with 0. The printed
    // line shows that one test really ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  }
}
