#pragma once
// What every test executable shares: a private home for each test, scripted answers to message
// boxes, a recording opener, and small file helpers.

#include "platform/MessageBox.h"
#include "platform/Opener.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// True in a sanitizer build: such builds run several times slower and keep redzones, shadow memory
// and a quarantine of freed blocks, so bounds on time or resident memory allow for them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool UnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool UnderSanitizer = true;
#else
inline constexpr bool UnderSanitizer = false;
#endif
#else
inline constexpr bool UnderSanitizer = false;
#endif

// Answers message boxes from a queue (the default button when it is empty) and keeps every request.
class TScriptedMessageBoxes final : public IMessageBoxes {
public:
  TMessageAnswer Show(const TMessageRequest& ARequest) override;
  std::vector<TMessageRequest> Shown;
  std::deque<TMessageAnswer> Answers;
  void Clear() {
    Shown.clear();
    Answers.clear();
  }
};

class TRecordingOpener final : public IOpener {
public:
  bool OpenURL(const QString& AURL) override {
    URLs << AURL;
    return true;
  }
  bool OpenFolder(const QString& AFolder) override {
    Folders << AFolder;
    return true;
  }
  bool OpenFile(const QString& AFileName, std::function<void()> AFailed) override {
    Files << AFileName;
    // as the desktop tells it: later
    if (FailFiles && AFailed) QMetaObject::invokeMethod(qApp, AFailed, Qt::QueuedConnection);
    return true;
  }
  bool ShowFile(const QString& AFileName) override {
    Shown << AFileName;
    return true;
  }
  // Every file is reported as taken by no program.
  bool FailFiles = false;
  QStringList URLs;
  QStringList Folders;
  QStringList Files;
  QStringList Shown;
};

TScriptedMessageBoxes& ScriptedBoxes();
TRecordingOpener& RecordingOpener();

// Points HOME and the XDG folders at a fresh temporary folder for one test, so that no test
// touches the real home or sees another test's files.
class TTempHome {
public:
  TTempHome();
  ~TTempHome();
  QString Path() const { return FDir.path(); }
  QString File(const QString& ARelative) const { return FDir.path() + QLatin1Char('/') + ARelative; }

private:
  QTemporaryDir FDir;
  std::vector<std::pair<QByteArray, QByteArray>> FSaved;
};

// A test with its own home, cleared message boxes and opener.
class TTempHomeTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<TTempHome> Home;
};

bool WriteBytes(const QString& AFileName, const QByteArray& AData);
QByteArray ReadBytes(const QString& AFileName);
// The growth of the peak resident memory while AWork runs, in kB. Free memory goes back to the
// system first, so that AWork cannot reuse it unseen, and the peak is reset where the kernel
// allows it; where it does not, an earlier, higher peak can only make the growth look smaller.
long PeakGrowthKB(const std::function<void()>& AWork);
// The test's output folder for images and other files a person may want to look at.
QString TestOutputFolder();
// The folders of this test program, from the paths file the build writes beside it: its sources,
// its output folder and the icon set bundled into the depot.
QString TestSourceDir();
// Any path the paths file names (a test folder's CMakeLists may add some); aborts when it names none.
QString TestPath(const char* AKey);
QString TestOutputDir();
QString TestIconDir();
// CPU time of this thread in seconds: what a piece of work took, whatever else the machine runs.
double ThreadCpuSeconds();

// Runs this thread's events until ACondition holds; false when ADeadlineMs passed first (a guard
// against a fault, never a timing). Conditions that other threads change without posting an event
// are looked at again on a short tick.
bool WaitFor(const std::function<bool()>& ACondition, int ADeadlineMs = 60000);

