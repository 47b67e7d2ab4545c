// The kit's processor device: render helper, textures, read-back, constant buffers and the
// rasteriser's coverage and sampling.

#include <cmath>
#include <cstring>

#include "IKTestSupport.h"
#include "uikit/IKRender.h"

using namespace iktest;

namespace {

// Draws small pictures whose pixels can be worked out by hand and compares the bytes read back. A
// typical test makes a target, opens a BeginRender bracket on its helper, clears, activates a
// program and a texture, fills triangles, closes the bracket and reads the target. Pixel kernels
// defined here replace the compose program where a test has to see which rectangle or spans the
// rasteriser hands out. The device, its bindings and the kernel thread count are shared between
// tests, so brackets must be closed, and a render texture must not outlive its test.
const TIKTextureAttrs kAttrs = {TIKTextureAttr::taAntialias, TIKTextureAttr::taClampBorder};

// The caller owns the texture and must keep it while using its helper. A living helper also keeps
// the shared compose program alive, so a test makes a target before it asks for ComposeShader.
std::unique_ptr<TDXRenderTexture> Target(int W, int H) {
  return TIKTexture::Make<TDXRenderTexture>(kAttrs, W, H, TIKPixelFormat::pfBGRA);
}

// APixels must hold W * H pixels, top row first and without gaps between rows. The caller owns the
// result.
std::unique_ptr<TDXMapTexture> MapTexture(const std::vector<uint32_t>& APixels, int W, int H,
                                          TIKTextureAttrs AAttrs = kAttrs) {
  auto t = TIKTexture::Make<TDXMapTexture>(AAttrs, W, H, TIKPixelFormat::pfBGRA);
  void* bits = nullptr;
  int pitch = 0;
  t->Map(bits, pitch);
  // Rows are copied one by one because the texture's pitch is larger than W * 4; a single copy of
  // the whole picture would put the second row's first pixels into the padding of the first.
  for (int y = 0; y < H; ++y) std::memcpy(static_cast<uint8_t*>(bits) + y * pitch, &APixels[size_t(y) * W], size_t(W) * 4);
  t->Unmap();
  return t;
}

// Draws ATexture into the whole target with the compose program, as FillTriangles would draw
// the given triangles.
void Compose(TDXRenderTexture& ATarget, TIKTexture& ATexture, const std::vector<TIKVertex>& AVertices,
             const std::vector<uint16_t>& AIndices) {
  TDXRenderHelper* r = ATarget.Render();
  r->BeginRender();
  TIKProgram* p = TDXRenderHelper::ComposeShader();
  p->Activate();
  // Opacity 1 leaves the texture's colours unscaled, so results can be compared with the source
  // pixels.
  p->SetValue(QStringLiteral("Opacity"), 1.f, 0);
  ATexture.Activate(0);
  // If this throws, the lines below do not run: the texture and the program stay active and the
  // bracket stays open. A caller that expects a failure has to undo all three.
  r->FillTriangles(AVertices.data(), AIndices.data(), int(AVertices.size()), int(AIndices.size()), sizeof(TIKVertex));
  ATexture.Deactivate(0);
  p->Deactivate();
  r->EndRender();
}

float FloatAt(const uint8_t* ABytes, int AOffset) {
  // Copying the bytes avoids reading a float through a byte pointer, which would break the
  // aliasing rules and could be misaligned.
  float f;
  std::memcpy(&f, ABytes + AOffset, 4);
  return f;
}

// Every pixel opaque green.
class TFlatKernel final : public TDXPixelKernel {
  class TJob final : public TDXPixelJob {
    void Shade(const TDXSpan& ASpan, uint32_t* AOut) const override {
      std::fill(AOut, AOut + ASpan.Count(), Px(0, 255, 0, 255));
    }
  };

public:
  std::unique_ptr<TDXPixelJob> Prepare(const TDXDrawInputs&) const override { return std::make_unique<TJob>(); }
};

// Spans opaque green; offered a rectangle, records it and (when asked) fills it blue itself.
class TRectKernel final : public TDXPixelKernel {
public:
  // X1 and Y1 lie one past the last pixel, so a rectangle from row 1 to row 5 has four rows.
  struct TSeen {
    bool Offered = false;
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0, Rows = 0;
  };
  // ASeen is borrowed and passed on to the jobs, which write to it, so the record must outlive the
  // shader that owns this kernel.
  TRectKernel(bool ATakes, TSeen* ASeen) : FTakes(ATakes), FSeen(ASeen) {}

private:
  class TJob final : public TDXPixelJob {
  public:
    TJob(bool ATakes, TSeen* ASeen) : FTakes(ATakes), FSeen(ASeen) {}
    // Returning true says that the rectangle has been written and its spans need no shading; false
    // leaves the pixels to Shade. A null ARect means that no rectangle is on offer for this draw.
    // The record is reset first, so it describes the latest call.
    bool Begin(const TDXRectDraw* ARect) override {
      *FSeen = {};
      if (!ARect) return false;
      *FSeen = {true, ARect->X0, ARect->Y0, ARect->X1, ARect->Y1, int(ARect->Rows.size())};
      if (!FTakes) return false;
      // Bits points to pixels and Stride counts pixels, not bytes. Only columns X0 to X1 - 1 are
      // filled, in blue, which tells this path from the green of Shade.
      for (int y = ARect->Y0; y < ARect->Y1; ++y)
        std::fill(ARect->Bits + y * ARect->Stride + ARect->X0, ARect->Bits + y * ARect->Stride + ARect->X1,
                  Px(255, 0, 0, 255));
      return true;
    }
    void Shade(const TDXSpan& ASpan, uint32_t* AOut) const override {
      std::fill(AOut, AOut + ASpan.Count(), Px(0, 255, 0, 255));
    }

