// The filter kit as a whole: the registry, empty inputs, the same bytes on every instruction set
// and thread count, and a contact sheet of every filter to look at.

#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include "IKReference.h"
#include "tests/support/TestSupport.h"
#include "uikit/IKFilterCore.h"

using namespace iktest;

namespace {

// Names beginning with Test are kept out of the counts and orders checked below, so filters
// registered under such names do not disturb them.
bool KitName(const QString& AName) { return !AName.startsWith(QLatin1String("Test")); }

// One way to set up a filter. The name serves as caption on the contact sheet and in failure
// messages; the inputs are applied by name in the order given, and an empty list leaves the
// filter's defaults.
struct TSetting {
  QString Name;
  std::vector<std::pair<const char*, TIKValue>> Inputs;
};

// Each registered filter at three settings that reach its different paths.
std::vector<std::pair<QString, std::vector<TSetting>>> Settings() {
  TIKMatrix shear = IdentityMatrix;
  shear.m21 = 0.3f;
  // The weights add up to 0, so an evenly coloured area keeps only the bias.
  const TIKMatrix edges{-1, -1, -1, -1, 8, -1, -1, -1, -1};
  const float n = 1.f / 9;
  // The tests below walk this list and not the registry, so a new filter is covered only once it
  // has a row here. The contact sheet has room for three settings beside the source, and the empty
  // input test takes the second one, so filters without parameters repeat an empty setting. The
  // generators name a rectangle of their own, since there is no input image to take a size from.
  return {
      {"AffineClamp", {{"rotate 20", {{"InputTransform", IKRotateMatrix(20)}, {"InputRect", TIKRect{0, 0, 200, 125}}}},
                       {"scale 1.5", {{"InputTransform", IKScaleMatrix(1.5f, 1.5f)}, {"InputRect", TIKRect{0, 0, 200, 125}}}},
                       {"shear", {{"InputTransform", shear}, {"InputRect", TIKRect{0, 0, 200, 125}}}}}},
      {"AffineTransform", {{"rotate 20", {{"InputTransform", IKRotateMatrix(20)}}},
                           {"scale 0.6, 1.2", {{"InputTransform", IKScaleMatrix(0.6f, 1.2f)}}},
                           {"shear", {{"InputTransform", shear}}}}},
      {"BoxBlur", {{"radius 1", {{"InputRadius", 1.f}}}, {"radius 2.5", {{"InputRadius", 2.5f}}}, {"radius 10", {}}}},
      {"CheckerboardGenerator", {{"width 10", {{"InputRect", TIKRect{0, 0, 200, 125}}}},
                                 {"width 25", {{"InputRect", TIKRect{0, 0, 200, 125}}, {"InputWidth", 25.f}}},
                                 {"colours", {{"InputRect", TIKRect{0, 0, 200, 125}}, {"InputColor1", TIKColorF{0.9f, 0.5f, 0, 1}},
                                              {"InputColor2", TIKColorF{0, 0.2f, 0.4f, 0.5f}}}}}},
      {"ColorClamp", {{"max half", {{"InputMaxColor", TIKColorF{0.5f, 0.5f, 0.5f, 1}}}},
                      {"min 0.3", {{"InputMinColor", TIKColorF{0.3f, 0.3f, 0.3f, 0.3f}}}},
                      {"red band", {{"InputMinColor", TIKColorF{0.4f, 0, 0, 0}}, {"InputMaxColor", TIKColorF{0.6f, 1, 1, 1}}}}}},
      {"ColorGenerator", {{"white", {{"InputRect", TIKRect{0, 0, 200, 125}}}},
                          {"orange", {{"InputRect", TIKRect{0, 0, 200, 125}}, {"InputColor", TIKColorF{1, 0.5f, 0, 1}}}},
                          {"half blue", {{"InputRect", TIKRect{0, 0, 200, 125}}, {"InputColor", TIKColorF{0, 0, 0.5f, 0.5f}}}}}},
      {"ColorInvert", {{"", {}}, {"", {}}, {"", {}}}},
      {"ColorMonochrome", {{"white", {}}, {"red x2", {{"InputColor", ColorFRed}, {"InputIntensity", 2.f}}},
                           {"teal 0.5", {{"InputColor", TIKColorF{0, 0.6f, 0.6f, 1}}, {"InputIntensity", 0.5f}}}}},
      {"ColorPosterize", {{"levels 2", {{"InputLevels", 2.f}}}, {"levels 4", {{"InputLevels", 4.f}}}, {"levels 10", {}}}},
      {"Convolution3X3", {{"identity", {}}, {"average", {{"InputWeights", TIKMatrix{n, n, n, n, n, n, n, n, n}}}},
                          {"edges", {{"InputWeights", edges}, {"InputBias", 0.1f}}}}},
      {"Crop", {{"centre", {{"InputRect", TIKRect{50, 30, 100, 60}}}}, {"padded", {{"InputRect", TIKRect{-20, -20, 240, 165}}}},
                {"corner", {{"InputRect", TIKRect{150, 90, 60, 40}}}}}},
      {"GammaAdjust", {{"power 0.5", {{"InputPower", 0.5f}}}, {"power 0.75", {}}, {"power 2.5", {{"InputPower", 2.5f}}}}},
      {"GaussianBlur", {{"radius 2", {{"InputRadius", 2.f}}}, {"radius 8", {{"InputRadius", 8.f}}}, {"radius 25", {{"InputRadius", 25.f}}}}},
      {"GaussianBlurClamp", {{"radius 2", {{"InputRadius", 2.f}}}, {"radius 8", {{"InputRadius", 8.f}}}, {"radius 25", {{"InputRadius", 25.f}}}}},
      {"Glow", {{"red", {}}, {"yellow 10", {{"InputColor", TIKColorF{1, 1, 0, 1}}, {"InputRadius", 10.f}}},
                {"blue 3", {{"InputColor", TIKColorF{0, 0.3f, 1, 1}}, {"InputRadius", 3.f}, {"InputIntensity", 4.f}}}}},
      {"GlowClamp", {{"red", {}}, {"yellow 10", {{"InputColor", TIKColorF{1, 1, 0, 1}}, {"InputRadius", 10.f}}},
                     {"blue 3", {{"InputColor", TIKColorF{0, 0.3f, 1, 1}}, {"InputRadius", 3.f}, {"InputIntensity", 4.f}}}}},
      {"HueAdjust", {{"60", {{"InputAngle", 60.f}}}, {"120", {{"InputAngle", 120.f}}}, {"-150", {{"InputAngle", -150.f}}}}},
      {"MaskToAlpha", {{"", {}}, {"", {}}, {"", {}}}},
      {"Pixellate", {{"scale 3", {{"InputScale", 3.f}}}, {"scale 8", {}}, {"scale 20", {{"InputScale", 20.f}}}}},
      {"RandomGenerator", {{"", {{"InputRect", TIKRect{0, 0, 200, 125}}}}, {"", {{"InputRect", TIKRect{0, 0, 100, 60}}}},
                           {"", {{"InputRect", TIKRect{0, 0, 30, 20}}}}}},
      {"Rotation", {{"15", {{"InputAngle", 15.f}}}, {"90", {{"InputAngle", 90.f}}}, {"-135", {{"InputAngle", -135.f}}}}},
      {"SepiaTone", {{"1", {}}, {"0.6", {{"InputIntensity", 0.6f}}}, {"0.25", {{"InputIntensity", 0.25f}}}}},
      {"Shadow", {{"default", {}}, {"8 right", {{"InputRadius", 8.f}, {"InputOffset", TIKPoint{8, 8}}}},
                  {"red up", {{"InputColor", TIKColorF{0.8f, 0, 0, 1}}, {"InputOffset", TIKPoint{10, -10}}, {"InputRadius", 5.f}}}}},
      {"ShadowClamp", {{"default", {}}, {"8 right", {{"InputRadius", 8.f}, {"InputOffset", TIKPoint{8, 8}}}},
                       {"red up", {{"InputColor", TIKColorF{0.8f, 0, 0, 1}}, {"InputOffset", TIKPoint{10, -10}}, {"InputRadius", 5.f}}}}},
      {"Sharpen", {{"0.5", {{"InputAmount", 0.5f}}}, {"1", {}}, {"2", {{"InputAmount", 2.f}}}}},
      {"SourceOverCompositing", {{"", {}}, {"", {}}, {"", {}}}},
  };
}

// A picture with soft and hard edges, colours, transparency and text.
QImage SourcePicture(int W, int H) {
  QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined memory. Clearing it also leaves a transparent frame, as the
  // gradient stays 5 % away from each side.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, W, H);
  g.setColorAt(0, QColor(30, 90, 200));
  g.setColorAt(1, QColor(250, 200, 60));
  // All measures are fractions of the size, so the same picture serves at 200 × 125 for the
  // contact sheet and at 333 × 280 for the comparison of instruction sets.
  p.fillRect(QRectF(W * 0.05, H * 0.05, W * 0.9, H * 0.9), g);
  p.setBrush(QColor(220, 40, 40, 200));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(W * 0.35, H * 0.5), W * 0.2, H * 0.3);
  p.setBrush(QColor(40, 200, 90));
  p.drawRect(QRectF(W * 0.6, H * 0.2, W * 0.25, H * 0.35));
  p.setPen(Qt::white);
  QFont f(QStringLiteral("DejaVu Sans"));
  // A sixth of the height, 20 pixels at a height of 125, but never below 8: an integer division of
  // a small height would reach 0, which is no valid font size.
  f.setPixelSize(std::max(8, H / 6));
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRectF(0, H * 0.6, W, H * 0.35), Qt::AlignCenter, QStringLiteral("Orlendra"));
  return img;
}

