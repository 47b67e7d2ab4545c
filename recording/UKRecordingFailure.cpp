#include "recording/UKRecordingFailure.h"

#include "platform/media/MediaTypes.h"

QString RecordingFailureText(HRESULT ACode) {
  QString why;
  if (ACode == E_DISK_FULL)
    why = QStringLiteral("The disk is full.");
  else if (ACode == E_FILE_TOO_LARGE)
    why = QStringLiteral("The recording file has reached the largest size the system allows.");
  else if (ACode == E_ACCESSDENIED)
    why = QStringLiteral("The recording file may not be written.");
  else
    why = QStringLiteral("The recording file could not be written (error %1).")
              .arg(QStringLiteral("%1").arg(uint32_t(ACode), 8, 16, QLatin1Char('0')).toUpper());
  return why + QStringLiteral(" The recording was stopped; what was recorded until then is kept.");
}
