#include "foundation/UKServer.h"

#include "foundation/UKUtils.h"

void SaveLastStep(TKSettings& ASettings, const TKObject* AProject, const QString& AText) {
  if (!FirstInstance) return;
  ASettings.LastStepProjectOpen = AProject != nullptr;
  ASettings.LastStep.Set(AText);
  SaveSettings();
}

QString SendServerMessage(bool ASend, bool AWait, const QString& AStatus) {
  // The report itself comes with the status-report work; with no host configured nothing is sent.
  (void)ASend;
  (void)AWait;
  (void)AStatus;
  return {};
}

QString GetVersionText() {
  // The build's version stands in for the program file's version resource: major.minor.release.build.
  const QStringList parts = QStringLiteral(ORL_VERSION).split(QLatin1Char('.'));
  if (parts.size() != 4) return QStringLiteral("2021");
  QString text = parts[0];
  if (parts[1] != QLatin1String("0")) text += QLatin1Char('.') + parts[1];
  return text + QStringLiteral(" (Build ") + parts[2] + QLatin1Char('.') + parts[3] + QLatin1Char(')');
}

QString GetVersionNumber() {
  QString text = GetVersionText();
  const int at = text.indexOf(QStringLiteral(" (Build "));
  if (at >= 0) text.replace(at, 8, QStringLiteral("."));
  const int close = text.indexOf(QLatin1Char(')'));
  if (close >= 0) text.remove(close, 1);
  text.remove(QLatin1Char(' '));
  return text;
}

bool IsWindowsServer() { return false; }
