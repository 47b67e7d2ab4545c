// The kit's images and drawing contexts, and the filter base with a filter of the tests' own.

#include <QPainter>
#include <QTemporaryDir>

#include "IKTestFilters.h"
#include "IKTestSupport.h"
#include "TestSupport.h"

using namespace iktest;

// Checks images, contexts and filters by drawing small pictures and comparing the bytes that come
// back, or the error text that ErrorOf returns. Pictures enter from raw bits, files or QImages.
// Contexts form a stack whose top is the current one, and a filter renders its output while a
// context is current. The current context, the filter registry, the kernel cache and the draw
// counter are shared state, so a context must be ended or destroyed before its test finishes.
TEST(IKImage, EmptyAndFromBits) {
  auto empty = TIKImage::CreateEmpty();
  EXPECT_TRUE(SameRect(empty->Extent(), {0, 0, 0, 0}));
  EXPECT_EQ(empty->Texture(), nullptr);
  EXPECT_EQ(empty->PixelFormat(), TIKPixelFormat::pfBGRA);
  EXPECT_TRUE(empty->Bitmap().isNull());
  uint32_t sink = 0;
  EXPECT_EQ(ErrorOf([&] { empty->ReadBits(&sink, TIKPixelFormat::pfBGRA); }), "Nothing to read");

  // RGBA in, BGRA in the texture, packed rows whatever the texture's pitch
  const uint8_t rgba[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  auto img = TIKImage::CreateWithBits(rgba, TIKPixelFormat::pfRGBA, 2, 2);
  EXPECT_TRUE(SameRect(img->Extent(), {0, 0, 2, 2}));
  ASSERT_NE(img->Texture(), nullptr);
  // Px takes blue, green, red, alpha, so the first pixel, given as R 1, G 2, B 3, A 4, is expected
  // as Px(3, 2, 1, 4).
  EXPECT_EQ(Pixels(*img), (std::vector<uint32_t>{Px(3, 2, 1, 4), Px(7, 6, 5, 8), Px(11, 10, 9, 12), Px(15, 14, 13, 16)}));
  uint8_t back[16] = {};
  img->ReadBits(back, TIKPixelFormat::pfRGBA);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 16), std::vector<uint8_t>(rgba, rgba + 16));

  EXPECT_EQ(ErrorOf([&] { TIKImage::CreateWithBits(rgba, TIKPixelFormat::pfNone, 2, 2); }), "Invalid pixel format");
  EXPECT_EQ(ErrorOf([&] { img->ReadBits(back, TIKPixelFormat::pfNone); }), "Invalid pixel format");
  EXPECT_EQ(ErrorOf([&] { TIKImage::CreateWithBits(rgba, TIKPixelFormat::pfRGBA, 0, 2); }), "Can't create texture");
}

TEST(IKImage, PicturesArePremultipliedAndReducedToTheTextureSize) {
  QTemporaryDir dir;
  QImage straight(1, 1, QImage::Format_ARGB32);
  // The colour is stored unmultiplied with alpha 128, so loading must scale it: 200 * 128 / 255 is
  // 100.4 and becomes 100, 100 becomes 50 and 50 becomes 25. Read as B, G, R, A that is 25, 50,
  // 100, 128.
  straight.setPixel(0, 0, qRgba(200, 100, 50, 128));
  const QString png = dir.filePath(QStringLiteral("pixel.png"));
  ASSERT_TRUE(straight.save(png));
  for (const auto& img : {TIKImage::CreateWithFile(png), TIKImage::CreateWithBitmap(straight)}) {
    uint8_t bgra[4] = {};
    img->ReadBits(bgra, TIKPixelFormat::pfBGRA);
    EXPECT_EQ(std::vector<uint8_t>(bgra, bgra + 4), (std::vector<uint8_t>{25, 50, 100, 128}));
  }

  QImage wide(10000, 100, QImage::Format_ARGB32_Premultiplied);
  wide.fill(Qt::white);
  auto reduced = TIKImage::CreateWithBitmap(wide);
  // Both sides shrink by one ratio and lose their fractions: 100 * 7372 / 10000 is 73.7, kept as
  // 73.
  EXPECT_EQ(reduced->Texture()->Width(), 7372);
  EXPECT_EQ(reduced->Texture()->Height(), 73);
  EXPECT_TRUE(SameRect(reduced->Extent(), {0, 0, 7372, 73}));

  // a file is not reduced: one beyond the texture size is refused before it is decoded; one that
  // cannot be read leaves the image as it was
  const QString big = dir.filePath(QStringLiteral("big.png"));
  ASSERT_TRUE(QImage(8193, 1, QImage::Format_ARGB32).save(big));
  EXPECT_EQ(ErrorOf([&] { TIKImage::CreateWithFile(big); }), "Can't create texture");
  const QString junk = dir.filePath(QStringLiteral("junk.png"));
  // The bytes begin with the PNG signature, so the file passes for a picture until its content is
  // decoded.
  ASSERT_TRUE(WriteBytes(junk, QByteArray("\x89PNG\r\n\x1a\n not a picture")));
  auto kept = TIKImage::CreateWithBitmap(straight);
  // Unlike the oversized file, an unreadable one raises nothing here, so the evidence is that the
  // 1 x 1 picture and its texture are still there.
  kept->InitWithFile(junk);
  EXPECT_TRUE(SameRect(kept->Extent(), {0, 0, 1, 1}));
  EXPECT_NE(kept->Texture(), nullptr);
}

