// The recorder panel's source buttons and their menus: Screen (capture area and capture settings),
// Camera (device and format), Voice and Sound (devices), the countdown and time-limit menu, the
// restore of the last used sources when the panel opens, and the hidden microphone volume.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>

#include "foundation/UKScreen.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTables.h"
#include "foundation/UKTimeTexts.h"
#include "media/UMFAudioApi.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecorder.h"
#include "recorder/UKRecorderEngines.h"
#include "recorder/UKRecorderFields.h"
#include "recorder/UKRecorderMeters.h"
#include "recorder/UKRecorderShared.h"
#include "recording/UKRecordingSteps.h"
#include "recording/UMFWebCamApi.h"

namespace {

using recorder::Flag;

// A name shown as a menu caption: "&" stays an ampersand instead of marking an accelerator.
QString ItemCaption(const QString& AName) {
  // "R&D Cam" becomes "R&&D Cam", which the menu draws as "R&D Cam". The changed text is for
  // display only; the handlers take a device's name from the item's data.
  QString caption = AName;
  return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The menus show their own checks: Qt flips a checkable item before its handler runs, so the check
// the user saw is kept beside it and the handlers decide from that.
void Check(QAction* AItem, bool AOn) {
  // The drawn check and the remembered one are set together. A bare setChecked would leave the
  // property behind, and the next click would bring back the wrong state.
  AItem->setChecked(AOn);
  AItem->setProperty("Checked", AOn);
}
// An item that never went through Check has no such property, which reads as false.
bool WasChecked(const QAction* AItem) { return AItem->property("Checked").toBool(); }

// The clicked item with the check it showed, or nullptr for a sender that is no menu item.
QAction* ClickedItem(QObject* ASender) {
  // Takes back the flip Qt made before the handler ran. On an item shown checked, the click clears
  // the check, the property still says true, and Check sets it again, so the handler starts from
  // the state the user saw.
  auto* item = qobject_cast<QAction*>(ASender);
  if (item) Check(item, WasChecked(item));
  return item;
}

// Starts unchecked with the property in place, so the first click already has a state to go back
// to. AData holds what the item's handler needs, such as a value, a table row or a device name.
QAction* AddItem(QMenu* AMenu, const QString& ACaption, const QVariant& AData) {
  QAction* item = AMenu->addAction(ACaption);
  item->setCheckable(true);
  item->setData(AData);
  Check(item, false);
  return item;
}

// Whether a device's name is the stored one; the record keeps names cut to 255 bytes.
bool IsStoredName(const QString& AName, const TShortString& AStored) {
  // Passing the live name through Set cuts it the same way as the stored one; comparing the full
  // text would never match a longer name. Only the first Len bytes are compared, so leftovers
  // behind them do not matter.
  TShortString name;
  name.Set(AName);
  return name.Len == AStored.Len && std::equal(name.Data, name.Data + name.Len, AStored.Data);
}

// The submenus of an earlier fill; freed later, since a menu may still be on its way out.
void DropSubmenus(QMenu* AMenu) {
  // Clearing a menu removes its entries but not the submenu widgets, which remain its children.
  // Unparenting them at once keeps later child searches from finding them, while deleteLater
  // leaves the deletion to the event loop.
  for (QMenu* sub : AMenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
    sub->setParent(nullptr);
    sub->deleteLater();
  }
}

// All six fields have to agree. A camera may offer one size at several rates, and comparing fewer
// fields could check more than one entry.
bool SameFormat(const TWebCamFormat& F, const TKSettings& S) {
  return F.Stream == S.CameraStream && F.FPS == S.CameraFPS && F.Width == S.CameraWidth &&
         F.Height == S.CameraHeight && F.SubType == S.CameraSubType && F.FormatType == S.CameraFormatType;
}

}  // namespace

// Wires the source buttons to their menus, handlers and meters, and fills the two audio menus. The
// Screen and Camera menus get no entries here; PopulateScreenMenu and PopulateCameraMenu add them.
void TKRecorder::BuildSources() {
  // The menu is a child of its button and goes with it. A right click opens the same menu at the
  // pointer, and since the menu is the context of that connection, the connection ends with it.
  auto menu = [this](TKGlyphButton* AButton, const char* AName) {
    auto* m = new QMenu(AButton);
    m->setObjectName(QLatin1String(AName));
    AButton->setMenu(m);
    AButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(AButton, &QWidget::customContextMenuRequested, m,
            [AButton, m](const QPoint& APos) { m->popup(AButton->mapToGlobal(APos)); });
    return m;
  };
  PopupMenuScreen = menu(btnScreen, "PopupMenuScreen");
  PopupMenuCamera = menu(btnCamera, "PopupMenuCamera");
  PopupMenuMic = menu(btnMic, "PopupMenuMic");
  PopupMenuSC = menu(btnSound, "PopupMenuSC");
  connect(PopupMenuScreen, &QMenu::aboutToShow, this, [this] { PopupMenuScreenPopup(); });
  connect(PopupMenuCamera, &QMenu::aboutToShow, this, [this] { PopupMenuCameraPopup(); });
  connect(btnScreen, &QAbstractButton::clicked, this, [this] { btnScreenMouseUp(); });
  connect(btnCamera, &QAbstractButton::clicked, this, [this] { btnCameraMouseUp(); });
  connect(btnMic, &QAbstractButton::clicked, this, [this] { btnMicMouseUp(); });
  connect(btnSound, &QAbstractButton::clicked, this, [this] { btnSoundMouseUp(); });
  btnMic->OnDrawMeter = [this](QPainter& ACanvas, const QRect& ARect) { DrawMeterMic(ACanvas, ARect); };
  btnSound->OnDrawMeter = [this](QPainter& ACanvas, const QRect& ARect) { DrawMeterSound(ACanvas, ARect); };

  // The data is the countdown value itself, 0, 3, 5 or 10, which ct3Click stores and
  // UpdateBtnTimerState compares with the setting.
  for (QAction* item : {ctoff, ct3, ct5, ct10}) {
    item->setData(item == ctoff ? 0 : item == ct3 ? 3 : item == ct5 ? 5 : 10);
    connect(item, &QAction::triggered, this, [this, item] { ct3Click(item); });
  }

  gpmicvolume = new QSlider(Qt::Horizontal, pageStart);
  gpmicvolume->setObjectName(QStringLiteral("gpmicvolume"));
  gpmicvolume->setRange(0, 100);
  // Set before the signal is connected below, so this starting value does not run
  // gpmicvolumeChange.
  gpmicvolume->setValue(50);
  gpmicvolume->setToolTip(QStringLiteral("Volume"));
  gpmicvolume->setGeometry(ScalePPI(244), ScalePPI(40), ScalePPI(107), ScalePPI(20));
  gpmicvolume->hide();
  connect(gpmicvolume, &QSlider::valueChanged, this, [this] { gpmicvolumeChange(); });

  // Makes a narrow paint box on the recording page; the paint method is passed as a member
  // pointer, so both boxes share this code. With a height of 26 and tops at 4 and 30, the second
  // begins where the first ends, before scaling.
  auto box = [this](const char* AName, int ATop, void (TKRecorder::*APaint)(QPainter&)) {
    auto* b = new TKPaintBox(pageRecord);
    b->setObjectName(QLatin1String(AName));
    b->setGeometry(ScalePPI(353), ScalePPI(ATop), ScalePPI(6), ScalePPI(26));
    b->OnPaint = [this, APaint](QPainter& ACanvas) { (this->*APaint)(ACanvas); };
    return b;
  };
  pbmic = box("pbmic", 4, &TKRecorder::pbmicPaint);
  pbsound = box("pbsound", 30, &TKRecorder::pbsoundPaint);

  // These come last because they use what was made above: PopulateMicMenu hides the volume slider
  // when there is no microphone.
  PopulateMicMenu();
  PopulateSCMenu();
}

QString TKRecorder::CameraHint() const {
  // a disabled button still shows its hint: it says why nothing happens
  return btnCamera->isEnabled() ? QStringLiteral("Record camera") : NoCameraText;
}

// Rebuilds the four menus from the current settings, windows and devices. The camera and audio
// fills may write a default device into Settings when the stored one is not found, but they do not
// restart a source.
void TKRecorder::RefillSourceMenus() {
  PopulateScreenMenu();
  PopulateCameraMenu();
  PopulateMicMenu();
  PopulateSCMenu();
}

// Runs the item's own click handler with the menu tagged 1. The handler then stores the choice and
// sets the checks but leaves the device alone, so filling a menu does not switch a source on. The
// handler has to finish its work before it returns, since the tag is cleared right after.
void TKRecorder::PickDefault(QMenu* AMenu, QAction* AItem, void (TKRecorder::*AClick)(QObject*)) {
  SetTag(AMenu, 1);
  (this->*AClick)(AItem);
  SetTag(AMenu, 0);
}

// ---- restore at open ----

void TKRecorder::ShowCaptureFrame() {
  ShowRecordWindow(true);
  // the monitor at once, without the animation
  if (Settings.FullScreen && recordWindow) recordWindow->SetFullScreen(false);
}

void TKRecorder::TimerButtonsTimer() {
  // Stopped first, so the restore runs once for each start of the timer. Below, setChecked raises
  // no clicked signal, which is why each source is also started or stopped by hand.
  TimerButtons->stop();
  Marker(QStringLiteral("TimerButtonsTimer_Screen_") + Flag(Settings.SourceScreen));
  btnScreen->setChecked(Settings.SourceScreen);
  if (btnScreen->isChecked()) ShowCaptureFrame();
  UpdateBtnDrawState();

  Marker(QStringLiteral("TimerButtonsTimer_Camera_") + Flag(Settings.SourceCamera));
  btnCamera->setChecked(Settings.SourceCamera);
  if (btnCamera->isChecked()) {
    // StartCamera returns an error text, empty on success. After a failure the button is
    // unchecked, so it does not show a camera that is not running; Settings.SourceCamera is not
    // changed here.
    if (!StartCamera().isEmpty())
      btnCamera->setChecked(false);
    else if (previewCamera)
      previewCamera->ShowAnimate(false);
  } else {
    StopCamera();
    if (previewCamera) previewCamera->hide();
  }

  Marker(QStringLiteral("TimerButtonsTimer_Mic_") + Flag(Settings.SourceMic));
  // A disabled button means the menu fill found no microphone. The source is then neither started
  // nor stopped, and the stored flag stays for a later opening. The sound source below is treated
  // the same way.
  if (btnMic->isEnabled()) {
    btnMic->setChecked(Settings.SourceMic);
    btnMic->isChecked() ? StartMic() : StopMic();
  }
  Marker(QStringLiteral("TimerButtonsTimer_Sound_") + Flag(Settings.SourceSound));
  if (btnSound->isEnabled()) {
    btnSound->setChecked(Settings.SourceSound);
    btnSound->isChecked() ? StartSC() : StopSC();
  }

  UpdateBtnTimerState();
  Marker(QStringLiteral("TimerButtonsTimer_Update"));
  UpdateCaption();
  TryRePosition();
  raise();
  Marker(QStringLiteral("TimerButtonsTimer_End_") + Flag(RecordToVideo));
}

// ---- the source buttons; a click has already flipped the button ----

void TKRecorder::btnScreenMouseUp() {
  if (btnScreen->isChecked()) {
    ShowCaptureFrame();
  } else {
    // Only the window leaves full screen here. Settings.FullScreen keeps its value, so the next
    // click on the button goes back to the whole monitor through ShowCaptureFrame.
    ShowRecordWindow(false);
    if (Settings.FullScreen && recordWindow) recordWindow->RestoreFullScreen();
  }
  UpdateBtnDrawState();
  UpdateCaption();
  if (previewCamera) {
    previewCamera->UpdateState();
    // A preview still hidden after UpdateState is brought back as long as the camera source is on.
    if (previewCamera->isHidden() && btnCamera->isChecked()) previewCamera->ShowAnimate(false);
  }
  raise();
}

void TKRecorder::btnCameraMouseUp() {
  Marker(QStringLiteral("Click Camera Button"));
  if (btnCamera->isChecked()) {
    if (!StartCamera().isEmpty()) btnCamera->setChecked(false);
  } else {
    StopCamera();
  }
  // Reads the button again, because a failed start has unchecked it by now and the preview must
  // then be hidden.
  if (previewCamera) btnCamera->isChecked() ? previewCamera->ShowAnimate(false) : previewCamera->hide();
  UpdateCaption();
}

void TKRecorder::btnMicMouseUp() {
  Marker(QStringLiteral("Click Mic Button"));
  btnMic->isChecked() ? StartMic() : StopMic();
  UpdateCaption();
}

void TKRecorder::btnSoundMouseUp() {
  Marker(QStringLiteral("Click Sound Button"));
  btnSound->isChecked() ? StartSC() : StopSC();
  UpdateCaption();
}

// ---- Screen menu ----

void TKRecorder::PopulateScreenMenu() {
  // Each entry below carries in its data the number its handler needs: a preset row, a slot of the
  // recent areas, an index into AppWindowList, or the value itself. The application entries
  // therefore count on the list still being the one this fill saw.
  QMenu* m = PopupMenuScreen;
  m->clear();
  DropSubmenus(m);

  QAction* full = AddItem(m, QStringLiteral("Full Screen"), QVariant());
  // FullScreenItem finds the entry by this name to clear its check when an area is picked.
  full->setObjectName(QStringLiteral("itemfullScreen"));
  Check(full, Settings.FullScreen);
  connect(full, &QAction::triggered, this, [this, full] { itemfullScreenClick(full); });

  auto submenu = [m](const QString& ACaption, const char* AName) {
    QMenu* sub = m->addMenu(ACaption);
    sub->setObjectName(QLatin1String(AName));
    return sub;
  };
  using THandler = void (TKRecorder::*)(QObject*);
  // The item is passed on to the handler as the sender, so one member function serves all entries
  // of a submenu and tells them apart by their data.
  auto item = [this](QMenu* AMenu, const QString& ACaption, int AValue, THandler AClick) {
    QAction* a = AddItem(AMenu, ACaption, AValue);
    connect(a, &QAction::triggered, this, [this, a, AClick] { (this->*AClick)(a); });
    return a;
  };

  QMenu* presets = submenu(QStringLiteral("Presets"), "itemPresets");
  for (int row = VideoSizePresets.First; row <= VideoSizePresets.Last; ++row) {
    const TKVideoSizePreset& p = VideoSizePresets[row];
    // The tab moves the preset's name into the column where a menu shows shortcuts, apart from the
    // size.
    item(presets,
         QString::number(p.Width) + QStringLiteral(" x ") + QString::number(p.Height) + QStringLiteral("  \t") +
             QString(p.Name),
         row, &TKRecorder::subitemPresetsClick);
  }

  QMenu* recent = submenu(QStringLiteral("Recent Areas"), "itemRecent");
  for (int i = 0; i <= 9; ++i) {
    const TRect& r = Settings.RecentCaptureRects[i];
    // Empty slots are skipped, so the place in the submenu and the slot number can differ. With
    // slot 0 empty and slot 1 in use, the first entry carries 1, and subitemRecentClick goes by
    // that number.
    if (r.IsEmpty()) continue;
    item(recent,
         QString::number(r.Width()) + QStringLiteral(" x ") + QString::number(r.Height()) + QStringLiteral("   \t") +
             QString::number(r.Left) + QLatin1Char(',') + QString::number(r.Top),
         i, &TKRecorder::subitemRecentClick);
  }

  // Refreshed once ahead of both application submenus, so an index means the same window in Fit To
  // Application and in Resize Application. A null list counts as no windows.
  RefreshAppWindowList();
  QMenu* fitTo = submenu(QStringLiteral("Fit To Application"), "itemFitTo");
  const int apps = AppWindowList ? int(AppWindowList->size()) : 0;
  for (int i = 0; i < apps; ++i)
    item(fitTo, ItemCaption((*AppWindowList)[size_t(i)].Title), i, &TKRecorder::subitemFitToClick);

  // While RecordToVideo is set, mode, rate and quality are left out and cannot be changed from
  // this menu.
  if (!RecordToVideo) {
    m->addSeparator();
    QMenu* mode = submenu(QStringLiteral("Capture Mode"), "itemCaptureMode");
    Check(item(mode, QStringLiteral("Application"), 0, &TKRecorder::subitemCaptureModeClick), Settings.CaptureMode == 0);
    Check(item(mode, QStringLiteral("Video"), 1, &TKRecorder::subitemCaptureModeClick), Settings.CaptureMode == 1);
    QMenu* rate = submenu(QStringLiteral("Capture Rate"), "itemCaptureRate");
    for (const int n : FrameRates)
      Check(item(rate, QString::number(n) + QStringLiteral(" fps "), n, &TKRecorder::subitemCaptureRateClick),
            n == Settings.CaptureFPS);
    QMenu* quality = submenu(QStringLiteral("Capture Quality"), "itemCaptureQuality");
    for (const int n : CaptureQualities)
      Check(item(quality, QString::number(n) + QStringLiteral(" %"), n, &TKRecorder::subitemCaptureQualityClick),
            n == Settings.CaptureQuality);
  }

  m->addSeparator();
  // Has to stay the last entry: PopupMenuScreenPopup enables or disables whatever stands last.
  QMenu* resize = submenu(QStringLiteral("Resize Application"), "itemFitAppTo");
  for (int i = 0; i < apps; ++i)
    item(resize, ItemCaption((*AppWindowList)[size_t(i)].Title), i, &TKRecorder::subitemFitAppToClick);
}

void TKRecorder::PopupMenuScreenPopup() {
  // The resize entry is off in full screen. This is decided at each opening and not at the fill,
  // because Full Screen can be toggled in between without a refill. A menu not yet filled has no
  // last entry, hence the test.
  const QList<QAction*> items = PopupMenuScreen->actions();
  if (!items.isEmpty()) items.last()->setEnabled(!Settings.FullScreen);
}

void TKRecorder::itemfullScreenClick(QObject* Sender) {
  QAction* item = ClickedItem(Sender);
  if (!item) return;
  // ClickedItem has put the old check back, so this is the real toggle, and it keeps the property
  // in step. For an entry shown off, Qt turns it on, ClickedItem turns it off, this line turns it
  // on again, and Settings.FullScreen becomes true.
  Check(item, !WasChecked(item));
  Settings.FullScreen = item->isChecked();
  if (recordWindow) {
    // With the screen source on, the frame only changes between its two sizes. With the source off
    // it has to be shown as well: over the whole monitor through ShowCaptureFrame, or restored and
    // resized before it appears.
    if (btnScreen->isChecked()) {
      Settings.FullScreen ? recordWindow->SetFullScreen(true) : recordWindow->RestoreFullScreen();
    } else if (Settings.FullScreen) {
      ShowCaptureFrame();
    } else {
      recordWindow->RestoreFullScreen();
      recordWindow->UpdateSize();
      ShowRecordWindow(true);
    }
  }
  btnScreen->setChecked(true);
  UpdateBtnDrawState();
  UpdateCaption();
  if (previewCamera) previewCamera->UpdateState();
}

namespace {

// The Full Screen item of the Screen menu.
QAction* FullScreenItem(QMenu* AMenu) { return AMenu->findChild<QAction*>(QStringLiteral("itemfullScreen")); }

}  // namespace

// A capture area picked from the menu: the screen source on, out of full screen, AFit places the frame.
static void AreaChosen(TKRecorder& APanel, const std::function<void()>& AFit) {
  // The Full Screen check is cleared directly because the menu is not refilled here, and the entry
  // is looked up with a test since the menu may still be empty. AFit runs before ShowRecordWindow,
  // so the frame is already placed when it is shown, and it may use recordWindow without testing
  // it.
  Settings.FullScreen = false;
  APanel.btnScreen->setChecked(true);
  APanel.UpdateBtnDrawState();
  if (QAction* full = FullScreenItem(APanel.PopupMenuScreen)) Check(full, false);
  if (recordWindow) AFit();
  APanel.ShowRecordWindow(true);
  APanel.UpdateCaption();
  if (previewCamera) previewCamera->UpdateState();
}

void TKRecorder::subitemPresetsClick(QObject* Sender) {
  QAction* item = ClickedItem(Sender);
  if (!item) return;
  const int row = item->data().toInt();
  // The row comes from the item's data and has to lie within the table's bounds before it is used
  // as an index.
  if (!VideoSizePresets.Contains(row)) return;
  const TKVideoSizePreset& p = VideoSizePresets[row];
  AreaChosen(*this, [&] { recordWindow->SetNewSize(p.Width, p.Height); });
}

void TKRecorder::subitemRecentClick(QObject* Sender) {
  QAction* item = ClickedItem(Sender);
  if (!item) return;
  const int i = item->data().toInt();
  if (i < 0 || i > 9) return;
  // Copied, so the frame gets the chosen numbers even if the list in Settings changes while it is
  // being placed.
  const TRect r = Settings.RecentCaptureRects[i];
  AreaChosen(*this, [&] {
    recordWindow->SetCaptureBoundsRect(r);
    recordWindow->ForceVisibleOnScreen();
  });
}

void TKRecorder::subitemFitToClick(QObject* Sender) {
  QAction* item = ClickedItem(Sender);
  if (!item) return;
  const int i = item->data().toInt();
  AreaChosen(*this, [&] { recordWindow->FitToApp(i); });
}

void TKRecorder::subitemFitAppToClick(QObject* Sender) {
  QAction* item = ClickedItem(Sender);
  if (!item) return;
  const int i = item->data().toInt();
  // Goes through AreaChosen like the other area entries, so picking an application to resize also
  // turns the screen source on and clears the full-screen setting.
  AreaChosen(*this, [&] { recordWindow->FitAppTo(i); });
}

namespace {

// Checks only AItem among the items of its own menu.
void CheckOnly(QAction* AItem) {
  // An action made by a menu has that menu as its parent, so the siblings can be found from the
  // item alone. Each is set through Check to keep the remembered states right; an item without a
  // menu as parent changes nothing.
  auto* menu = qobject_cast<QMenu*>(AItem->parent());
  if (!menu) return;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) Check(a, a == AItem);
}

}  // namespace

