// A new project, its export and view options with their XML elements, and the object factory.

#include <QDir>
#include <QFile>
#include <functional>
#include <typeinfo>

#include "ModelFixture.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "objects/UKAudio.h"
#include "objects/UKAudioTTS.h"
#include "objects/UKBlur.h"
#include "objects/UKCaption.h"
#include "objects/UKImage.h"
#include "objects/UKKeystroke.h"
#include "objects/UKScreenRecorder.h"
#include "objects/UKShape.h"
#include "objects/UKSketch.h"
#include "objects/UKText.h"
#include "objects/UKTransition.h"
#include "objects/UKVideo.h"
#include "objects/UKVideoAction.h"
#include "objects/UKZoomArea.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropClosedCaptioning.h"
#include "properties/UKPropProjectSize.h"

namespace {

// Puts the program's globals into the same state before each test, so expected numbers do not
// depend on which tests ran earlier. Own cleanup in TearDown runs before the base class's, the
// reverse of SetUp.
class ProjectTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    RegisterObjectKinds();
    // The reset has to come before the two assignments below, or it would wipe them out. Both
    // values are set by hand so that tests can count on them: the project length of 7000 further
    // down comes from the 7 here.
    Settings = TKSettings{};
    Settings.DefaultObjectDuration = 7;
    Settings.DefaultAnimationDuration = 500;
    NextTempFolderNumber = 1;
    SetUpTempRootFolder();
    // Skipped when an earlier test has already set graphics up; this TearDown does not undo it.
    // The first test looks at the brushes of a project, so graphics must be ready before a project
    // is made.
    if (!GraphicsReady) InitializeGraphics();
  }
  void TearDown() override {
    UnlockAllTempFolders();
    // Later tests of this program make projects without a working-folder root.
    TempRootFolder.clear();
    // The handler is global and outlasts the project that triggers it. Without this line, projects
    // of later tests would go on counting into UpdateCaptionCalls.
    SetUpdateCaptionHandler(nullptr);
    TTempHomeTest::TearDown();
  }
};

// Runs AWrite on the root of a fresh document and returns the text. The document ends with the
// call, so AWrite must do all its writing before it returns and not keep the node.
QByteArray Saved(const std::function<void(TXmlNode)>& AWrite) {
  TXmlDocument doc;
  AWrite(doc.CreateRoot(QStringLiteral("Project")));
  return doc.SaveToXML();
}

// The caller supplies the document so that it outlives the returned node; declare it before the
// node. A failed parse is noted with EXPECT and the function goes on, because ASSERT cannot be
// used in a function that returns a value.
TXmlNode Parsed(TXmlDocument& ADocument, const QByteArray& AText, const QString& AChild) {
  EXPECT_TRUE(ADocument.LoadFromXML(AText));
  return ADocument.DocumentElement().ChildNode(AChild);
}

// A global, so that the handler can be a lambda without captures. A test that reads it has to set
// it to 0 first.
int UpdateCaptionCalls = 0;

}  // namespace

