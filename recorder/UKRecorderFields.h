#pragma once
// The editors that the screen recorder settings and the video recorder settings share: the page
// navigation with its quick-setup controls, the hot-key edits (with the drawing-tool keys), the camera
// name and format lists, the microphone and system-sound lists with the live microphone volume, and
// the screenshot folder chooser. Both dialogs derive from TKRecorderFieldsDialog, so the controls and
// handlers carry the same names in each.

#include <QDialog>
#include <QLineEdit>
#include <functional>
#include <vector>

#include "foundation/UKTypes.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QWheelEvent;
class TKGPEditEx;
class TKLinkLabel;
class TKPageViewer;
class TKPageViewerPage;
struct TKSettings;
struct TWebCamFormat;

// What the panel's Camera button and the camera lists say when no camera was found.
extern const QString NoCameraText;

// The virtual-key code of an X11 key symbol that may be a hot key (letters in either case), through
// the same table the hot keys are grabbed with; 0 for any other symbol.
uint32_t KeySymToVirtualKey(uint32_t AKeySym);
// The virtual-key code of a key press: its X11 symbol where the platform gives one, else its Qt key
// (keypad keys keep their keypad codes); 0 when the key cannot be a hot key.
uint32_t VirtualKeyOfKeyEvent(const QKeyEvent& AEvent);
// The hot-key modifier bits of a key press: Ctrl 2, Shift 4, Alt 1.
uint32_t HotkeyModifiersOfKeyEvent(const QKeyEvent& AEvent);

// How the format list shows a camera format: "30 fps, 1280 x 720, YUY2*".
QString WebCamFormatCaption(const TWebCamFormat& AFormat);
// A screenshot name as it may be stored: trimmed, without separators, control characters and the
// characters file names may not carry elsewhere (: * ? " < > ,); empty when nothing is left.
QString ScreenshotPrefixOf(const QString& AText);
// The rate and quality lists: the table entry of an item index, or the fallback outside the table.
int FrameRateOfIndex(int AIndex, int AFallback);
int CaptureQualityOfIndex(int AIndex, int AFallback);

// Whether the recorder may encode with hardware H.264. Before the encoder test of the start has
// ended the windows keep painting while it is awaited (the user's input waits with it).
bool RecorderHardwareH264Available();

// A read-only edit that takes the next key press as a hot key. Tab still moves the focus.
class TKHotkeyEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TKHotkeyEdit(QWidget* AParent = nullptr);
  int Tag = 0;
  // The key's virtual-key code (0 when it cannot be one) and the pressed modifiers.
  std::function<void(TKHotkeyEdit* ASender, uint32_t AKey, uint32_t AModifiers)> OnKeyDown;

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;
  void keyReleaseEvent(QKeyEvent* AEvent) override;
};

class TKRecorderFieldsDialog : public QDialog {
  Q_OBJECT
public:
  explicit TKRecorderFieldsDialog(QWidget* AParent = nullptr);

  int Tag = 0;  // 1 when the user left with Save
  bool wizard = false;
  bool firsttime = true;

  // ---- page navigation ----
  QWidget* panelTabs;
  QStackedWidget* pageOptions;
  QWidget* pButtons;
  QPushButton* btnBack;
  QPushButton* btnNext;
  QPushButton* btnSave;
  QFrame* pdivider;
  QCheckBox* cbDoNotShowConfigurator;
  // The tab buttons in the Back/Next order.
  const std::vector<QToolButton*>& TabButtons() const { return FTabs; }
  void btnNextClick();
  void btnBackClick();
  void UpdateNavigationButtons();

