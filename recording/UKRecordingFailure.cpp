/*
 * Words a file error for the user as a cause followed by what became of the recording; both public
 * functions share the cause and differ only in the ending.
 */
#include "recording/UKRecordingFailure.h"

#include "platform/media/MediaTypes.h"

namespace {

// The cast to uint32_t keeps a negative HRESULT from printing with a minus sign: 0x80004005 gives
// "error 80004005".
QString Why(HRESULT ACode) {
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
  return why;
}

}  // namespace

QString RecordingFailureText(HRESULT ACode) {
  return Why(ACode) + QStringLiteral(" The recording was stopped; what was recorded until then is kept.");
}

QString RecordingEndFailureText(HRESULT ACode) {
  return Why(ACode) + QStringLiteral(" The end of the recording could not be written completely; what was written is "
                                     "kept.");
}
