// The recorder panel's source menus: the Screen menu in each mode with its capture-area items, the
// Camera menu from a scripted camera layer, the Voice and Sound menus from the test sound server
// (with devices of the test's own), the countdown and time-limit menu, and the restore of the
// sources when the panel opens.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <optional>

#include "../platform/audio/PulseFixtures.h"
#include "../recording/FakeVideoDevice.h"
#include "RecorderFixture.h"
#include "recorder/UKRecorderFields.h"
#include "recording/UMFWebCamApi.h"

namespace {

// Flattens a menu into its texts, with "-" for a separator, so that one list comparison checks
// wording, order and grouping together. A submenu shows up only as the caption of its own item;
// its contents need a second call on what Sub returns.
QStringList Captions(const QMenu* AMenu) {
  QStringList l;
  for (const QAction* a : AMenu->actions()) l << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return l;
}

// The match is on the exact text, so padding and doubled ampersands count: "30 fps " needs its
// trailing blank and "A&&B Cam" both of its ampersands. The first match wins, and null means that
// no item has the text.
QAction* Item(const QMenu* AMenu, const QString& AText) {
  for (QAction* a : AMenu->actions())
    if (a->text() == AText) return a;
  return nullptr;
}

// Null stands for two cases, a missing item and an item that opens no submenu, so one ASSERT_TRUE
// on the result covers both.
QMenu* Sub(const QMenu* AMenu, const QString& AText) {
  QAction* a = Item(AMenu, AText);
  return a ? a->menu() : nullptr;
}

// Returns a list rather than one text, so that comparing it with a single caption also proves that
// no second item of the same menu is checked. It does not descend into submenus.
QStringList Checked(const QMenu* AMenu) {
  QStringList l;
  for (const QAction* a : AMenu->actions())
    if (a->isChecked()) l << a->text();
  return l;
}

// Finds an item by the value it carries instead of its caption. The device menus need this,
// because their captions double an ampersand while the data keep the name as the device gives it.
QAction* ItemWithData(const QMenu* AMenu, const QVariant& AData) {
  for (QAction* a : AMenu->actions())
    if (a->data() == AData) return a;
  return nullptr;
}

}  // namespace

class RecorderSourcesTest : public RecorderFixture {
protected:
  // The path is numbered by the cameras already present, so the first becomes /dev/video0 and the
  // second /dev/video1. It has to be made before the push_back for the numbering to start at 0.
  void AddCamera(const QString& ACard, std::vector<TFakeMode> AModes) {
    TFakeCamera c;
    c.Path = QStringLiteral("/dev/video%1").arg(Io.Cameras.size());
    c.Card = ACard;
    c.Modes = std::move(AModes);
    Io.Cameras.push_back(c);
  }
  // Counts the log entries that are exactly the engine's name plus ":create". The count runs on
  // through a test, so later checks expect 1 and then 2, unless the test clears the log in
  // between.
  int Created(const QString& AEngine) const { return int(Engines.Log.count(AEngine + QStringLiteral(":create"))); }

  TFakeVideoDeviceIo Io;  // no camera unless a test adds one
  // Takes the address of Io, so it is declared after it: members are built in order and destroyed
  // in reverse, which keeps Io alive for as long as the override points to it.
  TVideoDeviceIoOverride Override{&Io};
};

