#pragma once
// Where the recording owners leave the markers of their stop protocol and send their error
// reports. By default the markers go to the settings record (SaveLastStep, no project) and the
// reports to the status report (SendServerMessage, not waiting); the main window installs steps that
// pass its active project, tests install steps that keep what they are given.

#include <QString>

class IKRecordingSteps {
public:
  virtual ~IKRecordingSteps() = default;
  // The marker stored last.
  virtual QString CurrentStep() = 0;
  virtual void SaveStep(const QString& AText) = 0;
  virtual void SendReport(const QString& AText) = 0;
};

// The steps in use; main thread only.
IKRecordingSteps& RecordingSteps();
// nullptr restores the default.
void SetRecordingSteps(IKRecordingSteps* ASteps);
// Whether steps other than the default are installed.
bool RecordingStepsInstalled();
