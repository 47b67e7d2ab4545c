#pragma once
// The "Edit" button of a spoken-text object: the text-to-speech dialog opens with the object's
// text and voice settings and, when confirmed, the object takes the new text, settings and audio
// (and the audio's length). No undo step: the old audio is gone.

#include "panel/UKFrameProp.h"

class QPushButton;

class TFramePropAudioTTS : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropAudioTTS(QWidget* AParent = nullptr);

  TKPanel* panelTTS;
  QPushButton* btnEdit;

  void Init();
  void ShowProperties(TKObject* AObject, TKPropBase* AProperty) override;
  void btnEditClick();

protected:
  void resizeEvent(QResizeEvent* AEvent) override;
};