TEST_F(ProjectTest, ANewProjectIsAnEmptyBlackCanvasOf1280By720WithItsOwnWorkingFolder) {
  TKProject project;
  int32_t w = 0, h = 0;
  project.GetProjectSize(w, h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  auto* size = project.GetPropertyAs<TKPropProjectSize>(ptProjectSize, true);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->OriginalWidth(), 1280);
  EXPECT_EQ(size->OriginalHeight(), 720);

  EXPECT_EQ(project.ObjectType(), otProject);
  EXPECT_EQ(project.ObjectName(), QStringLiteral("Untitled Project"));
  EXPECT_EQ(project.TimeStart(), 0);
  // In milliseconds: the default duration of 7 from SetUp times 1000.
  EXPECT_EQ(project.TimeEnd(), 7000);
  EXPECT_TRUE(project.Objects.empty());
  EXPECT_FALSE(project.Modified());
  EXPECT_FALSE(project.Exporting);
  EXPECT_FALSE(project.CreatedFromRecorder);
  // With nothing else to select, the project itself is the selection, so code that reads
  // SelectedObject finds a valid pointer even on an empty project.
  EXPECT_EQ(project.SelectedObject, &project);
  EXPECT_EQ(project.MouseOverObject, nullptr);
  EXPECT_EQ(project.Progress(), 0.f);
  EXPECT_TRUE(project.Path.isEmpty());
  EXPECT_TRUE(project.FileName.isEmpty());
  EXPECT_EQ(project.m_Undo_Position, -1);
  EXPECT_EQ(project.m_Undo_GroupIndex, 1);

  // The canvas: checked, solid, black then white.
  auto* fill = project.GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, true);
  ASSERT_NE(fill, nullptr);
  EXPECT_TRUE(fill->GetChecked());
  EXPECT_EQ(fill->BrushStyle(), brsSolid);
  ASSERT_EQ(fill->NrColors(), 2);
  // The fields are colour, position and opacity: black at the start, white at the end, both
  // opaque.
  EXPECT_EQ(fill->Colors().Colors()[0], (TKColor{clBlack, 0, 1}));
  EXPECT_EQ(fill->Colors().Colors()[1], (TKColor{clWhite, 1, 1}));
  EXPECT_TRUE(project.GetProperty(ptClosedCaptioning, true)->GetChecked());

  // The progress bar stays off, red over white along the bottom, as its saved form shows.
  TKPropBase* bar = project.GetProperty(ptProgressBar, true);
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->GetChecked());
  TXmlDocument barDoc;
  // The bar is held by its base class pointer, so its shape and colours are read from the XML it
  // writes instead of through its own class. barDoc stands outside the call because barNode and
  // the stops below are used after it.
  const TXmlNode barNode =
      Parsed(barDoc, Saved([&](TXmlNode ARoot) { bar->SaveToXML(ARoot); }), QStringLiteral("Property"));
  EXPECT_EQ(barNode.Attribute(QStringLiteral("ShapeName")), QStringLiteral("Bottom LR"));
  EXPECT_EQ(barNode.Attribute(QStringLiteral("Style")), QStringLiteral("0"));
  const QList<TXmlNode> stops = barNode.ChildElements();
  ASSERT_EQ(stops.size(), 2);
  // Colours are saved as decimal numbers with red in the lowest byte: 255 is 0x0000FF, pure red,
  // and 16777215 is 0xFFFFFF, white.
  EXPECT_EQ(stops[0].Attribute(QStringLiteral("Color")), QStringLiteral("255"));
  EXPECT_EQ(stops[1].Attribute(QStringLiteral("Color")), QStringLiteral("16777215"));

  // Options as at creation.
  EXPECT_EQ(project.ExportOptions, TKProjectExportOptions());
  EXPECT_EQ(project.InterfaceOptions.DateCreated, DateToday());
  EXPECT_EQ(project.InterfaceOptions.DesignScale, 1.0f);
  EXPECT_EQ(project.InterfaceOptions.Timeline_PixelPF, 4);

  // The painting brushes, among them the dark area outside the canvas.
  ASSERT_TRUE(project.m_Brush && project.m_BrushOutside && project.m_BrushOutsideOpaque && project.m_LineOutside &&
              project.m_BrushSelection);
  // The colour is given in bytes but held as fractions, so 43 becomes about 0.169. The comparisons
  // use EXPECT_FLOAT_EQ, which allows for the rounding of that division.
  const D2D1_COLOR_F outside = project.m_BrushOutside->GetColor();
  EXPECT_FLOAT_EQ(outside.r, 43 / 255.f);
  EXPECT_FLOAT_EQ(outside.g, 51 / 255.f);
  EXPECT_FLOAT_EQ(outside.b, 62 / 255.f);
  EXPECT_FLOAT_EQ(outside.a, 0.7f);
  EXPECT_FLOAT_EQ(project.m_BrushOutsideOpaque->GetColor().a, 1.0f);
  EXPECT_FLOAT_EQ(project.m_Brush->GetColor().a, 0.0f);
}