  private:
    bool FTakes;
    TSeen* FSeen;
  };

public:
  std::unique_ptr<TDXPixelJob> Prepare(const TDXDrawInputs&) const override {
    return std::make_unique<TJob>(FTakes, FSeen);
  }

private:
  bool FTakes;
  TSeen* FSeen;
};

// Each pixel half-covered, its colour from its place, so that a span shaded twice or at the wrong
// place shows; declares (or not) that it reads in place.
class TPlaceKernel final : public TDXPixelKernel {
  class TJob final : public TDXPixelJob {
  public:
    explicit TJob(bool AInPlace) : FInPlace(AInPlace) {}
    void Shade(const TDXSpan& ASpan, uint32_t* AOut) const override {
      for (int i = 0; i < ASpan.Count(); ++i) {
        const int x = ASpan.X0 + i;
        // The column is split over two channels of seven bits: x = 1420 gives blue 12 and green
        // 11, since 11 * 128 + 12 = 1420. No channel exceeds 127, so the colour stays valid as
        // premultiplied with alpha 128.
        AOut[i] = Px(x & 127, (x >> 7) & 127, ASpan.Y & 127, 128);
      }
    }
    // The drawn result must not depend on this answer; the test that uses the kernel compares
    // both.
    bool ReadsInPlace() const override { return FInPlace; }

  private:
    bool FInPlace;
  };

public:
  explicit TPlaceKernel(bool AInPlace) : FInPlace(AInPlace) {}
  std::unique_ptr<TDXPixelJob> Prepare(const TDXDrawInputs&) const override { return std::make_unique<TJob>(FInPlace); }

private:
  bool FInPlace;
};

}  // namespace

TEST(IKRender, HelperMapsPixelsToDeviceCoordinatesAndSetsTheViewport) {
  auto t = Target(200, 100);
  TDXRenderHelper* r = t->Render();
  struct Case {
    TIKPoint In, Out;
  };
  // The mapping is x / (W / 2) - 1 and the same for y, without turning y over: (200, 100) gives
  // (1, 1), and the top left pixel corner is (-1, -1).
  for (const Case& c : {Case{{0, 0}, {-1, -1}}, Case{{200, 100}, {1, 1}}, Case{{100, 50}, {0, 0}}}) {
    SCOPED_TRACE(std::to_string(c.In.X) + ", " + std::to_string(c.In.Y));
    EXPECT_TRUE(IKPointsEqual(r->Transform(c.In), c.Out));
  }
  r->BeginRender();
  // The position drops its fraction while the size is rounded, so 10.7 gives 10 but a width of
  // 99.5 gives 100 and a height of 50.5 gives 50.
  r->SetViewport({10.7f, 20.2f, 99.5f, 50.5f});
  const TDXViewport& v = TDXRenderContext::SharedDevice()->Viewport();
  EXPECT_EQ(v.TopLeftX, 10);
  EXPECT_EQ(v.TopLeftY, 20);
  EXPECT_EQ(v.Width, 100);  // half to even
  EXPECT_EQ(v.Height, 50);
  r->EndRender();
}

