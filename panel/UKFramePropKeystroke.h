#pragma once
// The frame of a keystroke object: the key combination it shows, captured by pressing it in the
// read-only key box, its key-cap style and whether a key sound plays, with its volume. Each
// change repaints the scene and the timeline and is an undo step.

#include "foundation/UKTypes.h"
#include "panel/UKFrameProp.h"

class QComboBox;
class QLineEdit;
class TKCheckBox;
class TKGPEditEx;
class TKPropKeystroke;

class TFramePropKeystroke : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropKeystroke(QWidget* AParent = nullptr);

  TKGPPanelEx* panelKeystroke;
  QLineEdit* edKeys;
  QComboBox* cbStyle;
  TKCheckBox* edSoundEffect;
  TKGPEditEx* lsoundVolume;
  // The combination being edited.
  TKHotkey hk;

  void Init();
  // A key pressed in the key box (or forwarded by the main window, whose shortcuts it passes by):
  // an allowed key with Ctrl, Shift and Alt becomes the combination; a modifier alone or a key
  // that may not be one changes nothing.
  void edKeysKeyDown(int AKey, Qt::KeyboardModifiers AShift);
  void ForwardKey(int AKey, Qt::KeyboardModifiers AShift) override { edKeysKeyDown(AKey, AShift); }
  void panelKeystrokeChange() { WriteProperties(); }

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoKeystroke; }
  bool RepaintsTimeline() const override { return true; }

private:
  TKPropKeystroke* Keystroke() const;
  void EnableVolume();
};
