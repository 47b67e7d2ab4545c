// The custom effect framework, with an effect of the test's own: its description, registration on
// a factory, properties by index into the parameter record, the kernel loaded once per context
// and handed the whole record, and effects on a worker thread's own graphics objects.

#include <gtest/gtest.h>

#include <thread>

#include "TestSupport.h"
#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"

namespace {

// Runs one small effect through its whole life on graphics objects built for each test:
// registration, creation, property access, drawing and removal. The fixture adds the kernel by
// name and registers the effect on a new factory; creating an effect then fills its parameter
// record, setters change single fields, and a drawing passes the record's bytes to the kernel. The
// kernel keeps a copy of those bytes and counts its runs, which the tests read back afterwards.
// Kernels are found by name, so the name must be the same in the kernel table, the effect class
// and the calls that hide it.
constexpr TD2DGuid CLSID_CETest = D2DGuid("{5B2C31E0-7A41-4C55-9F2D-0C1B7D6A9E01}");
constexpr TD2DGuid GUID_CETestShader = D2DGuid("{5B2C31E0-7A41-4C55-9F2D-0C1B7D6A9E02}");

// The kernel receives these fields as raw bytes and copies them back into the same struct, so the
// record must stay trivially copyable. Gain lies at byte 0, Shift at 4 and Fixed at 12.
struct TCE_TEST_Buffer {
  float Gain;
  TKVector2 Shift;
  float Fixed;  // reached by no property
};

// What the kernel last received.
thread_local std::vector<uint8_t> LastConstants;
// Both records are per thread, because the worker test runs the kernel on two threads at once. A
// test must therefore read them on the thread that did the drawing.
thread_local int KernelRuns = 0;

// Multiplies the picture by Gain.
void TestKernel(const TD2DPixels* AIn, uint32_t, TD2DPixels& AOut, const uint8_t* AConstants, uint32_t ASize) {
  // The copy takes the size the caller passed, not sizeof the struct, so a test can tell whether
  // the whole record arrived.
  LastConstants.assign(AConstants, AConstants + ASize);
  ++KernelRuns;
  TCE_TEST_Buffer b;
  // Reads a full record whatever ASize says, so the caller must pass at least sizeof b bytes.
  std::memcpy(&b, AConstants, sizeof b);
  for (int y = AOut.Rect.top; y < AOut.Rect.bottom; ++y)
    for (int x = AOut.Rect.left; x < AOut.Rect.right; ++x) {
      const uint32_t p = AIn[0].At(x, y);
      uint32_t o = 0;
      // Alpha is scaled together with the colours, which keeps the pixel premultiplied. Clamping
      // Gain to 0..1 keeps a channel within its eight bits, so it can't spill into its neighbour.
      // With Gain 0.5, 0xC8 (200) becomes 100 and 0xFF gives 127.5, which rounds to 128.
      for (int c = 0; c < 32; c += 8) o |= uint32_t(std::lround(((p >> c) & 0xff) * std::clamp(b.Gain, 0.f, 1.f))) << c;
      // Line takes the row in image coordinates, but the column counts from the left edge of the
      // output rectangle.
      AOut.Line(y)[x - AOut.Rect.left] = o;
    }
}
const TD2DPixelShader kTestKernel{"CE_Test", TestKernel, 0};

// The accessor macros supply the static getters and setters that the binding table names, and the
// three overrides give the base class the starting record and the kernel to load.
class TKCETest final : public TKShaderEffect<TCE_TEST_Buffer> {
public:
  KCE_ACCESSORS(TKCETest, Gain, Gain)
  KCE_ACCESSORS(TKCETest, Shift, Shift)

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
    // Empties the caller's pointer first, so it holds no old effect if the allocation throws.
    ppEffectImpl->reset();
    *ppEffectImpl = std::make_shared<TKCETest>();
    return S_OK;
  }
  // The order of the list sets the property indexes: Gain is 0 and Shift is 1. A null default
  // leaves out the value attribute.
  static QString Xml() {
    return BuildEffectXml(QStringLiteral("Test"), QStringLiteral("Varnholt"), {QStringLiteral("SourceOne")},
                          {{"Gain", "float", "1"}, {"Shift", "vector2", nullptr}});
  }
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory) {
    // The names must match those in Xml, since a declared property without a binding makes
    // registration fail. The count passed below must follow the length of this array.
    const D2D1_PROPERTY_BINDING bindings[] = {{u"Gain", SetGain, GetGain}, {u"Shift", SetShift, GetShift}};
    return pfactory->RegisterEffectFromString(CLSID_CETest, Xml(), bindings, 2, CreateEffect);
  }

