// The scrambler and the stored credentials in the owner-only file; the Secret Service has a test of
// its own.

#include <sys/stat.h>

#include <QDirIterator>
#include <QRandomGenerator>
#include <functional>
#include <vector>

#include "TestSupport.h"
#include "platform/secrets/SecretStore.h"
#include "speech/UKCloudBase.h"
#include "speech/UKTokenScrambler.h"

namespace {

// The same nine names that SaveTokens must write; the test below asks the store for each by its
// exact spelling.
const char* const ValueNames[] = {"ACCESS_TOKEN", "AUTH_TOKEN", "ACCESS_TOKEN_SECRET", "AUTH_TOKEN_SECRET", "REFRESH_TOKEN",
                                  "AUTH_MODE",    "CLIENT_ID",  "CLIENT_SECRET",       "KEY"};
// Equals the key path and the section that Connector passes to SetPersistTokens, joined by a
// backslash. If either changes there, it must change here too, or direct reads of the store look
// in the wrong group.
const QString Group = QStringLiteral("Software\\Orlendra\\GoogleTTS");

// Each test gets a store of its own over a file in the temporary home. Connectors made in one test
// share that store, so what one saves a second can load.
class TokenStoreTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    // Asked for after the base SetUp, which has to set up the temporary home first.
    FileName = SecretFileName();
    Store = std::shared_ptr<TSecretStore>(OpenSecretFile(FileName));
  }
  std::unique_ptr<TKCloudBase> Connector() {
    auto c = std::make_unique<TKCloudBase>();
    c->SetSecretStore(Store);
    c->SetPersistTokens({plRegistry, QStringLiteral("GoogleTTS"), QStringLiteral("Software\\Orlendra")});
    return c;
  }
  // Reads past the connector, straight from the store, and undoes the scrambling. The result of
  // Read is dropped, so a missing value and an empty one both give an empty string; tests that
  // must tell them apart call Store->Read themselves.
  QString Stored(const char* AName) {
    QByteArray v;
    Store->Read(Group, QLatin1String(AName), v);
    return QString::fromUtf8(UnscrambleToken(v, TokenStorageKey));
  }
  // Every file of the home that holds ANeedle, as it is.
  QStringList FilesHolding(const QByteArray& ANeedle) {
    QStringList found;
    // Hidden files are included, so a leftover whose name begins with a dot is searched as well.
    QDirIterator it(Home->Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString f = it.next();
      if (ReadBytes(f).contains(ANeedle)) found << f;
    }
    return found;
  }
  QString FileName;
  std::shared_ptr<TSecretStore> Store;
};

}  // namespace

TEST(TokenScrambler, RoundTripsIntoBase64LettersOfFourThirdsTheLength) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  QRandomGenerator random(66);
  const QByteArray alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
  // The short lengths cover all three remainders of a division by 3, where the last group of
  // letters is partial; the last two sit at the top of the 16-bit range.
  for (const int n : {0, 1, 2, 3, 4, 5, 6, 7, 100, 1000, 65534, 65535}) {
    SCOPED_TRACE(n);
    QByteArray text(n, Qt::Uninitialized);
    for (char& c : text) c = char(random.bounded(256));
    for (const uint16_t key : {TokenStorageKey, TokenTransferKey, uint16_t(0), uint16_t(0xFFFF)}) {
      const QByteArray scrambled = ScrambleToken(text, key);
      // This is 4n/3 rounded up, with no padding: 1 byte gives 2 letters, 2 give 3, 3 give 4 and 4
      // give 6.
      EXPECT_EQ(scrambled.size(), (4 * n + 2) / 3);
      EXPECT_TRUE(std::all_of(scrambled.begin(), scrambled.end(), [&](char c) { return alphabet.contains(c); }));
      EXPECT_EQ(UnscrambleToken(scrambled, key), text);
      // Four letters carry the first three bytes. They must differ from plain Base64 under each
      // key, zero included.
      if (n >= 4) {
        EXPECT_NE(scrambled.left(4), text.toBase64().left(4));
      }
    }
  }
}