TEST(IKRender, OnlyTheOutermostBeginRenderBindsAndRestores) {
  auto outer = Target(8, 8), inner = Target(4, 4);
  TDXDevice* d = TDXRenderContext::SharedDevice();
  outer->Render()->BeginRender();
  EXPECT_EQ(d->RenderTarget(), outer->RenderView());
  // This opens a bracket inside another target's bracket, so the device has to remember the outer
  // target and its viewport. The second call on the same helper must not store anything, or the
  // first EndRender below would already switch targets.
  inner->Render()->BeginRender();
  inner->Render()->BeginRender();
  EXPECT_EQ(d->RenderTarget(), inner->RenderView());
  EXPECT_EQ(d->Viewport().Width, 4);
  inner->Render()->EndRender();
  EXPECT_EQ(d->RenderTarget(), inner->RenderView()) << "an inner pair only counts";
  inner->Render()->EndRender();
  EXPECT_EQ(d->RenderTarget(), outer->RenderView());
  EXPECT_EQ(d->Viewport().Width, 8);
  outer->Render()->EndRender();
  EXPECT_EQ(d->RenderTarget(), nullptr);
}

TEST(IKRender, ClearComposeAndReadPixels) {
  auto t = Target(2, 2);
  t->Render()->BeginRender();
  t->Render()->Clear(ColorFRed);
  t->Render()->EndRender();
  uint8_t red[16];
  t->ReadPixels(red, {0, 0, 2, 2}, false);
  // Red comes back as 0, 0, 255, 255 because the bytes are in B, G, R, A order.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::vector<uint8_t>(red + 4 * i, red + 4 * i + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
  // without a depth view only the colour is cleared, to transparent black
  EXPECT_EQ(t->DepthStencilView(), nullptr);
  t->Render()->BeginRender();
  t->Render()->Clear();
  t->Render()->EndRender();
  EXPECT_EQ(Pixels(*t), std::vector<uint32_t>(4, 0u));

  // a texture composed over the whole target comes back as it was, top-left pixel first
  const auto pattern = Picture(5, 3, [](int x, int y) { return Noise(x, y); });
  auto src = MapTexture(pattern, 5, 3);
  auto dst = Target(5, 3);
  dst->Render()->BeginRender();
  dst->Render()->Clear();
  dst->Render()->ComposeRect({0, 0, 5, 3}, src.get());
  dst->Render()->EndRender();
  EXPECT_EQ(Pixels(*dst), pattern);
  QImage viaImage;
  src->AssignTo(viaImage);
  ASSERT_EQ(viaImage.size(), QSize(5, 3));
  EXPECT_EQ(viaImage.format(), QImage::Format_ARGB32_Premultiplied);
  // Row 2, column 4 of a picture five pixels wide is index 2 * 5 + 4 = 14, the last pixel.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(viaImage.constScanLine(2))[4], pattern[14]);

  // flipped: the last texture row first; a sub-rectangle writes only its own pixels
  std::vector<uint32_t> flipped(15);
  dst->ReadPixels(flipped.data(), {0, 0, 5, 3}, true);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(flipped[size_t(x)], pattern[size_t(10 + x)]);
  std::vector<uint32_t> part(15, 0xAAAAAAAAu);
  // The rectangle is given as left, top, right, bottom, so it holds the single pixel (1, 1). That
  // pixel lands at index 1 * 5 + 1 = 6, its place in the full picture, so the buffer must have
  // room for the whole texture.
  dst->ReadPixels(part.data(), {1, 1, 2, 2}, false);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(part[size_t(i)], i == 6 ? pattern[6] : 0xAAAAAAAAu) << i;
  // a rectangle reaching outside is clipped to the texture
  std::vector<uint32_t> clipped(15, 0xAAAAAAAAu);
  dst->ReadPixels(clipped.data(), {-4, -4, 50, 50}, false);
  EXPECT_EQ(clipped, pattern);
}

