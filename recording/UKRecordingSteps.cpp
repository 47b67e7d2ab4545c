/*
 * Routes step markers and reports to one replaceable object, falling back on a default that uses
 * the settings and the server message.
 */
#include "recording/UKRecordingSteps.h"

#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"

namespace {

class TDefaultSteps final : public IKRecordingSteps {
public:
  QString CurrentStep() override { return Settings.LastStep.Get(); }
  void SaveStep(const QString& AText) override { SaveLastStep(Settings, nullptr, AText); }
  void SendReport(const QString& AText) override { SendServerMessage(true, false, AText); }
};

TDefaultSteps DefaultSteps;
IKRecordingSteps* Installed = nullptr;

}  // namespace

IKRecordingSteps& RecordingSteps() { return Installed ? *Installed : DefaultSteps; }

// Only the pointer is kept, so the object must stay alive until another call replaces it.
void SetRecordingSteps(IKRecordingSteps* ASteps) { Installed = ASteps; }

bool RecordingStepsInstalled() { return Installed != nullptr; }
