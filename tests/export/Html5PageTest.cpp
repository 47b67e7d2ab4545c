// The HTML5 page: the player settings in their fixed layout with every value escaped for a script,
// the placeholders filled in one pass, and the written page loaded by a real browser beside its video.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <stdexcept>

#include "ExportFixture.h"
#include "export/UKEncoderTest.h"
#include "export/UKFastStart.h"
#include "export/UKHtml5Page.h"
#include "foundation/UKFolders.h"
#include "properties/UKPropInteractivity.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropVideoAction.h"
#include "../platform/media/MediaFixtures.h"

namespace {

// Files are named by appending straight to this path, so it has to end in a slash. It is filled
// during static initialisation, before any test body runs.
const QString kTemplates = TestSourceDir() + QStringLiteral("/../../depot/Templates/");

// Points the global TemplatesFolder at the source tree's templates for the length of one test, so
// the pages are built from the real template and later tests get the old folder back.
class Html5PageTest : public TExportTest {
protected:
  void SetUp() override {
    TExportTest::SetUp();
    // Read after the base set-up, so whatever value that leaves behind is the one put back.
    FSavedTemplates = TemplatesFolder;
    TemplatesFolder = kTemplates;
  }
  void TearDown() override {
    // Undone in reverse order of SetUp. GoogleTest calls TearDown after a failed ASSERT too, so a
    // test may redirect the folder itself and stop early without affecting the next one.
    TemplatesFolder = FSavedTemplates;
    TExportTest::TearDown();
  }

private:
  QString FSavedTemplates;
};

// The default address is a bare scheme. Cases whose end action is not 3 can leave it alone,
// because the expected settings carry a url for action 3 only.
TKProjectExportOptions Options(bool AControls, int AStart, int AEnd, const QString& AURL = QStringLiteral("https://")) {
  TKProjectExportOptions o;
  o.Html_Controls = AControls;
  o.Html_AtStart_Action = AStart;
  o.Html_AtEnd_Action = AEnd;
  o.Html_AtEnd_URL = AURL;
  return o;
}

}  // namespace

