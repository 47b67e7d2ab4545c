// Importing pictures into a project's working folder, opening them again from a saved project,
// the pictures that are refused, and how many frames a GIF or WebP file has.

#include <sys/resource.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "ObjectsFixture.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSVGUtils.h"
#include "objects/UKImage.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropPlacement.h"

namespace {

class ImageImportTest : public TObjectsTest {
protected:
  QString Make(const QString& AName, const QByteArray& AData) {
    const QString file = Home->File(AName);
    EXPECT_TRUE(WriteBytes(file, AData));
    return file;
  }
  QString Save(const QString& AName, const QImage& AImage, const char* AFormat) {
    const QString file = Home->File(AName);
    EXPECT_TRUE(AImage.save(file, AFormat)) << AName.toStdString();
    return file;
  }
  static TKPropPlacement* Placement(TKObject* AObject) {
    return AObject->Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement);
  }
  static QStringList Shown() {
    QStringList texts;
    for (const TMessageRequest& r : ScriptedBoxes().Shown) texts << r.Text;
    return texts;
  }
};

// Peak resident memory of the process so far, in kB.
long PeakKB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

TEST_F(ImageImportTest, EachFormatIsCopiedUnderItsMediaNameAndSizesThePlacement) {
  const QImage quarters = Quarters(64, 40);
  struct TCase {
    QString File;
    QSize Size;
    bool Svg = false;
    bool ExactColours = true;  // lossy formats only roughly
  };
  const std::vector<TCase> cases = {
      {Save("My Photo (1).png", quarters, "png"), {64, 40}},
      {Save("shot.PNG", quarters, "png"), {64, 40}},
      {Save("photo.jpg", quarters, "jpg"), {64, 40}, false, false},
      {Save("picture.bmp", quarters, "bmp"), {64, 40}},
      {Save("icon.ico", Quarters(32, 32), "ico"), {32, 32}},
      // only the first frame of an animated GIF
      {[&] {
         const QString f = Home->File("anim.gif");
         EXPECT_TRUE(WriteGif(f, {quarters, quarters.mirrored(true, true)}));
         return f;
       }(),
       {64, 40}},
      {Save("pic.webp", quarters, "webp"), {64, 40}, false, false},
      {Make("photo.heic", HeifBytes(quarters)), {64, 40}, false, false},
      {Make("drawing.svg", SvgBytes("width=\"64\" height=\"40\"",
                                    "<rect width=\"32\" height=\"20\" fill=\"#f00\"/>"
                                    "<rect x=\"32\" width=\"32\" height=\"20\" fill=\"#0f0\"/>"
                                    "<rect y=\"20\" width=\"32\" height=\"20\" fill=\"#00f\"/>"
                                    "<rect x=\"32\" y=\"20\" width=\"32\" height=\"20\" fill=\"#fff\"/>")),
       {64, 40},
       true},
      // only a view box: its size
      {Make("box.SVG", SvgBytes("viewBox=\"0 0 30.4 19.6\"", "<rect width=\"15.2\" height=\"9.8\" fill=\"#f00\"/>")),
       {30, 20},
       true,
       false},
  };
  auto project = NewProject();
  TKObjectType framesOf = otBase;
  EditorView.EnsurePropertyFrames = [&](TKObjectType AType) { framesOf = AType; };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File.toStdString());
    framesOf = otBase;
    int w = -1, h = -1;
    TKObject* object = project->AddImage(c.File, w, h);
    ASSERT_NE(object, nullptr) << Shown().join('\n').toStdString();
    EXPECT_TRUE(ScriptedBoxes().Shown.empty());
    EXPECT_EQ(QSize(w, h), c.Size);
    EXPECT_EQ(framesOf, otImage);
    const QString clean = CleanFileName(QFileInfo(c.File).fileName());
    EXPECT_TRUE(QRegularExpression("^m" + QString::number(object->ObjectId()) + "_\\d+_" +
                                   QRegularExpression::escape(clean) + "$")
                    .match(object->MediaName())
                    .hasMatch())
        << object->MediaName().toStdString();
    EXPECT_EQ(ReadBytes(project->TempFolder + object->MediaName()), ReadBytes(c.File));
    TKPropPlacement* p = Placement(object);
    EXPECT_EQ(p->Size().width, float(c.Size.width()));
    EXPECT_EQ(p->Size().height, float(c.Size.height()));
    EXPECT_EQ(p->OriginalSize().width, float(c.Size.width()));
    EXPECT_EQ(p->OriginalSize().height, float(c.Size.height()));
    EXPECT_TRUE(p->AspectRatio());
    // The picture itself, in its four quarters.
    auto* image = dynamic_cast<TKImage*>(object);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->SVG() != nullptr, c.Svg);
    object->UpdateBitmap();
    const QImage px = Pixels(object->Bitmap());
    ASSERT_EQ(px.size(), c.Size);
    const int tol = c.ExactColours ? 2 : 40;
    EXPECT_TRUE(ColorNear(px.pixel(3, 3), qRgb(255, 0, 0), tol));
    if (c.ExactColours || !c.Svg) {
      EXPECT_TRUE(ColorNear(px.pixel(c.Size.width() - 4, 3), qRgb(0, 255, 0), tol));
      EXPECT_TRUE(ColorNear(px.pixel(3, c.Size.height() - 4), qRgb(0, 0, 255), tol));
      EXPECT_TRUE(ColorNear(px.pixel(c.Size.width() - 4, c.Size.height() - 4), qRgb(255, 255, 255), tol));
    }
  }
  EXPECT_EQ(project->Objects.size(), cases.size());
  // The example of the media names: object 1, "My Photo (1).png".
  EXPECT_TRUE(project->Objects[0]->MediaName().startsWith("m1_"));
  EXPECT_TRUE(project->Objects[0]->MediaName().endsWith("_MyPhoto1.png"));
}

