#pragma once
// The settings of a direct recording: the screen with the cursor and its click effects, the camera
// and its overlay, the microphone and the system sound with their separate files, the logos on the
// video and on screenshots, the output format, folder and name, screenshots and the 19 hot keys, on
// six pages. As a quick setup (wizard) its Save writes the settings record; opened from the recorder
// panel its Save only confirms, and the panel applies the controls through SaveToSettings.

#include "recorder/UKCameraOverlaySource.h"
#include "recorder/UKRecorderFields.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QToolButton;
class TKColorButton;

// How the frames of a direct recording are timed: the settings' VideoFrameRateMode.
enum class TKVideoFrameRateMode : int { Variable = 0, Constant = 1 };

class TKVideoRecorderSettings : public TKRecorderFieldsDialog, public IKCameraOverlaySource {
  Q_OBJECT
public:
  explicit TKVideoRecorderSettings(QWidget* AParent = nullptr);
  ~TKVideoRecorderSettings() override;

  // Loads every control, shows the form modally; true when the user left it with Save.
  bool Execute(bool AWizard, const QString& AVR_FileName);
  // What Execute does before it shows the form.
  void Load(bool AWizard, const QString& AVR_FileName);
  void btnSaveClick();
  // The controls into the settings as a quick setup's Save does, sources included; the session
  // applies the same without them (AWithSources false).
  void SaveToSettings(TKSettings& ASettings, bool AWithSources = true);
  // The format row of the selected entry; 0 with none.
  int SelectedFormatRow() const;

  // ---- enabling ----
  void edScreenClick();
  void edShowMouseClick();
  void edCursorEffectClick();
  void edLeftClickClick();
  void edRightClickClick();
  void cbCEnameChange();
  void edCameraClick();
  void cbCameraPositionChange();
  void edCameraCKClick();
  void edCameraBackgroundClick();
  void edMicClick();
  void edSoundClick();
  void edLogoClick();
  void edLogoSSClick();
  void cbFormatChange();
  void cbFrameRateModeChange();
  void cbOptimizeGifChange();
  // Any change of the camera overlay: the preview follows it in dialog mode.
  void edCameraOpacityChange();
  // Opened from the session, the dialog is the camera preview's overlay source while it is shown.
  bool LiveOverlayValues(TKCameraOverlayValues& AValues) override;

  // ---- choosers ----
  void btnPickerClick();
  void btnFolderClick();
  void btnOpenLogoClick();
  void btnOpenLogoSSClick();
  void btnOpenBackgroundClick();
  void edFolderClick();
  // A file label opens its picture or video with the user's program, else runs its chooser.
  void FileLabelClick(TKLinkLabel* ALabel, void (TKVideoRecorderSettings::*AChooser)());
  // Leaving a name field: the text becomes a bare file name.
  void edFilenameExit(QLineEdit* AField);

  QToolButton *btnScreen, *btnCamera, *btnAudio, *btnLogo, *btnOutput, *btnHotkeys;
  QWidget *pageScreen, *pageCamera, *pageAudio, *pageLogo, *pageOutput, *pageHotkeys;

  // Screen
  QCheckBox *edScreen, *edFullScreen, *edShowMouse, *edCursorEffect, *edLeftClick, *edRightClick;
  TKGPEditEx *edScaleCursor, *edCERadius, *edCEOpacity, *edCEZoom, *edLERadius, *edRERadius;
  QComboBox* cbCEname;
  TKColorButton *edCEColor, *edLEcolor, *edREColor;

  // Camera
  QCheckBox *edCamera, *edCameraFile, *edCameraCK, *edCameraBackground;
  QLabel *lbCameraName, *lbCameraFormat, *lbCameraScale, *lbCameraMask, *lbCameraPosition, *lbCameraMargins,
      *lbCameraBorder, *lbFlip, *lbCameraBack;
  QComboBox *cbCameraScale, *cbCameraMask, *cbCameraPosition, *cbCameraBack;
  QSpinBox *edCameraX, *edCameraY, *edCameraBorderWidth, *edCameraCKTolerance, *edCameraBackBlurSize;
  TKColorButton *edCameraBorderColor, *edCameraCKColor;
  QToolButton *btnFlipH, *btnFlipV, *btnPicker;
  TKGPEditEx* edCameraOpacity;
  TKLinkLabel* edCameraBackFile;
  QPushButton* btnOpenBackground;

  // Audio
  QCheckBox *edMic, *edMicFile, *edSound, *edSoundFile;

  // Logo: [0] on the video, [1] on screenshots
  struct TLogoGroup {
    QCheckBox* Check;
    TKLinkLabel* File;
    QPushButton* Open;
    QComboBox *Position, *Opacity, *Scale;
    QSpinBox *X, *Y;
    std::vector<QWidget*> Labels;
  };
  TLogoGroup Logo[2];

  // Output
  QComboBox *cbFormat, *cbFrameRate, *cbFrameRateMode, *cbQuality, *cbAudioBitrate, *cbFramerateGIF, *cbOptimizeGif;
  QLabel *lbFrameRate, *lbAudioBitrate, *lbFramerateGIF, *lboptimize;
  TKColorButton *EdBackcolor, *edGifColor;
  TKLinkLabel* edFolder;
  QPushButton* btnFolder;
  QLineEdit* edFilename;

Q_SIGNALS:
  // A camera overlay control changed while the dialog runs from the session.
  void CameraOverlayChanged();
  // The output folder went first in the recordings-folder list.
  void RecordingsFolderAdded(const QString& AFolder);

private:
  void BuildScreenPage();
  void BuildCameraPage();
  void BuildAudioPage();
  void BuildLogoPage();
  void BuildOutputPage();
  void LoadLogo(TLogoGroup& AGroup, bool AOn, const QString& AFile, int APosition, int AX, int AY, int AOpacity,
                int AScale);
  void RunFileChooser(TKLinkLabel* ALabel, const QString& AFilter);
  // Hides the capture window, the dimming overlay and the form around a chooser, and shows them again.
  void AroundChooser(const std::function<void()>& AChooser);
  TKColorButton* Swatch(QWidget* AParent, const QString& AName, const QString& AHint);
};

// Created once at start, kept for the whole run.
extern TKVideoRecorderSettings* KVideoRecorderSettings;