void TKRecorder::subitemCaptureModeClick(QObject* Sender) {
  QAction* item = ClickedItem(Sender);
  if (!item) return;
  // The data is 0 for Application and 1 for Video, given when the entry was made.
  Settings.CaptureMode = uint8_t(item->data().toInt());
  CheckOnly(item);
  UpdateCaption();
}

void TKRecorder::subitemCaptureRateClick(QObject* Sender) {
  QAction* item = ClickedItem(Sender);
  if (!item) return;
  Settings.CaptureFPS = item->data().toInt();
  CheckOnly(item);
  UpdateCaption();
}

void TKRecorder::subitemCaptureQualityClick(QObject* Sender) {
  QAction* item = ClickedItem(Sender);
  if (!item) return;
  Settings.CaptureQuality = item->data().toInt();
  CheckOnly(item);
  UpdateCaption();
}

// ---- Camera menu ----

void TKRecorder::PopulateCameraMenu() {
  // Gives each camera a submenu of its formats and checks the camera and format that match the
  // stored choice. Without a camera the menu stays empty, quality and preview entries included,
  // and the button is disabled.
  QStringList names;
  EnumWebCamNames(names);
  QMenu* m = PopupMenuCamera;
  m->clear();
  DropSubmenus(m);
  // a camera plugged in since the last fill brings the button back
  btnCamera->setEnabled(!names.isEmpty());
  // While a camera recorder exists, the tooltip is left as it stands.
  if (!FCameraRecorder) btnCamera->setToolTip(CameraHint());
  if (names.isEmpty()) return;

  bool checked = false;
  QAction* first = nullptr;
  for (const QString& name : names) {
    QMenu* sub = m->addMenu(ItemCaption(name));
    // The entry that opens the submenu is itself checkable and holds the device's name, so it can
    // mark the chosen camera and give pmCameraClick the name to store.
    QAction* camera = sub->menuAction();
    camera->setCheckable(true);
    camera->setData(name);
    Check(camera, false);
    const TWebCamFormats formats = GetWebCamFormats(name);
    for (int i = 0; i < formats.size(); ++i) {
      QAction* format = AddItem(sub, WebCamFormatCaption(formats[i]), i);
      connect(format, &QAction::triggered, this, [this, format] { pmCameraClick(format); });
      // Remembers the first format of the first camera as the default. If that camera reports no
      // formats, first stays null and nothing is picked.
      if (!first && name == names.first()) first = format;
      if (IsStoredName(name, Settings.CameraName) && SameFormat(formats[i], Settings)) {
        Check(format, true);
        Check(camera, true);
        checked = true;
      }
    }
  }
  // Reached when the stored camera is gone or no longer offers the stored format. The default then
  // replaces the earlier choice in Settings.
  if (!checked && first) PickDefault(m, first, &TKRecorder::pmCameraClick);

  if (!RecordToVideo) {
    m->addSeparator();
    QMenu* quality = m->addMenu(QStringLiteral("Capture Quality"));
    for (const int n : CaptureQualities) {
      QAction* a = AddItem(quality, QString::number(n) + QStringLiteral(" %"), n);
      Check(a, n == Settings.CameraQuality);
      connect(a, &QAction::triggered, this, [this, a] { subitemCaptureWebQualityClick(a); });
    }
    // Has to stay the last entry, because PopupMenuCameraPopup looks for it there and knows it by
    // its object name.
    QAction* preview = AddItem(m, QStringLiteral("Preview Camera"), QVariant());
    preview->setObjectName(QStringLiteral("PreviewCameraonscreen1"));
    Check(preview, Settings.CameraPreview);
    connect(preview, &QAction::triggered, this, [this, preview] { PreviewCameraonscreen1Click(preview); });
  }
}