TEST(IKContext, NestedDrawsActivateOnceAndContextsStack) {
  TCountingContext outer, inner;
  EXPECT_EQ(TIKContext::CurrentContext(), nullptr);
  outer.BeginDraw();
  outer.BeginDraw();
  EXPECT_EQ(outer.Activations, 1);
  EXPECT_EQ(TIKContext::CurrentContext(), &outer);
  inner.BeginDraw();
  EXPECT_EQ(TIKContext::CurrentContext(), &inner);
  inner.EndDraw();
  EXPECT_EQ(TIKContext::CurrentContext(), &outer);
  outer.EndDraw();
  EXPECT_EQ(outer.Deactivations, 0);
  outer.EndDraw();
  EXPECT_EQ(outer.Deactivations, 1);
  EXPECT_EQ(TIKContext::CurrentContext(), nullptr);
  {
    // a context that goes while active gives the previous one back
    TIKNullContext gone;
    // No EndDraw follows: the destructor at the closing brace has to take the context off the
    // stack, or the current context would point to a dead object.
    gone.BeginDraw();
  }
  EXPECT_EQ(TIKContext::CurrentContext(), nullptr);
}

TEST(IKContext, DrawsOnTexturesAndPainters) {
  const auto pattern = Picture(6, 4, [](int x, int y) { return Noise(x, y, 5); });
  auto img = Image(pattern, 6, 4);
  auto target = TIKTexture::Make<TDXRenderTexture>(IKImageTextureAttrs(), 6, 4, TIKPixelFormat::pfBGRA);
  auto context = TIKContext::CreateWithTexture(target.get());
  context->DrawImage(img.get(), {0, 0, 6, 4});
  EXPECT_EQ(Pixels(*target), pattern);

  // through a filter: its output is rendered first
  TTestFilter f;
  f.SetInputImage(img.get());
  // The output extent follows this rectangle and not the input; the default of 4 x 4 would leave
  // out the last two columns.
  f.SetValue(QStringLiteral("InputRect"), TIKRect{0, 0, 6, 4});
  QImage canvas(6, 4, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(0);
  {
    QPainter p(&canvas);
    TIKContext::CreateWithPainter(&p)->DrawImage(f.OutputImage(), {0, 0, 6, 4});
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_LE(MaxDiff({reinterpret_cast<const uint32_t*>(canvas.constScanLine(y))[x]}, {pattern[size_t(y) * 6 + x]}), 1);
  // a source image, scaled by the painter to twice its size
  QImage twice(12, 8, QImage::Format_ARGB32_Premultiplied);
  twice.fill(0);
  {
    QPainter p(&twice);
    TIKContext::CreateWithPainter(&p)->DrawImage(img.get(), {0, 0, 12, 8});
  }
  // Pixel (10, 6) of the doubled picture comes from (5, 3), the last pixel of the pattern.
  // Interpolating would sample column 10.5 / 2 - 0.5 = 4.75 and mix in a quarter of column 4.
  EXPECT_LE(MaxDiff({reinterpret_cast<const uint32_t*>(twice.constScanLine(6))[10]}, {pattern[3 * 6 + 5]}), 1);

  // a filter whose input is still the empty image draws nothing and raises nothing
  TTestFilter idle;
  QImage untouched(4, 4, QImage::Format_ARGB32_Premultiplied);
  untouched.fill(0);
  QPainter p(&untouched);
  EXPECT_EQ(ErrorOf([&] { TIKContext::CreateWithPainter(&p)->DrawImage(idle.OutputImage(), {0, 0, 4, 4}); }), "(none)");
  p.end();
  EXPECT_EQ(untouched.pixel(1, 1), 0u);
}

TEST(IKFilterBase, RegistryByNameWithoutRegardToCase) {
  TIKFilter::RegisterFilter(QStringLiteral("TestFilter"), &TTestFilter::staticMetaObject);
  const int before = TIKFilter::FilterNames().size();
  TIKFilter::RegisterFilter(QStringLiteral("testFILTER"), &TTestSubFilter::staticMetaObject);  // the first stays
  EXPECT_EQ(TIKFilter::FilterNames().size(), before);
  EXPECT_TRUE(TIKFilter::FilterNames().contains(QStringLiteral("TestFilter")));
  auto f = TIKFilter::CreateWithName(QStringLiteral("TESTFILTER"));
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->metaObject()->className(), "TTestFilter");
  EXPECT_EQ(ErrorOf([] { TIKFilter::CreateWithName(QStringLiteral("Nothing")); }), "Filter Nothing not found");

  // the category lists are one shared list, refilled by each call
  const QStringList& names = TIKFilter::FilterNamesInCategory(QStringLiteral("testcategory"));
  // This must be checked before FilterCategories runs, because names refers to the shared list and
  // that call replaces its contents.
  EXPECT_EQ(names, QStringList{QStringLiteral("TestFilter")});
  const QStringList& categories = TIKFilter::FilterCategories();
  EXPECT_EQ(&names, &categories);
  EXPECT_TRUE(categories.contains(QStringLiteral("TestCategory")));
  EXPECT_TRUE(std::is_sorted(categories.begin(), categories.end(),
                             [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));
}

TEST(IKFilterBase, OneKernelPerClassName) {
  TTestFilter a, b;
  TTestSubFilter sub;
  ASSERT_NE(a.Kernel(), nullptr);
  // Two objects of one class get the same kernel pointer, while the other class gets its own,
  // stored in the cache under its class name.
  EXPECT_EQ(a.Kernel(), b.Kernel());
  EXPECT_NE(sub.Kernel(), a.Kernel());
  TIKProgram* cached = nullptr;
  ASSERT_TRUE(KernelCache().TryGetValue(QStringLiteral("TTestSubFilter"), cached));
  EXPECT_EQ(cached, sub.Kernel());
}

TEST(IKFilterBase, RendersOnceUntilAValueChangesAndOnlyUnderAContext) {
  auto input = NoiseImage(8, 8);
  TTestFilter f;
  f.SetInputImage(input.get());
  // without a current context only the extent is given
  TIKImage* out = f.OutputImage();
  EXPECT_TRUE(SameRect(out->Extent(), {0, 0, 4, 4}));
  EXPECT_EQ(out->Texture(), nullptr);
  EXPECT_EQ(out->Filter(), &f);

  TIKNullContext context;
  context.BeginDraw();
  // The counter is static and keeps the draws of earlier tests, so only the difference from here
  // counts.
  const int start = TTestGainKernel::Draws;
  f.OutputImage();
  f.OutputImage();
  EXPECT_EQ(TTestGainKernel::Draws - start, 1);
  EXPECT_TRUE(f.Rendered());
  f.SetValue(QStringLiteral("InputGain"), 0.5f);
  EXPECT_FALSE(f.Rendered());
  // out was fetched before anything was rendered and now holds the result, so the filter updates
  // one output image in place. Its old texture stays available after the value change.
  TIKTexture* first = out->Texture();
  f.OutputImage();
  EXPECT_EQ(TTestGainKernel::Draws - start, 2);
  EXPECT_EQ(out->Texture(), first) << "the target of an unchanged size is reused";
  const auto half = Pixels(*out);
  // Halves go to the even number, as nearbyint does by default: an alpha of 101 times 0.5 is 50.5
  // and is stored as 50.
  EXPECT_EQ(Ch(half[0], 3), int(std::nearbyint(Ch(Noise(0, 0), 3) * 0.5f)));

  // an extent beyond the texture size is refused and nothing counts as rendered
  f.SetValue(QStringLiteral("InputRect"), TIKRect{0, 0, 8193, 4});
  EXPECT_EQ(ErrorOf([&] { f.OutputImage(); }), "Invalid output extent size");
  EXPECT_FALSE(f.Rendered());
  // an empty extent renders nothing and keeps the previous output
  f.SetValue(QStringLiteral("InputRect"), TIKRect{0, 0, 0, 4});
  f.OutputImage();
  // The 4 x 4 extent also shows that the refused render, 8193 wide, left the old output in place.
  EXPECT_TRUE(SameRect(out->Extent(), {0, 0, 4, 4}));
  EXPECT_EQ(out->Texture(), first);
  context.EndDraw();
}

TEST(IKFilterBase, AFailingPassRestoresTheContextsAndRendersNextTime) {
  auto input = NoiseImage(4, 4);
  TTestFilter f;
  f.SetInputImage(input.get());
  f.Hook = [] { throw std::runtime_error("kernel failed"); };
  TIKNullContext outer;
  outer.BeginDraw();
  EXPECT_EQ(ErrorOf([&] { f.OutputImage()->Bitmap(); }), "kernel failed");
  EXPECT_EQ(TIKContext::CurrentContext(), &outer);
  EXPECT_EQ(TDXRenderContext::SharedDevice()->RenderTarget(), nullptr);
  EXPECT_FALSE(f.Rendered());
  outer.EndDraw();
  f.Hook = nullptr;
  // outer has ended, so no context is current here; reading the pixels has to bring about the
  // render that failed before.
  EXPECT_EQ(Pixels(*f.OutputImage()), Picture(4, 4, [](int x, int y) { return Noise(x, y); }));
}