TEST(IKRender, SharedResourcesLiveWhileAHelperDoes) {
  // The checks below count on starting with no helper alive; a leftover one would keep the
  // resources after b is gone.
  ASSERT_FALSE(TDXRenderContext::HasRenderResources()) << "a test left a render texture alive";
  auto a = Target(2, 2);
  TIKProgram* compose = TDXRenderHelper::ComposeShader();
  ASSERT_NE(compose, nullptr);
  auto b = Target(3, 3);
  EXPECT_EQ(TDXRenderHelper::ComposeShader(), compose);
  a.reset();
  // b alone still holds the resources, so they go with the last helper and not with the one that
  // created them. The compose pointer is dead once b is reset.
  EXPECT_TRUE(TDXRenderContext::HasRenderResources());
  b.reset();
  EXPECT_FALSE(TDXRenderContext::HasRenderResources());
  EXPECT_EQ(TDXRenderHelper::ComposeShader(), nullptr);
  // made again by the next helper, and working
  auto c = Target(1, 1);
  auto src = MapTexture({Px(1, 2, 3, 4)}, 1, 1);
  c->Render()->BeginRender();
  // Nothing clears the target first. With an alpha of only 4 the colour comes out unchanged only
  // if a new target starts transparent.
  c->Render()->ComposeRect({0, 0, 1, 1}, src.get());
  c->Render()->EndRender();
  EXPECT_EQ(Pixels(*c)[0], Px(1, 2, 3, 4));
}

TEST(IKRender, TexturesAreMadeOnlyWithAFormatAndASizeTheDeviceTakes) {
  using enum TIKPixelFormat;
  struct Case {
    int W, H;
    TIKPixelFormat F;
    bool Ok;
  };
  // 8192 is the largest side accepted and 8193 the first refused; zero, a negative side and a
  // missing format fail with the same message.
  for (const Case& c : {Case{1, 1, pfBGRA, true}, Case{8192, 1, pfBGRA, true}, Case{8193, 1, pfBGRA, false},
                        Case{0, 4, pfBGRA, false}, Case{4, -2, pfBGRA, false}, Case{4, 4, pfNone, false}}) {
    SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
    const std::string map = ErrorOf([&] { TIKTexture::Make<TDXMapTexture>(kAttrs, c.W, c.H, c.F); });
    const std::string render = ErrorOf([&] { TIKTexture::Make<TDXRenderTexture>(kAttrs, c.W, c.H, c.F); });
    EXPECT_EQ(map, c.Ok ? "(none)" : "Can't create texture");
    EXPECT_EQ(render, map);
  }
  // map textures never have packed rows
  auto t = TIKTexture::Make<TDXMapTexture>(kAttrs, 16, 2, pfBGRA);
  void* bits = nullptr;
  int pitch = 0;
  t->Map(bits, pitch);
  // 16 pixels take 64 bytes, and the pitch must exceed that, so code that ignores the pitch fails
  // in these tests instead of passing by luck.
  EXPECT_GT(pitch, 16 * 4);
  t->Unmap();
}

TEST(IKRender, ConstantBuffersAreLaidOutInBytes) {
  using enum TIKProgramType;
  TDXDevice* d = TDXRenderContext::SharedDevice();
  // Sizes are rounded up to whole 16-byte registers: 20 becomes 32, while 16 stays as it is.
  EXPECT_EQ(TDXConstantBuffer(ptPixel, 20).Size(), 32);
  EXPECT_EQ(TDXConstantBuffer(ptPixel, 16).Size(), 16);

  TDXShader s(std::make_unique<TDXStandardVertexKernel>(), std::make_unique<TFlatKernel>(), DXVertexLayout());
  s.DefineBuffer(ptPixel, 64);
  s.DefineVariable(ptPixel, QStringLiteral("Opacity"), 0, 4);
  s.DefineVariable(ptPixel, QStringLiteral("OPACITY"), 8, 4);  // the first definition stays
  s.DefineVariable(ptPixel, QStringLiteral("Weights"), 16, 48);
  const uint8_t* ps = s.Buffer(ptPixel)->Bytes();
  EXPECT_EQ(std::count(ps, ps + 64, 0), 64) << "a new buffer holds zeros";
  // The vertex slot is emptied first, so finding it still empty after SetValue proves that only
  // the stage that has the variable gets its buffer bound.
  d->SetConstantBuffer(ptVertex, nullptr);
  s.SetValue(QStringLiteral("opacity"), 0.5f, 0);
  EXPECT_EQ(FloatAt(ps, 0), 0.5f);
  EXPECT_EQ(FloatAt(ps, 8), 0.f);
  EXPECT_EQ(d->ConstantBuffer(ptPixel), s.Buffer(ptPixel));
  EXPECT_EQ(d->ConstantBuffer(ptVertex), nullptr) << "the vertex buffer was not touched";
  // The index counts 16-byte registers, not floats: 2 * 16 = 32 bytes into Weights, which itself
  // starts at byte 16.
  s.SetValue(QStringLiteral("Weights"), 3.f, 2);  // index 2: byte 32 of the variable
  EXPECT_EQ(FloatAt(ps, 16 + 32), 3.f);
  // a name defined nowhere, or a write outside its variable, changes nothing
  const std::vector<uint8_t> before(ps, ps + 64);
  s.SetValue(QStringLiteral("Missing"), 1.f, 0);
  // Index 1 would write at byte 16, past the four bytes of Opacity and onto the start of Weights,
  // so the call has to be ignored.
  s.SetValue(QStringLiteral("Opacity"), 1.f, 1);
  EXPECT_EQ(std::vector<uint8_t>(ps, ps + 64), before);

  // a name in both stages gets the value in both; a matrix goes in transposed, a column a register
  TDXShader both(std::make_unique<TDXStandardVertexKernel>(), std::make_unique<TFlatKernel>(), DXVertexLayout());
  both.DefineBuffer(ptVertex, 60);
  both.DefineBuffer(ptPixel, 48);
  // 44 bytes are two full registers and three floats of a third. The fourth float of the last
  // register lies outside the variable and must not be written.
  both.DefineVariable(ptVertex, QStringLiteral("Affine"), 16, 44);
  both.DefineVariable(ptPixel, QStringLiteral("Affine"), 0, 44);
  EXPECT_EQ(both.Buffer(ptVertex)->Size(), 64);
  TIKMatrix m = IdentityMatrix;
  // The translation shows the transposing: 5 must arrive as the third float of the first register
  // and 7 as the third float of the second.
  m.m31 = 5;
  m.m32 = 7;
  both.SetValue(QStringLiteral("Affine"), m);
  const uint8_t* vb = both.Buffer(ptVertex)->Bytes();
  const uint8_t* pb = both.Buffer(ptPixel)->Bytes();
  const float expected[12] = {1, 0, 5, 0, 0, 1, 7, 0, 0, 0, 1, 0};  // bytes 12, 28 and 44 untouched
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(4 * i);
    EXPECT_EQ(FloatAt(vb, 16 + 4 * i), expected[i]);
    EXPECT_EQ(FloatAt(pb, 4 * i), expected[i]);
  }
  EXPECT_EQ(std::count(vb, vb + 16, 0), 16) << "bytes before the variable stay zero";
}