protected:
  // Gain starts at 0.5 while the description declares 1, so a test can tell which of the two
  // values won.
  TCE_TEST_Buffer InitialBuffer() const override { return {0.5f, {3, 4}, 96}; }
  const TD2DGuid& ShaderId() const override { return GUID_CETestShader; }
  QString ShaderName() const override { return QStringLiteral("CE_Test"); }
};

class CustomEffectTest : public ::testing::Test {
protected:
  // A new factory for each test keeps registrations from carrying over. A failed assertion here
  // makes the test framework skip the test body.
  void SetUp() override {
    AddEffectKernel(QStringLiteral("CE_Test"), &kTestKernel);
    F = TD2DFactory::Create();
    C = F->CreateDevice()->CreateDeviceContext();
    ASSERT_EQ(TKCETest::RegisterEffect(F), S_OK);
  }
  // Hiding goes by kernel name and not through the fixture's factory, so it is undone here for the
  // tests that follow.
  void TearDown() override { SetEffectKernelHidden(QStringLiteral("CE_Test"), false); }
  ID2D1Bitmap Grey(uint32_t APixel = 0xC8646464) {
    QImage img(4, 4, QImage::Format_ARGB32_Premultiplied);
    img.fill(APixel);
    return C->CreateBitmapFromImage(img);
  }
  ID2D1Factory F;
  ID2D1DeviceContext C;
};

}  // namespace

TEST_F(CustomEffectTest, TheDescriptionIsJoinedFromItsFixedPieces) {
  const QString opacity = BuildEffectXml(QStringLiteral("Opacity"), QStringLiteral("Varnholt"),
                                         {QStringLiteral("SourceOne")}, {{"Opacity", "float", "1"}});
  EXPECT_EQ(opacity, QStringLiteral("<?xml version='1.0'?><Effect>"
                                    "<Property name='DisplayName' type='string' value='Opacity' />"
                                    "<Property name='Author' type='string' value='Varnholt' />"
                                    "<Property name='Category' type='string' value='Effects' />"
                                    "<Property name='Description' type='string' value='Opacity' />"
                                    "<Inputs><Input name='SourceOne'/></Inputs>"
                                    "<Property name='Opacity' type='float' value='1'>"
                                    "  <Property name='DisplayName' type='string' value='Opacity'/></Property>"
                                    "</Effect>"));
  // a property without a default has no value attribute
  EXPECT_TRUE(TKCETest::Xml().contains(QStringLiteral("<Property name='Shift' type='vector2'>")));
}

TEST_F(CustomEffectTest, RegistrationNamesTheEffectAndItsPropertiesByIndex) {
  ID2D1Effect e;
  ASSERT_EQ(C->CreateEffect(CLSID_CETest, &e), S_OK);
  EXPECT_EQ(e->GetDisplayName(), QStringLiteral("Test"));
  ASSERT_EQ(e->GetPropertyCount(), 2u);
  // index 0 is the first custom property, never a metadata entry
  EXPECT_EQ(e->GetPropertyName(0), QStringLiteral("Gain"));
  EXPECT_EQ(e->GetType(0), D2D1_PROPERTY_TYPE_FLOAT);
  EXPECT_EQ(e->GetType(1), D2D1_PROPERTY_TYPE_VECTOR2);
  EXPECT_EQ(e->GetInputCount(), 1u);
  // registering again passes on the factory's answer, and the effect stays usable
  EXPECT_EQ(TKCETest::RegisterEffect(F), S_OK);
  // The effect was registered twice, in SetUp and just above, and each registration needs its own
  // removal. After the first one the effect can still be created; after the second it can't.
  EXPECT_EQ(F->UnregisterEffect(CLSID_CETest), S_OK);
  EXPECT_EQ(C->CreateEffect(CLSID_CETest, &e), S_OK);
  EXPECT_EQ(F->UnregisterEffect(CLSID_CETest), S_OK);
  EXPECT_EQ(C->CreateEffect(CLSID_CETest, &e), D2DERR_EFFECT_IS_NOT_REGISTERED);
  // The pointer still held the effect from the last successful creation, so this shows that a
  // failed creation clears it.
  EXPECT_FALSE(e);
  // a description that binds a property the binding table lacks is refused
  const D2D1_PROPERTY_BINDING one[] = {{u"Gain", TKCETest::SetGain, TKCETest::GetGain}};
  EXPECT_NE(F->RegisterEffectFromString(CLSID_CETest, TKCETest::Xml(), one, 1, TKCETest::CreateEffect), S_OK);
  // the base class registers nothing
  EXPECT_EQ(TKCustomEffect::RegisterEffect(F), S_OK);
}