// A letter carries 6 bits and only whole bytes come out: one letter gives none, two (12 bits) give
// 1 byte, three (18 bits) give 2 and five (30 bits) give 3. The foreign text is six bytes long,
// and its 4 bytes of output show that unknown characters are counted, not skipped.
TEST(TokenScrambler, ShortAndForeignTexts) {
  EXPECT_EQ(UnscrambleToken("Q", TokenStorageKey), QByteArray());
  EXPECT_EQ(UnscrambleToken("QU", TokenStorageKey).size(), 1);
  EXPECT_EQ(UnscrambleToken("QUJ", TokenStorageKey).size(), 2);
  EXPECT_EQ(UnscrambleToken("QUJDR", TokenStorageKey).size(), 3);
  // Not scrambled text: whatever comes out, without failing.
  EXPECT_EQ(UnscrambleToken("~~ ~\xC3\xA9", TokenStorageKey).size(), 4);
}

TEST(TokenScrambler, TokensAsStringSplitsAtTheFirstFourAmpersands) {
  TKCloudBase a;
  a.SetAccessToken(QStringLiteral("acc"));
  // The refresh token may hold ampersands of its own because it is the last of the five fields:
  // after four splits the rest is taken whole.
  a.SetRefreshToken(QStringLiteral("re&fresh&é"));
  const QString text = a.TokensAsString();
  EXPECT_FALSE(text.contains(QLatin1String("acc")));
  TKCloudBase b;
  b.SetTokensAsString(text);
  EXPECT_EQ(b.AccessToken(), QStringLiteral("acc"));
  EXPECT_EQ(b.AuthToken(), QString());
  EXPECT_EQ(b.RefreshToken(), QStringLiteral("re&fresh&é"));
}

TEST_F(TokenStoreTest, NineValuesEmptyOnesTooRoundTripThroughTheOwnerOnlyFile) {
  {
    auto c = Connector();
    // Nothing has been set yet, so this save must still create an entry for each of the nine
    // names.
    c->SaveTokens();
  }
  ASSERT_TRUE(QFile::exists(FileName));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(FileName).constData(), &st), 0);
  // The mask drops the file type bits and leaves the permissions. They are checked again after the
  // second save, since rewriting the file must not widen them.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const char* name : ValueNames) {
    // Starts non-empty, so a Read that returns true without touching the buffer fails the next
    // check.
    QByteArray v = "x";
    EXPECT_TRUE(Store->Read(Group, QLatin1String(name), v)) << name;
    EXPECT_EQ(v, QByteArray()) << name;
  }

  auto c = Connector();
  c->SetAccessToken(QStringLiteral("ya29.access"));
  c->SetRefreshToken(QStringLiteral("1//refresh"));
  c->App() = {QStringLiteral("k"), QStringLiteral("id.apps"), QStringLiteral("GOCSPX-secret"), QStringLiteral("AIza&key é"), QString()};
  c->SaveTokens();
  ASSERT_EQ(::stat(QFile::encodeName(FileName).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A fresh connector holds none of these values, so whatever it returns has come from the file.
  auto d = Connector();
  d->LoadTokens();
  EXPECT_EQ(d->AccessToken(), QStringLiteral("ya29.access"));
  EXPECT_EQ(d->RefreshToken(), QStringLiteral("1//refresh"));
  EXPECT_EQ(d->AuthToken(), QString());
  EXPECT_EQ(d->App().AuthMode, QStringLiteral("k"));
  EXPECT_EQ(d->App().ClientId, QStringLiteral("id.apps"));
  EXPECT_EQ(d->App().Secret, QStringLiteral("GOCSPX-secret"));
  EXPECT_EQ(d->App().Key, QStringLiteral("AIza&key é"));

  // None of them is readable as it is in any file of the home, and no other file was made.
  for (const char* secret : {"ya29.access", "1//refresh", "GOCSPX-secret", "AIza&key"})
    EXPECT_TRUE(FilesHolding(secret).isEmpty()) << secret;
  // The folder may hold the one file only; a temporary copy left behind by a save would show up
  // here.
  EXPECT_EQ(QFileInfo(FileName).dir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("secrets")});
}

