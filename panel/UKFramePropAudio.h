#pragma once
// The volume frame of an audio object and of a video's sound: fade in, volume and fade out. An
// object without sound shows the frame disabled and collapsed, its expand glyph dimmed.

#include "panel/UKFrameProp.h"

class TKGPEditEx;
class TKPropAudio;

class TFramePropAudio : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropAudio(QWidget* AParent = nullptr);

  TKGPPanelEx* panelVolume;
  TKGPEditEx* edFadeIn;
  TKGPEditEx* edVolume;
  TKGPEditEx* edFadeout;

  void Init();
  void ShowProperties(TKObject* AObject, TKPropBase* AProperty) override;
  void panelVolumeChange() { WriteProperties(); }

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoAudio; }
  bool RepaintsTimeline() const override { return true; }

private:
  TKPropAudio* Audio() const;
};