void TKRecorder::PopupMenuCameraPopup() {
  if (RecordToVideo) return;
  // At opening, the check shows whether the preview window is visible at that moment, which can
  // differ from the stored setting used by the fill.
  const QList<QAction*> items = PopupMenuCamera->actions();
  if (!items.isEmpty() && items.last()->objectName() == QLatin1String("PreviewCameraonscreen1"))
    Check(items.last(), previewCamera && previewCamera->isVisible());
}

void TKRecorder::pmCameraClick(QObject* Sender) {
  QAction* item = ClickedItem(Sender);
  if (!item) return;
  auto* sub = qobject_cast<QMenu*>(item->parent());
  // The item has to sit in a submenu that belongs to the camera menu now; one left from an earlier
  // fill is ignored.
  if (!sub || !PopupMenuCamera->actions().contains(sub->menuAction())) return;
  QAction* camera = sub->menuAction();
  const bool filling = TagOf(PopupMenuCamera) == 1;

  // Starts the camera again from the stored settings. Button and preview follow the outcome, so a
  // failed start leaves the button off and the preview hidden.
  auto restart = [this] {
    StopCamera();
    const bool started = StartCamera().isEmpty();
    btnCamera->setChecked(started);
    if (previewCamera) started ? previewCamera->ShowAnimate(false) : previewCamera->hide();
  };

  // The format already in use was picked again: there is nothing to store, and the click only
  // restarts the camera, or switches it on if it was off.
  if (WasChecked(item) && WasChecked(camera)) {
    if (filling) return;
    restart();
    UpdateCaption();
    return;
  }
  // the device's own name, not the caption (whose "&" are doubled)
  const QString name = camera->data().toString();
  Settings.CameraName.Set(name);
  const TWebCamFormats formats = GetWebCamFormats(name);
  const int i = item->data().toInt();
  // The formats have just been read again, so an index from the menu fill may lie past the end of
  // a shorter list. The format fields then keep their earlier values, while the name is already
  // stored.
  if (i >= 0 && i < formats.size()) {
    const TWebCamFormat& f = formats[i];
    Settings.CameraStream = f.Stream;
    Settings.CameraFPS = f.FPS;
    Settings.CameraWidth = f.Width;
    Settings.CameraHeight = f.Height;
    Settings.CameraSubType = f.SubType;
    Settings.CameraFormatType = f.FormatType;
  }
  // The cameras stand before the first separator, and stopping there leaves the quality and
  // preview checks alone. The formats of the other cameras are cleared too, so the picked one is
  // the only format left checked.
  for (QAction* top : PopupMenuCamera->actions()) {
    if (top->isSeparator()) break;
    Check(top, top == camera);
    if (QMenu* formatsMenu = top->menu())
      for (QAction* a : formatsMenu->actions()) Check(a, a == item);
  }
  if (!filling) restart();
  UpdateCaption();
}