TEST_F(TokenStoreTest, LogOutKeepsTheCredentialsAndEmptiesTheTokens) {
  auto c = Connector();
  c->SetAccessToken(QStringLiteral("a"));
  c->SetRefreshToken(QStringLiteral("r"));
  c->App() = {QStringLiteral("k"), QStringLiteral("id"), QStringLiteral("secret"), QStringLiteral("key"), QString()};
  c->SaveTokens();
  // No save follows: LogOut itself has to write the emptied tokens to the store, as the reads
  // below bypass the connector.
  c->LogOut();
  EXPECT_EQ(c->AccessToken(), QString());
  for (const char* name : {"ACCESS_TOKEN", "AUTH_TOKEN", "ACCESS_TOKEN_SECRET", "AUTH_TOKEN_SECRET", "REFRESH_TOKEN"})
    EXPECT_EQ(Stored(name), QString()) << name;
  EXPECT_EQ(Stored("AUTH_MODE"), QStringLiteral("k"));
  EXPECT_EQ(Stored("CLIENT_ID"), QStringLiteral("id"));
  EXPECT_EQ(Stored("CLIENT_SECRET"), QStringLiteral("secret"));
  EXPECT_EQ(Stored("KEY"), QStringLiteral("key"));
}

// The first case has an empty key, the second an empty section. Saving must not even create the
// file, and loading must leave the value in memory alone instead of emptying it.
TEST_F(TokenStoreTest, WithoutAKeyOrSectionNothingIsReadOrWritten) {
  for (const TPersistTokens& persist : {TPersistTokens{plRegistry, QStringLiteral("GoogleTTS"), QString()},
                                        TPersistTokens{plRegistry, QString(), QStringLiteral("Software\\Orlendra")}}) {
    auto c = Connector();
    c->SetPersistTokens(persist);
    c->App().Key = QStringLiteral("key");
    c->SaveTokens();
    EXPECT_FALSE(QFile::exists(FileName));
    c->LoadTokens();
    EXPECT_EQ(c->App().Key, QStringLiteral("key"));
  }
}

// The tokens still land in the same store and group. KEY is read directly because Stored would
// return an empty string for a missing entry as well, and here it must be missing.
TEST_F(TokenStoreTest, TheIniLocationKeepsTheFiveTokensOnly) {
  auto c = Connector();
  c->SetPersistTokens({plIniFile, QStringLiteral("GoogleTTS"), QStringLiteral("Software\\Orlendra")});
  c->SetAccessToken(QStringLiteral("a"));
  c->App().Key = QStringLiteral("key");
  c->SaveTokens();
  EXPECT_EQ(Stored("ACCESS_TOKEN"), QStringLiteral("a"));
  QByteArray v;
  EXPECT_FALSE(Store->Read(Group, QStringLiteral("KEY"), v));
}

TEST_F(TokenStoreTest, ASecretsFileThatIsNoPlainFileOrPastItsCapHoldsNothing) {
  // Neither waits on a pipe nor reads on where the file's size says nothing; a link is never followed.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(FileName).path()));
  struct TCase {
    const char* Name;
    // Puts the odd file in place under FileName and tells whether that worked.
    std::function<bool()> Make;
  };
  // The cap is 1 << 20 = 1048576 bytes, so the last case writes 1048577.
  const std::vector<TCase> cases = {
      {"a pipe without a writer", [&] { return ::mkfifo(QFile::encodeName(FileName).constData(), 0600) == 0; }},
      {"a link to /dev/zero", [&] { return QFile::link(QStringLiteral("/dev/zero"), FileName); }},
      {"one byte past the cap", [&] { return WriteBytes(FileName, QByteArray((1 << 20) + 1, '\n')); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clears the previous case's file, since neither mkfifo nor a link can be made over an
    // existing name. For the link this removes the link, not its target.
    QFile::remove(FileName);
    ASSERT_TRUE(c.Make());
    QByteArray v = "x";
    // The memory limit catches a reader that gives up only after taking in a lot: /dev/zero never
    // ends. Sanitizer builds get 12 MB instead of 6.
    const long peakKB = PeakGrowthKB([&] { EXPECT_FALSE(Store->Read(Group, QStringLiteral("KEY"), v)); });
    EXPECT_EQ(v, QByteArray());
    EXPECT_LT(peakKB, (UnderSanitizer ? 12 : 6) * 1024) << peakKB << " kB";
  }
}
