// The local voices, spoken for real by espeak-ng on its worker: what the files hold and how rate,
// volume and markup change them.

#include <QLocale>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <unistd.h>

#include "SpeechFixture.h"
#include "TestSupport.h"
#include "speech/UKSpeechWorker.h"
#include "speech/UTTSSapi.h"

namespace {

// Speaks through the real worker into a temporary home. Speak starts a conversion, waits for its
// result and returns the file's path whether or not it worked; the reason for a failure is left in
// LastError, where an empty text means success. Calls that give no name share one file, so each
// replaces the result of the one before.
class LocalVoicesTest : public TTempHomeTest {
protected:
  QString Speak(const TSpVoice& AVoice, const QString& AText, const QString& AName = QStringLiteral("tts.wav")) {
    const QString file = Home->File(AName);
    LastError = WaitForSpeechResult(SpeakToWaveFile(AVoice, AText, file));
    return file;
  }
  QString LastError;
};

}  // namespace

TEST_F(LocalVoicesTest, VoicesAreListedAndOnlyAListedDescriptionIsSelected) {
  QStringList voices;
  GetSapiVoices(voices);
  ASSERT_GT(voices.size(), 10);
  // removeDuplicates returns how many entries it dropped, so 0 means each description names a
  // single voice.
  EXPECT_EQ(voices.removeDuplicates(), 0);
  const auto english = std::find_if(voices.begin(), voices.end(), [](const QString& V) { return V.endsWith(QStringLiteral("(en-us)")); });
  ASSERT_NE(english, voices.end()) << voices.join(QLatin1Char('|')).toStdString();

  TSpVoice voice;
  SelectSapiVoice(&voice, *english);
  EXPECT_EQ(voice.Description, *english);
  // Nothing, blanks, other letter case and an unknown name must all leave the earlier choice
  // alone, so the match is exact and a bad name never clears the voice.
  for (const QString& other : {QString(), QStringLiteral("  "), english->toUpper(), QStringLiteral("No such voice")}) {
    SCOPED_TRACE(other.toStdString());
    SelectSapiVoice(&voice, other);
    EXPECT_EQ(voice.Description, *english);
  }
  // Passing no voice at all has to be harmless; getting past this line is the whole check.
  SelectSapiVoice(nullptr, *english);
}

TEST_F(LocalVoicesTest, TheVoicesOfTheUsersLanguageComeFirstElseEnglish) {
  const QLocale saved;
  // without a voice of the user's language (Zulu has none, "C" names no language, as with
  // LANG=C.UTF-8) American English leads, never the first voice by name
  const struct {
    QLocale::Language Language;
    QLocale::Country Country;
    const char* First;
  } cases[] = {{QLocale::English, QLocale::UnitedStates, "en-us"}, {QLocale::German, QLocale::Germany, "de"},
               {QLocale::English, QLocale::UnitedKingdom, "en-gb"}, {QLocale::C, QLocale::AnyCountry, "en-us"},
               {QLocale::Zulu, QLocale::SouthAfrica, "en-us"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.First);
    QLocale::setDefault(QLocale(c.Language, c.Country));
    QStringList voices;
    GetSapiVoices(voices);
    ASSERT_FALSE(voices.isEmpty());
    const QString first = voices.first();
    // A description can hold several brackets, so the last one counts: "English (America) (en-us)"
    // gives "en-us)" after the last opening bracket, and chopped(1) drops the closing one.
    const QString language = first.mid(first.lastIndexOf(QLatin1Char('(')) + 1).chopped(1);
    EXPECT_EQ(language, QLatin1String(c.First)) << first.toStdString();
  }
  QLocale::setDefault(saved);
}

TEST_F(LocalVoicesTest, RatesMapToWordsAMinuteWithinTheLibrarysRange) {
  // The expected numbers follow 175 x 3^(rate/10), cut to a whole number and held between 80 and
  // 450. Rate 5 gives 303 and rate 8 gives 421; rate 9 would be 470 and becomes 450, while rate
  // -10 would be 58 and becomes 80.
  const struct {
    int Rate, Wpm;
  } cases[] = {{-10, 80}, {-5, 101}, {0, 175}, {5, 303}, {8, 421}, {9, 450}, {10, 450}, {-100, 80}, {100, 450}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rate);
    EXPECT_EQ(SpeechWordsPerMinute(c.Rate), c.Wpm);
  }
}