void TKRecorder::subitemCaptureWebQualityClick(QObject* Sender) {
  QAction* item = ClickedItem(Sender);
  if (!item) return;
  Settings.CameraQuality = item->data().toInt();
  CheckOnly(item);
  UpdateCaption();
}

void TKRecorder::PreviewCameraonscreen1Click(QObject* Sender) {
  QAction* item = ClickedItem(Sender);
  // The preview can be toggled only with a camera recorder, the screen source on and the preview
  // window made. For a refused click ClickedItem has already put the check back, so the menu shows
  // no change.
  if (!item || !FCameraRecorder || !btnScreen->isChecked() || !previewCamera) return;
  if (previewCamera->isVisible()) {
    previewCamera->hide();
    Settings.CameraPreview = false;
  } else {
    previewCamera->ShowAnimate(true);
    Settings.CameraPreview = true;
  }
  Check(item, Settings.CameraPreview);
}

// ---- Voice and Sound menus ----

namespace {

// Fills AMenu with the active endpoints of AFlow; the item of the stored name is checked. Returns the
// first item when none was checked (the one to pick), else nullptr.
QAction* FillAudioMenu(QMenu* AMenu, uint32_t AFlow, const TShortString& AStored) {
  // The returned nullptr covers two cases, the stored device was found or there are no devices,
  // and in both there is nothing to pick. If two devices share the stored name, only the first is
  // checked.
  QAction* first = nullptr;
  bool checked = false;
  for (const TMFDeviceInfo& d : GetAudioDevices(AFlow)) {
    QAction* item = AddItem(AMenu, ItemCaption(d.DeviceName), d.DeviceName);
    if (!first) first = item;
    if (!checked && IsStoredName(d.DeviceName, AStored)) {
      Check(item, true);
      checked = true;
    }
  }
  return checked ? nullptr : first;
}

}  // namespace