// Builds a fresh filter and hands it raw pointers to the images, so the caller has to keep both
// alive while the filter is in use. The name must be a registered one, because the result is used
// without a check.
std::unique_ptr<TIKFilter> Configured(const QString& AName, const TSetting& ASetting, TIKImage* AInput,
                                      TIKImage* ABackground) {
  auto f = TIKFilter::CreateWithName(AName);
  // Generators have no image input, and just some filters take a background. Asking first lets one
  // function set up each filter in the list.
  if (f->PropertyExists(QStringLiteral("InputImage")))
    f->SetValue(QStringLiteral("InputImage"), TIKValue(static_cast<QObject*>(AInput)));
  if (f->PropertyExists(QStringLiteral("InputBackgroundImage")))
    f->SetValue(QStringLiteral("InputBackgroundImage"), TIKValue(static_cast<QObject*>(ABackground)));
  for (const auto& [name, value] : ASetting.Inputs) f->SetValue(QLatin1String(name), value);
  return f;
}

}  // namespace

TEST(IKFilterKit, RegistryNamesAndCategories) {
  QStringList names;
  for (const QString& n : TIKFilter::FilterNames())
    if (KitName(n)) names << n;
  // An ASSERT, because first() and last() below need a list that is not empty. Registering another
  // filter changes this number.
  ASSERT_EQ(names.size(), 26);
  EXPECT_EQ(names.first(), QStringLiteral("AffineClamp"));
  EXPECT_EQ(names.last(), QStringLiteral("SourceOverCompositing"));
  QStringList categories = TIKFilter::FilterCategories();
  // Removes the category of the test filters, which the name filter above does not touch.
  categories.removeAll(QStringLiteral("TestCategory"));
  // sorted without regard to case ("Generator" before "GeometryAdjustment")
  EXPECT_EQ(categories, (QStringList{"Blur", "ColorAdjustment", "ColorEffect", "Composite", "Effects", "Generator",
                                     "GeometryAdjustment", "Sharpen", "Stylize"}));
  EXPECT_EQ(TIKFilter::FilterNamesInCategory(QStringLiteral("Effects")),
            (QStringList{"Glow", "GlowClamp", "Shadow", "ShadowClamp"}));
  // Creation by name ignores case: the registered spelling is GaussianBlur.
  auto blur = TIKFilter::CreateWithName(QStringLiteral("gaussianblur"));
  EXPECT_NE(qobject_cast<TIKGaussianBlurFilter*>(blur.get()), nullptr);
  TIKAffineClampFilter clamp;
  TIKProgram *own = nullptr, *parent = nullptr;
  // The cache is keyed by class name. The clamped transform derives its work from the plain one
  // but must find a program under its own name; sharing the parent's would make the two draw
  // alike.
  EXPECT_TRUE(KernelCache().TryGetValue(QStringLiteral("TIKAffineClampFilter"), own));
  EXPECT_TRUE(KernelCache().TryGetValue(QStringLiteral("TIKAffineTransformFilter"), parent));
  EXPECT_NE(own, parent);
}

