#pragma once
// Step markers, status reports and the update check.

#include <QString>

struct TKSettings;
class TKObject;

// Stores the marker of the step that is about to run and writes the record at once (first
// instance only), so that the last step survives a crash.
void SaveLastStep(TKSettings& ASettings, const TKObject* AProject, const QString& AText);

// Builds a status report and sends it, blocking (Wait) or in the background. Nothing is sent
// while no server host is configured.
QString SendServerMessage(bool ASend, bool AWait, const QString& AStatus);

QString GetVersionText();
QString GetVersionNumber();
bool IsWindowsServer();
