/*
 * Shows and stores the fades and volume of an object's sound. Its own ShowProperties replaces the
 * base fill so that an object without sound gets a disabled, collapsed panel and no values. Edits
 * go through panelVolumeChange to the base writer, which calls StoreWidgets and repaints both
 * scene and timeline.
 */
#include "panel/UKFramePropAudio.h"

#include "foundation/UKMath.h"
#include "model/UKObject.h"
#include "panel/UKBrushEditor.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropAudio.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"

TFramePropAudio::TFramePropAudio(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropAudio"));
  // Comes first because the panel, its container and the edits take their widths from the frame.
  resize(Scaled(300), Scaled(110));
  panelVolume = MakeFramePanel(this, "panelVolume", "Volume Control", false, 25, 110);
  TKPanel* box = MakeFrameContainer(panelVolume, Scaled(83));
  edFadeIn =
      MakeFrameEdit(box, "edFadeIn", "Fade In", 0, 2000, QStringLiteral("ms"), 1000, 50, {0, 500, 1000, 1500, 2000});
  edVolume = MakeFrameEdit(box, "edVolume", "Volume", 0, 200, QStringLiteral("%"), 0, 5,
                           {0, 25, 50, 75, 100, 125, 150, 175, 200});
  edFadeout =
      MakeFrameEdit(box, "edFadeout", "Fade Out", 0, 2000, QStringLiteral("ms"), 1000, 50, {0, 500, 1000, 1500, 2000});
  StackFrameEdits(Scaled(4), width(), {edFadeIn, edVolume, edFadeout}, [this] { panelVolumeChange(); });
  SetPanel(panelVolume, box, Scaled(2));
}

void TFramePropAudio::Init() {
  panelVolume->SetExpanded(true);
  panelVolume->Resize();
}

TKPropAudio* TFramePropAudio::Audio() const { return dynamic_cast<TKPropAudio*>(FProperty); }

void TFramePropAudio::ShowProperties(TKObject* AObject, TKPropBase* AProperty) {
  if (!AObject || !AProperty) return;
  FProperty = AProperty;
  FObject = AObject;
  Tag = 1;
  const bool sound = AObject->HasAudio();
  panelVolume->setEnabled(sound);
  panelVolume->KCaption()->setEnabled(sound);
  panelVolume->KExpandButton()->ImageColorAlpha = sound ? 255 : 50;
  panelVolume->KExpandButton()->update();
  if (sound) {
    panelVolume->SetExpanded(AProperty->Expanded());
    FillWidgets();
  } else {
    // Tag is still 1, so this forced collapse is not written into the property's expanded state.
    panelVolume->SetExpanded(false);
  }
  Tag = 0;
}

void TFramePropAudio::FillWidgets() {
  const TKPropAudio* p = Audio();
  if (!p) return;
  // Fades are shown as whole numbers of milliseconds.
  edFadeIn->SetValue(double(Round(p->FadeIN())));
  edVolume->SetValue(ShownPercent(p->Volume()));
  edFadeout->SetValue(double(Round(p->FadeOUT())));
}

void TFramePropAudio::StoreWidgets() {
  TKPropAudio* p = Audio();
  if (!p) return;
  p->SetFadeIN(float(edFadeIn->Value()));
  // The edit holds a percentage and the property a factor: 125 is stored as 1.25.
  p->SetVolume(float(edVolume->Value() / 100));
  p->SetFadeOUT(float(edFadeout->Value()));
}