TEST_F(LocalVoicesTest, TheSpeechIsA44kMonoWaveWhoseLengthFollowsRateAndMarkupAndVolume0IsSilent) {
  const QString text = QStringLiteral("Sample text, spoken a little longer than two words.");
  // The braces give the voice's description, rate and volume. The empty description leaves the
  // choice of voice to the library's side, so the test does not depend on a certain one.
  const TWaveFacts normal = ReadWave(Speak({QString(), 0, 100}, text, QStringLiteral("normal.wav")));
  ASSERT_TRUE(normal.Ok) << LastError.toStdString();
  EXPECT_EQ(normal.Rate, 44100);
  EXPECT_EQ(normal.Channels, 1);
  EXPECT_EQ(normal.Bits, 16);
  EXPECT_EQ(normal.AvgBytes, 88200u);
  EXPECT_GT(normal.Peak(), 3000);
  EXPECT_GT(normal.Seconds(), 1.0);

  const TWaveFacts fast = ReadWave(Speak({QString(), 10, 100}, text, QStringLiteral("fast.wav")));
  const TWaveFacts slow = ReadWave(Speak({QString(), -10, 100}, text, QStringLiteral("slow.wav")));
  ASSERT_TRUE(fast.Ok && slow.Ok);
  // The bounds are loose on purpose: the spoken length does not scale exactly with the words a
  // minute, and the direction and rough size of the change are what count.
  EXPECT_LT(fast.Seconds(), normal.Seconds() * 0.75);
  EXPECT_GT(slow.Seconds(), normal.Seconds() * 1.5);

  const TWaveFacts quiet = ReadWave(Speak({QString(), 0, 0}, text, QStringLiteral("quiet.wav")));
  ASSERT_TRUE(quiet.Ok);
  // Volume 0 must silence the samples without shortening the speech, so the length stays within a
  // twentieth of a second while the peak is exactly 0.
  EXPECT_NEAR(quiet.Seconds(), normal.Seconds(), 0.05);
  EXPECT_EQ(quiet.Peak(), 0);

  const TWaveFacts paused = ReadWave(Speak(
      {QString(), 0, 100}, QStringLiteral("<speak>Sample text, spoken a little <break time=\"1s\"/> longer than two words.</speak>"),
      QStringLiteral("break.wav")));
  ASSERT_TRUE(paused.Ok);
  // The words are the same as in the normal file, so the extra time is the one-second break; 0.8
  // leaves room for the pause the voice makes there anyway.
  EXPECT_GT(paused.Seconds(), normal.Seconds() + 0.8);
}

// Texts from the user's hands: other scripts, markup that is no SSML, one letter, a long text.
TEST_F(LocalVoicesTest, AnyTextGivesAWholeFileOrAFailureWithNone) {
  QStringList voices;
  GetSapiVoices(voices);
  const auto german = std::find_if(voices.begin(), voices.end(), [](const QString& V) { return V.endsWith(QStringLiteral("(de)")); });
  ASSERT_NE(german, voices.end());
  QString book;
  for (int i = 0; i < 200; ++i) book += QStringLiteral("Sentence number %1 of a long text. ").arg(i);
  const struct {
    const char* Name;
    QString Voice;
    QString Text;
  } cases[] = {
      {"german umlauts", *german, QStringLiteral("Grüße aus Köln, ß und Ä.")},
      {"other scripts", QString(), QStringLiteral("日本語 русский عربى ✓ \U0001F600")},
      {"broken markup", QString(), QStringLiteral("<speak><break time= <prosody rate=\"x\">a < b & c</speak")},
      {"one letter", QString(), QStringLiteral("a")},
      {"a long text", QString(), book},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TWaveFacts w = ReadWave(Speak({c.Voice, 0, 100}, c.Text));
    if (LastError.isEmpty()) {
      EXPECT_TRUE(w.Ok);
      EXPECT_EQ(w.Rate, 44100);
    } else {
      // The cases share tts.wav, so a failure must also have removed the file an earlier case left
      // there.
      EXPECT_FALSE(QFile::exists(Home->File(QStringLiteral("tts.wav"))));
    }
  }
  // The long text is the last case, so its file is the one still standing: 200 sentences must last
  // more than a minute, which a text cut short would not.
  EXPECT_GT(ReadWave(Home->File(QStringLiteral("tts.wav"))).Seconds(), 60.0);
}

TEST_F(LocalVoicesTest, AFileThatCannotBeWrittenFailsAndKeepsWhatWasThere) {
  const QString folder = Home->File(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString old = folder + QStringLiteral("/tts.wav");
  ASSERT_TRUE(WriteBytes(old, "old"));
  ASSERT_TRUE(WriteBytes(Home->File(QStringLiteral("plain")), "a file"));
  // One target lies in a folder that does not exist, the other treats a plain file as a folder.
  QStringList targets = {Home->File(QStringLiteral("none/tts.wav")), Home->File(QStringLiteral("plain/tts.wav"))};
  // rights do not hold the system's administrator back
  if (geteuid() != 0) {
    // The owner may list and enter the folder but not create, rename or delete anything in it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    targets << old;
  }
  for (const QString& target : targets) {
    SCOPED_TRACE(target.toStdString());
    EXPECT_FALSE(WaitForSpeechResult(SpeakToWaveFile({}, QStringLiteral("Sample text"), target)).isEmpty());
  }
  // The rights come back before the checks, and so that the temporary home can be cleared away
  // with the folder in it.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(ReadBytes(old), QByteArray("old"));
  EXPECT_EQ(ReadBytes(Home->File(QStringLiteral("plain"))), QByteArray("a file"));
}