void TKRecorder::PopulateMicMenu() {
  PopupMenuMic->clear();
  // a microphone plugged in since the last fill brings the button back
  const bool available = IsAudioDeviceAvailable(AUDIO_FLOW_CAPTURE);
  btnMic->setEnabled(available);
  // Without a microphone the menu stays empty and Settings.MicName is not touched, so the same
  // device is recognised once it is back.
  if (!available) {
    gpmicvolume->hide();
    return;
  }
  QAction* pick = FillAudioMenu(PopupMenuMic, AUDIO_FLOW_CAPTURE, Settings.MicName);
  for (QAction* item : PopupMenuMic->actions())
    connect(item, &QAction::triggered, this, [this, item] { pmMicClick(item); });
  // The stored microphone is not in the list, so the first device takes its place in Settings,
  // without being started.
  if (pick) PickDefault(PopupMenuMic, pick, &TKRecorder::pmMicClick);
}

void TKRecorder::PopulateSCMenu() {
  PopupMenuSC->clear();
  const bool available = IsAudioDeviceAvailable(AUDIO_FLOW_RENDER);
  btnSound->setEnabled(available);
  if (!available) return;
  QAction* pick = FillAudioMenu(PopupMenuSC, AUDIO_FLOW_RENDER, Settings.SoundName);
  // Connected after the fill, when the menu holds nothing but device entries. PickDefault below
  // does not depend on it, as it calls the handler directly.
  for (QAction* item : PopupMenuSC->actions())
    connect(item, &QAction::triggered, this, [this, item] { pmSCClick(item); });
  if (pick) PickDefault(PopupMenuSC, pick, &TKRecorder::pmSCClick);
}

