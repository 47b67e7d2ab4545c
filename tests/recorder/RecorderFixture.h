#pragma once
// A recorder panel with engines that only take notes, a clock and free space the test sets, the
// markers kept, and message boxes answered from a queue and noted in the engines' log, so that one
// log shows what happened in which order.

#include <QDir>
#include <QTimer>
#include <deque>
#include <functional>

#include "DrivenClock.h"
#include "FakeEngines.h"
#include "TestSupport.h"
#include "editor/UKWaiting.h"
#include "foundation/UKSettings.h"
#include "platform/DiskSpace.h"
#include "recorder/UKRecorder.h"
#include "recording/UKRecordingSteps.h"

// The media libraries started, as the program's start does (the device lists need them).
void LoadMediaForTests();

class TKeptSteps final : public IKRecordingSteps {
public:
  QString CurrentStep() override { return Steps.isEmpty() ? QString() : Steps.last(); }
  void SaveStep(const QString& AText) override { Steps << AText; }
  void SendReport(const QString& AText) override { Reports << AText; }
  QStringList Steps;
  QStringList Reports;
};

class TScriptedDisk final : public IDiskSpace {
public:
  TVolumeSpace VolumeOf(const QString&) const override {
    TVolumeSpace v;
    v.Valid = Bytes >= 0;
    v.BytesAvailable = Bytes;
    return v;
  }
  int64_t Bytes = int64_t(100) * 1024 * 1024 * 1024;
};

class TLoggedBoxes final : public IMessageBoxes {
public:
  explicit TLoggedBoxes(QStringList& ALog) : FLog(ALog) {}
  TMessageAnswer Show(const TMessageRequest& ARequest) override {
    FLog << QStringLiteral("box:") + ARequest.Text;
    Shown.push_back(ARequest);
    if (Answers.empty()) return {ARequest.Buttons == mbYesNo ? int(mrNo) : int(mrOK)};
    const int a = Answers.front();
    Answers.pop_front();
    return {a};
  }
  std::vector<TMessageRequest> Shown;
  std::deque<int> Answers;

private:
  QStringList& FLog;
};

class RecorderFixture : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    Settings = TKSettings{};
    SetDefaultSettings(Settings);
    Settings.Countdown = 0;
    Settings.UnlimitedTime = true;
    Settings.FullScreen = false;
    Settings.RecentCaptureRects[0] = TRect{10, 20, 650, 500};
    Folder = Home->File(QStringLiteral("work/"));
    QDir().mkpath(Folder);
    SetRecordingSteps(&Steps);
    SetDiskSpace(&Disk);
    SetMessageBoxes(&Boxes);
    Waiting = std::make_unique<TKWaiting>();
    KWaiting = Waiting.get();
    // as at the program's start: the Voice and Sound buttons are enabled by the devices they find
    LoadMediaForTests();
    Panel = std::make_unique<TKRecorder>();
    Panel->SetDirTempProject(Folder);
  }
  void TearDown() override {
    Panel.reset();
    KWaiting = nullptr;
    Waiting.reset();
    SetMessageBoxes(&ScriptedBoxes());
    SetDiskSpace(nullptr);
    SetRecordingSteps(nullptr);
    TTempHomeTest::TearDown();
  }

  void Sources(bool AScreen, bool ACamera, bool AMic, bool ASound) {
    Settings.SourceScreen = AScreen;
    Settings.SourceCamera = ACamera;
    Settings.SourceMic = AMic;
    Settings.SourceSound = ASound;
  }

  // Runs one session; AScript runs on the shown panel once its sources are restored. A panel the
  // script leaves open is closed as a failure, so that no test hangs.
  bool Run(bool ADirect, const std::function<void()>& AScript, const QString& AName = QString()) {
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
      EXPECT_TRUE(WaitUntil([&] { return !Panel->TimerButtons->isActive(); }));
      AScript();
      if (!WaitUntil([&] { return !Panel->isVisible(); }, 30000)) {
        ADD_FAILURE() << "the script left the panel open";
        Panel->done(0);
      }
    });
    Screen = Camera = Mic = Sound = false;
    return Panel->Execute(ADirect, Screen, Camera, Mic, Sound, AName);
  }

  // Moves the clock to AMs after the recording's start and lets the recording clock tick.
  void TickAt(int64_t AMs) {
    Clock.Set(Start + AMs);
    Panel->TimerRecTimer();
  }

  void Rec() {
    Start = Clock.NowMs();
    Panel->btnRec->click();
  }

  TDrivenClock Clock{5000};
  int64_t Start = 0;
  TFakeEngines Engines;
  TKeptSteps Steps;
  TScriptedDisk Disk;
  TLoggedBoxes Boxes{Engines.Log};
  std::unique_ptr<TKWaiting> Waiting;
  std::unique_ptr<TKRecorder> Panel;
  QString Folder;
  bool Screen = false, Camera = false, Mic = false, Sound = false;
};
