// Crafted projects past the limits on outside data, and what keyframes, objects and media names
// cost when a small file holds many of them.

#include <malloc.h>

#include <new>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QScopeGuard>

#include "ProjectFileFixture.h"
#include "foundation/UKLimits.h"
#include "model/UKPlacementIndex.h"
#include "model/UPackFiles.h"
#include "model/UKProjectLimits.h"
#include "model/UKProjectMediaNames.h"
#include "model/UKPaintModels.h"
#include "model/UKProjectCaptions.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropFactory.h"
#include "properties/UKPropShadow.h"

namespace {

QByteArray Repeat(const QByteArray& APart, int ACount) {
  QByteArray out;
  out.reserve(APart.size() * ACount);
  for (int i = 0; i < ACount; ++i) out += APart;
  return out;
}

class LimitsTest : public TProjectFileTest {
protected:
  // A pack holding ADescription as its "project.xml", and AMedia.
  QString PackOf(const QByteArray& ADescription, const QByteArray& AMedia = {}) {
    const QString file = Home->File(QStringLiteral("crafted%1.orq").arg(FPacks++));
    EXPECT_TRUE(WriteBytes(file, Pack(Record("project.xml", ADescription) + AMedia)));
    return file;
  }
  // A project whose own keyframe has the size attributes ASize, followed by AObjects.
  static QByteArray Described(const QByteArray& ASize, const QByteArray& AObjects) {
    return "<?xml version=\"1.0\"?><Project><Object Type=\"1\"><Transformations><Transformation><Property Type=\"2\" " +
           ASize + "/></Transformation></Transformations></Object><Objects>" + AObjects + "</Objects></Project>";
  }
  // Opens AFile in a fresh project; a refused one must hold nothing.
  QString Open(const QString& AFile) {
    auto project = std::make_unique<TKProject>();
    const QString result = project->OpenFromFile(AFile);
    if (!result.isEmpty()) {
      EXPECT_TRUE(project->Objects.empty());
      EXPECT_TRUE(project->m_Undo_List.empty());
    }
    opened = std::move(project);
    return result;
  }