TEST(IKRender, FillTrianglesRefusesWhatTheBuffersCannotHold) {
  auto t = Target(4, 4);
  auto src = MapTexture({Px(0, 255, 0, 255)}, 1, 1);
  // A vertex takes 16 bytes, so 8000 of them fill exactly 128,000 and one more is too many. The
  // first three form the triangle that is drawn; the rest only add size. Their texture coordinates
  // all hit the centre of the single green texel.
  std::vector<TIKVertex> many(8001, TIKVertex{{-1, -1}, {0.5f, 0.5f}});
  many[1].Pos = {1, -1};
  many[2].Pos = {1, 1};
  struct Case {
    const char* Name;
    int Vertices, Indices;
    uint16_t Index;
    bool Ok;
  };
  for (const Case& c : {Case{"128,000 bytes", 8000, 6, 2, true}, Case{"beyond 128,000 bytes", 8001, 6, 2, false},
                        Case{"6,000 indices", 3, 6000, 2, true}, Case{"6,001 indices", 3, 6001, 2, false},
                        Case{"index past the vertices", 3, 6, 3, false}}) {
    SCOPED_TRACE(c.Name);
    t->Render()->BeginRender();
    t->Render()->Clear(ColorFRed);
    t->Render()->EndRender();
    std::vector<uint16_t> indices(size_t(c.Indices));
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint16_t(i % 3);
    // With three vertices the valid indices are 0 to 2, so the last case's 3 points just past the
    // end.
    indices[2] = c.Index;
    std::string error;
    error = ErrorOf([&] { Compose(*t, *src, {many.begin(), many.begin() + c.Vertices}, indices); });
    // a failed call leaves the render bracket open; close it
    while (t->Render()->RenderCount() > 0) t->Render()->EndRender();
    EXPECT_EQ(error, c.Ok ? "(none)" : "Can't upload device buffers");
    const uint32_t corner = Pixels(*t)[3];  // top right: inside the triangle
    // Green shows that the draw took place. After a refusal the red of the clear must still be
    // there, so nothing was drawn before the error.
    EXPECT_EQ(corner, c.Ok ? Px(0, 255, 0, 255) : Px(0, 0, 255, 255));
  }
  // The last case fails inside Compose, before its own Deactivate calls, so the program and the
  // texture are released here.
  TDXRenderHelper::ComposeShader()->Deactivate();
  src->Deactivate(0);
}