TEST_F(ImageImportTest, PicturesThatCannotBeOpenedAreRefusedWithTheMessage) {
  const QString empty = Make("blank.svg", SvgBytes("width=\"0\" height=\"50\"", ""));
  struct TCase {
    QString File;
    QString Name;
  };
  // A GIF of a few bytes whose screen is 30000 × 30000, and the same size as a drawing: neither
  // may make the import allocate the picture.
  const QString hugeGif = Home->File("huge.gif");
  ASSERT_TRUE(WriteGif(hugeGif, {Quarters(2, 2)}, 30000, 30000));
  ASSERT_LT(QFileInfo(hugeGif).size(), 200);
  const std::vector<TCase> cases = {
      {Make("broken.png", "this is no picture"), "broken.png"},
      {empty, "blank.svg"},
      {Make("nothing.svg", "<html/>"), "nothing.svg"},
      {hugeGif, "huge.gif"},
      {Make("huge.svg", SvgBytes("width=\"30000\" height=\"30000\"", "")), "huge.svg"},
      // decodable, but wider than any bitmap the object could be drawn into
      {Save("wide.png", Quarters(20000, 2), "png"), "wide.png"},
  };
  auto project = NewProject();
  bool frames = false;
  EditorView.EnsurePropertyFrames = [&](TKObjectType) { frames = true; };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    ScriptedBoxes().Clear();
    const long before = PeakKB();
    int w = -1, h = -1;
    EXPECT_EQ(project->AddImage(c.File, w, h), nullptr);
    EXPECT_LT(PeakKB() - before, 256 * 1024);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    ASSERT_EQ(ScriptedBoxes().Shown.size(), 1u);
    EXPECT_EQ(ScriptedBoxes().Shown[0].Text, "Cannot open " + c.Name + " file.");
    EXPECT_EQ(ScriptedBoxes().Shown[0].Icon, miError);
    EXPECT_EQ(ScriptedBoxes().Shown[0].Buttons, mbOK);
  }
  EXPECT_FALSE(frames);
  EXPECT_TRUE(project->Objects.empty());
  EXPECT_FALSE(project->History_CanUndo());
  // The copies stay in the working folder.
  EXPECT_EQ(QDir(project->TempFolder).entryList({"m1_*"}, QDir::Files).size(), int(cases.size()));
}