  std::unique_ptr<TKProject> opened;

private:
  int FPacks = 0;
};

TEST_F(LimitsTest, CanvasesBeyondWhatTheEncodersTakeAreRefusedOnOpen) {
  const QByteArray shape = "<Object Type=\"2\"/>";
  const QByteArray max = "2147483647";
  // Every number of the project and of a shape at the largest integer, the canvas aside.
  const QByteArray everything = "Id=\"" + max + "\" TimeStart=\"" + max + "\" TimeEnd=\"" + max + "\" Track=\"" + max +
                                "\" MediaOffset=\"" + max + "\" MediaStart=\"" + max + "\" MediaEnd=\"" + max + "\"";
  const auto allAtMax = [&](const QByteArray& ASize) -> QByteArray {
    const QByteArray keyframe = "<Transformation Time=\"" + max + "\" Duration=\"" + max + "\" Ease=\"" + max + "\">";
    return "<?xml version=\"1.0\"?><Project><Object Type=\"1\" " + everything + "><Transformations>" + keyframe +
           "<Property Type=\"2\" " + ASize + " OriginalWidth=\"" + max + "\" OriginalHeight=\"" + max +
           "\"/></Transformation></Transformations></Object><Objects><Object Type=\"2\" " + everything +
           "><Transformations>" + keyframe + "<Property Type=\"4\" Width=\"" + max + "\" Height=\"" + max +
           "\"/></Transformation></Transformations></Object></Objects></Project>";
  };
  struct TCase {
    const char* Name;
    QByteArray Description;
    int64_t Width, Height;  // the refused size; 0 × 0 when the project opens
  };
  const std::vector<TCase> cases = {
      {"largest", Described("Width=\"8192\" Height=\"8192\"", shape), 0, 0},
      {"smallest", Described("Width=\"1\" Height=\"1\"", shape), 0, 0},
      {"one too wide", Described("Width=\"8193\" Height=\"720\"", shape), 8193, 720},
      {"one too high", Described("Width=\"1280\" Height=\"8193\"", shape), 1280, 8193},
      {"a million square", Described("Width=\"1000000\" Height=\"1000000\"", shape), 1000000, 1000000},
      {"no width", Described("Width=\"0\" Height=\"720\"", shape), 0, 720},
      {"negative", Described("Width=\"-1280\" Height=\"720\"", shape), -1280, 720},
      {"every integer at the maximum", allAtMax("Width=\"" + max + "\" Height=\"" + max + "\""), 2147483647,
       2147483647},
      {"every integer at the maximum but the canvas", allAtMax("Width=\"640\" Height=\"480\""), 0, 0},
      {"a later keyframe of the project",
       "<Project><Object Type=\"1\"><Transformations><Transformation/><Transformation Time=\"1000\">"
       "<Property Type=\"2\" Width=\"20000\" Height=\"480\"/></Transformation></Transformations></Object></Project>",
       20000, 480},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool refused = c.Width != 0 || c.Height != 0;
    const QString result = Open(PackOf(c.Description));
    EXPECT_EQ(result, refused ? CanvasSizeError(c.Width, c.Height) : QString());
    if (!refused) {
      EXPECT_FALSE(opened->History_CanUndo());
    }
  }
  EXPECT_EQ(CanvasSizeError(1000000, 1000000),
            "The canvas of 1,000,000 × 1,000,000 pixels cannot be exported: each side must lie between 1 and 8,192 "
            "pixels.");
}

TEST_F(LimitsTest, AFewKilobytesOfKeyframesTakeAFewMegabytes) {
  // Keyframes of no content cost what a full property set of their kind costs, and the first
  // snapshot of the history writes them all out: each used to take some 90 kB on the way.
  constexpr int Keyframes = 2500;
  for (const TKObjectType kind : {otShape, otScreenRecorder, otText}) {
    SCOPED_TRACE(int(kind));
    const QByteArray description = Described(
        "Width=\"640\" Height=\"480\"", "<Object Type=\"" + QByteArray::number(int(kind)) + "\"><Transformations>" +
                                            Repeat("<a/>", Keyframes) + "</Transformations></Object>");
    ASSERT_LT(description.size(), 12 * 1024);
    const QString file = PackOf(description);
    QString result = QStringLiteral("not run");
    const long peakKB = PeakGrowthKB([&] { result = Open(file); });
    EXPECT_EQ(result, QString());
    ASSERT_EQ(opened->Objects.size(), 1u);
    EXPECT_EQ(opened->Objects[0]->Transformations().size(), size_t(Keyframes));
    // Under the address checker the peak also holds its quarantine of freed blocks (256 MB by
    // default, all resident; how much of it this open adds depends on what ran before), the
    // redzones around each block and the shadow, an eighth of it all. Its bound is the plain one
    // with those added, and still catches the 90 kB a keyframe the plain one is there for.
    const long boundKB = UnderSanitizer ? (256 * 1024 / Keyframes + 3 * 24) * 9 / 8 : 24;
    EXPECT_LT(peakKB / Keyframes, boundKB) << peakKB << " kB";
    // Keeping it writes every keyframe out in full: the memory follows the text written, never a
    // tree of the whole description (which took some 30 times the text; now about 9 times).
    const long keptKB = PeakGrowthKB([&] { opened->AutoSave(); });
    const QByteArray text = ReadBytes(JoinPath(opened->TempFolder, QStringLiteral("project.xml")));
    EXPECT_LT(keptKB, (UnderSanitizer ? 48 : 16) * text.size() / 1024) << keptKB << " kB for " << text.size() << " bytes";
    TXmlDocument kept;
    ASSERT_TRUE(kept.LoadFromXML(text));
    EXPECT_EQ(kept.DocumentElement().ChildNode(QStringLiteral("Objects")).ChildNode(QStringLiteral("Object"))
                  .ChildNode(QStringLiteral("Transformations")).ChildElements().size(),
              Keyframes);
  }
}

TEST_F(LimitsTest, CountsPastTheLimitsAreRefusedBeforeAnythingIsMade) {
  struct TCase {
    const char* Name;
    QByteArray Description;
    QString Error;
  };
  const QByteArray size = "Width=\"640\" Height=\"480\"";
  QByteArray manyAttributes;
  for (int i = 0; i < 300000; ++i) manyAttributes += " a" + QByteArray::number(i) + "=\"1\"";
  const std::vector<TCase> cases = {
      {"objects", Described(size, Repeat("<a/>", limits::kMaxObjects + 1)),
       "The project holds more than 100,000 objects."},
      {"keyframes of one object",
       Described(size, "<Object Type=\"7\"><Transformations>" + Repeat("<a/>", limits::kMaxKeyframes) +
                           "</Transformations></Object>"),
       "The project holds more than 200,000 keyframes."},
      // Each object has a keyframe of its own even when it lists none.
      {"keyframes of many objects",
       Described(size,
                 Repeat("<Object Type=\"15\"/>", limits::kMaxObjects - 1) + "<Object Type=\"2\"><Transformations>" +
                     Repeat("<a/>", limits::kMaxKeyframes - limits::kMaxObjects + 1) + "</Transformations></Object>"),
       "The project holds more than 200,000 keyframes."},
      // The toolkit's reader takes time that grows with the square of an element's attributes.
      {"attributes of one element",
       Described(size, "<Object Type=\"7\"" + manyAttributes + "/>"),
       sNotValidProject},
      {"colour stops",
       Described(size, "<Object Type=\"2\"><Transformations><Transformation><Property Type=\"6\">" +
                           Repeat("<Color/>", limits::kMaxColorStops + 1) +
                           "</Property></Transformation></Transformations></Object>"),
       "A gradient holds more than 256 colour stops."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const double start = ThreadCpuSeconds();
    EXPECT_EQ(Open(PackOf(c.Description)), c.Error);
    EXPECT_LT(ThreadCpuSeconds() - start, 20);  // refused in well under a second
  }

  // The most colour stops a gradient may hold are read.
  EXPECT_EQ(Open(PackOf(Described(size, "<Object Type=\"2\"><Transformations><Transformation><Property Type=\"6\">" +
                                            Repeat("<Color Position=\"0.5\"/>", limits::kMaxColorStops) +
                                            "</Property></Transformation></Transformations></Object>"))),
            QString());
  ASSERT_EQ(opened->Objects.size(), 1u);
  auto* fill = opened->Objects[0]->GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, true);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->NrColors(), limits::kMaxColorStops);
}