TEST(IKFilterKit, EveryFilterWithAnImageInputGivesAnEmptyOutputForAnEmptyInput) {
  auto empty = TIKImage::CreateEmpty();
  auto back = NoiseImage(8, 8);
  for (const auto& [name, settings] : Settings()) {
    // Uses the second setting, which for many filters differs from the defaults. The background is
    // a real picture, so for compositing the empty foreground alone has to empty the output.
    auto f = Configured(name, settings[1], empty.get(), back.get());
    // Skips the generators, which draw without an input and so have nothing to be empty for.
    if (!f->PropertyExists(QStringLiteral("InputImage"))) continue;
    SCOPED_TRACE(name.toStdString());
    TIKImage* out = nullptr;
    EXPECT_EQ(ErrorOf([&] { out = f->OutputImage(); out->Bitmap(); }), "(none)");
    EXPECT_EQ(out->Texture(), nullptr);
    EXPECT_TRUE(SameRect(out->Extent(), {0, 0, 0, 0}));
  }
}

TEST(IKFilterKit, EveryFilterTakesAOnePixelInput) {
  // One pixel has no neighbours, so blurs, sharpening and the convolution read outside the picture
  // on all sides. The same image also serves as the background.
  auto dot = Image({Px(10, 20, 30, 40)}, 1, 1);
  for (const auto& [name, settings] : Settings())
    for (const TSetting& s : settings) {
      SCOPED_TRACE(name.toStdString() + " " + s.Name.toStdString());
      auto f = Configured(name, s, dot.get(), dot.get());
      QImage out;
      EXPECT_EQ(ErrorOf([&] { out = f->OutputImage()->Bitmap(); }), "(none)");
      const TIKRect e = f->OutputImage()->Extent();
      // The bitmap has the extent's size rounded to whole pixels. Scaled by 0.6 and 1.2, one pixel
      // has an extent of 0.6 × 1.2 and still gives a bitmap of 1 × 1.
      EXPECT_EQ(out.width(), int(std::nearbyint(e.Width)));
      EXPECT_EQ(out.height(), int(std::nearbyint(e.Height)));
    }
}