TEST_F(ImageImportTest, WithoutAFileTheDialogAsksAndACancelShowsNothing) {
  const QString file = Save("pic.png", Quarters(20, 10), "png");
  auto project = NewProject();
  QStringList filters;
  QString answer;
  EditorView.OpenPictureDialog = [&](const QString& AFilter) {
    filters << AFilter;
    return answer;
  };
  int w = 0, h = 0;
  // cancelled, with no name and with a name that names no file
  EXPECT_EQ(project->AddImage(QString(), w, h), nullptr);
  EXPECT_EQ(project->AddImage(Home->File("missing.png"), w, h), nullptr);
  EXPECT_EQ(filters.size(), 2);
  EXPECT_TRUE(ScriptedBoxes().Shown.empty());
  EXPECT_TRUE(QDir(project->TempFolder).entryList({"m*"}, QDir::Files).isEmpty());
  // chosen
  answer = file;
  TKObject* object = project->AddImage(QString(), w, h);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(QSize(w, h), QSize(20, 10));
  // The filter offers SVG (always drawn here) but no metafiles, which have no decoder.
  ASSERT_TRUE(IsSvgSupported());
  EXPECT_EQ(filters.last(), ImageOpenFilter());
  EXPECT_TRUE(filters.last().startsWith("All (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.svg;*.webp;*.heic;*.heif)|"));
  EXPECT_TRUE(filters.last().endsWith("|High Efficiency Image File Format (*.heic;*.heif)|*.heic;*.heif"));
  EXPECT_FALSE(filters.last().contains("emf"));
  EXPECT_FALSE(filters.last().contains("wmf"));
  // A file given by name needs no dialog; two imports of one file get different names.
  TKObject* again = project->AddImage(file, w, h);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(filters.size(), 3);
  EXPECT_NE(again->MediaName(), object->MediaName());
}

TEST_F(ImageImportTest, ASavedProjectOpensWithThePictureAndAMissingPictureLeavesABorder) {
  const QString target = Home->File("Pictures.orq");
  QImage shown;
  {
    auto project = NewProject(300, 100);
    TKObject* png = AddPicture(*project, Save("pic.png", Quarters(80, 60), "png"));
    ASSERT_NE(png, nullptr);
    TKObject* svg = AddPicture(*project, Make("d.svg", SvgBytes("width=\"40\" height=\"40\"",
                                                                 "<circle cx=\"20\" cy=\"20\" r=\"20\" fill=\"#08f\"/>")));
    ASSERT_NE(svg, nullptr);
    Placement(svg)->SetPosition({80, 0});
    // a third picture, left of the others, whose file goes missing before the save
    TKObject* gone = AddPicture(*project, Save("gone.png", Quarters(40, 40), "png"));
    ASSERT_NE(gone, nullptr);
    Placement(gone)->SetPosition({-100, 0});
    auto* border = gone->Transformations()[0].Properties->Get<TKPropBackgroundBorder>(ptBackgroundBorder);
    border->SetChecked(true);
    // and a fourth under it whose file keeps a whole head but loses its pixels
    TKObject* damaged = AddPicture(*project, Save("damaged.png", Quarters(40, 40), "png"));
    ASSERT_NE(damaged, nullptr);
    Placement(damaged)->SetPosition({-100, 0});
    for (TKObject* o : {png, svg, gone, damaged}) NoShadow(o);
    ASSERT_TRUE(QFile::remove(project->TempFolder + gone->MediaName()));
    shown = Frame(*project);
    const QString damagedFile = project->TempFolder + damaged->MediaName();
    ASSERT_TRUE(WriteBytes(damagedFile, ReadBytes(damagedFile).left(60)));
    ASSERT_EQ(project->SaveToFile(target), QString());
  }
  auto opened = NewProject();
  ASSERT_EQ(opened->OpenFromFile(target), QString());
  ASSERT_EQ(opened->Objects.size(), 4u);
  EXPECT_NE(dynamic_cast<TKImage*>(opened->Objects[1].get())->SVG(), nullptr);
  // The pictures' pixels wait for their first painting.
  for (const auto& o : opened->Objects) EXPECT_FALSE(o->MediaBitmap());
  EXPECT_TRUE(ScriptedBoxes().Shown.empty());
  const QImage frame = Frame(*opened);
  EXPECT_TRUE(opened->Objects[0]->MediaBitmap());
  EXPECT_FALSE(opened->Objects[2]->MediaBitmap());
  // the damaged one paints nothing and says nothing, as a missing one
  EXPECT_FALSE(opened->Objects[3]->MediaBitmap());
  EXPECT_TRUE(ScriptedBoxes().Shown.empty());
  // the two pictures as before, right of x = 90
  EXPECT_TRUE(SameImage(frame.copy(90, 0, 210, 100), shown.copy(90, 0, 210, 100)));
  // The missing picture still has its (empty) bitmap and its border.
  TKObject* gone = opened->Objects[2].get();
  gone->UpdateBitmap();
  const QImage px = Pixels(gone->Bitmap());
  ASSERT_EQ(px.size(), QSize(50, 50));
  for (const QPoint at : {QPoint(25, 25), QPoint(4, 25)}) EXPECT_EQ(qAlpha(px.pixel(at)), 0);
  const QImage edge = Pixels(gone->BitmapBorder());
  EXPECT_GT(qAlpha(edge.pixel(4, 25)), 200);
  EXPECT_EQ(qAlpha(edge.pixel(25, 25)), 0);
  // at (-100, 0) of the 300 × 100 canvas, the bitmap's left edge at x = 150 - 100 - 25
  EXPECT_GT(qAlpha(frame.pixel(25 + 4, 50)), 200);
  EXPECT_EQ(qAlpha(frame.pixel(25 + 25, 50)), 0);
}

