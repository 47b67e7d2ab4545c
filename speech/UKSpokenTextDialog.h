#pragma once
// The text-to-speech dialog as the main window's spoken-text service: a dialog made for each new
// spoken text and freed after it; its text and the stored choices go to the new object.

#include <QString>

#include "editor/UKEditorServices.h"

class TKSpokenTextDialog final : public IKSpokenTextDialog {
public:
  bool ExecuteNew(const QString& AWaveFile) override;
  void SetTextData(TKObject* AObject) override;
  bool ExecuteEdit(const QString& AWaveFile, QString& AText, TKTTSRecord& ARecord) override;

private:
  QString FText;  // the text of the last dialog that created a spoken text
};
