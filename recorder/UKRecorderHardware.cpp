// Kept apart from the editors: the encoder table and the camera layer name the video subtypes alike.
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>

#include "export/UKEncoderTest.h"
#include "recorder/UKRecorderFields.h"

bool RecorderHardwareH264Available() {
  if (!EncodersTested) {
    // Starts the test unless it runs or ran; its results arrive as an event of this thread.
    TestEncodersASync();
    QEventLoop loop;
    QTimer tick;
    QDeadlineTimer deadline(std::chrono::minutes(2));
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      if (EncodersTested || deadline.hasExpired()) loop.quit();
    });
    tick.start(50);
    if (!EncodersTested) loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  // Tested by now, or (a test that never started) tested here.
  return IsHardwareH264Available();
}
