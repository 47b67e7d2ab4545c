#pragma once
// The settings of a recording into a project: the screen with its capture mode, rate and quality,
// the camera, the microphone, the system sound, screenshots and the global hot keys, on five pages.
// As a quick setup (wizard) before a recording its Save writes the settings record; opened from the
// recorder panel its Save only confirms, and the panel applies the controls.

#include "recorder/UKRecorderFields.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

class TKRecorderSettings : public TKRecorderFieldsDialog {
  Q_OBJECT
public:
  explicit TKRecorderSettings(QWidget* AParent = nullptr);

  // Loads every control, shows the form modally; true when the user left it with Save.
  bool Execute(bool AWizard);
  // What Execute does before it shows the form (steps that load the controls and set the mode).
  void Load(bool AWizard);
  void btnSaveClick();
  // Writes the controls into the settings as a quick setup's Save does.
  void SaveToSettings(TKSettings& ASettings);

  void edScreenClick();
  void cbCMApplicationClick();
  void cbCMVideoClick();
  void edCameraClick();
  void edMicClick();
  void edSoundClick();
  void btnScreenClick();
  void btnCameraClick();
  void btnAudioClick();
  void btnScreenshotClick();
  void btnHotkeysClick();

  QToolButton* btnScreen;
  QToolButton* btnCamera;
  QToolButton* btnAudio;
  QToolButton* btnScreenshot;
  QToolButton* btnHotkeys;
  QWidget* pageScreen;
  QWidget* pageCamera;
  QWidget* pageAudio;
  QWidget* pageScreenshot;
  QWidget* pageHotkeys;

  QCheckBox* edScreen;
  QCheckBox* edFullScreen;
  QCheckBox* cbCMApplication;
  QLabel* lbCMApplication;
  QCheckBox* cbCMVideo;
  QLabel* lbCMVideo;
  QCheckBox* cbCMVideoHA;
  QLabel* lbFrameRate;
  QComboBox* cbCaptureRate;
  QLabel* lbCaptureQuality;
  QComboBox* cbCaptureQuality;

  QCheckBox* edCamera;
  QLabel* lbCameraName;
  QLabel* lbCameraFormat;
  QLabel* lbCameraQuality;
  QComboBox* cbCameraQuality;
  QCheckBox* cbCameraHA;
  QCheckBox* cbCameraShow;

  QCheckBox* edMic;
  QCheckBox* edSound;

  QCheckBox* cbShowCursorSS;
  QCheckBox* cbCameraShotSS;
  QCheckBox* cbPlaySoundSS;

private:
  void BuildScreenPage();
  void BuildCameraPage();
  void BuildAudioPage();
  void BuildScreenshotPage();
  // Read once per Execute (the first may wait for the encoder test of the start).
  bool FHardwareH264 = false;
};

// Created once at start, kept for the whole run.
extern TKRecorderSettings* KRecorderSettings;
