/*
 * Makes a fresh dialog for each call and carries a new text from ExecuteNew to SetTextData in
 * FText.
 */
#include "speech/UKSpokenTextDialog.h"

#include "foundation/UKSettings.h"
#include "objects/UKAudioTTS.h"
#include <QPlainTextEdit>

#include "speech/UKNewTTS.h"

bool TKSpokenTextDialog::ExecuteNew(const QString& AWaveFile) {
  // Cleared first, so that after a cancelled dialog SetTextData cannot hand on the text of an
  // earlier one.
  FText.clear();
  TnewTTS dialog;
  if (!dialog.ExecuteNew(AWaveFile)) return false;
  FText = dialog.edText->toPlainText();
  return true;
}

void TKSpokenTextDialog::SetTextData(TKObject* AObject) {
  if (auto* tts = dynamic_cast<TKAudioTTS*>(AObject)) tts->SetTextData(FText, Settings.TTS);
}

bool TKSpokenTextDialog::ExecuteEdit(const QString& AWaveFile, QString& AText, TKTTSRecord& ARecord) {
  TnewTTS dialog;
  return dialog.ExecuteEdit(AWaveFile, AText, ARecord);
}