void TKRecorder::AudioItemClick(QObject* Sender, QMenu* AMenu, TShortString& AName, bool AMic) {
  QAction* item = ClickedItem(Sender);
  // An item of another menu is refused, since its data would otherwise be stored as a device name.
  // AName is the field in Settings itself, so Set writes straight into the record.
  if (!item || !AMenu->actions().contains(item)) return;
  // the device's own name, not the caption (whose "&" are doubled)
  AName.Set(item->data().toString());
  CheckOnly(item);
  // Tag 1 means PickDefault is calling during a fill. After a user's click the source is stopped
  // and started again so that it takes up the new device, and its button goes on even if the
  // source was off.
  if (TagOf(AMenu) != 1) {
    if (AMic) {
      StopMic();
      StartMic();
      btnMic->setChecked(true);
    } else {
      StopSC();
      StartSC();
      btnSound->setChecked(true);
    }
  }
  UpdateCaption();
}

void TKRecorder::pmMicClick(QObject* Sender) { AudioItemClick(Sender, PopupMenuMic, Settings.MicName, true); }

void TKRecorder::pmSCClick(QObject* Sender) { AudioItemClick(Sender, PopupMenuSC, Settings.SoundName, false); }

void TKRecorder::gpmicvolumeChange() {
  // A move of the slider is ignored while its tag is not 0 or while there is no microphone
  // recorder. The value passed on lies within the slider's range of 0 to 100.
  if (TagOf(gpmicvolume) != 0 || !FAudioRecorderMic) return;
  FAudioRecorderMic->SetVolume(gpmicvolume->value());
}