TEST_F(Html5PageTest, PlayerSettingsKeepTheirLayoutAndEscapeEveryValue) {
  // The fragment is a bare JSON member without braces or a leading comma; the settings are
  // expected to add ", " and place it after "atend".
  const QString areas = QStringLiteral(R"("clickareas":[{"x1":1}])");
  const struct {
    const char* Name;
    TKProjectExportOptions Options;
    QString Fragment;
    const char* Expected;
  } cases[] = {
      {"the defaults", TKProjectExportOptions{}, {}, R"({"controls":true, "atstart":{"action": 1}, "atend":{"action": 2}})"},
      {"no controls, autoplay, loop", Options(false, 0, 0), {}, R"({"controls":false, "atstart":{"action": 0}, "atend":{"action": 0}})"},
      {"with click areas", TKProjectExportOptions{}, areas,
       R"({"controls":true, "atstart":{"action": 1}, "atend":{"action": 2}, "clickareas":[{"x1":1}]})"},
      {"a link at the end", Options(true, 1, 3, QStringLiteral(" https://example.org/?a=1&b=2 ")), {},
       R"({"controls":true, "atstart":{"action": 1}, "atend":{"action": 3, "url":"https://example.org/?a=1\u0026b=2"}})"},
      {"a crafted link", Options(true, 1, 3, QStringLiteral("https://x/\"</script><b>\u2028\u2029ü")), {},
       R"({"controls":true, "atstart":{"action": 1}, "atend":{"action": 3, "url":"https://x/\"\u003c/script\u003e\u003cb\u003e\u2028\u2029\u00fc"}})"},
      {"a script link", Options(true, 1, 3, QStringLiteral("javascript:alert(1)")), {},
       R"({"controls":true, "atstart":{"action": 1}, "atend":{"action": 3, "url":""}})"},
      {"a file link", Options(true, 1, 3, QStringLiteral("file:///etc/passwd")), {},
       R"({"controls":true, "atstart":{"action": 1}, "atend":{"action": 3, "url":""}})"},
      {"a link kept for another action", Options(true, 1, 1, QStringLiteral("https://example.org/")), {},
       R"({"controls":true, "atstart":{"action": 1}, "atend":{"action": 1}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Html5PlayerSettings(c.Options, c.Fragment).toStdString(), c.Expected);
  }
}

TEST_F(Html5PageTest, PlaceholdersAreFilledInOnePassInAnyLetterCase) {
  const QString page = QStringLiteral(
      "<v w=\"OQ_VIDEO_WIDTH\" h=\"oq_video_height\" src=\"Oq_Video_Source\">OQ_VIDEO_WIDTHpx "
      "<s>OQ_VIDEO_DATA-SETUP</s><s>oq_video_data-setup</s> OQ_VIDEO_OTHER");
  // The value itself contains a placeholder. A second pass over the filled page would turn it into
  // {"x":"1280"}, so finding it unchanged proves the single pass.
  const QString settings = QStringLiteral(R"({"x":"OQ_VIDEO_WIDTH"})");
  EXPECT_EQ(FillHtml5Template(page, 1280, 720, QStringLiteral("clip.mp4"), settings).toStdString(),
            R"(<v w="1280" h="720" src="clip.mp4">1280px <s>{"x":"OQ_VIDEO_WIDTH"}</s><s>{"x":"OQ_VIDEO_WIDTH"}</s> OQ_VIDEO_OTHER)");
  // A name is a relative address that stays text: quotes, "<", "#", ":" and letters beyond ASCII are
  // percent-encoded, and a placeholder in it is not filled in.
  const struct {
    const char16_t* Name;
    // The encoding works on UTF-8 bytes, so "ö" becomes %C3%B6. The percent sign is encoded as
    // well, turning 50% into 50%25, and an encoded colon keeps a name from being read as a scheme.
    const char* Source;
  } names[] = {
      {u"My \"clip\" <b>.mp4", "My%20%22clip%22%20%3Cb%3E.mp4"},
      {u"Größe #1?.mp4", "Gr%C3%B6%C3%9Fe%20%231%3F.mp4"},
      {u"javascript:alert(1).mp4", "javascript%3Aalert%281%29.mp4"},
      {u"50%.mp4", "50%25.mp4"},
      {u"OQ_VIDEO_DATA-SETUP.mp4", "OQ_VIDEO_DATA-SETUP.mp4"},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(QString::fromUtf16(n.Name).toStdString());
    EXPECT_EQ(FillHtml5Template(QStringLiteral("src=\"OQ_VIDEO_SOURCE\" OQ_VIDEO_DATA-SETUP"), 2, 2,
                                QString::fromUtf16(n.Name), QStringLiteral("{}"))
                  .toStdString(),
              std::string("src=\"") + n.Source + "\" {}");
  }
}

TEST_F(Html5PageTest, ThePageIsWrittenIntoTheWorkingFolderAndAMissingTemplateIsAnError) {
  auto project = NewProject(320, 240, 4000);
  project->TempFolder = Home->File(QStringLiteral("work/"));
  ASSERT_TRUE(QDir().mkpath(project->TempFolder));
  // The name has no extension: "clip" gives both the page clip.html and the source clip.mp4. No
  // video has been made here, so writing the page does not depend on one.
  ASSERT_TRUE(WriteHtml5Page(project.get(), 320, 240, 0, 4000, D2D1_MATRIX_3X2_F::Identity(), QStringLiteral("clip")));
  const QString page = QString::fromUtf8(ReadBytes(project->TempFolder + QStringLiteral("clip.html")));
  EXPECT_TRUE(page.contains(QStringLiteral(R"(<source src="clip.mp4" type="video/mp4">)")));
  EXPECT_TRUE(page.contains(QStringLiteral(R"(width="320" height="240")")));
  EXPECT_TRUE(page.contains(QStringLiteral(R"({"controls":true, "atstart":{"action": 1}, "atend":{"action": 2}})")));
  EXPECT_FALSE(page.contains(QStringLiteral("OQ_VIDEO_"), Qt::CaseInsensitive));
  // The template of the data folder is the program's, the rest of the page the template's own.
  EXPECT_TRUE(ReadBytes(kTemplates + QStringLiteral("html.html")).contains("OQ_VIDEO_DATA-SETUP"));

  // The two failures are reported differently: a name that leads out of the folder returns false,
  // while a missing template throws.
  EXPECT_FALSE(WriteHtml5Page(project.get(), 320, 240, 0, 4000, D2D1_MATRIX_3X2_F::Identity(), QStringLiteral("../x")));
  TemplatesFolder = Home->File(QStringLiteral("nowhere/"));
  // The arguments match the successful call above, so the template folder is the only cause left
  // for the exception.
  EXPECT_THROW(WriteHtml5Page(project.get(), 320, 240, 0, 4000, D2D1_MATRIX_3X2_F::Identity(), QStringLiteral("clip")),
               std::runtime_error);
}

TEST_F(Html5PageTest, ABrowserPlaysThePageWithItsClickAreasAndVideoActions) {
  const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium-headless-shell"));
  ASSERT_FALSE(browser.isEmpty()) << "scripts/setup installs chromium-headless-shell";

  // A video with a name that would break out of an attribute, beside its page.
  const QString name = QStringLiteral("Bob's \"demo\" <b>ü #1");
  auto project = NewProject(320, 240, 4000);
  project->TempFolder = Home->File(QStringLiteral("work/"));
  ASSERT_TRUE(QDir().mkpath(project->TempFolder));
  std::unique_ptr<TMFEncoder> encoder = CreateExportEncoder(efMP4H264Software);
  encoder->SetParams(160, 120, 30, 80, false, 44100, 16000, project->TempFolder + name);
  ASSERT_EQ(encoder->StartEncode(), S_OK);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(encoder->AddVideoFrame(fixtures::IndexPicture(160, 120, i).data()), S_OK);
  ASSERT_EQ(encoder->StopEncode(), S_OK);
  // Runs on the finished file, so it has to follow StopEncode. The encoder was given the path
  // without an extension, and an empty string is the only result accepted as success.
  ASSERT_EQ(MakeFastStartMp4(project->TempFolder, name + QStringLiteral(".mp4")), QString());

  // Two click-area spans of one shape, one link area of another, and three video actions.
  TKObject* shape = project->AddShape();
  shape->SetTimeStart(0);
  shape->SetTimeEnd(4000);
  shape->AddNewTransformation(2000);
  // The added transformation gives the shape a second entry with its own interactivity property,
  // which is why one shape yields two areas.
  for (size_t k = 0; k < 2; ++k) {
    auto* area = shape->Transformations()[k].Properties->Get<TKPropInteractivity>(ptInteractivity);
    area->SetChecked(true);
    area->SetAction(k == 0 ? 0 : 2);
  }
  TKObject* link = project->AddShape();
  link->SetTimeStart(1000);
  link->SetTimeEnd(3000);
  auto* linkArea = link->Transformations()[0].Properties->Get<TKPropInteractivity>(ptInteractivity);
  linkArea->SetChecked(true);
  linkArea->SetAction(3);
  linkArea->SetURL(QStringLiteral("javascript:document.title='pwned'"));
  const struct {
    int32_t Start, Action;
    const char* URL;
  } actions[] = {{0, 1, ""}, {1000, 2, ""}, {2000, 3, "https://example.org/\"><img src=x onerror=\"document.title='pwned'\">"}};
  for (const auto& a : actions) {
    TKObject* action = project->AddVideoAction();
    action->SetTimeStart(a.Start);
    action->SetTimeEnd(a.Start + 1000);
    auto* p = action->GetPropertyAs<TKPropVideoAction>(ptVideoAction, true);
    p->SetAction(a.Action);
    p->SetURL(QString::fromUtf8(a.URL));
  }
  // This address ends up inside a script, whereas the third video action's address ends up in an
  // HTML attribute, so the two crafted links exercise different escaping.
  project->ExportOptions.Html_AtEnd_Action = 3;
  project->ExportOptions.Html_AtEnd_URL = QStringLiteral("https://example.org/\"></script><img src=x onerror=alert(1)>");
  // The left factor applies first: a point is halved, then moved by (80, 60). So (-160, -120)
  // lands on (0, 0) and (160, 120) on (160, 120), fitting a 320x240 area centred on the origin to
  // the 160x120 video.
  const D2D1_MATRIX_3X2_F toVideo = D2D1_MATRIX_3X2_F::Scale(0.5f, 0.5f) * D2D1_MATRIX_3X2_F::Translation(80, 60);
  ASSERT_TRUE(WriteHtml5Page(project.get(), 160, 120, 0, 4000, toVideo, name));
  const QByteArray page = ReadBytes(project->TempFolder + name + QStringLiteral(".html"));
  ASSERT_FALSE(page.isEmpty());

  // The browser loads a copy that records script errors and the video's size in the document.
  const QByteArray probe =
      "<head><script>window.addEventListener('error',function(e){document.documentElement.setAttribute("
      "'data-script-error',e.message+' line '+e.lineno)});document.addEventListener('loadedmetadata',function(e){"
      "document.documentElement.setAttribute('data-video',e.target.videoWidth+'x'+e.target.videoHeight)},true);"
      "</script>";
  QByteArray checked = page;
  ASSERT_TRUE(checked.contains("<head>"));
  // The probe goes directly after the opening tag so that its listeners exist before any later
  // script runs. It listens in the capture phase because loadedmetadata does not bubble up to the
  // document.
  checked.replace("<head>", probe);
  // The copy stays in the same folder because the page names its video by a relative address.
  const QString check = project->TempFolder + QStringLiteral("check.html");
  ASSERT_TRUE(WriteBytes(check, checked));
  QProcess chromium;
  // The dump shows the document after its scripts have run, with virtual time letting timers pass
  // without real waiting. The profile lives in the test's own home, apart from any other browser
  // data.
  chromium.start(browser, {QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                           QStringLiteral("--user-data-dir=") + Home->File(QStringLiteral("chromium")),
                           QStringLiteral("--virtual-time-budget=5000"), QStringLiteral("--dump-dom"),
                           QUrl::fromLocalFile(check).toString(QUrl::FullyEncoded)});
  // False also when the browser could not be started, not only after the three minutes.
  ASSERT_TRUE(chromium.waitForFinished(180000)) << "the browser did not finish";
  const QString dom = QString::fromUtf8(chromium.readAllStandardOutput());
  ASSERT_EQ(chromium.exitCode(), 0) << chromium.readAllStandardError().toStdString();
  // The probe's own source is part of the dump and mentions the attribute name, so the search
  // includes =" to match only an attribute that was really set.
  EXPECT_FALSE(dom.contains(QStringLiteral("data-script-error=\""))) << dom.toStdString();
  EXPECT_TRUE(dom.contains(QStringLiteral(R"(data-state="ready")"))) << dom.toStdString();
  // The size can only come from the decoded file, so this also shows that the percent-encoded name
  // leads back to the video on disk.
  EXPECT_TRUE(dom.contains(QStringLiteral(R"(data-video="160x120")"))) << "the video did not load";
  // Two spans of the first shape plus one of the link shape.
  EXPECT_EQ(dom.count(QStringLiteral(R"(class="oq-area )")), 3) << dom.toStdString();
  EXPECT_EQ(dom.count(QStringLiteral("<span data-time=")), 3);
  // The second action runs from 1000 to 2000 and is expected at 1500, halfway through.
  EXPECT_TRUE(dom.contains(QStringLiteral(R"(<span data-time="1500" data-action="2" data-gototime=)")));
  EXPECT_TRUE(dom.contains(QStringLiteral(R"(data-action="3" data-url="https://example.org/&quot;&gt;&lt;img)")));
  // Crafted links and names stay text: no element or title of theirs appears.
  EXPECT_FALSE(dom.contains(QStringLiteral("<img")));
  EXPECT_FALSE(dom.contains(QStringLiteral("<b>")));
  // The closing tag is part of the search because the word alone may legitimately remain in the
  // page as the text of a link.
  EXPECT_FALSE(dom.contains(QStringLiteral("pwned</title>")));
  EXPECT_TRUE(dom.contains(QStringLiteral("<title>Video</title>")));
}