TEST(IKFilterKit, EveryInstructionSetAndThreadCountGivesTheSameBytes) {
  // large enough to be split over threads, odd sizes for the last lanes, away from the origin
  const QImage picture = SourcePicture(333, 280);
  auto input = TIKImage::CreateWithBitmap(picture);
  input->SetExtent({-13, 7, 333, 280});
  auto back = NoiseImage(97, 61, 5);
  // one that meets no texel centres, for the sampling paths
  auto stretched = TIKImage::CreateWithBitmap(picture);
  // An extent of 332.5 for 333 texels makes texture and output steps differ, so positions fall
  // between the texels and the values have to be interpolated.
  stretched->SetExtent({0, 0, 332.5f, 280});
  const TD2DSimdLevel best = D2DBestSimdLevel();
  for (const auto& [name, settings] : Settings())
    for (const TSetting& s : settings)
      for (TIKImage* in : {input.get(), stretched.get()}) {
        // The stretched input runs with the first setting of each filter alone. The comparison is
        // by address, which works because s refers to an element of that same vector.
        if (in == stretched.get() && &s != &settings[0]) continue;
        SCOPED_TRACE(name.toStdString() + " " + s.Name.toStdString() + (in == stretched.get() ? " stretched" : ""));
        auto f = Configured(name, s, in, back.get());
        std::vector<uint32_t> first;
        for (const TD2DSimdLevel level : {TD2DSimdLevel::Scalar, TD2DSimdLevel::SSE41, TD2DSimdLevel::AVX2}) {
          // Levels above what the processor offers are passed over, so on an older machine the
          // test compares fewer variants.
          if (level > best) continue;
          for (const int threads : {1, 4}) {
            D2DSetSimdLevel(level);
            D2DSetKernelThreads(threads);
            // Without this the filter would return the output it already has, and each comparison
            // would hold without the new level or thread count having computed anything.
            f->ValueChanged();
            const auto out = Render(*f);
            // The first run, scalar code on one thread, becomes the yardstick. The later runs must
            // match it byte for byte, without a tolerance, so rounding in the vector code has to
            // agree with the scalar code.
            if (first.empty())
              first = out;
            else
              ASSERT_EQ(out, first) << "level " << int(level) << ", " << threads << " threads";
          }
        }
        // If no variant delivered pixels, the comparisons above would never have taken place.
        EXPECT_FALSE(first.empty());
      }
  // Level and thread count are global settings that outlive this test; later tests would otherwise
  // run with the last values of the loops.
  D2DSetSimdLevel(best);
  D2DSetKernelThreads(0);
}

