/*
 * Gives the tests their process-wide fakes, a private environment, and helpers for measuring,
 * waiting and finding folders. The two fakes are single objects that the main installs once and
 * the fixture clears before each test, so a test finds in them only what it caused itself. The
 * temporary home swaps environment variables when it is built and puts the old ones back when it
 * goes. Folder names come from a paths file that is read once, at the first question.
 */
#include "TestSupport.h"

#include "platform/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QHash>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <ctime>

TMessageAnswer TScriptedMessageBoxes::Show(const TMessageRequest& ARequest) {
  Shown.push_back(ARequest);
  // Each box takes one answer from the front, so a test queues its answers in the order in which
  // the boxes will appear.
  if (!Answers.empty()) {
    const TMessageAnswer a = Answers.front();
    Answers.pop_front();
    return a;
  }
  const QList<int> results = MessageButtonResults(ARequest.Buttons);
  // DefaultButton is an index into the results and is pulled into range: with two results, 7 picks
  // index 1 and -3 picks index 0.
  return {results.value(std::clamp(ARequest.DefaultButton, 0, int(results.size()) - 1), mrOK),
          ARequest.CheckBoxChecked};
}

TScriptedMessageBoxes& ScriptedBoxes() {
  static TScriptedMessageBoxes boxes;
  return boxes;
}

TRecordingOpener& RecordingOpener() {
  static TRecordingOpener opener;
  return opener;
}

namespace {
// The destructor restores just these names. A variable added to the table in the constructor must
// be added here too, or the test's value would outlive the home.
const char* const HomeVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                     "XDG_RUNTIME_DIR", "XDG_STATE_HOME"};
}

TTempHome::TTempHome() {
  const QString root = FDir.path();
  for (const char* name : HomeVariables) FSaved.emplace_back(name, qgetenv(name));
  qputenv("HOME", QFile::encodeName(root));
  const std::pair<const char*, const char*> dirs[] = {{"XDG_CONFIG_HOME", "/.config"},
                                                      {"XDG_CACHE_HOME", "/.cache"},
                                                      {"XDG_DATA_HOME", "/.local/share"},
                                                      {"XDG_STATE_HOME", "/.local/state"},
                                                      {"XDG_RUNTIME_DIR", "/run"}};
  for (const auto& [name, sub] : dirs) {
    const QString path = root + QLatin1String(sub);
    QDir().mkpath(path);
    // The XDG rules want the runtime folder open to its owner alone (0700); the other folders get
    // the same mode.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(name, QFile::encodeName(path));
  }
}

TTempHome::~TTempHome() {
  for (const auto& [name, value] : FSaved) {
    // A variable that was not set came back from qgetenv as a null array and is unset again, while
    // one set to an empty text is put back as empty.
    if (value.isNull())
      qunsetenv(name.constData());
    else
      qputenv(name.constData(), value);
  }
}

void TTempHomeTest::SetUp() {
  // This home nests inside the one main holds: its destructor brings back main's variables, so the
  // inner home must go first.
  Home = std::make_unique<TTempHome>();
  ScriptedBoxes().Clear();
  RecordingOpener().URLs.clear();
  RecordingOpener().Folders.clear();
  RecordingOpener().Files.clear();
  RecordingOpener().Shown.clear();
  RecordingOpener().FailFiles = false;
  SetSafeFileFaultForTests(QString(), 0);
}

void TTempHomeTest::TearDown() { Home.reset(); }

bool WriteBytes(const QString& AFileName, const QByteArray& AData) {
  QFile f(AFileName);
  return f.open(QIODevice::WriteOnly) && f.write(AData) == AData.size();
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray ReadBytes(const QString& AFileName) {
  QFile f(AFileName);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {

// "VmRSS:" or "VmHWM:" of this process in kB.
long StatusKB(const char* AField) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  // A line such as "VmRSS:   1234 kB" loses its name and the blanks around the rest, and the text
  // before the next space gives 1234.
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(AField)) return line.mid(qsizetype(std::strlen(AField))).trimmed().split(' ')[0].toLong();
  return 0;
}

}  // namespace

long PeakGrowthKB(const std::function<void()>& AWork) {
  malloc_trim(0);
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  // Writing 5 sets the kernel's peak (VmHWM) back to the present resident size, so it has to
  // happen before the work starts.
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
  clear.close();
  const long before = StatusKB("VmRSS:");
  AWork();
  // The peak counts even if AWork has freed its memory again: 50000 kB before and a peak of 62000
  // kB give 12000.
  return StatusKB("VmHWM:") - before;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One line "key=value" each, in "<program>.paths" beside the program.
QString TestPath(const char* AKey) {
  static const QHash<QString, QString> paths = [] {
    QHash<QString, QString> result;
    QFile file(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")) + QStringLiteral(".paths"));
    if (file.open(QIODevice::ReadOnly))
      for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // The first "=" splits the line, so a value may hold more of them: "source=/a=b" gives the
        // value "/a=b". Blank lines and lines without a key are passed over.
        if (eq > 0) result.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
      }
    return result;
  }();
  const QString value = paths.value(QLatin1String(AKey));
  // A key with an empty value counts as missing, so no caller ever builds a path from an empty
  // folder name.
  if (value.isEmpty()) {
    std::fprintf(stderr, "the test program's paths file names no \"%s\"\n", AKey);
    std::abort();
  }
  return value;
}

QString TestSourceDir() { return TestPath("source"); }
QString TestOutputDir() { return TestPath("output"); }
QString TestIconDir() { return TestPath("icons"); }

QString TestOutputFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QString folder = TestPath("outputroot");
  // Outside a running test there is no test info, and the caller gets the root of the output
  // folders itself.
  if (info) folder += QLatin1Char('/') + QLatin1String(info->test_suite_name()) + QLatin1Char('.') +
                      QLatin1String(info->name());
  QDir().mkpath(folder);
  return folder;
}

bool WaitFor(const std::function<bool()>& ACondition, int ADeadlineMs) {
  bool expired = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&expired] { expired = true; });
  guard.start(ADeadlineMs);
  QTimer tick;
  // The wait below sleeps until an event comes. This timer wakes it every 5 ms, so that a change
  // made silently by another thread is noticed.
  tick.start(5);
  while (!ACondition()) {
    // Looked at after the condition, so a condition that comes true in the same round as the
    // deadline still counts as met.
    if (expired) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}