  // ---- hot keys ----
  TKHotkey hkstart, hkpause, hkcamerashow, hkcamerafit, hkscreenshot, hkdraw;
  TKHotkey hkdt[10];
  TKHotkey hkdtundo, hkdtredo, hkdtclear;
  TKHotkeyEdit* edRecStart = nullptr;
  TKHotkeyEdit* edRecPause = nullptr;
  TKHotkeyEdit* edCameraShow = nullptr;
  TKHotkeyEdit* edCameraFit = nullptr;  // the video recorder's only
  TKHotkeyEdit* edScreenshot = nullptr;
  TKHotkeyEdit* edDrawing = nullptr;
  TKHotkeyEdit* edDT[10] = {};
  TKHotkeyEdit* edUndo = nullptr;
  TKHotkeyEdit* edRedo = nullptr;
  TKHotkeyEdit* edClear = nullptr;
  TKPageViewer* PageTools = nullptr;
  TKPageViewerPage* DrawerTools = nullptr;
  void edRecStartKeyDown(uint32_t AKey, uint32_t AModifiers);
  void edRecPauseKeyDown(uint32_t AKey, uint32_t AModifiers);
  void edCameraShowKeyDown(uint32_t AKey, uint32_t AModifiers);
  void edCameraFitKeyDown(uint32_t AKey, uint32_t AModifiers);
  void edScreenshotKeyDown(uint32_t AKey, uint32_t AModifiers);
  void edDrawingKeyDown(uint32_t AKey, uint32_t AModifiers);
  // Serves the thirteen drawing-tool edits, told apart by their Tag.
  void edDT0KeyDown(TKHotkeyEdit* ASender, uint32_t AKey, uint32_t AModifiers);
  // One notch; ADelta < 0 is towards the user.
  void DrawerToolsMouseWheel(int ADelta);
  // The hot keys of the settings into the fields and their edits (the camera-fit key only where its
  // edit exists), and back.
  void LoadHotkeys(const TKSettings& ASettings);
  void SaveHotkeys(TKSettings& ASettings) const;

  // ---- devices ----
  QComboBox* cbCameraName = nullptr;
  QComboBox* cbCameraFormat = nullptr;
  QComboBox* cbMic = nullptr;
  QComboBox* cbSound = nullptr;
  TKGPEditEx* edVolume = nullptr;
  int edVolumeTag = 0;
  // Lists the cameras and selects the stored one, else the first (which lists its formats).
  void ListCameras(const TKSettings& ASettings);
  void cbCameraNameClick();
  // Lists the active endpoints of a direction when one is available and selects the stored name,
  // else the first; false when none is available.
  bool ListAudioDevices(QComboBox* ABox, uint32_t AFlow, const QString& AStoredName);
  void cbMicChange();
  void edVolumeChange();
  // The camera, its format, the microphone and the system sound chosen, as the settings keep them;
  // each only with a valid selection.
  void SaveCameraDevice(TKSettings& ASettings) const;
  void SaveAudioDevice(const QComboBox* ABox, uint32_t AFlow, TShortString& AName) const;

  // ---- screenshot file ----
  TKLinkLabel* edFolderSS = nullptr;
  QPushButton* btnFolderSS = nullptr;
  QLineEdit* edFilenameSS = nullptr;
  QComboBox* cbFormatSS = nullptr;
  void btnFolderSSClick();
  void edFolderSSClick();
  void edFolderSSMouseEnter();
  void edFolderSSMouseLeave();
  // The format, and with a usable name the prefix and the images folder (the editor hears of it).
  void SaveScreenshotFile(TKSettings& ASettings);

Q_SIGNALS:
  // A screenshot folder went first in the images-folder list.
  void ImagesFolderAdded(const QString& AFolder);

protected:
  // A new page at the end of the Back/Next order with its tab button; the page's content goes into
  // the returned widget.
  QWidget* AddPage(const QString& AName, const QString& AButtonName, const QString& ACaption);
  // The same for a page named "page<AKey>" with its tab "btn<AKey>" captioned AKey; ATab gets the tab.
  QWidget* AddPage(const QString& AKey, QToolButton*& ATab);
  // A settings form outside the wizard: the wizard's Back, Next, divider and check box stay hidden.
  void HideWizardControls();
  QToolButton* TabOf(int AIndex) const { return FTabs.at(size_t(AIndex)); }
  // The shared pages' controls, placed into the given layouts by the forms.
  void BuildHotkeysPage(QWidget* APage, bool ACameraFit);
  void BuildCameraLists(QWidget* AParent);
  void BuildAudioLists(QWidget* AParent);
  void BuildScreenshotFile(QWidget* AParent);
  // Called after a page's tab was pressed and its page shown.
  virtual void PageShown() {}
  void closeEvent(QCloseEvent* AEvent) override;

private:
  void TabClick(int AIndex);
  void HotkeyKeyDown(TKHotkeyEdit* AEdit, TKHotkey& AHotkey, uint32_t AKey, uint32_t AModifiers);
  TKHotkeyEdit* MakeHotkeyEdit(QWidget* AParent, const QString& AName, const QString& AHint);

  QButtonGroup* FTabGroup;
  std::vector<QToolButton*> FTabs;
};