// ---- countdown and time limit ----

void TKRecorder::ct3Click(QObject* Sender) {
  // Serves all four countdown entries. ClickedItem undoes Qt's flip, and UpdateBtnTimerState then
  // sets the checks from the stored value.
  QAction* item = ClickedItem(Sender);
  if (!item) return;
  Settings.Countdown = item->data().toInt();
  UpdateBtnTimerState();
}

// Brings the timer entries, the tooltip and the button's colour into line with Settings. The limit
// is kept in seconds and formatted from milliseconds: 600 gives 600000, ten minutes. The product
// is formed in 64 bits and capped at INT32_MAX, so 3000000 seconds does not overflow but shows as
// about 596 hours.
void TKRecorder::UpdateBtnTimerState() {
  btnCountDown->setDown(false);
  // Stays null when the stored countdown is none of the four, such as 7. No entry is checked then,
  // the first line of the tooltip is empty, and the countdown adds no highlight.
  QAction* countdown = nullptr;
  for (QAction* item : {ctoff, ct3, ct5, ct10}) {
    const bool on = item->data().toInt() == Settings.Countdown;
    Check(item, on);
    if (on) countdown = item;
  }
  // A limit of zero or less becomes unlimited time, and 600 is stored so that the limited entry
  // has a real time to show.
  if (Settings.TimeLimit <= 0) {
    Settings.UnlimitedTime = true;
    Settings.TimeLimit = 600;
  }
  Check(rtUnlimited, Settings.UnlimitedTime);
  // the limit is read from the record: a day or more still shows as hours
  rtLimited->setText(QStringLiteral("Recording Time: ") +
                     FormatTimeHMS(int(std::min<int64_t>(int64_t(Settings.TimeLimit) * 1000, INT32_MAX))));
  Check(rtLimited, !rtUnlimited->isChecked());
  btnCountDown->setToolTip((countdown ? countdown->text() : QString()) + QLatin1Char('\r') +
                           (rtUnlimited->isChecked() ? rtUnlimited->text() : rtLimited->text()));
  // a countdown or a limit is shown by the highlight colour behind the glyph
  const bool highlight = (countdown && countdown != ctoff) || !Settings.UnlimitedTime;
  // Taken from the palette at each update and drawn partly transparent, with an alpha of 150 out
  // of 255. The selector names the button, so the colour does not spread to its child widgets, and
  // the empty sheet removes an earlier highlight.
  const QColor c = palette().color(QPalette::Highlight);
  btnCountDown->setStyleSheet(
      highlight ? QStringLiteral("QPushButton#btnCountDown { background-color: rgba(%1, %2, %3, 150); }")
                      .arg(c.red())
                      .arg(c.green())
                      .arg(c.blue())
                : QString());
}