TEST_F(RecorderSourcesTest, ScreenMenuHoldsTheCaptureItemsOnlyForAProject) {
  const QStringList project = {"Full Screen",  "Presets",      "Recent Areas",    "Fit To Application",
                               "-",            "Capture Mode", "Capture Rate",    "Capture Quality",
                               "-",            "Resize Application"};
  const QStringList direct = {"Full Screen", "Presets", "Recent Areas", "Fit To Application", "-", "Resize Application"};
  // The longer project menu comes first and the same panel is filled again for the direct one, so
  // the second pass also fails if a refill appends to the old items instead of replacing them.
  for (const bool d : {false, true}) {
    SCOPED_TRACE(d ? "direct" : "project");
    Panel->RecordToVideo = d;
    Panel->PopulateScreenMenu();
    EXPECT_EQ(Captions(Panel->PopupMenuScreen), d ? direct : project);
    const QMenu* presets = Sub(Panel->PopupMenuScreen, QStringLiteral("Presets"));
    ASSERT_TRUE(presets);
    ASSERT_EQ(presets->actions().size(), 8);
    EXPECT_EQ(presets->actions()[3]->text(), QStringLiteral("1280 x 720  \tHD"));
    // The item at index 3 carries 4, so the value is not the index. This fits the next table of
    // clicks, where the preset values 0 and 9 are refused for a menu of eight entries.
    EXPECT_EQ(presets->actions()[3]->data().toInt(), 4);
    EXPECT_TRUE(Checked(presets).isEmpty());
  }
}

TEST_F(RecorderSourcesTest, RecentAreasListOnlyTheFilledSlots) {
  for (TRect& r : Settings.RecentCaptureRects) r = TRect{};
  Panel->PopulateScreenMenu();
  const QMenu* recent = Sub(Panel->PopupMenuScreen, QStringLiteral("Recent Areas"));
  ASSERT_TRUE(recent);
  EXPECT_TRUE(recent->actions().isEmpty());

  // Slots 0 and 3 are filled with a gap between them. The caption shows width and height and then
  // the left top corner: 650 - 10 = 640 by 500 - 20 = 480, and 1275 - (-5) = 1280 by 720. The
  // second item has index 1 but must carry 3, the number of its slot.
  Settings.RecentCaptureRects[0] = TRect{10, 20, 650, 500};
  Settings.RecentCaptureRects[3] = TRect{-5, 0, 1275, 720};
  Panel->PopulateScreenMenu();
  // The submenu is looked up again because the menu was refilled, and the pointer from the first
  // fill need not point to a live menu any more.
  recent = Sub(Panel->PopupMenuScreen, QStringLiteral("Recent Areas"));
  ASSERT_TRUE(recent);
  EXPECT_EQ(Captions(recent), QStringList({"640 x 480   \t10,20", "1280 x 720   \t-5,0"}));
  EXPECT_EQ(recent->actions()[1]->data().toInt(), 3);
}

