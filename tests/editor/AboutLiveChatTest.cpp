// The about box and the live chat from the Help menu: the box fades in on the driven animation
// clock, shows the version and opens the web site through the opener; the live chat opens its page
// once, through the opener, and nothing at all without a web site.

#include <QDir>
#include <QPushButton>
#include <QTimer>

#include "EditorFixture.h"
#include "editor/UKAbout.h"
#include "editor/UKLiveChat.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "platform/Registry.h"
#include "uikit/IKAnimation.h"
#include "uikit/UKLinkLabel.h"

namespace {

// Drives two Help menu windows the way a user does: a test stores a site in the registry, triggers
// the menu action, then compares the window's state with the addresses the recording opener
// collected. The animation clock runs by hand, so a fade moves by the amounts a test passes to
// Advance and not by real time. The opener's list outlives a single test, which is why it is
// emptied during set-up. The site has to be stored before the action is triggered.
class TAboutLiveChatTest : public TEditorTest {
protected:
  void SetUp() override {
    TEditorTest::SetUp();
    AnimationThread()->SetManualClock(true);
    RecordingOpener().URLs.clear();
  }
  void TearDown() override {
    AnimationThread()->StopAll();
    TEditorTest::TearDown();
  }
  static void SetSite(const QString& ASite) {
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(SettingsKey, true));
    ASSERT_TRUE(reg.WriteString(QStringLiteral("WebSite"), ASite));
  }
  // A disabled QAction ignores trigger(), so the enabled state is refreshed and asserted first. A
  // failed ASSERT leaves this helper alone; the calling test runs on.
  void Trigger(const char* AName) {
    editor->UpdateActions();
    QAction* a = Action(AName);
    ASSERT_TRUE(a && a->isEnabled()) << AName;
    a->trigger();
  }
};

TEST_F(TAboutLiveChatTest, TheAboutBoxFadesInOnTheClockAndOpensTheSite) {
  SetSite(QStringLiteral("https://orlendra.example/"));
  bool acted = false;
  // Queued before the trigger because the box is modal: Trigger returns once the box is closed, so
  // these checks have to run inside its event loop.
  QTimer::singleShot(0, editor.get(), [&] {
    auto* about = qobject_cast<Tabout*>(QApplication::activeModalWidget());
    ASSERT_TRUE(about);
    acted = true;
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about->lbversion->text(), QStringLiteral("Version ") + GetVersionText());
    EXPECT_EQ(about->lbhome->Caption(), QStringLiteral("orlendra.example"));
    EXPECT_EQ(about->AlphaBlendValue(), 0);
    AnimationThread()->Advance(0.15);
    // eased in: slow at first
    EXPECT_GT(about->AlphaBlendValue(), 0);
    EXPECT_LT(about->AlphaBlendValue(), 128);
    // The two steps add up to 0.3, where the blend reaches its full 255; at 0.15 it had to lie
    // between 1 and 127.
    AnimationThread()->Advance(0.15);
    EXPECT_EQ(about->AlphaBlendValue(), 255);
    EXPECT_DOUBLE_EQ(about->windowOpacity(), 1.0);
    QDir().mkpath(TestOutputFolder());
    about->grab().save(TestOutputFolder() + QStringLiteral("/about.png"));
    Q_EMIT about->lbhome->Click();
    // Ends the modal loop and lets the Trigger call below return.
    about->btnSave->click();
  });
  Trigger("actAbout");
  // A failed ASSERT inside the callback leaves just the callback, so this flag shows that the box
  // was really found.
  EXPECT_TRUE(acted);
  EXPECT_EQ(RecordingOpener().URLs, QStringList{QStringLiteral("https://orlendra.example/")});
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(TAboutLiveChatTest, TheLiveChatOpensItsPageOnceAndNothingWithoutASite) {
  SetSite(QString());
  Trigger("actLiveChat");
  Tlivechat* chat = LiveChatWindow(editor.get());
  EXPECT_TRUE(chat->isVisible());
  EXPECT_FALSE(chat->Opened());
  EXPECT_TRUE(RecordingOpener().URLs.isEmpty());
  chat->close();

  SetSite(QStringLiteral("https://orlendra.example"));
  Trigger("actLiveChat");
  EXPECT_TRUE(chat->isVisible());
  EXPECT_TRUE(chat->Opened());
  chat->close();
  // The window already opened its page, so this trigger shows the same window again and the list
  // must still hold one address.
  Trigger("actLiveChat");
  EXPECT_EQ(LiveChatWindow(editor.get()), chat);
  EXPECT_TRUE(chat->isVisible());
  EXPECT_EQ(RecordingOpener().URLs, QStringList{QStringLiteral("https://orlendra.example/appchat")});
  QDir().mkpath(TestOutputFolder());
  chat->grab().save(TestOutputFolder() + QStringLiteral("/livechat.png"));
}

}  // namespace