TEST_F(CustomEffectTest, InitialValuesStandOverTheDeclaredDefaultsAndPropertiesReachTheirFields) {
  ID2D1Effect e = C->CreateEffect(CLSID_CETest);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetValue<float>(0), 0.5f);  // Initialize's value, not the declared '1'
  EXPECT_EQ(e->GetValue<D2D1_VECTOR_2F>(1), (D2D1_VECTOR_2F{3, 4}));
  EXPECT_EQ(e->SetValue(0, 0.25f), S_OK);
  EXPECT_EQ(e->SetValue(1, D2D1_VECTOR_2F{-7, 9.5f}), S_OK);
  // The cast is valid because CreateEffect makes a TKCETest for this identifier.
  auto* impl = static_cast<TKCETest*>(e->Impl());
  EXPECT_EQ(impl->Fbuffer.Gain, 0.25f);
  EXPECT_EQ(impl->Fbuffer.Shift.x, -7.f);
  EXPECT_EQ(impl->Fbuffer.Shift.y, 9.5f);
  // Fixed follows Shift directly in the record, so a Shift written too far along would show up
  // here.
  EXPECT_EQ(impl->Fbuffer.Fixed, 96.f);
  // a getter with the wrong size answers success and writes nothing
  uint8_t buf[16];
  // The fill pattern and the 77 below are marks: any write by the refused call would change them.
  // Shift needs 8 bytes and the call offers 4.
  std::memset(buf, 0x5A, sizeof buf);
  uint32_t actual = 77;
  EXPECT_EQ(TKCETest::GetShift(impl, buf, 4, &actual), S_OK);
  EXPECT_EQ(actual, 77u);
  for (uint8_t b : buf) EXPECT_EQ(b, 0x5A);
  EXPECT_EQ(TKCETest::GetShift(impl, buf, 8, &actual), S_OK);
  EXPECT_EQ(actual, 8u);
  float shift[2];
  std::memcpy(shift, buf, 8);
  EXPECT_EQ(shift[0], -7.f);
  EXPECT_EQ(shift[1], 9.5f);
}

TEST_F(CustomEffectTest, TheKernelIsLoadedOncePerContextAndGetsTheWholeRecordBeforeEachDrawing) {
  ID2D1Effect a = C->CreateEffect(CLSID_CETest), b = C->CreateEffect(CLSID_CETest);
  ASSERT_TRUE(a && b);
  // the second effect found the kernel loaded; another context loads it for itself
  auto shaders = std::make_shared<TD2DShaderTable>();
  // This context has its own shader table, so nothing loaded through C counts here. Loading
  // answers true only when it really loads, hence true, then false, with a load count of 1.
  TD2DEffectContext other(C.get(), shaders);
  EXPECT_TRUE(LoadEffectShader(GUID_CETestShader, &other, QStringLiteral("CE_Test")));
  EXPECT_FALSE(LoadEffectShader(GUID_CETestShader, &other, QStringLiteral("CE_Test")));
  EXPECT_EQ(shaders->LoadCount(), 1);
  EXPECT_FALSE(LoadEffectShader(GUID_CETestShader, nullptr, QStringLiteral("CE_Test")));
  // drawing hands the kernel the record as it is now, all of it
  a->SetInput(0, Grey());
  a->SetValue(0, 1.f);
  TD2DPixels p = D2DRealizeImage(a->GetOutput(), {0, 0, 4, 4});
  EXPECT_EQ(p.At(1, 1), 0xC8646464u);
  TCE_TEST_Buffer seen;
  // Stops the test if the size differs, because the copy below reads a full record from these
  // bytes.
  ASSERT_EQ(LastConstants.size(), sizeof seen);
  std::memcpy(&seen, LastConstants.data(), sizeof seen);
  EXPECT_EQ(seen.Gain, 1.f);
  EXPECT_EQ(seen.Shift.x, 3.f);
  EXPECT_EQ(seen.Fixed, 96.f);
  // The same effect is drawn again after the change, so a record sent only once would still give
  // the old pixel. At gain 0.5, alpha 200 becomes 100 (0x64) and colour 100 becomes 50 (0x32).
  a->SetValue(0, 0.5f);
  p = D2DRealizeImage(a->GetOutput(), {0, 0, 4, 4});
  EXPECT_EQ(p.At(1, 1), 0x64323232u);
  // a second input never widens the output; the output maps to the same input rectangles
  TKCustomEffect base;
  // The second input encloses the first, so a union of the two would return in1 instead of in0.
  const D2D1_RECT_L out{1, 2, 30, 40}, in0{-5, -5, 5, 5}, in1{0, 0, 100, 100};
  D2D1_RECT_L ins[2] = {};
  EXPECT_EQ(base.MapOutputRectToInputRects(&out, ins, 2), S_OK);
  EXPECT_EQ(ins[0], out);
  EXPECT_EQ(ins[1], out);
  const D2D1_RECT_L both[2] = {in0, in1}, opaque[2] = {{0, 0, 1, 1}, {}};
  D2D1_RECT_L r, ro;
  EXPECT_EQ(base.MapInputRectsToOutputRect(both, opaque, 2, &r, &ro), S_OK);
  EXPECT_EQ(r, in0);
  EXPECT_EQ(ro, opaque[0]);
  EXPECT_EQ(base.SetGraph(nullptr), E_NOTIMPL);
  EXPECT_EQ(base.GetInputCount(), 1u);
  ID2D1EffectImpl made;
  EXPECT_EQ(TKCustomEffect::CreateEffect(&made), S_OK);
  EXPECT_TRUE(made);
}