TEST_F(RecorderSourcesTest, AnAreaFromTheMenuTurnsFullScreenOffAndTheScreenOn) {
  using THandler = void (TKRecorder::*)(QObject*);
  struct Case {
    const char* Name;
    THandler Click;
    int Value;
    // One flag predicts three results: for an accepted click full screen goes off, the screen
    // button goes down and the Full Screen item loses its mark. For a refused one nothing moves.
    bool Acts;
  };
  // The values sit at the edges of what the handlers accept. Recent areas take 9 but neither -1
  // nor 10, and presets take 4 but neither 0 nor 9. The last two entries carry 0 and still act, so
  // that value is no reason for them to refuse.
  const Case cases[] = {
      {"preset", &TKRecorder::subitemPresetsClick, 4, true},
      {"preset 0", &TKRecorder::subitemPresetsClick, 0, false},
      {"preset 9", &TKRecorder::subitemPresetsClick, 9, false},
      {"recent", &TKRecorder::subitemRecentClick, 9, true},
      {"recent -1", &TKRecorder::subitemRecentClick, -1, false},
      {"recent 10", &TKRecorder::subitemRecentClick, 10, false},
      {"fit to", &TKRecorder::subitemFitToClick, 0, true},
      {"resize", &TKRecorder::subitemFitAppToClick, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from the opposite of what an accepted click leaves. The setting is made
    // before the fill, so that the Full Screen item begins checked and a refused click can be seen
    // to leave it so.
    Settings.FullScreen = true;
    Panel->PopulateScreenMenu();
    Panel->btnScreen->setChecked(false);
    // This action belongs to no menu. The handlers take what they need from the sender's data,
    // which lets the test pass values that the real menu does not offer.
    QAction item;
    item.setData(c.Value);
    (Panel.get()->*c.Click)(&item);
    EXPECT_EQ(Settings.FullScreen, !c.Acts);
    EXPECT_EQ(Panel->btnScreen->isChecked(), c.Acts);
    EXPECT_EQ(Item(Panel->PopupMenuScreen, QStringLiteral("Full Screen"))->isChecked(), !c.Acts);
  }

  // the menu's own item, and a sender that is no menu item
  Settings.FullScreen = true;
  Panel->PopulateScreenMenu();
  // The handlers receive a plain QObject pointer and have to find out themselves whether it is an
  // action. Had itemfullScreenClick gone on regardless, it would have flipped the setting to
  // false.
  QObject notAnItem;
  Panel->subitemPresetsClick(&notAnItem);
  Panel->itemfullScreenClick(&notAnItem);
  EXPECT_TRUE(Settings.FullScreen);
  // Triggers the real item, so the connection from the menu to its handler is tested too; the
  // calls above went to the handlers directly.
  Sub(Panel->PopupMenuScreen, QStringLiteral("Presets"))->actions()[0]->trigger();
  EXPECT_FALSE(Settings.FullScreen);
  EXPECT_TRUE(Panel->btnScreen->isChecked());

  // Full Screen flips and turns the screen on
  Panel->btnScreen->setChecked(false);
  // The preset just triggered left full screen off, so the first trigger below turns it on and the
  // second turns it off again. The button was put up beforehand so that its state can be credited
  // to the trigger.
  QAction* full = Item(Panel->PopupMenuScreen, QStringLiteral("Full Screen"));
  full->trigger();
  EXPECT_TRUE(Settings.FullScreen);
  EXPECT_TRUE(full->isChecked());
  EXPECT_TRUE(Panel->btnScreen->isChecked());
  full->trigger();
  EXPECT_FALSE(Settings.FullScreen);
  EXPECT_FALSE(full->isChecked());
}

TEST_F(RecorderSourcesTest, ResizeApplicationIsDisabledWhileFullScreen) {
  // The menu is filled once, before the loop. The setting changes afterwards, so the item's
  // enabled state has to be worked out anew each time the popup handler runs, not at the fill.
  Panel->PopulateScreenMenu();
  for (const bool full : {true, false}) {
    Settings.FullScreen = full;
    Panel->PopupMenuScreenPopup();
    // Makes sure that the last item is the one meant, because the next check reaches it by
    // position.
    EXPECT_EQ(Panel->PopupMenuScreen->actions().last()->text(), QStringLiteral("Resize Application"));
    EXPECT_EQ(Panel->PopupMenuScreen->actions().last()->isEnabled(), !full);
  }
}

TEST_F(RecorderSourcesTest, ACaptureItemStoresItsValueAndChecksOnlyItself) {
  // The three stored values differ from those clicked later, so both the first mark and the change
  // can be seen. They must be in place before the fill, which sets the marks from them.
  Settings.CaptureFPS = 30;
  Settings.CaptureQuality = 70;
  Settings.CaptureMode = 0;
  Panel->PopulateScreenMenu();
  struct Case {
    const char* Menu;
    const char* Stored;
    const char* Click;
    // A function and not a number, because the table is built before the clicks: the setting has
    // to be read after the trigger to show what the handler stored.
    std::function<int()> Value;
    int After;
  };
  const Case cases[] = {
      {"Capture Rate", "30 fps ", "60 fps ", [] { return Settings.CaptureFPS; }, 60},
      {"Capture Quality", "70 %", "100 %", [] { return Settings.CaptureQuality; }, 100},
      {"Capture Mode", "Application", "Video", [] { return int(Settings.CaptureMode); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Menu);
    QMenu* m = Sub(Panel->PopupMenuScreen, QLatin1String(c.Menu));
    ASSERT_TRUE(m);
    EXPECT_EQ(Checked(m), QStringList{QLatin1String(c.Stored)});
    // The submenu pointer stays in use after the click, so the handler may move the mark but must
    // not rebuild this submenu.
    Item(m, QLatin1String(c.Click))->trigger();
    EXPECT_EQ(c.Value(), c.After);
    EXPECT_EQ(Checked(m), QStringList{QLatin1String(c.Click)});
    // again: it stays the one checked
    Item(m, QLatin1String(c.Click))->trigger();
    // A checkable action outside an exclusive group flips its mark on each trigger, so a second
    // click would clear it. The handler therefore has to set the mark again even when the value
    // has not changed.
    EXPECT_EQ(Checked(m), QStringList{QLatin1String(c.Click)});
  }
}

TEST_F(RecorderSourcesTest, CameraMenuListsTheFormatsAndKeepsTheNameWithItsAmpersand) {
  // The last two numbers of a mode are the frame interval as a fraction of a second: 1/30 appears
  // as 30 fps in the caption and 1/15 as 15 fps.
  AddCamera(QStringLiteral("A&B Cam"), {{V4L2_PIX_FMT_YUYV, 1280, 720, 1, 30}, {V4L2_PIX_FMT_NV12, 640, 480, 1, 15}});
  AddCamera(QStringLiteral("Cam 2"), {{V4L2_PIX_FMT_YUYV, 320, 240, 1, 30}});
  // No camera has this name, which forces the fill to fall back on the first format of the first
  // camera.
  Settings.CameraName.Set(QStringLiteral("Gone"));
  Settings.CameraPreview = false;
  Panel->PopulateCameraMenu();
  QMenu* m = Panel->PopupMenuCamera;
  EXPECT_TRUE(Panel->btnCamera->isEnabled());
  // Qt reads a single ampersand in a menu text as the mark of a shortcut letter, so the caption
  // needs two to show one. The name that goes into the settings keeps its single ampersand.
  EXPECT_EQ(Captions(m), QStringList({"A&&B Cam", "Cam 2", "-", "Capture Quality", "Preview Camera"}));
  QMenu* ab = Sub(m, QStringLiteral("A&&B Cam"));
  ASSERT_TRUE(ab);
  EXPECT_EQ(Captions(ab), QStringList({"30 fps, 1280 x 720, YUY2", "15 fps, 640 x 480, NV12"}));

  // nothing stored matched: the first format is stored, the camera not started
  EXPECT_EQ(Settings.CameraName.Get(), QStringLiteral("A&B Cam"));
  EXPECT_EQ(Settings.CameraWidth, 1280);
  EXPECT_EQ(Settings.CameraFPS, 30);
  EXPECT_EQ(Settings.CameraSubType, MFVideoFormat_YUY2);
  EXPECT_EQ(Created(QStringLiteral("camera")), 0);
  EXPECT_FALSE(Panel->btnCamera->isChecked());
  EXPECT_EQ(TagOf(m), 0);
  // Marks are kept on two levels: the camera's own item in the top menu and the chosen format in
  // its submenu. Both have to agree with the settings.
  EXPECT_EQ(Checked(m), QStringList{"A&&B Cam"});
  EXPECT_EQ(Checked(ab), QStringList{"30 fps, 1280 x 720, YUY2"});

  // the stored format is found again under the stored name
  Panel->PopulateCameraMenu();
  // The top menu object is the same after a refill, so m can still be used, but the submenu is
  // fetched anew.
  ab = Sub(m, QStringLiteral("A&&B Cam"));
  EXPECT_EQ(Checked(ab), QStringList{"30 fps, 1280 x 720, YUY2"});
  EXPECT_EQ(Created(QStringLiteral("camera")), 0);

  // the checked format again restarts the camera
  ab->actions()[0]->trigger();
  // The first start in this test: both fills left the count at 0, so it is the click on a format,
  // even the one already checked, that creates the camera.
  EXPECT_EQ(Created(QStringLiteral("camera")), 1);
  EXPECT_TRUE(Panel->btnCamera->isChecked());

  // another format: stored, checked alone, the camera restarted
  ab->actions()[1]->trigger();
  EXPECT_EQ(Settings.CameraWidth, 640);
  EXPECT_EQ(Settings.CameraSubType, MFVideoFormat_NV12);
  EXPECT_EQ(Checked(ab), QStringList{"15 fps, 640 x 480, NV12"});
  // One stop against two creations: the camera started by the first click was stopped once and
  // then replaced, not left running beside the new one.
  EXPECT_EQ(Engines.Of(QStringLiteral("camera")).count(QStringLiteral("Stop")), 1);
  EXPECT_EQ(Created(QStringLiteral("camera")), 2);

  // the other camera: its item alone is checked; one that fails to start leaves the button up
  Engines.CameraError = QStringLiteral("busy");
  QMenu* two = Sub(m, QStringLiteral("Cam 2"));
  two->actions()[0]->trigger();
  // The choice is stored although the camera could not start. Only the button tells of the
  // failure, so the settings and the marks move to the second camera all the same.
  EXPECT_EQ(Settings.CameraName.Get(), QStringLiteral("Cam 2"));
  EXPECT_EQ(Checked(m), QStringList{"Cam 2"});
  // The mark has to be cleared in the first camera's submenu too, not just among the formats of
  // the camera that was clicked.
  EXPECT_TRUE(Checked(ab).isEmpty());
  EXPECT_FALSE(Panel->btnCamera->isChecked());

  // a sender that is no format item changes nothing
  QAction stray;
  // The action carries a number but sits in no camera's submenu, so having data is not enough for
  // the handler to accept it.
  stray.setData(0);
  Panel->pmCameraClick(&stray);
  EXPECT_EQ(Settings.CameraName.Get(), QStringLiteral("Cam 2"));

  // the camera went away after the menu was made: its format is not found, the stored one stays
  Io.Cameras.clear();
  ab->actions()[0]->trigger();
  // 320 is the width stored from "Cam 2". Had the click on the vanished camera gone through, the
  // width would now be 1280.
  EXPECT_EQ(Settings.CameraWidth, 320);
}

TEST_F(RecorderSourcesTest, CameraMenuPerModeAndWithoutACamera) {
  Panel->PopulateCameraMenu();
  EXPECT_FALSE(Panel->btnCamera->isEnabled());
  EXPECT_TRUE(Panel->PopupMenuCamera->actions().isEmpty());
  // the disabled button's hint says why; a stop of no camera keeps saying it
  EXPECT_EQ(Panel->btnCamera->toolTip(), NoCameraText);
  Panel->StopCamera();
  EXPECT_EQ(Panel->btnCamera->toolTip(), NoCameraText);

  // one plugged in since: the next fill brings the button back
  AddCamera(QStringLiteral("Cam"), {{V4L2_PIX_FMT_YUYV, 640, 480, 1, 30}});
  Panel->RecordToVideo = true;
  Panel->PopulateCameraMenu();
  EXPECT_TRUE(Panel->btnCamera->isEnabled());
  EXPECT_EQ(Panel->btnCamera->toolTip(), QStringLiteral("Record camera"));
  // In direct mode the camera stands alone: the separator, the quality submenu and the preview
  // item belong to project mode, as the capture items of the Screen menu do.
  EXPECT_EQ(Captions(Panel->PopupMenuCamera), QStringList{"Cam"});

  Panel->RecordToVideo = false;
  Settings.CameraQuality = 80;
  Settings.CameraPreview = true;
  // The mode and both settings are read during the fill, so they have to be set before it for the
  // extra items and their marks to appear.
  Panel->PopulateCameraMenu();
  QAction* preview = Panel->PopupMenuCamera->actions().last();
  EXPECT_EQ(preview->text(), QStringLiteral("Preview Camera"));
  EXPECT_TRUE(preview->isChecked());
  QMenu* quality = Sub(Panel->PopupMenuCamera, QStringLiteral("Capture Quality"));
  ASSERT_TRUE(quality);
  EXPECT_EQ(Checked(quality), QStringList{"80 %"});
  Item(quality, QStringLiteral("50 %"))->trigger();
  EXPECT_EQ(Settings.CameraQuality, 50);
  EXPECT_EQ(Checked(quality), QStringList{"50 %"});
  // without a running camera the preview item does nothing
  preview->trigger();
  EXPECT_TRUE(Settings.CameraPreview);
  // The trigger itself flips the mark of a checkable item, so the handler has to put it back to
  // match the unchanged setting.
  EXPECT_TRUE(preview->isChecked());
}

TEST_F(RecorderSourcesTest, VoiceAndSoundMenusCheckTheStoredDeviceAndKeepItsRealName) {
  ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
  // The first argument tells the kinds apart: false makes a sink, which the Sound menu lists, and
  // true a source, which belongs in the Voice menu.
  pulse::TOwnDevice sink{false, QStringLiteral("Sink")};
  pulse::TOwnDevice plain{true, QStringLiteral("Mic")};
  ASSERT_TRUE(sink.Loaded());
  ASSERT_TRUE(plain.Loaded());
  // a source whose name carries an ampersand
  const QString tag = QString::number(QCoreApplication::applicationPid());
  // The process id keeps the names of two test runs on one sound server apart.
  const QString amp = QStringLiteral("Orlendra&Test_Amp_") + tag;
  // pactl answers load-module with the number of the new module. That number is what unload-module
  // needs later, and an empty answer means that nothing was loaded.
  const QString module = pulse::Pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                                       QStringLiteral("source_name=orl_test_amp_") + tag,
                                       QStringLiteral("description=") + amp});
  ASSERT_FALSE(module.isEmpty());
  // A failed ASSERT returns from the test at once. Unloading in a destructor removes the source
  // from the server on that path too, so it does not linger for later tests.
  struct TUnload {
    QString Module;
    ~TUnload() { pulse::Pactl({QStringLiteral("unload-module"), Module}); }
  } unload{module};

  Settings.MicName.Set(amp);
  Panel->PopulateMicMenu();
  EXPECT_TRUE(Panel->btnMic->isEnabled());
  QAction* ampItem = ItemWithData(Panel->PopupMenuMic, amp);
  ASSERT_TRUE(ampItem);
  const QString ampCaption = QStringLiteral("Orlendra&&Test_Amp_") + tag;
  EXPECT_EQ(ampItem->text(), ampCaption);
  EXPECT_EQ(Checked(Panel->PopupMenuMic), QStringList{ampCaption});

  // a device that is gone: the first one listed takes its place, without starting the engine
  Settings.MicName.Set(QStringLiteral("Gone Microphone"));
  Panel->PopulateMicMenu();
  // Which device comes first depends on the server, so the expected name is taken from the first
  // item's data and not written out here.
  const QList<QAction*> items = Panel->PopupMenuMic->actions();
  ASSERT_FALSE(items.isEmpty());
  EXPECT_EQ(Settings.MicName.Get(), items.first()->data().toString());
  EXPECT_EQ(Checked(Panel->PopupMenuMic), QStringList{items.first()->text()});
  EXPECT_EQ(Created(QStringLiteral("mic")), 0);
  EXPECT_EQ(TagOf(Panel->PopupMenuMic), 0);

  // picked by the user: stored as the device calls itself, the engine started on it
  ItemWithData(Panel->PopupMenuMic, amp)->trigger();
  // The stored name has one ampersand although the caption shows two, so the handler must take it
  // from the item's data. The engine is then given the same plain name.
  EXPECT_EQ(Settings.MicName.Get(), amp);
  EXPECT_EQ(Engines.Mic.DeviceName, amp);
  EXPECT_EQ(Created(QStringLiteral("mic")), 1);
  EXPECT_TRUE(Panel->btnMic->isChecked());
  EXPECT_EQ(Checked(Panel->PopupMenuMic), QStringList{ampCaption});
  QObject notAnItem;
  Panel->pmMicClick(&notAnItem);
  EXPECT_EQ(Created(QStringLiteral("mic")), 1);

  // the Sound menu lists the sinks
  Settings.SoundName.Set(sink.Description);
  Panel->PopulateSCMenu();
  EXPECT_EQ(Checked(Panel->PopupMenuSC), QStringList{sink.Description});
  // The null source was loaded for this check as well: it exists on the server, yet must not turn
  // up among the sinks.
  EXPECT_FALSE(ItemWithData(Panel->PopupMenuSC, plain.Description));
  ItemWithData(Panel->PopupMenuSC, sink.Description)->trigger();
  EXPECT_EQ(Engines.Sound.DeviceName, sink.Description);
  EXPECT_TRUE(Panel->btnSound->isChecked());
}