TEST(IKRender, JobsReadingInPlaceCoverTheSamePixelsInWholeRows) {
  // wider than the strips of the other jobs, not at the target's left edge
  constexpr int W = 1500, H = 70;
  auto v = [](float x, float y) { return TIKVertex{{x / (W / 2.f) - 1, y / (H / 2.f) - 1}, {0, 0}}; };
  const std::vector<TIKVertex> corners = {v(37, 3), v(1421, 3), v(1421, 61), v(37, 61)};
  // The draws are a quad, a single triangle, and the same triangle twice. In the last one the
  // half-transparent pixels blend with themselves, so a missing or repeated span changes the
  // colour.
  const std::vector<std::vector<uint16_t>> draws = {{0, 1, 2, 0, 2, 3}, {0, 1, 2}, {0, 1, 2, 0, 1, 2}};
  for (size_t d = 0; d < draws.size(); ++d)
    for (const bool drawn : {false, true}) {
      SCOPED_TRACE(std::to_string(d) + (drawn ? ", onto a drawn target" : ", onto a cleared one"));
      std::vector<uint32_t> first;
      // The first run, in strips on one thread, becomes the reference; the other three
      // combinations must match it bit for bit.
      for (const bool inPlace : {false, true})
        for (const int threads : {1, 3}) {
          // The thread count outlasts this shader and target, so it is set again after the loops.
          D2DSetKernelThreads(threads);
          TDXShader s(std::make_unique<TDXStandardVertexKernel>(), std::make_unique<TPlaceKernel>(inPlace),
                      DXVertexLayout());
          auto t = Target(W, H);
          TDXRenderHelper* r = t->Render();
          r->BeginRender();
          r->Clear(drawn ? TIKColorF{0.2f, 0.4f, 0.6f, 1} : ColorFTransparent);
          s.Activate();
          r->FillTriangles(corners.data(), draws[d].data(), 4, int(draws[d].size()), sizeof(TIKVertex));
          s.Deactivate();
          r->EndRender();
          const auto p = Pixels(*t);
          if (first.empty()) {
            first = p;
            // the quad's pixels hold their own colour, the pixels around it stay clear
            if (d == 0 && !drawn) {
              // These pixels fix the edges: 37 and 3 are the first column and row covered, 1420
              // and 60 the last, because the right and bottom edges at 1421 and 61 are excluded.
              EXPECT_EQ(p[size_t(3) * W + 37], Px(37, 0, 3, 128));
              EXPECT_EQ(p[size_t(60) * W + 1420], Px(1420 & 127, 1420 >> 7, 60, 128));
              EXPECT_EQ(p[size_t(3) * W + 36], 0u);
              EXPECT_EQ(p[size_t(60) * W + 1421], 0u);
              EXPECT_EQ(p[size_t(61) * W + 37], 0u);
            }
          } else {
            EXPECT_EQ(p, first) << (inPlace ? "in place, " : "in strips, ") << threads << " threads";
          }
        }
    }
  D2DSetKernelThreads(0);
}

TEST(IKRender, TrianglesSharingAnEdgeCoverEachPixelOnce) {
  // two half-transparent colours; a pixel drawn twice would blend them
  const uint32_t a = Px(0, 0, 128, 128), b = Px(0, 128, 0, 128);
  // Without taAntialias the sampler picks one texel, so u = 0.25 gives exactly a and u = 0.75
  // exactly b.
  auto src = MapTexture({a, b}, 2, 1, TIKTextureAttrs{TIKTextureAttr::taClampBorder});  // point sampling
  auto t = Target(8, 8);
  auto v = [](float x, float y, float u) { return TIKVertex{{x / 4 - 1, y / 4 - 1}, {u, 0.5f}}; };
  // lower left samples a, upper right b; the diagonal runs through pixel centres
  const std::vector<TIKVertex> quad = {v(0, 0, 0.25f), v(8, 8, 0.25f), v(0, 8, 0.25f),
                                       v(0, 0, 0.75f), v(8, 0, 0.75f), v(8, 8, 0.75f)};
  t->Render()->BeginRender();
  t->Render()->Clear();
  t->Render()->EndRender();
  Compose(*t, *src, quad, {0, 1, 2, 3, 4, 5});
  const auto p = Pixels(*t);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
      // the diagonal is the left edge of the upper triangle, which owns it
      EXPECT_EQ(p[size_t(y) * 8 + x], x >= y ? b : a);
    }
  // the same triangle twice in one draw blends with itself
  t->Render()->BeginRender();
  t->Render()->Clear();
  t->Render()->EndRender();
  Compose(*t, *src, quad, {0, 1, 2, 0, 1, 2});
  uint32_t twice;
  // The expected colour comes from the scalar kernel and is not written out: red 128 over itself
  // is about 128 + 128 * 127 / 255, or 192, so a single layer of 128 would be noticed.
  IKKernelTableScalar().SourceOver(&a, &a, 1, &twice);
  // Index 56 is the bottom left pixel, inside the triangle, and index 7 is the top right one,
  // outside it.
  EXPECT_EQ(Pixels(*t)[8 * 7], twice);
  EXPECT_EQ(Pixels(*t)[7], 0u);
}