TEST_F(CustomEffectTest, AnEffectWhoseKernelIsMissingIsCreatedQuietlyAndDrawsNothing) {
  SetEffectKernelHidden(QStringLiteral("CE_Test"), true);
  auto ctx = F->CreateDevice()->CreateDeviceContext();  // a context where nothing is loaded yet
  ID2D1Effect e;
  ASSERT_EQ(ctx->CreateEffect(CLSID_CETest, &e), S_OK);
  e->SetInput(0, Grey());
  // The counter runs on from earlier tests on this thread, so only the difference matters.
  const int runs = KernelRuns;
  EXPECT_TRUE(D2DRealizeImage(e->GetOutput(), {0, 0, 4, 4}).Empty());
  EXPECT_EQ(KernelRuns, runs);
  // A missing kernel must not raise a message box either.
  EXPECT_TRUE(ScriptedBoxes().Shown.empty());
}

TEST_F(CustomEffectTest, AWorkerThreadRegistersAndDrawsOnItsOwnFactoryWhileTheMainThreadDraws) {
  // This test uses the global graphics objects, so the effect has to be registered again on
  // D2DFactory; SetUp registered it only on F.
  InitializeGraphics();
  ASSERT_TRUE(GraphicsReady);
  ASSERT_EQ(TKCETest::RegisterEffect(D2DFactory), S_OK);
  uint32_t workerPixel = 0;
  // Starts as a failure, so a worker that returns early fails the check after the join.
  HRESULT workerCreate = E_FAIL;
  std::thread worker([&] {
    std::unique_ptr<TKThreadGraphics> g = CreateThreadGraphics();
    if (!g) return;
    // the thread's own factory knows nothing until the thread registers there
    ID2D1Effect e;
    if (g->Context->CreateEffect(CLSID_CETest, &e) != D2DERR_EFFECT_IS_NOT_REGISTERED) return;
    TKCETest::RegisterEffect(g->Factory);
    workerCreate = g->Context->CreateEffect(CLSID_CETest, &e);
    if (!e) return;
    QImage img(4, 4, QImage::Format_ARGB32_Premultiplied);
    img.fill(0xFF808080u);
    e->SetInput(0, g->Context->CreateBitmapFromImage(img));
    for (int i = 0; i < 20; ++i) workerPixel = D2DRealizeImage(e->GetOutput(), {0, 0, 4, 4}).At(2, 2);
  });
  ID2D1Effect mainEffect = D2DContext->CreateEffect(CLSID_CETest);
  ASSERT_TRUE(mainEffect);
  mainEffect->SetInput(0, D2DContext->CreateBitmapFromImage([] {
    QImage img(4, 4, QImage::Format_ARGB32_Premultiplied);
    img.fill(0xFF404040u);
    return img;
  }()));
  uint32_t mainPixel = 0;
  for (int i = 0; i < 20; ++i) mainPixel = D2DRealizeImage(mainEffect->GetOutput(), {0, 0, 4, 4}).At(2, 2);
  // The worker writes workerPixel and workerCreate without a lock, so they may be read only after
  // this join.
  worker.join();
  EXPECT_EQ(workerCreate, S_OK);
  EXPECT_EQ(workerPixel, 0x80404040u);  // gain 0.5
  EXPECT_EQ(mainPixel, 0x80202020u);
}

TEST_F(CustomEffectTest, RegisteringTheEffectsNeedsTheDrawingFactory) {
  // Holds a reference while the global is empty, and puts the same factory back at the end for
  // later tests.
  const ID2D1Factory1 keep = D2DFactory;
  D2DFactory.reset();
  QString code;
  EXPECT_FALSE(RegisterCustomEffects(code));
  EXPECT_EQ(code, QStringLiteral("_effects"));
  D2DFactory = keep;
}