TEST_F(RecorderSourcesTest, WithoutASoundServerTheAudioButtonsAreDisabledUntilARebuildFindsOne) {
  {
    // The block limits how long the server is out of reach: the object goes at the closing brace,
    // and the same panel is then filled again with the server back.
    pulse::TNoServer noServer;
    Panel->PopulateMicMenu();
    Panel->PopulateSCMenu();
    EXPECT_FALSE(Panel->btnMic->isEnabled());
    EXPECT_FALSE(Panel->btnSound->isEnabled());
    EXPECT_TRUE(Panel->PopupMenuMic->actions().isEmpty());
    EXPECT_TRUE(Panel->PopupMenuSC->actions().isEmpty());
  }
  // Checked before the second fill, so that a server that did not come back is reported as such
  // and not as a fault of the buttons.
  ASSERT_TRUE(pulse::ServerRuns());
  Panel->PopulateMicMenu();
  Panel->PopulateSCMenu();
  EXPECT_TRUE(Panel->btnMic->isEnabled());
  EXPECT_TRUE(Panel->btnSound->isEnabled());
}

TEST_F(RecorderSourcesTest, RestoreAtOpenLeavesItsMarkersInOrder) {
  struct Case {
    const char* Name;
    bool Direct;
    bool NoServer;
    QString CameraError;
    bool Camera, Mic, Sound;
  };
  const Case cases[] = {
      {"project, all sources", false, false, QString(), true, true, true},
      {"direct, a failing camera, no sound server", true, true, QStringLiteral("busy"), false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The panel and both logs outlive a case. Without clearing them, the microphone created in the
    // first case would still be counted in the second, which expects 0.
    Steps.Steps.clear();
    Engines.Log.clear();
    Engines.CameraError = c.CameraError;
    // Both cases ask for the same four sources, so the different results come from the mode, the
    // camera error and the sound server alone.
    Sources(true, true, true, true);
    // An optional lets one case take the server away and keeps it away until the end of the loop
    // pass. It has to span Run as well as the two fills, because the sources are restored inside
    // Run.
    std::optional<pulse::TNoServer> noServer;
    if (c.NoServer) noServer.emplace();
    Panel->PopulateMicMenu();
    Panel->PopulateSCMenu();
    bool screen = false, camera = false, mic = false, sound = false;
    // The buttons are read while the panel is open and before it is closed, so the values show
    // what the restore left and not what closing may change.
    Run(c.Direct, [&] {
      screen = Panel->btnScreen->isChecked();
      camera = Panel->btnCamera->isChecked();
      mic = Panel->btnMic->isChecked();
      sound = Panel->btnSound->isChecked();
      Panel->close();
    });
    EXPECT_TRUE(screen);
    EXPECT_EQ(camera, c.Camera);
    EXPECT_EQ(mic, c.Mic);
    EXPECT_EQ(sound, c.Sound);
    EXPECT_EQ(Created(QStringLiteral("mic")), c.Mic ? 1 : 0);
    EXPECT_EQ(Created(QStringLiteral("sound")), c.Sound ? 1 : 0);
    // Other steps are recorded in the same list, so the markers are picked out by their prefix;
    // their relative order is kept.
    QStringList markers;
    for (const QString& s : Steps.Steps)
      if (s.startsWith(QStringLiteral("TimerButtonsTimer_"))) markers << s;
    // A source leaves its marker even when it did not start: the second case has no camera, voice
    // or sound, yet expects the same five lines first. Only the last marker depends on the mode,
    // ending in 1 for direct and 0 for project.
    EXPECT_EQ(markers, QStringList({"TimerButtonsTimer_Screen_1", "TimerButtonsTimer_Camera_1", "TimerButtonsTimer_Mic_1",
                                    "TimerButtonsTimer_Sound_1", "TimerButtonsTimer_Update",
                                    c.Direct ? "TimerButtonsTimer_End_1" : "TimerButtonsTimer_End_0"}));
  }
}

TEST_F(RecorderSourcesTest, TimerButtonShowsTheCountdownAndTheLimit) {
  struct Case {
    int Countdown;
    bool Unlimited;
    int Limit;
    const char* Checked;  // the countdown item checked, or nothing
    const char* Hint;
    bool Highlight;
  };
  // The highlight appears for a countdown the menu offers, or for a limit in force: 90 seconds,
  // shown as 00:01:30. A countdown of 7 has no item, so nothing is checked, the hint starts with
  // an empty first part and there is no highlight.
  const Case cases[] = {
      {0, true, 0, "Countdown Timer: Off", "Countdown Timer: Off\rRecording Time: Unlimited", false},
      {3, true, 600, "Countdown Timer: 3 sec", "Countdown Timer: 3 sec\rRecording Time: Unlimited", true},
      {0, false, 90, "Countdown Timer: Off", "Countdown Timer: Off\rRecording Time: 00:01:30", true},
      {7, true, 600, "", "\rRecording Time: Unlimited", false},
      {10, false, -5, "Countdown Timer: 10 sec", "Countdown Timer: 10 sec\rRecording Time: Unlimited", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Hint);
    Settings.Countdown = c.Countdown;
    Settings.UnlimitedTime = c.Unlimited;
    Settings.TimeLimit = c.Limit;
    Panel->UpdateBtnTimerState();
    // A limit of zero or less is replaced in the settings themselves: -5 becomes 600 seconds,
    // shown as 00:10:00, and recording turns unlimited even where the case had set a limit.
    if (c.Limit <= 0) {
      EXPECT_EQ(Settings.TimeLimit, 600);
      EXPECT_TRUE(Settings.UnlimitedTime);
      EXPECT_EQ(Panel->rtLimited->text(), QStringLiteral("Recording Time: 00:10:00"));
    }
    QStringList countdown = Checked(Panel->mnuCountDown);
    // The two recording-time items share this menu with the countdown items and one of them is
    // checked too. They are removed by their current text, since the caption of the limited one
    // changes with the limit.
    countdown.removeAll(Panel->rtLimited->text());
    countdown.removeAll(Panel->rtUnlimited->text());
    // An empty text in the table stands for no checked item, so it must become an empty list and
    // not a list holding one empty text.
    EXPECT_EQ(countdown, *c.Checked ? QStringList{QLatin1String(c.Checked)} : QStringList());
    EXPECT_EQ(Panel->rtUnlimited->isChecked(), Settings.UnlimitedTime);
    EXPECT_EQ(Panel->rtLimited->isChecked(), !Settings.UnlimitedTime);
    EXPECT_EQ(Panel->btnCountDown->toolTip(), QLatin1String(c.Hint));
    // The highlight is recognised by a piece of the style sheet's text, and its absence by an
    // empty sheet. A change to that style in the panel has to be followed here.
    EXPECT_EQ(Panel->btnCountDown->styleSheet().contains(QStringLiteral(", 150)")), c.Highlight);
    EXPECT_EQ(Panel->btnCountDown->styleSheet().isEmpty(), !c.Highlight);
  }
  // The last case left the countdown at 10 with ct10 checked, so this click has to store 5 and
  // also take the mark away from ct10.
  Panel->ct5->trigger();
  EXPECT_EQ(Settings.Countdown, 5);
  EXPECT_TRUE(Panel->ct5->isChecked());
  EXPECT_FALSE(Panel->ct10->isChecked());
}