TEST_F(ImageImportTest, UndoKeepsThePictureOfAFileThatDidNotChange) {
  auto project = NewProject(300, 100);
  TKObject* object = AddPicture(*project, Save("pic.png", Quarters(80, 60), "png"));
  ASSERT_NE(object, nullptr);
  NoShadow(object);
  Frame(*project);
  // held weakly: a picture let go and decoded again would show as expired
  const std::weak_ptr<TD2DBitmap> decoded = object->MediaBitmap();
  ASSERT_FALSE(decoded.expired());
  Placement(object)->SetPosition({10, 0});
  object->Changed();
  project->History_AddModify(object, undoPlacement, undoIncrement);
  for (int i = 0; i < 3; ++i) {
    project->History_Undo();
    EXPECT_EQ(Placement(object)->Position().x, 0);
    EXPECT_EQ(object->MediaBitmap(), decoded.lock());
    project->History_Redo();
    EXPECT_EQ(Placement(object)->Position().x, 10);
    EXPECT_EQ(object->MediaBitmap(), decoded.lock());
  }
  // A file rewritten since is read anew at the next undo, and decoded when painted.
  ASSERT_TRUE(Quarters(40, 20).save(project->TempFolder + object->MediaName(), "png"));
  project->History_Undo();
  Frame(*project);
  ASSERT_TRUE(object->MediaBitmap());
  EXPECT_TRUE(decoded.expired());
  EXPECT_EQ(object->MediaBitmap()->GetPixelSize().width, 40u);
}

TEST_F(ImageImportTest, FrameCountsOfGifAndWebpFiles) {
  const QImage a = Quarters(16, 8), b = a.mirrored(true, false), c = a.mirrored(false, true);
  ASSERT_TRUE(WriteGif(Home->File("three.gif"), {a, b, c}));
  ASSERT_TRUE(WriteGif(Home->File("one.gif"), {a}));
  ASSERT_TRUE(WriteGif(Home->File("TWO.GIF"), {a, b}));
  const QByteArray webp = AnimatedWebp({a, b, c});
  ASSERT_FALSE(webp.isEmpty());
  ASSERT_TRUE(WriteBytes(Home->File("three.webp"), webp));
  ASSERT_TRUE(WriteBytes(Home->File("broken.gif"), "GIF89a and then nothing"));
  ASSERT_TRUE(WriteBytes(Home->File("three.png"), ReadBytes(Home->File("three.gif"))));
  struct TCase {
    const char* Name;
    int Frames;
  };
  const TCase cases[] = {
      {"three.gif", 3}, {"one.gif", 1}, {"TWO.GIF", 2}, {"three.webp", 3}, {"broken.gif", 1},
      {"missing.webp", 1},
      // other names are not opened at all
      {"three.png", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(GetImageFrameCount(Home->File(c.Name)), c.Frames);
  }
}
