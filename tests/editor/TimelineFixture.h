#pragma once
// The main window with a new project on screen, shapes placed on the timeline where a test wants
// them, mouse gestures sent to the timeline control, and a preview clock the test moves by hand.

#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <functional>
#include <condition_variable>
#include <mutex>

#include "EditorFixture.h"
#include "editor/UKTimeline.h"
#include "editor/UKTimelineArea.h"
#include "media/UTimelinePlayer.h"
#include "tests/support/StopwatchClock.h"

class TTimelineTest : public TEditorTest {
protected:
  void SetUp() override {
    TEditorTest::SetUp();
    editor->show();
    project = NewProject();
    ASSERT_NE(project, nullptr);
    tl = editor->Timeline;
    // the window's preview clock on the test's stopwatch; every position it hands over is kept
    editor->Player = std::make_unique<TTimelinePlayer>(
        [this](int V) {
          Positions.push_back(V);
          editor->PlayerProcedure(V);
        },
        [this](int V) { editor->PlayerEndPlay(V); }, std::make_unique<TTestClock>(Time));
  }
  void TearDown() override {
    editor->Stop();
    TEditorTest::TearDown();
  }

  // A shape from AStart to AEnd (ms) on ATrack.
  TKObject* Bar(int AStart, int AEnd, int ATrack = 0) {
    TKObject* o = project->AddShape();
    o->SetTimeStart(AStart);
    o->SetTimeEnd(AEnd);
    o->SetTrack(ATrack);
    project->UpdateTimeEnd();
    // as if it had been inserted there
    project->History_SaveObject(project->m_Undo_List.back().get());
    return o;
  }
  // Paints once, so that the hit zones are where the picture shows them.
  QImage Layout() { return tl->RenderToImage(); }
  int X(int ATime) const { return int(tl->TimeToX(ATime)) + 1; }
  int Y(int ATrack) const { return tl->TopSpace + tl->TrackSpace + ATrack * (tl->TrackHeight + tl->TrackSpace) + 10; }

  void Press(QPoint P, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::mousePress(tl, Qt::LeftButton, M, P); }
  void MoveTo(QPoint P, Qt::KeyboardModifiers M = Qt::NoModifier, Qt::MouseButtons B = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseMove, QPointF(P), tl->mapToGlobal(QPointF(P)), Qt::NoButton, B, M);
    QApplication::sendEvent(tl, &e);
  }
  void Release(QPoint P, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::mouseRelease(tl, Qt::LeftButton, M, P); }
  size_t UndoSteps() const { return project->m_Undo_List.size(); }

  // Moves the stopwatch and waits until the window's playhead has reached AHead (the clock hands
  // over the start of the next frame).
  bool ClockTo(double AMs, int AHead) {
    // the clock has started (and zeroed the stopwatch) once it waits for a frame
    if (!WaitFor([&] { return Time->WaitingFor() >= 0 || !editor->PlayerRunning(); })) return false;
    Time->Set(AMs);
    return WaitFor([&] { return tl->PlayHead >= AHead; });
  }

  std::shared_ptr<TTestTime> Time = std::make_shared<TTestTime>();
  std::vector<int> Positions;
  TKProject* project = nullptr;
  TKTimeline* tl = nullptr;
};