// A PNG of ASide × ASide pixels in one colour: a few kilobytes for hundreds of megabytes of pixels.
QByteArray WidePng(int ASide, bool ADark) {
  QImage mono(ASide, ASide, QImage::Format_Mono);
  mono.fill(ADark ? 1 : 0);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  mono.save(&buffer, "png");
  return png;
}

QByteArray Pictures(const QByteArray& AMediaName, int ACount) {
  return Repeat("<Object Type=\"3\" TimeEnd=\"5000\" MediaName=\"" + AMediaName +
                    "\"><Transformations><a/></Transformations></Object>",
                ACount);
}

TEST_F(LimitsTest, AProjectPastItsWholeBudgetIsRefusedBeforeItTakesIt) {
  // Items each within their limits that add up: every file here is a few hundred kilobytes at
  // most, and each used to take from one to many gigabytes, or minutes.
  const QByteArray size = "Width=\"640\" Height=\"480\"";
  const QByteArray longText = QByteArray(limits::kMaxTextLength / 2 + 1, 'x').replace("x", "x&#10;");
  const int budgetKeyframes = int(limits::kMaxProjectBytes / limits::kKeyframeBytes);
  struct TCase {
    const char* Name;
    QByteArray Description, Media;
    QString Error;
  };
  const std::vector<TCase> cases = {
      {"objects at one time", Described(size, Repeat("<Object Type=\"2\" TimeEnd=\"5000\"/>", limits::kMaxObjectsAtOnce + 1)),
       {}, "The project shows more than 1,000 objects at one time."},
      {"image objects without times (all at once from the start)",
       Described(size, Repeat("<Object Type=\"3\"/>", limits::kMaxObjectsAtOnce + 1)), {},
       "The project shows more than 1,000 objects at one time."},
      // Line breaks of LF alone are held as CR LF: each counts twice.
      {"a text of many lines",
       Described(size, "<Object Type=\"7\"><Transformations><Transformation><Property Type=\"19\" Text=\"" + longText +
                           "\"/></Transformation></Transformations></Object>"),
       {}, "A text of the project is longer than 20,000 characters."},
      {"a caption of many lines",
       Described(size, "<Object Type=\"15\"><Transformations><Transformation><Property Type=\"33\" Caption=\"" +
                           longText + "\"/></Transformation></Transformations></Object>"),
       {}, "A text of the project is longer than 20,000 characters."},
      {"bare keyframes past the budget",
       Described(size, "<Object Type=\"2\"><Transformations>" + Repeat("<a/>", budgetKeyframes) +
                           "</Transformations></Object>"),
       {}, QStringLiteral("The project needs 1,025 MB of memory, more than the 1,024 MB a project may take: its %1 "
                          "keyframes 1,025 MB.").arg(LimitNumber(budgetKeyframes + 1))},
      // Five different pictures of 8192 × 8192 pixels, told by their heads before any is decoded.
      {"pictures of a few kilobytes each",
       Described(size, Pictures("m1_a.png", 1) + Pictures("m2_b.png", 1) + Pictures("m3_c.png", 1) +
                           Pictures("m4_d.png", 1) + Pictures("m5_e.png", 1)),
       Record("m1_a.png", WidePng(8192, true)) + Record("m2_b.png", WidePng(8192, false)) +
           Record("m3_c.png", WidePng(8192, true)) + Record("m4_d.png", WidePng(8192, false)) +
           Record("m5_e.png", WidePng(8192, true)),
       "The project needs 1,281 MB of memory, more than the 1,024 MB a project may take: its 6 keyframes 1 MB, its "
       "pictures 1,280 MB."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_LT(c.Description.size() + c.Media.size(), 1200 * 1024);
    const QString file = PackOf(c.Description, c.Media);
    QString result;
    const double start = ThreadCpuSeconds();
    const long peakKB = PeakGrowthKB([&] { result = Open(file); });
    EXPECT_EQ(result, c.Error);
    EXPECT_LT(ThreadCpuSeconds() - start, UnderSanitizer ? 60 : 10);  // well under a second each
    EXPECT_LT(peakKB, (UnderSanitizer ? 600 : 150) * 1024) << peakKB << " kB";
  }
}

TEST_F(LimitsTest, ObjectsShownTogetherCountWithWhatTheProjectHolds) {
  // Twenty shapes of the canvas's largest size at one time: each object's bitmap was made at
  // its first paint, 5 GB together. The objects are made first; they are refused before any is
  // painted or any undo snapshot taken.
  // The sizes of the objects' bitmaps are the paint models' (as the program installs them).
  IKPaintModels* const installed = PaintModels();
  RegisterPaintModels();
  const auto restore = qScopeGuard([installed] { SetPaintModels(installed); });
  QByteArray shapes;
  for (int i = 0; i < 20; ++i)
    shapes += "<Object Type=\"2\" TimeStart=\"" + QByteArray::number(i * 100) +
              "\" TimeEnd=\"5000\"><Transformations><Transformation><Property Type=\"4\"><Size Width=\"8192\" "
              "Height=\"8192\"/></Property></Transformation></Transformations></Object>";
  QString result;
  const long peakKB = PeakGrowthKB([&] { result = Open(PackOf(Described("Width=\"640\" Height=\"480\"", shapes))); });
  EXPECT_TRUE(result.startsWith("The project needs ")) << result.toStdString();
  EXPECT_TRUE(result.endsWith("the objects it shows at 00:00:01 5,120 MB.")) << result.toStdString();
  EXPECT_LT(peakKB, (UnderSanitizer ? 600 : 100) * 1024) << peakKB << " kB";
}

TEST_F(LimitsTest, ObjectsSharingOnePictureFileDecodeItOnce) {
  // Twenty objects of one PNG of 4096 × 4096 pixels (64 MB decoded) used to decode a copy each.
  const QString file = PackOf(Described("Width=\"640\" Height=\"480\"", Pictures("m1_1_wide.png", 20)),
                              Record("m1_1_wide.png", WidePng(4096, true)));
  QString result = QStringLiteral("not run");
  const long peakKB = PeakGrowthKB([&] {
    result = Open(file);
    // the pictures are decoded as the objects are first painted
    if (result.isEmpty())
      for (const auto& object : opened->Objects) object->FetchMediaFrame();
  });
  ASSERT_EQ(result, QString());
  ASSERT_EQ(opened->Objects.size(), 20u);
  for (const auto& object : opened->Objects) {
    ASSERT_NE(object->MediaBitmap(), nullptr);
    EXPECT_EQ(object->MediaBitmap(), opened->Objects[0]->MediaBitmap());
  }
  EXPECT_LT(peakKB, (UnderSanitizer ? 5 : 2) * 64 * 1024) << peakKB << " kB";
}

TEST_F(LimitsTest, KeyframesAsTheProgramWritesThemAreReadOneAtATime) {
  // A shape of 2,000 keyframes as a save writes them, some 3.8 MB of description: its tree took
  // some 30 times the text, and the first undo snapshot writes the text again. Memory now follows
  // the text, once for the file and once for the snapshot, and the keyframes themselves.
  TKProject source;
  TKObject* shape = source.AddShape();
  shape->SetTimeEnd(100000);
  for (int k = 1; k < 2000; ++k) shape->AddNewTransformation(k * 40);
  TXmlDocument doc;
  source.SaveDescriptionToXML(doc.CreateRoot(QStringLiteral("Project")));
  const QByteArray description = doc.SaveToXML();
  const QString file = PackOf(description);
  QString result = QStringLiteral("not run");
  const long peakKB = PeakGrowthKB([&] { result = Open(file); });
  ASSERT_EQ(result, QString());
  ASSERT_EQ(opened->Objects.size(), 1u);
  EXPECT_EQ(opened->Objects[0]->Transformations().size(), 2000u);
  EXPECT_LT(peakKB, (UnderSanitizer ? 40 : 10) * description.size() / 1024)
      << peakKB << " kB for " << description.size() / 1024 << " kB of description";
  // What was read is what was written.
  TXmlDocument again;
  opened->SaveDescriptionToXML(again.CreateRoot(QStringLiteral("Project")));
  EXPECT_EQ(again.SaveToXML(), description);
}

// A shadow that cannot be written for want of memory, as a snapshot of a huge object would fail.
class TShadowOutOfMemory : public TKPropShadow {
public:
  TXmlNode SaveToXML(TXmlNode) const override { throw std::bad_alloc(); }
};

std::unique_ptr<TKPropBase> (*RealCreate)(TKPropertyType) = nullptr;

std::unique_ptr<TKPropBase> CreateWithShadowOutOfMemory(TKPropertyType AType) {
  if (AType == ptShadow) return std::make_unique<TShadowOutOfMemory>();
  return RealCreate(AType);
}

TEST_F(LimitsTest, MemoryRunningOutInTheFirstSnapshotsFailsTheOpenWithAMessage) {
  // The history's first snapshots used to be taken after the open's error handling: their
  // bad_alloc ended the program.
  const QString file = PackOf(Described("Width=\"640\" Height=\"480\"", "<Object Type=\"2\"/>"));
  TKPropertyModels models = PropertyModels();
  RealCreate = models.Create;
  models.Create = &CreateWithShadowOutOfMemory;
  SetPropertyModels(models);
  // The editor drops a project whose open failed; what it read until then may stay in it.
  auto project = std::make_unique<TKProject>();
  const QString result = project->OpenFromFile(file);
  RegisterPropertyModels();
  EXPECT_EQ(result, sNotEnoughMemory);
  EXPECT_TRUE(project->m_Undo_List.empty());
  project.reset();
  // The same file opens when there is memory.
  EXPECT_EQ(Open(file), QString());
  ASSERT_EQ(opened->Objects.size(), 1u);
  EXPECT_FALSE(opened->History_CanUndo());
}

TEST_F(LimitsTest, ThePlacementIndexGivesTheIdsAndTracksOfTheFullSearch) {
  // Objects crowded on a few tracks, some outside the timeline's tracks and some ending before
  // they start, so that touching, covering and overlapping spans all occur.
  QRandomGenerator random(70);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    TKProject project;
    const int count = int(random.bounded(1, 300));
    for (int i = 0; i < count; ++i) {
      const auto kind = TKObjectType(random.bounded(2, 16));
      std::unique_ptr<TKObject> o = CreateObjectOfType(&project, kind);
      ASSERT_NE(o, nullptr);
      const int32_t start = int32_t(random.bounded(0, 200)) * 50;
      o->SetTimeStartField(start);
      o->SetTimeEnd(start + int32_t(random.bounded(-500, 3000)));
      const int track = int(random.bounded(0, 12));
      o->SetTrack(track < 8 ? track / 3 : track == 8 ? -1 : track == 9 ? 101 : track * 100);
      o->SetObjectId(int32_t(random.bounded(-5, 50)));
      project.Objects.push_back(std::move(o));
    }
    const TKPlacementIndex index(project.Objects);
    for (int kind = otShape; kind < otEnd; ++kind)
      EXPECT_EQ(index.NextId(TKObjectType(kind)), project.GetNextId(TKObjectType(kind)));
    for (int q = 0; q < 200; ++q) {
      const int32_t a = int32_t(random.bounded(-10, 210)) * 50, b = a + int32_t(random.bounded(0, 4000));
      ASSERT_EQ(index.NextTrack(a, b), project.GetNextTrack(a, b)) << a << " to " << b;
    }
    EXPECT_EQ(index.NextTrack(1000, 500), -1);  // a span that ends first is left to the full search
  }
}