TEST(IKRender, SamplerFiltersAndAddressesAsTheTextureAsks) {
  using enum TIKTextureAttr;
  const uint32_t t0 = Px(200, 200, 200, 200), t1 = Px(40, 40, 40, 40);
  auto grey = [](int v) { return Px(v, v, v, v); };
  struct Case {
    const char* Name;
    TIKTextureAttrs Attrs;
    std::vector<uint32_t> Out;  // 2 texels stretched over 4 pixels: texel positions -0.25, 0.25, 0.75, 1.25
  };
  // Pixel 0 samples at 0.5 / 4 * 2 - 0.5 = -0.25. With a border that is 0.75 * 200 = 150, with
  // wrapping 0.75 * 200 + 0.25 * 40 = 160, and with clamping the full 200. Pixel 1, at 0.25, lies
  // between the texels and gives 160 in the three bilinear cases.
  const Case cases[] = {
      {"bilinear, transparent border", {taAntialias, taClampBorder}, {grey(150), grey(160), grey(80), grey(30)}},
      {"point", {taClampBorder}, {t0, t0, t1, t1}},
      {"wrap", {taAntialias, taTileRepeat}, {grey(160), grey(160), grey(80), grey(80)}},
      {"clamp to the edge", {taAntialias}, {t0, grey(160), grey(80), t1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto src = MapTexture({t0, t1}, 2, 1, c.Attrs);
    auto dst = Target(4, 1);
    dst->Render()->BeginRender();
    dst->Render()->Clear();
    dst->Render()->ComposeRect({0, 0, 4, 1}, src.get());
    dst->Render()->EndRender();
    EXPECT_EQ(Pixels(*dst), c.Out);
  }
}

TEST(IKRender, AJobMayWriteTheRectangleOfADrawItself) {
  // the target first holds a picture, so a clear that writes nothing leaves old bytes behind
  auto v = [](float x, float y) { return TIKVertex{{x / 4 - 1, y / 4 - 1}, {0, 0}}; };
  // In pixels the quad covers columns 2 to 5 and rows 1 to 4.
  const std::vector<TIKVertex> part = {v(2, 1), v(6, 1), v(6, 5), v(2, 5)};
  const uint32_t green = Px(0, 255, 0, 255), blue = Px(255, 0, 0, 255), old = Px(1, 2, 3, 4);
  struct Case {
    const char* Name;
    std::vector<uint16_t> Indices;
    // Takes is the kernel's answer and Clear adds a second clear after the picture. Offered is the
    // expected offer, and Quad says whether the pixels are compared as well.
    bool Takes, Clear, Offered, Quad;
    uint32_t Inside, Outside;  // in the quad's pixels, elsewhere
  };
  // An offer is expected only for two triangles that form a rectangle on a target cleared since
  // the last draw. In the third case the kernel would take it but is not asked, so the spans come
  // out green.
  const Case cases[] = {
      {"a quad, taken", {0, 1, 2, 0, 2, 3}, true, true, true, true, blue, 0},
      {"a quad, declined", {0, 1, 2, 0, 2, 3}, false, true, true, true, green, 0},
      {"a quad onto a drawn target", {0, 1, 2, 0, 2, 3}, true, false, false, true, green, old},
      {"one triangle", {0, 1, 2}, true, true, false, false, 0, 0},
      {"the same triangle twice", {0, 1, 2, 0, 1, 2}, true, true, false, false, 0, 0},
  };
  auto src = MapTexture(std::vector<uint32_t>(64, old), 8, 8, TIKTextureAttrs{TIKTextureAttr::taClampBorder});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Declared before the shader, so the record is still alive when the kernel holding its address
    // is destroyed.
    TRectKernel::TSeen seen;
    TDXShader s(std::make_unique<TDXStandardVertexKernel>(), std::make_unique<TRectKernel>(c.Takes, &seen),
                DXVertexLayout());
    auto t = Target(8, 8);
    TDXRenderHelper* r = t->Render();
    r->BeginRender();
    r->Clear();
    r->ComposeRect({0, 0, 8, 8}, src.get());
    // This clear must really reach the pixels outside the quad, even when the job writes only its
    // own rectangle; otherwise the old picture would show around it.
    if (c.Clear) r->Clear();
    s.Activate();
    r->FillTriangles(part.data(), c.Indices.data(), 4, int(c.Indices.size()), sizeof(TIKVertex));
    s.Deactivate();
    r->EndRender();
    EXPECT_EQ(seen.Offered, c.Offered);
    if (c.Offered) {
      EXPECT_EQ(seen.X0, 2);
      EXPECT_EQ(seen.Y0, 1);
      EXPECT_EQ(seen.X1, 6);
      EXPECT_EQ(seen.Y1, 5);
      EXPECT_EQ(seen.Rows, 4);
    }
    if (!c.Quad) continue;  // the coverage of triangles is checked above
    const auto p = Pixels(*t);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        const bool in = x >= 2 && x < 6 && y >= 1 && y < 5;
        EXPECT_EQ(p[size_t(y) * 8 + x], in ? c.Inside : c.Outside);
      }
  }
}