TEST_F(ProjectTest, EveryProjectHasAWorkingFolderOfItsOwnThatGoesWithIt) {
  // Copies of the paths, declared outside the block because the projects can no longer be asked
  // once they are destroyed at its end.
  QString first, second;
  {
    TKProject a;
    TKProject b;
    first = a.TempFolder;
    second = b.TempFolder;
    EXPECT_TRUE(first.startsWith(TempRootFolder));
    EXPECT_TRUE(first.endsWith(QLatin1Char('/')));
    EXPECT_NE(first, second);
    EXPECT_TRUE(QDir(first).exists());
    EXPECT_TRUE(IsTempFolderInUse(first));
    // With a file inside, the folder cannot be removed as an empty directory; the project has to
    // delete the contents too.
    ASSERT_TRUE(WriteBytes(a.TempFolder + QStringLiteral("project.xml"), "<Project/>"));
  }
  EXPECT_FALSE(QDir(first).exists());
  EXPECT_FALSE(QDir(second).exists());
}

TEST_F(ProjectTest, TheCanvasSizeIs640By480WhenTheProjectHasNoSizeProperty) {
  TKProject project;
  project.SetProjectSize(1920, 1080);
  int32_t w = 0, h = 0;
  project.GetProjectSize(w, h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  // Takes the size property away. The variables still hold 1920 and 1080 at this point, so reading
  // 640 and 480 below shows that GetProjectSize writes its fallback instead of leaving its outputs
  // alone. A result of 100 by 100 would mean that the setter had made a new property.
  project.ClearTransformations();
  project.SetProjectSize(100, 100);  // nothing to write into
  project.GetProjectSize(w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST_F(ProjectTest, SettingModifiedRefreshesTheCaption) {
  TKProject project;
  UpdateCaptionCalls = 0;
  SetUpdateCaptionHandler([] { ++UpdateCaptionCalls; });
  project.SetModified(true);
  EXPECT_TRUE(project.Modified());
  project.SetModified(false);
  // Both calls notify, the one that clears the flag as well as the one that sets it.
  EXPECT_EQ(UpdateCaptionCalls, 2);
}

TEST_F(ProjectTest, TheFactoryMakesTheClassOfEveryKindAndNothingForTheOthers) {
  TKProject project;
  struct TRow {
    TKObjectType Kind;
    // A reference, since type_info cannot be copied; the objects that typeid names last for the
    // whole program.
    const std::type_info& Class;
  };
  const TRow rows[] = {
      {otShape, typeid(TKShape)},
      {otImage, typeid(TKImage)},
      {otVideo, typeid(TKVideo)},
      {otScreenRecorder, typeid(TKScreenRecorder)},
      {otBlur, typeid(TKBlur)},
      {otText, typeid(TKText)},
      {otAudio, typeid(TKAudio)},
      {otSketch, typeid(TKSketch)},
      {otZoomArea, typeid(TKZoomArea)},
      {otAudioTTS, typeid(TKAudioTTS)},
      {otTransition, typeid(TKTransition)},
      {otVideoAction, typeid(TKVideoAction)},
      {otKeystroke, typeid(TKKeystroke)},
      {otCaption, typeid(TKCaption)},
  };
  for (const TRow& row : rows) {
    std::unique_ptr<TKObject> object = CreateObjectOfType(&project, row.Kind);
    // Has to stop the test on null, because typeid of a dereferenced null pointer throws.
    ASSERT_NE(object, nullptr) << int(row.Kind);
    // On a dereferenced pointer typeid gives the class the object was really made as, so a base
    // class made in place of the derived one is caught.
    EXPECT_EQ(typeid(*object), row.Class) << int(row.Kind);
    EXPECT_EQ(object->ObjectType(), row.Kind);
    EXPECT_EQ(object->Project(), &project);
  }
  // Three enumerators without a row above, then plain numbers cast to the type. The factory
  // answers with null and not with an exception, so its callers have to check the result.
  for (const int kind : {int(otBase), int(otProject), int(otEnd), 17, 255})
    EXPECT_EQ(CreateObjectOfType(&project, TKObjectType(kind)), nullptr) << kind;
}

TEST_F(ProjectTest, TheExportElementCarriesAll27OptionsInOrderAndReadsBack) {
  // A field left at its default would pass the final comparison even if it were never read back.
  // Give a new option a value here that differs from its default, and add its name to the list
  // below.
  TKProjectExportOptions o;
  o.Format = 4;
  // Quotes and angle brackets here, accented letters in the path and an ampersand in the URL below
  // check that attribute values are escaped and encoded on the way out and restored on the way in.
  o.FileName = QStringLiteral("My \"clip\" <1>.mp4");
  o.FilePath = QStringLiteral("/home/u/Vidéos/");
  o.Html = true;
  o.Html_Controls = false;
  o.Html_AtStart_Action = 0;
  o.Html_AtEnd_Action = 3;
  o.Html_AtEnd_URL = QStringLiteral("https://example.org/?a=1&b=2");
  o.VideoSpeed = 150;
  o.Selection = true;
  o.SelTimeStart = 1000;
  o.SelTimeEnd = 4000;
  o.FramePS = 60;
  o.FramePSGIF = 15;
  o.FrameMode = 1;
  o.Quality = 55;
  o.VideoSize = 1;
  o.Width = 800;
  o.Height = 600;
  o.AspectRatio = false;
  o.Scale = 2;
  o.Color = 0x123456;
  o.GifOptimize = 3;
  o.GifColor = 0xFF00FF00;
  o.Audio = false;
  o.AudioBitrate = 0;
  o.AudioPitch = false;

  const QByteArray text = Saved([&](TXmlNode ARoot) { o.SaveToXML(ARoot); });
  TXmlDocument doc;
  const TXmlNode e = Parsed(doc, text, QStringLiteral("Export"));
  ASSERT_FALSE(e.IsNull());
  const QStringList order = {"Format",
                             "FileName",
                             "FilePath",
                             "Html",
                             "Html_Controls",
                             "Html_AtStart_Action",
                             "Html_AtEnd_Action",
                             "Html_AtEnd_URL",
                             "VideoSpeed",
                             "Selection",
                             "SelStart",
                             "SelEnd",
                             "FramePS",
                             "FramePSGIF",
                             "FrameMode",
                             "Quality",
                             "VideoSize",
                             "Width",
                             "Height",
                             "AspectRatio",
                             "Scale",
                             "Color",
                             "GifOptimize",
                             "GifColor",
                             "Audio",
                             "AudioBitrate",
                             "AudioPitch"};
  ASSERT_EQ(order.size(), 27);
  for (const QString& name : order) EXPECT_TRUE(e.HasAttribute(name)) << name.toStdString();
  // The attributes stand in the table's order.
  qsizetype at = 0;
  // Each search starts at the previous hit, so a name that stands too early is not found and the
  // -1 fails the check. The leading blank and the trailing equals sign with its quote keep Html
  // from matching Html_Controls, and Color from matching GifColor.
  for (const QString& name : order) {
    const qsizetype next = text.indexOf(QByteArray(" " + name.toUtf8() + "=\""), at);
    ASSERT_GT(next, at) << name.toStdString();
    at = next;
  }
  // Written as a signed 32-bit number: 0xFF00FF00 is 4278255360, and less 4294967296 that gives
  // -16711936.
  EXPECT_EQ(e.Attribute(QStringLiteral("GifColor")), QStringLiteral("-16711936"));
  EXPECT_EQ(e.Attribute(QStringLiteral("SelStart")), QStringLiteral("1000"));
  EXPECT_EQ(e.Attribute(QStringLiteral("Html")), QStringLiteral("true"));

  TKProjectExportOptions back;
  back.OpenFromXML(e);
  EXPECT_EQ(back, o);

  // The defaults survive the same way, the negative colour among them.
  TKProjectExportOptions defaults, read;
  // Makes the target differ from the defaults beforehand; otherwise the comparison would hold even
  // if nothing were read.
  read.Format = 9;
  TXmlDocument doc2;
  read.OpenFromXML(Parsed(doc2, Saved([&](TXmlNode ARoot) { defaults.SaveToXML(ARoot); }), QStringLiteral("Export")));
  EXPECT_EQ(read, defaults);
}

TEST_F(ProjectTest, AnExportElementWithSomeAttributesChangesOnlyThose) {
  TXmlDocument doc;
  // Export2 is a decoy: a lookup by the beginning of a name could pick it up, and its Quality of 1
  // would then show in the comparison.
  ASSERT_TRUE(doc.LoadFromXML("<Project><Export Format=\"3\"/><Export2 Quality=\"1\"/></Project>"));
  TKProjectExportOptions o;
  o.OpenFromXML(doc.DocumentElement().ChildNode(QStringLiteral("Export")));
  TKProjectExportOptions expected;
  expected.Format = 3;
  EXPECT_EQ(o, expected);

  // A value of the wrong form is refused, not taken as 0.
  ASSERT_TRUE(doc.LoadFromXML("<Project><Export Quality=\"high\"/></Project>"));
  // The conversion throws before the field is assigned, so Quality still has its default of 80
  // afterwards.
  EXPECT_THROW(o.OpenFromXML(doc.DocumentElement().ChildNode(QStringLiteral("Export"))), EConvertError);
  EXPECT_EQ(o.Quality, 80);
}

TEST_F(ProjectTest, TheInterfaceElementStoresTheCreationDateAsDesignColor) {
  TKProjectInterfaceOptions o;
  o.DateCreated = 45000;
  o.DesignScale = 0.75f;
  o.Timeline_PlayHead = 1234;
  o.Timeline_StartTime = 500;
  o.Timeline_PixelPF = 9;
  TXmlDocument doc;
  // The separator is given twice: to the document, which formats 0.75 as 0,75, and as the root's
  // Decimal attribute. The document that reads the text back is told nothing by the test, so the
  // attribute is what lets it understand the comma.
  doc.SetDecimalSeparator(QLatin1Char(','));
  TXmlNode root = doc.CreateRoot(QStringLiteral("Project"));
  root.SetAttribute(QStringLiteral("Decimal"), QStringLiteral(","));
  o.SaveToXML(root);
  const QByteArray text = doc.SaveToXML();
  EXPECT_TRUE(
      text.contains("<Interface DesignColor=\"45000\" DesignScale=\"0,75\" Timeline_PlayHead=\"1234\" "
                    "Timeline_StartTime=\"500\" Timeline_PixelPF=\"9\"/>"))
      << text.constData();
  EXPECT_FALSE(text.contains("DateCreated"));

  TXmlDocument back;
  TKProjectInterfaceOptions read;
  read.OpenFromXML(Parsed(back, text, QStringLiteral("Interface")));
  EXPECT_EQ(read, o);

  // Without the date it is today; without the element nothing changes.
  ASSERT_TRUE(back.LoadFromXML("<Project><Interface Timeline_PixelPF=\"2\"/></Project>"));
  // The options still hold the values read above, which shows the difference: a missing date is
  // replaced by today's, while a missing DesignScale keeps its 0.75.
  read.OpenFromXML(back.DocumentElement().ChildNode(QStringLiteral("Interface")));
  EXPECT_EQ(read.DateCreated, DateToday());
  EXPECT_EQ(read.Timeline_PixelPF, 2);
  EXPECT_EQ(read.DesignScale, 0.75f);
  TKProjectInterfaceOptions kept = o;
  // Looking up an absent child gives a node that can still be passed on; reading from it leaves
  // all the options as they were, the date included.
  kept.OpenFromXML(back.DocumentElement().ChildNode(QStringLiteral("Missing")));
  EXPECT_EQ(kept, o);
}

// Day 0 is 30 December 1899, so 31 December is 1 and 1 January 1900 is 2. Needs no project or
// settings, hence no fixture.
TEST(ProjectDate, TodayCountsDaysFromTheEndOf1899) {
  EXPECT_EQ(QDate(1899, 12, 30).addDays(DateToday()), QDate::currentDate());
}