TEST(IKFilterKit, ContactSheetOfEveryFilter) {
  constexpr int kCell = 180, kRowH = 130, kLabel = 16;
  const QImage picture = SourcePicture(200, 125);
  auto input = TIKImage::CreateWithBitmap(picture);
  QImage backPicture(120, 80, QImage::Format_ARGB32_Premultiplied);
  {
    // The inner block ends the painter before the picture is turned into an image, so that all
    // drawing is complete by then. The gradient fills the whole rectangle, which replaces the
    // undefined memory of the new QImage.
    QPainter bp(&backPicture);
    QRadialGradient g(60, 40, 70);
    g.setColorAt(0, QColor(250, 250, 120));
    g.setColorAt(1, QColor(120, 30, 160));
    bp.fillRect(backPicture.rect(), g);
  }
  auto back = TIKImage::CreateWithBitmap(backPicture);
  const auto all = Settings();
  // Four columns: the source picture and three settings. With 26 filters at 130 pixels each the
  // sheet is 720 × 3380.
  QImage sheet(kCell * 4, kRowH * int(all.size()), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&sheet);
  // a checkerboard shows what is transparent
  for (int y = 0; y < sheet.height(); y += 8)
    for (int x = 0; x < sheet.width(); x += 8) p.fillRect(x, y, 8, 8, ((x + y) / 8) % 2 ? QColor(200, 200, 200) : QColor(240, 240, 240));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  p.setFont(font);
  // Takes the image by value because its pixels are changed below. The copy shares its data with
  // the caller's until scanLine detaches it, so the source picture stays intact for the next row.
  auto put = [&](int ACol, int ARow, QImage AImage, const QString& ACaption) {
    // The label strip sits above the picture, and a small gap remains around it: 172 × 110 pixels
    // are left of a cell of 180 × 130. A null image leaves the box empty but still gets its
    // caption.
    const QRect box(ACol * kCell + 4, ARow * kRowH + kLabel, kCell - 8, kRowH - kLabel - 4);
    if (!AImage.isNull()) {
      // colour beyond coverage (an intensity above 1) is kept by the filters; the painter needs it
      // within, as premultiplied pixels are
      for (int y = 0; y < AImage.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(AImage.scanLine(y));
        for (int x = 0; x < AImage.width(); ++x) {
          // Caps each colour channel at alpha: a red of 200 with an alpha of 128 becomes 128. This
          // affects only the copy on the sheet.
          const int a = Ch(row[x], 3);
          row[x] = Px(std::min(Ch(row[x], 0), a), std::min(Ch(row[x], 1), a), std::min(Ch(row[x], 2), a), a);
        }
      }
      // Shrinks to fit and keeps the proportions, but never enlarges: the source of 200 × 125
      // becomes 172 wide, while the corner crop of 60 × 40 is drawn at its own size.
      QSize s = AImage.size().scaled(box.size(), Qt::KeepAspectRatio);
      if (AImage.width() <= box.width() && AImage.height() <= box.height()) s = AImage.size();
      p.drawImage(QRect(box.topLeft(), s), AImage);
    }
    p.setPen(Qt::black);
    p.drawText(QRect(ACol * kCell + 4, ARow * kRowH, kCell - 8, kLabel), Qt::AlignLeft | Qt::AlignVCenter, ACaption);
  };
  for (size_t row = 0; row < all.size(); ++row) {
    const auto& [name, settings] = all[row];
    // Column 0 shows the unfiltered source under the filter's name, so each row can be compared
    // with it.
    put(0, int(row), picture, name);
    for (size_t col = 0; col < settings.size(); ++col) {
      auto f = Configured(name, settings[col], input.get(), back.get());
      const QImage out = f->OutputImage()->Bitmap();
      EXPECT_FALSE(out.isNull()) << name.toStdString() << " " << settings[col].Name.toStdString();
      const TIKRect e = f->OutputImage()->Extent();
      // The caption adds the extent to the setting's name, with four significant digits, because
      // the extent may have a fraction that the bitmap lacks.
      put(int(col) + 1, int(row), out,
          settings[col].Name + QStringLiteral("  %1×%2").arg(double(e.Width), 0, 'g', 4).arg(double(e.Height), 0, 'g', 4));
    }
  }
  // The painter has to let go of the sheet before it is saved, so that all drawing has reached the
  // image.
  p.end();
  // Creates the folder with its parents where needed, since save does not create folders. The test
  // itself checks that each output exists and that the file was written; how the filters look is
  // for the eye.
  QDir().mkpath(TestOutputDir());
  const QString file = TestOutputDir() + QStringLiteral("/imagekit-contact-sheet.png");
  EXPECT_TRUE(sheet.save(file)) << file.toStdString();
}