TEST(IKRender, DepthTestAgainstTheClearedDepth) {
  // vertices lie at depth 0 and the test passes where that is at least the stored depth
  auto t = TIKTexture::Make<TDXRenderTexture>(TIKTextureAttrs{TIKTextureAttr::taAntialias, TIKTextureAttr::taDepthStencil},
                                             2, 2, TIKPixelFormat::pfBGRA);
  ASSERT_NE(t->DepthStencilView(), nullptr);
  auto src = MapTexture(std::vector<uint32_t>(4, Px(9, 9, 9, 255)), 2, 2);
  // With a stored depth of 1 the test 0 >= 1 fails and the target stays transparent; with 0 it
  // passes and the texture appears.
  for (const float depth : {1.f, 0.f}) {
    SCOPED_TRACE(depth);
    TDXRenderHelper* r = t->Render();
    r->BeginRender();
    r->Clear(ColorFTransparent, depth, 0);
    r->SetDepthTest(TIKDepthTest::dtEnabled);
    r->ComposeRect({0, 0, 2, 2}, src.get());
    r->EndRender();
    EXPECT_EQ(Pixels(*t), std::vector<uint32_t>(4, depth == 0 ? Px(9, 9, 9, 255) : 0u));
  }
}

TEST(IKRender, SpansAlignedWithinTheFloatErrorOfTheirTextureCoordinates) {
  // a mapped pass reads texel 37 on, one texel a pixel, through texture coordinates held in floats
  const double ulp = 0x1p-24;
  struct Case {
    const char* Name;
    int Width;
    double UOff, DUScale;  // U off by this many texture widths, DU scaled
    bool Aligned;
  };
  // Three steps are 3 * 8192 / 2^24, about 0.0015 of a texel at the largest width, and must be
  // tolerated. The last case starts exactly on a texel but gains 0.25 / 256 of a texel a pixel, so
  // it is a quarter texel off after 256 pixels.
  const Case cases[] = {
      {"exact", 1962, 0, 1, true},
      {"three float steps off, 1962 texels", 1962, 3 * ulp, 1 + 2 * ulp, true},
      {"three float steps off, 8192 texels", 8192, -3 * ulp, 1 - 2 * ulp, true},
      {"a quarter texel off", 1962, 0.25 / 1962, 1, false},
      {"drifting a quarter texel over the span", 1962, 0, 1 + 0.25 / 256, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TIKTexelView view;
    view.Width = c.Width;
    view.Height = 4;
    TDXSpan span;
    span.X0 = 0;
    span.X1 = 256;
    // Texel 37 has its centre at 37.5, so this starts the span exactly on it before the error is
    // added; V does the same for row 2.
    span.U = 37.5 / c.Width + c.UOff;
    span.V = 2.5 / 4;
    span.DU = c.DUScale / c.Width;
    // Neither -1 is a possible result, so an aligned span whose position was not filled in fails
    // the checks below.
    int x = -1, y = -1;
    EXPECT_EQ(DXSpanIsAligned(span, view, x, y), c.Aligned);
    if (c.Aligned) {
      EXPECT_EQ(x, 37);
      EXPECT_EQ(y, 2);
    }
  }
}