TEST_F(LimitsTest, MediaNamesAreMatchedToTheFilesOnceEach) {
  // A description of 2,000 objects whose media are missing, against a folder listing of 100,000
  // files: each name is looked up once, not compared with every file.
  ASSERT_TRUE(QDir().mkpath(Home->File("work")));
  ASSERT_TRUE(WriteBytes(Home->File("work/img1_photo.png"), "A"));
  ASSERT_TRUE(WriteBytes(Home->File("work/IMG1_PHOTO.PNG"), "B"));
  const QString folder = Home->File("work") + QLatin1Char('/');
  QStringList files;
  for (int i = 0; i < 100000; ++i) files << QStringLiteral("m%1_clip.mp4").arg(i);
  files << QStringLiteral("IMG1_PHOTO.PNG") << QStringLiteral("img1_photo.png");
  QByteArray objects = "<Object Type=\"3\" MediaName=\"Img1_Photo.png\" AudioName=\"../up.m4a\"/>";
  for (int i = 0; i < 2000; ++i) objects += "<Object Type=\"4\" MediaName=\"v" + QByteArray::number(i) + ".mp4\"/>";
  TXmlDocument doc;
  ASSERT_TRUE(doc.LoadFromXML(Described("Width=\"640\" Height=\"480\"", objects)));
  const double start = ThreadCpuSeconds();
  CheckDocumentMediaNames(doc.DocumentElement(), folder, files);
  EXPECT_LT(ThreadCpuSeconds() - start, 4);  // some 10 ms; comparing every pair took 8 s
  // The first of the files that match without regard to case takes the description's name.
  EXPECT_EQ(ReadBytes(folder + "Img1_Photo.png"), "B");
  EXPECT_EQ(ReadBytes(folder + "img1_photo.png"), "A");
  const TXmlNode first = doc.DocumentElement().ChildNode("Objects").ChildElements().first();
  EXPECT_EQ(first.Attribute("AudioName"), QString());
}

}  // namespace
