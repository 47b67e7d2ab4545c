// The fifteen custom effects: identities, parameter records and their initial values, the start
// check's registration, one table of behaviour cases per effect on small synthetic pictures,
// the push effect's offset, blur and mask tables, effects on a worker thread's own context, and
// a contact sheet of every effect for a person to look at.

#include <gtest/gtest.h>

#include <QPainter>
#include <QRandomGenerator>
#include <cmath>
#include <functional>
#include <thread>

#include "TestSupport.h"
#include "foundation/UKCEChromakey.h"
#include "foundation/UKCECircular.h"
#include "foundation/UKCEContrast.h"
#include "foundation/UKCEDissolve.h"
#include "foundation/UKCEFisheyelens.h"
#include "foundation/UKCEGenie.h"
#include "foundation/UKCEGrayscale.h"
#include "foundation/UKCEMagnify.h"
#include "foundation/UKCEOpacity.h"
#include "foundation/UKCEPixelate.h"
#include "foundation/UKCEPush.h"
#include "foundation/UKCERadialblur.h"
#include "foundation/UKCERipple.h"
#include "foundation/UKCESpinBlur.h"
#include "foundation/UKCESwirl.h"
#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"

namespace {

// Draws small computed pictures through the effects and compares the pixels with formulas worked
// out in the tests themselves. Each test starts with graphics set up anew and the effects
// registered; it then makes an effect by identifier, gives it an input bitmap, sets properties by
// index and realizes a rectangle of the output. Pixels are premultiplied 32-bit values with alpha
// in the top byte, and the helpers pack and split them without checking ranges. Since properties
// go by index, the order in the identity table is what the numbers in the other tests rely on.
uint32_t Px(int a, int r, int g, int b) {
  return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}
// The channels come back as signed int, so tests can subtract and compare them without unsigned
// wrap-around.
int A(uint32_t p) { return int(p >> 24); }
int R(uint32_t p) { return int((p >> 16) & 0xff); }
int G(uint32_t p) { return int((p >> 8) & 0xff); }

class CustomEffectsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Setting up graphics leaves a factory without these effects, so registration has to come
    // after it and be repeated for every test.
    InitializeGraphics();
    ASSERT_TRUE(GraphicsReady);
    QString code;
    ASSERT_TRUE(RegisterCustomEffects(code)) << code.toStdString();
    // Taken after the setup. A test that calls InitializeGraphics again must use D2DContext from
    // then on, because C keeps the earlier context.
    C = D2DContext;
  }
  // Uses EXPECT because ASSERT can't be used in a function that returns a value. A failed creation
  // is reported and comes back as an empty pointer, so callers that may meet one check it first.
  ID2D1Effect Make(const CLSID& AId) {
    ID2D1Effect e;
    EXPECT_EQ(C->CreateEffect(AId, &e), S_OK);
    return e;
  }
  // The function is asked once per pixel and must return premultiplied values. They are written
  // straight into the scan line as 32-bit words, which fits the format chosen here.
  ID2D1Bitmap Bitmap(int w, int h, const std::function<uint32_t(int, int)>& f) const {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(img.scanLine(y))[x] = f(x, y);
    return C->CreateBitmapFromImage(img);
  }
  // Red rises by 2 per pixel to the right, green by 2 per pixel down: a sample anywhere has a
  // known value, since bilinear filtering keeps a linear picture linear.
  ID2D1Bitmap Gradient(int w = 120, int h = 120) const {
    return Bitmap(w, h, [](int x, int y) { return Px(255, std::min(255, 2 * x), std::min(255, 2 * y), 0); });
  }
  // Crops to the rectangle that was asked for, so results for the same rectangle have the same
  // extent and can be compared as whole images.
  static TD2DPixels Out(const ID2D1Effect& e, const D2D1_RECT_L& r) {
    return D2DRealizeImage(e->GetOutput(), r).Crop(r);
  }
  ID2D1DeviceContext C;
};

// The value the gradient shows at the point (x, y) of image space.
void ExpectGradientAt(uint32_t APixel, double x, double y) {
  // Pixel x holds 2x and has its centre at x + 0.5, so the point x shows 2 × (x - 0.5); the point
  // 50.5 shows 100. The margin allows one level of rounding and a little floating-point error.
  EXPECT_NEAR(R(APixel), 2 * (x - 0.5), 1.01) << "x " << x;
  EXPECT_NEAR(G(APixel), 2 * (y - 0.5), 1.01) << "y " << y;
}

// C must be the class behind the effect, because the cast isn't checked. The result is a copy, so
// one taken before a change can be compared with one taken after it.
template <class C>
std::vector<uint8_t> BufferBytes(const ID2D1Effect& e) {
  const auto* impl = static_cast<const C*>(e->Impl());
  const auto* p = reinterpret_cast<const uint8_t*>(&impl->Fbuffer);
  return std::vector<uint8_t>(p, p + sizeof(impl->Fbuffer));
}

}  // namespace

// ----- identities and records --------------------------------------------------------------------

TEST_F(CustomEffectsTest, IdentitiesLayoutsAndInitialValuesAreThoseOfTheTables) {
  struct TProp {
    const char* Name;
    D2D1_PROPERTY_TYPE Type;
    // Byte position in the record, which need not follow the order of the indexes: Invert of the
    // circular effect has index 5 but lies at byte 12, before Center at 16.
    uint32_t Offset;
    const char* Default;  // "1", "0" or nil
  };
  // One row describes one effect. Its Props are in index order, while Initial is in memory order
  // and also covers fields without a property.
  struct TRow {
    const char* Name;
    CLSID Id;
    const char* IdText;
    uint32_t Inputs;
    size_t Size;
    // Each effect has its own record type; wrapping the reader in a function lets one loop handle
    // all rows.
    std::function<std::vector<uint8_t>(const ID2D1Effect&)> Bytes;
    std::vector<TProp> Props;
    std::vector<float> Initial;  // the whole record, field by field
  };
  const auto F = D2D1_PROPERTY_TYPE_FLOAT;
  const auto V2 = D2D1_PROPERTY_TYPE_VECTOR2;
  const auto V4 = D2D1_PROPERTY_TYPE_VECTOR4;
  // Declared defaults and starting values are listed separately because they often differ:
  // Contrast declares 1 for both properties and starts with 0 for both. In the circular effect the
  // only starting value that isn't 0 is the fourteenth float, byte 52, which is Red.
  const TRow rows[] = {
      {"Opacity",
       CLSID_CEOpacity,
       "{A18A152C-BCB4-4F86-A14D-2CF6970E9E4D}",
       1,
       4,
       BufferBytes<TKCEOpacity>,
       {{"Opacity", F, 0, "1"}},
       {1}},
      {"Contrast",
       CLSID_CEContrast,
       "{FDE2F4DC-ABE6-4D94-A97D-7F293A0F29E9}",
       1,
       8,
       BufferBytes<TKCEContrast>,
       {{"Contrast", F, 0, "1"}, {"Brightness", F, 4, "1"}},
       {0, 0}},
      {"Chroma-Key",
       CLSID_CEChromakey,
       "{19689703-6E29-4DD7-BD2A-EAE1ABE8BBCA}",
       1,
       20,
       BufferBytes<TKCEChromakey>,
       {{"Tolerance", F, 0, "1"},
        {"Red", F, 4, "1"},
        {"Green", F, 8, "1"},
        {"Blue", F, 12, "1"},
        {"Invert", F, 16, "0"}},
       {0, 0, 0, 0, 1}},  // Invert starts at 1 although its declared default is 0
      {"Grayscale",
       CLSID_CEGrayscale,
       "{BD705559-A36E-4E18-A983-706C68B63C2B}",
       1,
       4,
       BufferBytes<TKCEGrayscale>,
       {{"Grayscale", F, 0, "1"}},
       {1}},
      {"Pixelate",
       CLSID_CEPixelate,
       "{BC6352E7-A06F-4892-AFA8-5AC5F1F42F7D}",
       1,
       12,
       BufferBytes<TKCEPixelate>,
       {{"Size", F, 0, "1"}, {"MaxWidth", F, 4, "1"}, {"MaxHeight", F, 8, "1"}},
       {0, 0, 0}},
      {"Magnify",
       CLSID_CEMagnify,
       "{AF322B8A-F46C-4599-9F0B-8A98951917C6}",
       1,
       16,
       BufferBytes<TKCEMagnify>,
       {{"Size", F, 0, "1"}, {"Center", V2, 4, nullptr}, {"Radius", F, 12, "1"}},
       {0, 0, 0, 0}},
      {"Swirl",
       CLSID_CESwirl,
       "{5C5EFCAC-9482-49EB-83D0-2DF655985A8C}",
       1,
       28,
       BufferBytes<TKCESwirl>,
       {{"Size", F, 0, "1"},
        {"Center", V2, 4, nullptr},
        {"Radius", F, 12, "1"},  // writes Radiusout
        {"Radiusin", F, 16, "1"},
        {"MaxWidth", F, 20, "1"},
        {"MaxHeight", F, 24, "1"}},
       {0, 0, 0, 0, 0, 0, 0}},
      {"Fisheyelens",
       CLSID_CEFisheyelens,
       "{4C0CA57E-15C7-4261-806E-3AFCFFDBE3F6}",
       1,
       20,
       BufferBytes<TKCEFisheyelens>,
       {{"Size", F, 0, "1"}, {"Center", V2, 4, nullptr}, {"RadiusOut", F, 12, "1"}, {"RadiusIn", F, 16, "1"}},
       {0, 0, 0, 100, 0}},
      {"Radialblur",
       CLSID_CERadialblur,
       "{14B28826-57B8-4CEF-9B9B-5E58120D27D1}",
       1,
       16,
       BufferBytes<TKCERadialblur>,
       {{"Size", F, 0, "1"}, {"Center", V2, 4, nullptr}, {"Radius", F, 12, "1"}},
       {0, 0, 0, 0}},
      {"SpinBlur",
       CLSID_CESpinBlur,
       "{FCA3A239-AE59-4CB2-9033-0A26D2E82F24}",
       1,
       24,
       BufferBytes<TKCESpinBlur>,
       {{"Size", F, 0, "1"},
        {"Center", V2, 4, nullptr},
        {"Radius", F, 12, "1"},
        {"MaxWidth", F, 16, "1"},
        {"MaxHeight", F, 20, "1"}},
       {0, 0, 0, 0, 0, 0}},
      {"Ripple",
       CLSID_CERipple,
       "{17F58E1C-C845-4BAF-8A24-E9D4B003B93D}",
       1,
       28,
       BufferBytes<TKCERipple>,
       {{"Frequency", F, 0, "1"},
        {"Phase", F, 4, "1"},
        {"Amplitude", F, 8, "1"},
        {"Spread", F, 12, "1"},
        {"CenterX", F, 16, "1"},
        {"CenterY", F, 20, "1"}},
       {140, 0, 60, 0.01f, 0, 0, 96}},  // DPI at 24 has no property
      {"Dissolve",
       CLSID_CEDissolve,
       "{D02F4CF1-6B4B-4968-A512-EC3ECBF48D42}",
       2,
       4,
       BufferBytes<TKCEDissolve>,
       {{"Size", F, 0, "1"}},
       {0}},
      {"Genie",
       CLSID_CEGenie,
       "{41ECB2F2-CDD4-4EBB-A1E7-F6534E1D8270}",
       1,
       8,
       BufferBytes<TKCEGenie>,
       {{"Progress", F, 0, "1"}, {"Position", F, 4, "1"}},
       {0, 0}},
      {"Circular",
       CLSID_CECircular,
       "{FD3B30E0-11EE-435F-8007-4953741636B8}",
       1,
       64,
       BufferBytes<TKCECircular>,
       {{"Type", F, 0, nullptr},
        {"Size", V2, 4, nullptr},
        {"Center", V2, 16, nullptr},
        {"Radius", F, 24, nullptr},
        {"BorderWidth", F, 28, nullptr},
        {"Invert", F, 12, nullptr},  // index 5, offset 12
        {"Rectangle", V4, 32, nullptr},
        {"BorderType", F, 48, nullptr},
        {"Red", F, 52, nullptr},
        {"Green", F, 56, nullptr},
        {"Blue", F, 60, nullptr}},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
      {"Push",
       CLSID_CEPush,
       "{AB94B475-BC6E-49FA-A8B8-8769E50B3211}",
       1,
       24,
       BufferBytes<TKCEPush>,
       {{"Type", F, 0, nullptr},
        {"Size", V2, 4, nullptr},
        {"Masked", F, 12, nullptr},
        {"BlurSize", F, 16, nullptr},
        {"Progress", F, 20, nullptr}},
       {0, 0, 0, 1, 0, 0}},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(D2DGuidToString(r.Id), QLatin1String(r.IdText));
    ID2D1Effect e = Make(r.Id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetDisplayName(), QLatin1String(r.Name));
    EXPECT_EQ(e->GetInputCount(), r.Inputs);
    std::vector<uint8_t> bytes = r.Bytes(e);
    ASSERT_EQ(bytes.size(), r.Size);
    // Makes each row list every float of its record and keeps the loop below inside the bytes.
    // Ripple has six properties but 28 bytes, so it needs seven values.
    ASSERT_EQ(r.Initial.size() * 4, r.Size);
    for (size_t i = 0; i < r.Initial.size(); ++i) {
      float v;
      std::memcpy(&v, bytes.data() + 4 * i, 4);
      EXPECT_EQ(v, r.Initial[i]) << "field at " << 4 * i;
    }
    // Declared defaults are read from the registered class, since the effect itself already holds
    // its own starting values.
    const auto cls = D2DFactory->EffectRegistry().Find(r.Id);
    ASSERT_TRUE(cls);
    ASSERT_EQ(e->GetPropertyCount(), r.Props.size());
    for (uint32_t i = 0; i < r.Props.size(); ++i) {
      const TProp& p = r.Props[i];
      SCOPED_TRACE(p.Name);
      EXPECT_EQ(e->GetPropertyName(i), QLatin1String(p.Name));
      EXPECT_EQ(e->GetType(i), p.Type);
      // the declared default
      const std::vector<uint8_t>& def = cls->Properties[i].Default;
      if (!p.Default)
        EXPECT_TRUE(def.empty());
      else {
        // Starts at -1, which is no default in the table, so a value that was never copied can't
        // pass.
        float d = -1;
        ASSERT_EQ(def.size(), 4u);
        std::memcpy(&d, def.data(), 4);
        EXPECT_EQ(d, std::atof(p.Default));
      }
      // a value set by index lands at the field's offset and nowhere else
      const std::vector<uint8_t> before = r.Bytes(e);
      // The size follows from the type: 4 bytes for a float, 8 for two and 16 for four.
      const uint32_t size = e->GetValueSize(i);
      std::vector<float> value(size / 4);
      // Gives every component of every property its own value, so a mix-up of fields shows.
      // Rectangle, index 6 of the circular effect, gets 1060 to 1063. These whole numbers are
      // exact as floats and can be compared for equality.
      for (size_t k = 0; k < value.size(); ++k) value[k] = 1000.f + float(i) * 10 + float(k);
      ASSERT_EQ(e->SetValue(i, p.Type, value.data(), size), S_OK);
      const std::vector<uint8_t> after = r.Bytes(e);
      for (size_t b = 0; b < after.size(); ++b) {
        // The bytes from Offset up to Offset + size must hold the new value and the others must be
        // as before. For Invert of the circular effect, bytes 12 to 15 change and the other 60
        // stay. The earlier copy is taken anew for each property, as the previous ones have
        // already changed the record.
        if (b >= p.Offset && b < p.Offset + size)
          EXPECT_EQ(after[b], reinterpret_cast<const uint8_t*>(value.data())[b - p.Offset]);
        else
          EXPECT_EQ(after[b], before[b]) << "byte " << b;
      }
      // read back by index; a buffer of the wrong size is left alone
      std::vector<float> back(size / 4);
      EXPECT_EQ(e->GetValue(i, p.Type, back.data(), size), S_OK);
      EXPECT_EQ(back, value);
    }
  }
}

TEST_F(CustomEffectsTest, TheStartCheckRegistersAllFifteenAndNamesTheOneThatFails) {
  EXPECT_EQ(D2DFactory->EffectRegistry().Registered().size(), 15u);
  EXPECT_EQ(CustomEffectCodes().size(), 15);
  // a missing kernel stops the check at its effect
  struct {
    const char* Kernel;
    // Compared letter by letter, including the small c in _CEcontrast.
    const char* Code;
  } cases[] = {{"CE_Contrast", "_CEcontrast"}, {"CE_Swirl", "_CESwirl"}, {"CE_Genie", "_CEGenie"}};
  for (const auto& c : cases) {
    // Each case needs a fresh setup, otherwise the effects registered by SetUp or by the previous
    // case would still be there when the check runs.
    InitializeGraphics();
    SetEffectKernelHidden(QLatin1String(c.Kernel), true);
    QString code;
    EXPECT_FALSE(RegisterCustomEffects(code));
    EXPECT_EQ(code, QLatin1String(c.Code));
    // Shows the kernel again, so the next case fails at its own effect and not at this one.
    SetEffectKernelHidden(QLatin1String(c.Kernel), false);
  }
  // an identifier that is not registered cannot be created
  InitializeGraphics();
  ID2D1Effect e;
  // SetUp had registered this effect, so the answer shows that a new setup starts with an empty
  // registry. The same identifier works again once the registration below has run.
  EXPECT_EQ(D2DContext->CreateEffect(CLSID_CEOpacity, &e), D2DERR_EFFECT_IS_NOT_REGISTERED);
  QString code;
  EXPECT_TRUE(RegisterCustomEffects(code));
  EXPECT_EQ(D2DContext->CreateEffect(CLSID_CEOpacity, &e), S_OK);
}

TEST_F(CustomEffectsTest, TheRecordingThreadRegistersItsEffectsOnItsOwnFactoryWhileTheMainThreadDraws) {
  ID2D1Bitmap grad = Gradient();
  // what each side should get, computed first on the main thread
  auto setMagnify = [](const ID2D1Effect& e) {
    e->SetValue(0, 0.5f);
    e->SetValue(1, D2D1_VECTOR_2F{60, 60});
    e->SetValue(2, 40.f);
  };
  auto setFisheye = [](const ID2D1Effect& e) {
    e->SetValue(0, 0.5f);
    e->SetValue(1, D2D1_VECTOR_2F{50, 70});
    e->SetValue(2, 45.f);
    e->SetValue(3, 0.f);
  };
  // The key colour is red 200, green 100 and blue 0 with a tolerance of 100, without inversion.
  auto setKey = [](const ID2D1Effect& e) {
    e->SetValue(0, 100.f);
    e->SetValue(1, 200.f);
    e->SetValue(2, 100.f);
    e->SetValue(3, 0.f);
    e->SetValue(4, 0.f);
  };
  const D2D1_RECT_L r{0, 0, 120, 120};
  std::vector<std::pair<CLSID, std::function<void(const ID2D1Effect&)>>> worker = {
      {CLSID_CEMagnify, setMagnify}, {CLSID_CEFisheyelens, setFisheye}, {CLSID_CEChromakey, setKey}};
  std::vector<QImage> want;
  for (auto& [id, set] : worker) {
    ID2D1Effect e = Make(id);
    e->SetInput(0, grad);
    set(e);
    // The deep copy keeps the pixels after the temporary that Out returned is gone.
    want.push_back(Out(e, r).ToImage().copy());
  }
  // Sized before the thread starts, so the worker only assigns elements. The length must match the
  // number of entries in the worker list.
  std::vector<QImage> got(3);
  // Starts as true, the failing answer, so a worker that gets no graphics objects can't pass
  // unnoticed.
  bool registeredFirst = true;
  std::thread t([&] {
    std::unique_ptr<TKThreadGraphics> g = CreateThreadGraphics();
    if (!g) return;
    ID2D1Effect probe;
    registeredFirst = g->Context->CreateEffect(CLSID_CEMagnify, &probe) == S_OK;
    TKCEChromakey::RegisterEffect(g->Factory);
    TKCEMagnify::RegisterEffect(g->Factory);
    TKCEFisheyelens::RegisterEffect(g->Factory);
    // The worker builds its own picture because grad was made by the main thread's context. The
    // formula has to stay the same as in Gradient, or the results can't match those computed
    // beforehand.
    QImage img(120, 120, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) img.setPixel(x, y, Px(255, std::min(255, 2 * x), std::min(255, 2 * y), 0));
    ID2D1Bitmap bmp = g->Context->CreateBitmapFromImage(img);
    // Every round makes new effects and overwrites got, so the final comparison sees the fifth
    // round. If a creation fails the thread stops, and entries not yet drawn remain null images.
    for (int round = 0; round < 5; ++round)
      for (size_t i = 0; i < worker.size(); ++i) {
        ID2D1Effect e = g->Context->CreateEffect(worker[i].first);
        if (!e) return;
        e->SetInput(0, bmp);
        worker[i].second(e);
        got[i] = Out(e, r).ToImage().copy();
      }
    // Removes the registrations while the thread's factory still exists; g is released when the
    // function ends.
    for (const CLSID& id : {CLSID_CEChromakey, CLSID_CEMagnify, CLSID_CEFisheyelens}) g->Factory->UnregisterEffect(id);
  });
  // meanwhile the main thread draws with other effects
  ID2D1Effect swirl = Make(CLSID_CESwirl);
  swirl->SetInput(0, grad);
  swirl->SetValue(0, 2.f);
  swirl->SetValue(1, D2D1_VECTOR_2F{60, 60});
  swirl->SetValue(2, 50.f);
  // Serves as the reference for the ten repeats below: the main thread's picture must stay
  // identical while the worker draws.
  const QImage first = Out(swirl, r).ToImage().copy();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Out(swirl, r).ToImage(), first);
  // From here on the worker's results may be read, since the join orders its writes before these
  // reads.
  t.join();
  EXPECT_FALSE(registeredFirst) << "a thread's own factory knows no effect before it registers them";
  for (size_t i = 0; i < worker.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;
}

// ----- picture adjustment -------------------------------------------------------------------------

TEST_F(CustomEffectsTest, OpacityContrastAndGrayscaleOnKnownColours) {
  struct TCase {
    const char* Name;
    CLSID Id;
    // Set by position, so the first value goes to property 0.
    std::vector<float> Params;
    uint32_t In, Out;
  };
  // In the contrast rows the colours spread about the middle, 127.5: (200 - 127.5) × 1.5 + 127.5 =
  // 236.25, stored as 236, and contrast -1 brings every colour to 128. Brightness 0.2 adds 51.
  // With alpha 128 the change applies to the straight colour: 0 rises to one half, which is 64
  // when premultiplied again, while full green and blue stay limited to 128. Half grey takes red
  // 255 half way to 76, giving 166, and the other two from 0 to 38.
  const TCase cases[] = {
      {"opacity half", CLSID_CEOpacity, {0.5f}, Px(200, 100, 50, 2), Px(100, 50, 25, 1)},
      {"opacity 1", CLSID_CEOpacity, {1}, Px(201, 99, 3, 7), Px(201, 99, 3, 7)},
      {"opacity 0", CLSID_CEOpacity, {0}, Px(255, 255, 255, 255), 0},
      {"opacity above 1", CLSID_CEOpacity, {3}, Px(201, 99, 3, 7), Px(201, 99, 3, 7)},
      {"opacity not a number", CLSID_CEOpacity, {NAN}, Px(201, 99, 3, 7), Px(201, 99, 3, 7)},
      {"contrast neutral", CLSID_CEContrast, {0, 0}, Px(37, 20, 30, 5), Px(37, 20, 30, 5)},
      {"brightness", CLSID_CEContrast, {0, 0.2f}, Px(255, 100, 100, 100), Px(255, 151, 151, 151)},
      {"contrast up by half", CLSID_CEContrast, {0.5f, 0}, Px(255, 200, 55, 128), Px(255, 236, 19, 128)},
      {"contrast none", CLSID_CEContrast, {-1, 0}, Px(255, 200, 55, 3), Px(255, 128, 128, 128)},
      {"contrast half alpha", CLSID_CEContrast, {0, 0.5f}, Px(128, 0, 64, 128), Px(128, 64, 128, 128)},
      {"grey", CLSID_CEGrayscale, {1}, Px(255, 255, 0, 0), Px(255, 76, 76, 76)},
      {"grey green", CLSID_CEGrayscale, {1}, Px(255, 0, 255, 0), Px(255, 150, 150, 150)},
      {"grey half", CLSID_CEGrayscale, {0.5f}, Px(255, 255, 0, 0), Px(255, 166, 38, 38)},
      {"grey none", CLSID_CEGrayscale, {0}, Px(9, 8, 7, 6), Px(9, 8, 7, 6)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ID2D1Effect e = Make(c.Id);
    // All pixels are alike, so reading a single one, the last of the last row, is enough.
    e->SetInput(0, Bitmap(3, 2, [&](int, int) { return c.In; }));
    for (uint32_t i = 0; i < c.Params.size(); ++i) ASSERT_EQ(e->SetValue(i, c.Params[i]), S_OK);
    EXPECT_EQ(Out(e, {0, 0, 3, 2}).At(2, 1), c.Out) << std::hex << Out(e, {0, 0, 3, 2}).At(2, 1);
  }
}

TEST_F(CustomEffectsTest, OpacityScalesEveryChannelOfEveryPixelRoundedToTheNearest) {
  // a row long enough for the vector path and its remainder, of varied premultiplied pixels
  constexpr int W = 37;
  // The width of 37 is no multiple of 4, 8 or 16, so groups of any of these sizes leave a
  // remainder.
  std::vector<uint32_t> in(W);
  // A fixed seed gives the same row in every run, so a failure can be repeated.
  QRandomGenerator rng(5);
  for (uint32_t& p : in) {
    // The upper bound is exclusive. Alpha covers 0 to 255, and the colours are drawn from 0 to
    // alpha, as premultiplied pixels require.
    const int a = int(rng.bounded(256));
    p = Px(a, int(rng.bounded(a + 1)), int(rng.bounded(a + 1)), int(rng.bounded(a + 1)));
  }
  // Makes sure the largest channel value occurs, whatever the generator gives.
  in[0] = Px(255, 255, 255, 255);
  ID2D1Effect e = Make(CLSID_CEOpacity);
  e->SetInput(0, Bitmap(W, 2, [&](int x, int) { return in[size_t(x)]; }));
  for (const float opacity : {0.f, 0.003f, 0.25f, 0.5f, 0.77f, 0.9999f, 1.f}) {
    SCOPED_TRACE(opacity);
    ASSERT_EQ(e->SetValue(0, opacity), S_OK);
    // The opacity as a 16-bit fraction: 0.5 becomes 32768, 0.003 becomes 197 and 1 becomes 65536.
    // The expected pixels are therefore exact integers, with no tolerance.
    const uint32_t m = uint32_t(std::lround(double(opacity) * 65536));
    const TD2DPixels out = Out(e, {0, 0, W, 2});
    for (int x = 0; x < W; ++x) {
      uint32_t want = 0;
      // Adding 32768 before the shift rounds to the nearest. For 255 at half opacity, 255 × 32768
      // + 32768 = 8388608, and the shift by 16 gives 128. The largest sum, 255 × 65536 + 32768,
      // fits well within 32 bits.
      for (int c = 0; c < 32; c += 8) want |= (((in[size_t(x)] >> c & 0xff) * m + 32768) >> 16) << c;
      ASSERT_EQ(out.At(x, 1), want) << x;
    }
  }
}

TEST_F(CustomEffectsTest, ChromaKeyRemovesTheKeyColourWithinTheToleranceAndKeepsTheRest) {
  struct TCase {
    const char* Name;
    float Tolerance;  // as the colour-key model passes it: per cent × 255 / 100
    float Invert;
    uint32_t In;
    bool Kept;
  };
  // Gives 76.5 on the scale of the 0 to 255 channels.
  const float t30 = 30 * 255 / 100.f;
  // The key is pure green. The close colour differs from it by at most 10 in a channel, the far
  // one by 200 or more in red and green. Green 128 at alpha 128 is full green once alpha is
  // divided out, so it counts as the key. Magenta differs by 255 in every channel, yet the full
  // tolerance still removes it.
  const TCase cases[] = {
      {"the key itself", t30, 0, Px(255, 0, 255, 0), false},
      {"close to the key", t30, 0, Px(255, 10, 250, 10), false},
      {"far from the key", t30, 0, Px(255, 200, 50, 50), true},
      {"half transparent key colour", t30, 0, Px(128, 0, 128, 0), false},
      {"transparent stays transparent", t30, 0, 0, false},
      {"inverted: the key stays", t30, 1, Px(255, 10, 250, 10), true},
      {"inverted: the rest goes", t30, 1, Px(255, 200, 50, 50), false},
      {"tolerance 0: only the key", 0, 0, Px(255, 1, 255, 0), true},
      {"tolerance 0: the key", 0, 0, Px(255, 0, 255, 0), false},
      {"tolerance 100 per cent takes all", 255, 0, Px(255, 255, 0, 255), false},
      {"not a number keys nothing near", NAN, 0, Px(255, 1, 255, 0), true},
  };
  // One effect serves all cases, so each case sets all five properties and inherits nothing from
  // the one before.
  ID2D1Effect e = Make(CLSID_CEChromakey);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    e->SetInput(0, Bitmap(13, 1, [&](int, int) { return c.In; }));
    e->SetValue(0, c.Tolerance);
    e->SetValue(1, 0.f);
    e->SetValue(2, 255.f);
    e->SetValue(3, 0.f);
    e->SetValue(4, c.Invert);
    const TD2DPixels p = Out(e, {0, 0, 13, 1});
    // A kept pixel must come through unchanged, and a removed one must be zero in all channels,
    // alpha included. All 13 columns are checked, since the width is no multiple of 4 or 8.
    for (int x = 0; x < 13; ++x) EXPECT_EQ(p.At(x, 0), c.Kept ? c.In : 0u) << x;
  }
}

TEST_F(CustomEffectsTest, PixelateMakesBlocksOfTheGivenSize) {
  ID2D1Bitmap pic = Bitmap(8, 8, [](int x, int y) { return Px(255, x * 16, y * 16, 0); });
  ID2D1Effect e = Make(CLSID_CEPixelate);
  e->SetInput(0, pic);
  // A size of 4.9 works as 4, while 1.5 works as 1 and changes nothing. Size 3 doesn't divide 8,
  // so the last blocks are only 2 pixels wide or high. A limit of 0 means none, and MaxWidth 4
  // leaves the right half of the picture as it was.
  struct {
    float Size, MaxWidth, MaxHeight;
  } cases[] = {{4, 0, 0}, {4, 8, 8}, {4.9f, 0, 0}, {3, 0, 0}, {1.5f, 0, 0}, {4, 4, 0}, {NAN, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Size);
    e->SetValue(0, c.Size);
    e->SetValue(1, c.MaxWidth);
    e->SetValue(2, c.MaxHeight);
    const TD2DPixels p = Out(e, {0, 0, 8, 8});
    // The test for not-a-number comes first, because converting such a value to int is undefined.
    const int blk = std::isnan(c.Size) ? 1 : int(c.Size);
    // Only the width needs a limit here: MaxHeight is either 0 or the full 8 in the cases, so the
    // rows always end at the picture's edge.
    const int limit = c.MaxWidth > 0 ? int(c.MaxWidth) : 8;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        if (blk < 2 || x >= limit) {
          EXPECT_EQ(p.At(x, y), Px(255, x * 16, y * 16, 0)) << x << "," << y;
          continue;
        }
        // the mean of the block, which is cut at the picture's (or the limit's) edge
        const int x0 = x / blk * blk, x1 = std::min(limit, x0 + blk), y0 = y / blk * blk, y1 = std::min(8, y0 + blk);
        const int n = (x1 - x0) * (y1 - y0);
        int sr = 0, sg = 0;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) sr += xx * 16, sg += yy * 16;
        // Adding n / 2 rounds the mean to the nearest. With size 3, pixel (7, 0) lies in the block
        // of columns 6 and 7 and rows 0 to 2, so n is 6. The red sum is (96 + 112) × 3 = 624, and
        // (624 + 3) / 6 gives 104.
        EXPECT_EQ(p.At(x, y), Px(255, (sr + n / 2) / n, (sg + n / 2) / n, 0)) << x << "," << y;
      }
  }
}

// ----- distortions --------------------------------------------------------------------------------

TEST_F(CustomEffectsTest, MagnifySwirlAndFisheyeMovePixelsWhereTheirFormulasSay) {
  ID2D1Bitmap grad = Gradient();
  // The two coordinates differ, so an effect that swapped x and y would be noticed.
  const float cx = 60, cy = 55;
  struct TCase {
    const char* Name;
    CLSID Id;
    std::function<void(const ID2D1Effect&)> Set;
    // where the pixel centre (u, v) looks in the picture
    std::function<void(double u, double v, double& x, double& y)> Where;
  };
  const TCase cases[] = {
      {"magnify", CLSID_CEMagnify,
       [&](const ID2D1Effect& e) {
         e->SetValue(0, 0.5f);
         e->SetValue(1, D2D1_VECTOR_2F{cx, cy});
         e->SetValue(2, 30.f);
       },
       [&](double u, double v, double& x, double& y) {
         // Returning early leaves x and y at the pixel's own centre, which the loop below has put
         // there, so the pixel is expected unchanged.
         if (std::hypot(u - cx, v - cy) >= 30) return;
         x = cx + (u - cx) * 0.5, y = cy + (v - cy) * 0.5;
       }},
      {"magnify everywhere", CLSID_CEMagnify,
       [&](const ID2D1Effect& e) {
         e->SetValue(0, 1 / 1.5f);
         e->SetValue(1, D2D1_VECTOR_2F{cx, cy});
         // Radius 0 means no limit for this effect, so the formula beside it has no distance test.
         e->SetValue(2, 0.f);
       },
       [&](double u, double v, double& x, double& y) { x = cx + (u - cx) / 1.5, y = cy + (v - cy) / 1.5; }},
      {"swirl", CLSID_CESwirl,
       [&](const ID2D1Effect& e) {
         e->SetValue(0, 1.2f);
         e->SetValue(1, D2D1_VECTOR_2F{cx, cy});
         e->SetValue(2, 40.f);  // "Radius" is the outer radius
         e->SetValue(3, 10.f);
       },
       [&](double u, double v, double& x, double& y) {
         const double d = std::hypot(u - cx, v - cy);
         if (d >= 40) return;
         // The angle falls from its full 1.2 rad at the inner radius 10 to 0 at the outer radius
         // 40, as the square of the way between them. At distance 25, t is 0.5 and the angle is
         // 0.3 rad; inside 10 the limit of 1 holds it at 1.2.
         const double t = std::min(1.0, (40 - d) / 30), a = 1.2 * t * t;
         x = cx + (u - cx) * std::cos(a) + (v - cy) * std::sin(a);
         y = cy - (u - cx) * std::sin(a) + (v - cy) * std::cos(a);
       }},
      {"fisheye", CLSID_CEFisheyelens,
       [&](const ID2D1Effect& e) {
         e->SetValue(0, 1.f);
         e->SetValue(1, D2D1_VECTOR_2F{cx, cy});
         e->SetValue(2, 40.f);
         e->SetValue(3, 8.f);
       },
       [&](double u, double v, double& x, double& y) {
         const double d = std::hypot(u - cx, v - cy);
         if (d >= 40 || d == 0) return;
         // The factor shrinks with the distance, but not below 8 / 40 = 0.2, so within the inner
         // radius the lens enlarges evenly by five.
         const double f = std::max(d, 8.0) / 40;
         x = cx + (u - cx) * f, y = cy + (v - cy) * f;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ID2D1Effect e = Make(c.Id);
    e->SetInput(0, grad);
    c.Set(e);
    const TD2DPixels p = Out(e, {0, 0, 120, 120});
    // Samples 16 columns and 12 rows, all at least 20 pixels inside the picture.
    for (int y = 20; y < 100; y += 7)
      for (int x = 20; x < 100; x += 5) {
        double sx = x + 0.5, sy = y + 0.5;
        c.Where(x + 0.5, y + 0.5, sx, sy);
        SCOPED_TRACE(testing::Message() << x << "," << y);
        ExpectGradientAt(p.At(x, y), sx, sy);
      }
  }
  // the fisheye example: a pixel 20 from the centre of a lens of 40 with strength 1 shows the
  // point 10 from the centre
  ID2D1Effect f = Make(CLSID_CEFisheyelens);
  // The inner radius isn't set and keeps its starting value of 0.
  f->SetInput(0, grad);
  f->SetValue(0, 1.f);
  f->SetValue(1, D2D1_VECTOR_2F{40.5f, 60.5f});
  f->SetValue(2, 40.f);
  // The centre of pixel 60 is at 60.5, which is 20 to the right of the lens centre. The factor is
  // 20 / 40 = 0.5, so it shows the point 40.5 + 10 = 50.5. It lies on the centre's own row, so y
  // doesn't change.
  ExpectGradientAt(Out(f, {0, 0, 120, 120}).At(60, 60), 50.5, 60.5);
}

TEST_F(CustomEffectsTest, RippleMovesPixelsAlongItsRadiusByTheWave) {
  ID2D1Effect e = Make(CLSID_CERipple);
  e->SetInput(0, Gradient());
  // a click at progress 0.4, as the cursor model passes it
  const double p = 0.4, freq = 140, phase = -20 * p, amp = 60 - 15 * p, spread = p / 10 + 0.01, cx = 57, cy = 61;
  e->SetValue(0, float(freq));
  e->SetValue(1, float(phase));
  e->SetValue(2, float(amp));
  e->SetValue(3, float(spread));
  e->SetValue(4, float(cx));
  e->SetValue(5, float(cy));
  const TD2DPixels out = Out(e, {0, 0, 120, 120});
  int moved = 0;
  // No pixel moves further than amplitude / 10 = 5.4, so the margin of 10 keeps every sample
  // within the gradient.
  for (int y = 10; y < 110; y += 6)
    for (int x = 10; x < 110; x += 6) {
      const double u = x + 0.5, v = y + 0.5, d = std::hypot(u - cx, v - cy), k = d / 1000;
      double sx = u, sy = v;
      // Keeps the centre itself, which has no direction, out of the division by d.
      if (d > 0) {
        // At distance 50, k is 0.05: sin(7 - 8) = -0.84, times 0.95 to the power 20 = 0.36, times
        // 5.4, is about -1.6. The sample is thus taken 1.6 pixels further out than the pixel
        // itself.
        const double move = std::sin(freq * k + phase) * std::pow(1 - k, 1 / spread) * amp / 10;
        sx = u - (u - cx) / d * move, sy = v - (v - cy) / d * move;
        moved += std::fabs(move) > 0.5;
      }
      SCOPED_TRACE(testing::Message() << x << "," << y);
      ExpectGradientAt(out.At(x, y), sx, sy);
    }
  // Without this count, a formula that moves next to nothing would let an effect that does nothing
  // pass.
  EXPECT_GT(moved, 10);
  // amplitude 0: nothing moves
  e->SetValue(2, 0.f);
  EXPECT_EQ(Out(e, {0, 0, 120, 120}).At(70, 70), Px(255, 140, 140, 0));
}

TEST_F(CustomEffectsTest, RadialAndSpinBlurSmearAlongRaysAndCircles) {
  // a short bright line from the centre to the right, on transparency
  const int c = 60;
  // The line covers distances 20 to 39 to the right of the centre pixel. The rest is fully
  // transparent, so alpha alone tells whether a pixel picked up any of it.
  ID2D1Bitmap line =
      Bitmap(121, 121, [&](int x, int y) { return y == c && x >= c + 20 && x < c + 40 ? Px(255, 255, 255, 255) : 0u; });
  ID2D1Bitmap flat = Bitmap(121, 121, [](int, int) { return Px(200, 100, 50, 25); });
  ID2D1Effect radial = Make(CLSID_CERadialblur);
  radial->SetValue(0, 0.5f);
  // The half puts the centre in the middle of pixel 60, so the rays and circles are symmetrical
  // about that pixel.
  radial->SetValue(1, D2D1_VECTOR_2F{c + 0.5f, c + 0.5f});
  radial->SetValue(2, 0.f);
  ID2D1Effect spin = Make(CLSID_CESpinBlur);
  spin->SetValue(0, 0.6f);
  spin->SetValue(1, D2D1_VECTOR_2F{c + 0.5f, c + 0.5f});
  spin->SetValue(2, 0.f);
  // a flat picture stays flat (inside, away from the corners that turn out of the picture)
  for (const ID2D1Effect& e : {radial, spin}) {
    e->SetInput(0, flat);
    const TD2DPixels p = Out(e, {0, 0, 121, 121});
    // Only the middle is compared, with one level allowed for the rounding of the averages.
    for (int y = 40; y < 80; y += 5)
      for (int x = 40; x < 80; x += 5)
        for (int ch = 0; ch < 32; ch += 8)
          EXPECT_NEAR(int((p.At(x, y) >> ch) & 0xff), int((Px(200, 100, 50, 25) >> ch) & 0xff), 1);
  }
  // the ray: a pixel sees its ray from itself half way to the centre, so the line (20 to 40 from
  // the centre) lights pixels out to 80 along its row, none nearer than 20, none well off the row
  radial->SetInput(0, line);
  TD2DPixels p = Out(radial, {0, 0, 121, 121});
  // The pixel at distance 55 averages the stretch from 27.5 to 55, which meets the line. The one
  // at 14 sees only 7 to 14 and stays empty. The one 8 rows down sees its ray as far as row 4,
  // never row 0.
  EXPECT_GT(A(p.At(c + 55, c)), 0);
  EXPECT_EQ(A(p.At(c + 14, c)), 0);
  EXPECT_EQ(A(p.At(c + 30, c + 8)), 0);
  // the circle: the line turns up and down about the centre, at its own radius only
  spin->SetInput(0, line);
  p = Out(spin, {0, 0, 121, 121});
  // Strength 0.6 spreads over 0.3 rad to either side. At radius 30, an angle of 0.25 is the pixel
  // 29 to the right and 7 up or down, which must be lit. The angle 0.5 used further on lies
  // outside the spread, and the pixel (10, 3) is nearer the centre than the line ever comes.
  const double a = 0.25;  // within ±0.3 rad
  EXPECT_GT(A(p.At(c + int(30 * std::cos(a)), c + int(std::round(30 * std::sin(a))))), 0);
  EXPECT_GT(A(p.At(c + int(30 * std::cos(a)), c - int(std::round(30 * std::sin(a))))), 0);
  EXPECT_EQ(A(p.At(c + 10, c + 3)), 0);                                             // not nearer the centre
  EXPECT_EQ(A(p.At(c + int(30 * std::cos(0.5)), c + int(30 * std::sin(0.5)))), 0);  // not beyond the angle
  // a radius keeps what lies outside it
  radial->SetValue(2, 25.f);
  p = Out(radial, {0, 0, 121, 121});
  // The pixel at distance 35 lies on the line but outside radius 25, so it must be untouched white
  // and not an average.
  EXPECT_EQ(p.At(c + 35, c), Px(255, 255, 255, 255));
}

// ----- transitions --------------------------------------------------------------------------------

TEST_F(CustomEffectsTest, DissolveRevealsTheFractionAsked) {
  ID2D1Bitmap pic = Bitmap(256, 4, [](int, int) { return Px(255, 10, 20, 30); });
  // noise whose straight red runs through every value once per row
  ID2D1Bitmap noise = Bitmap(256, 4, [](int x, int) { return Px(255, x, 0, 0); });
  ID2D1Effect e = Make(CLSID_CEDissolve);
  // Input 0 is the picture to be revealed and input 1 the noise that decides pixel by pixel;
  // swapping them would show the noise.
  e->SetInput(0, pic);
  e->SetInput(1, noise);
  // The last two values lie outside 0 to 1 and must act like 0 and 1.
  for (float size : {0.f, 0.25f, 0.5f, 0.9f, 1.f, -3.f, 7.f}) {
    SCOPED_TRACE(size);
    e->SetValue(0, size);
    const TD2DPixels p = Out(e, {0, 0, 256, 4});
    int shown = 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 256; ++x) {
        const uint32_t v = p.At(x, y);
        // A pixel is either wholly there or wholly gone; a blend of the two ends the test.
        ASSERT_TRUE(v == 0 || v == Px(255, 10, 20, 30));
        shown += v != 0;
      }
    // The noise has 256 levels, each equally frequent, so the share shown can miss the wanted
    // fraction by up to one level, 1 / 256. For example, 0.9 × 256 = 230.4 can't be met exactly.
    EXPECT_NEAR(shown / 1024.0, std::clamp(double(size), 0.0, 1.0), 1 / 256.0 + 1e-9);
  }
  // the output covers the picture, never more than the first input
  ID2D1Bitmap big = Bitmap(400, 400, [](int, int) { return Px(255, 255, 0, 0); });
  e->SetInput(1, big);
  EXPECT_EQ(e->GetOutput()->GetImageLocalBounds(), (D2D1_RECT_F{0, 0, 256, 4}));
}

TEST_F(CustomEffectsTest, CircularShowsTheShapeItIsGiven) {
  const int W = 64, H = 48;
  ID2D1Bitmap pic = Bitmap(W, H, [](int, int) { return Px(255, 200, 100, 50); });
  ID2D1Effect e = Make(CLSID_CECircular);
  e->SetInput(0, pic);
  // Counts the pixels that disagree with the given test: inside it the full picture colour is
  // required, outside it nothing at all. A result of 0 is a perfect match, so it suits only shapes
  // without half-covered edges.
  auto shown = [&](std::function<bool(int, int)> expectInside) {
    const TD2DPixels p = Out(e, {0, 0, W, H});
    int bad = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint32_t v = p.At(x, y);
        const bool in = expectInside(x, y);
        // pixels on the edge may be partly covered
        if (in ? v != Px(255, 200, 100, 50) : v != 0) ++bad;
      }
    return bad;
  };
  // circle of radius 10 about (20.5, 20.5), pixels more than a pixel away from the edge
  e->SetValue(0, 0.f);
  e->SetValue(2, D2D1_VECTOR_2F{20.5f, 20.5f});
  e->SetValue(3, 10.f);
  // Both the pixel centres and the circle's centre carry the same half, so whole numbers give the
  // true distance.
  auto disc = [](int x, int y) { return std::hypot(x - 20, y - 20); };
  const TD2DPixels c1 = Out(e, {0, 0, W, H});
  EXPECT_EQ(c1.At(24, 20), Px(255, 200, 100, 50));
  EXPECT_EQ(c1.At(35, 20), 0u);
  // This pixel's centre is exactly 10 from the circle's centre. Half of 255 rounds to 128, and the
  // premultiplied colours are halved with it.
  EXPECT_EQ(c1.At(30, 20), Px(128, 100, 50, 25));  // on the edge: half covered
  e->SetValue(5, 1.f);                             // inverted
  const TD2DPixels c2 = Out(e, {0, 0, W, H});
  EXPECT_EQ(c2.At(24, 20), 0u);
  EXPECT_EQ(c2.At(35, 20), Px(255, 200, 100, 50));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (std::fabs(disc(x, y) - 10) > 1.5) {
        // Away from the edge the normal and the inverted picture must complement each other: where
        // one is empty the other is not. Pixels within 1.5 of the edge are left out, as both may
        // be partly covered there.
        EXPECT_EQ(c1.At(x, y) == 0, c2.At(x, y) != 0) << x << "," << y;
      }
  // radius 0: inverted everything, else nothing (the end of a closing hole, the start of "Circle Open")
  e->SetValue(3, 0.f);
  EXPECT_EQ(shown([](int, int) { return true; }), 0);
  e->SetValue(5, 0.f);
  EXPECT_EQ(shown([](int, int) { return false; }), 0);
  // rectangle and the four reveals and wipes at a quarter of the way
  struct {
    float Type;
    // Left, top, right and bottom in pixels. The edges fall on whole pixels, at 48 or 16 across
    // and 12 or 36 down, so no pixel is half covered and shown can ask for exact colours.
    D2D1_VECTOR_4F Rect;
    std::function<bool(int, int)> Inside;
  } rects[] = {
      {1, {10, 8, 30, 40}, [](int x, int y) { return x >= 10 && x < 30 && y >= 8 && y < 40; }},
      {3, {W - W * 0.25f, 0, W, H}, [&](int x, int) { return x >= 48; }},
      {2, {0, 0, W * 0.25f, H}, [&](int x, int) { return x < 16; }},
      {4, {0, 0, W, H * 0.25f}, [&](int, int y) { return y < 12; }},
      {5, {0, H - H * 0.25f, W, H}, [&](int, int y) { return y >= 36; }},
  };
  for (const auto& r : rects) {
    SCOPED_TRACE(r.Type);
    e->SetValue(0, r.Type);
    e->SetValue(6, r.Rect);
    EXPECT_EQ(shown(r.Inside), 0);
  }
  // a border of 4 on the moving edge of a reveal: solid colour, fading alpha, colour into picture
  e->SetValue(0, 3.f);
  e->SetValue(6, D2D1_VECTOR_4F{32, 0, W, H});
  e->SetValue(4, 4.f);
  // Red starts at 1 in this effect, so it has to be cleared to get the pure blue set in the lines
  // after it.
  e->SetValue(8, 0.f);
  e->SetValue(9, 0.f);
  e->SetValue(10, 1.f);
  e->SetValue(7, 1.f);
  TD2DPixels p = Out(e, {0, 0, W, H});
  EXPECT_EQ(p.At(31, 5), 0u);
  // The band reaches from 32 to 36, so pixel 33 lies in it, pixel 36 is the first one past it, and
  // pixel 31 is outside the shape.
  EXPECT_EQ(p.At(33, 5), Px(255, 0, 0, 255));
  EXPECT_EQ(p.At(36, 5), Px(255, 200, 100, 50));
  e->SetValue(7, 0.f);
  p = Out(e, {0, 0, W, H});
  // The centre, 33.5, is 1.5 / 4 = 0.375 into the band. Alpha is 255 × 0.375 = 95.6, stored as 96,
  // and the colours shrink by the same factor: 200 to 75, 100 to 38 and 50 to 19.
  EXPECT_EQ(p.At(33, 5), Px(96, 75, 38, 19));  // 1.5 of 4 pixels into the band
  e->SetValue(7, 2.f);
  p = Out(e, {0, 0, W, H});
  // The same 0.375 now mixes the picture with the border colour and alpha stays full. Blue is 50 ×
  // 0.375 + 255 × 0.625 = 178.
  EXPECT_EQ(p.At(33, 5), Px(255, 75, 38, 178));
}

TEST_F(CustomEffectsTest, GenieSqueezesThePictureToItsPointAndThenOutOfTheFrame) {
  const int W = 80, H = 60;
  ID2D1Bitmap pic = Bitmap(W, H, [](int, int) { return Px(255, 90, 90, 90); });
  ID2D1Effect e = Make(CLSID_CEGenie);
  e->SetInput(0, pic);
  e->SetValue(1, 0.9f);
  // Sums alpha over the frame and divides by the sum of a fully opaque one, so 1 is the whole
  // picture and 0 nothing. Partly covered pixels count by their share.
  auto coverage = [&](float progress) {
    e->SetValue(0, progress);
    const TD2DPixels p = Out(e, {0, 0, W, H});
    double sum = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) sum += A(p.At(x, y));
    return sum / (255.0 * W * H);
  };
  EXPECT_DOUBLE_EQ(coverage(0), 1.0);
  EXPECT_DOUBLE_EQ(coverage(1), 0.0);
  // Each step must cover strictly less than the one before, so a stretch where the picture stands
  // still fails as well.
  double last = 1;
  for (float progress : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
    const double c = coverage(progress);
    EXPECT_LT(c, last) << progress;
    last = c;
  }
  // halfway: the top row keeps its width, the bottom row is squeezed to the point at 0.9 × W
  e->SetValue(0, 0.5f);
  const TD2DPixels p = Out(e, {0, 0, W, H});
  // The corners may lose a few levels to edge smoothing, so full alpha isn't required.
  EXPECT_GE(A(p.At(0, 0)), 250);
  EXPECT_GE(A(p.At(W - 1, 0)), 250);
  // The point lies at 0.9 × 80 = 72. Only columns 71 to 73 may still hold colour in the bottom
  // row.
  for (int x = 0; x < W; ++x)
    if (std::abs(x - 72) > 1) {
      EXPECT_EQ(p.At(x, H - 1), 0u) << x;
    }
}

TEST_F(CustomEffectsTest, PushMovesBlursAndMasksByItsTables) {
  ID2D1Effect e = Make(CLSID_CEPush);
  ASSERT_TRUE(e);
  // The cast reaches the inner offset and blur nodes, which the effect's properties don't expose.
  auto* push = static_cast<TKCEPush*>(e->Impl());
  // The arguments are not in property order: masked goes to index 2, blur to 3 and progress to 4.
  auto set = [&](float type, float w, float h, float progress, float blur, float masked) {
    e->SetValue(0, type);
    e->SetValue(1, D2D1_VECTOR_2F{w, h});
    e->SetValue(2, masked);
    e->SetValue(3, blur);
    e->SetValue(4, progress);
    // Called by hand so the inner nodes take over the new values without a drawing.
    push->PrepareForRender(D2D1_CHANGE_TYPE_PROPERTIES);
  };
  // offsets at P = 0.25 of a 1920 × 1080 frame
  struct {
    float Type;
    D2D1_POINT_2L Offset;
    // Types 2 and 3 blur vertically, at 90 degrees. Types 6 and 7 also move vertically, yet their
    // angle stays 0.
    float Angle;
  } offsets[] = {
      {0, {-1440, 0}, 0}, {1, {1440, 0}, 0}, {2, {0, -810}, 90}, {3, {0, 810}, 90},       {4, {-720, 0}, 0},
      {5, {720, 0}, 0},   {6, {0, -405}, 0}, {7, {0, 405}, 0},   {256.2f, {-1440, 0}, 0},
  };
  for (const auto& o : offsets) {
    SCOPED_TRACE(o.Type);
    set(o.Type, 1920, 1080, 0.25f, 8, 1);
    // Three quarters of the way remain at P = 0.25. Types 0 to 3 cover the full side, so 0.75 ×
    // 1920 = 1440 and 0.75 × 1080 = 810. Types 4 to 7 cover half of it, giving 720 and 405. The
    // blur shrinks in the same way: 8 × 0.75 = 6.
    EXPECT_EQ(push->offset_transform->GetOffset(), o.Offset);
    EXPECT_EQ(push->blurr_effect->GetValue<float>(D2D1_DIRECTIONALBLUR_PROP_STANDARD_DEVIATION), 6.f);
    EXPECT_EQ(push->blurr_effect->GetValue<float>(D2D1_DIRECTIONALBLUR_PROP_ANGLE), o.Angle);
  }
  // type 9 keeps the offset it had; P = 0 and P = 1 of type 0
  set(9, 1920, 1080, 0.5f, 8, 1);
  // This is the offset left by the last row of the loop above, type 256.2, which acts like type 0.
  // Changing that last row changes the value expected here.
  EXPECT_EQ(push->offset_transform->GetOffset(), (D2D1_POINT_2L{-1440, 0}));
  EXPECT_EQ(push->blurr_effect->GetValue<float>(D2D1_DIRECTIONALBLUR_PROP_ANGLE), 0.f);
  set(0, 1920, 1080, 0, 8, 1);
  // At P = 0 the picture is a full width away with the full blur; at P = 1, below, it is in place
  // and sharp.
  EXPECT_EQ(push->offset_transform->GetOffset(), (D2D1_POINT_2L{-1920, 0}));
  EXPECT_EQ(push->blurr_effect->GetValue<float>(0), 8.f);
  set(0, 1920, 1080, 1, 8, 1);
  EXPECT_EQ(push->offset_transform->GetOffset(), (D2D1_POINT_2L{0, 0}));
  EXPECT_EQ(push->blurr_effect->GetValue<float>(0), 0.f);
  // the masks, with halves rounded to even
  struct {
    float Type, W, H, Masked;
    // Types 4 to 7 keep one half of the frame. With the halves rounded to even, 5 / 2 = 2.5
    // becomes 2, 7 / 2 = 3.5 becomes 4 and 9 / 2 = 4.5 becomes 4. Type 9 and the unmasked cases
    // give back the input rectangle.
    D2D1_RECT_L Out;
  } masks[] = {
      {0, 640, 480, 1, {0, 0, 640, 480}},
      {3, 640, 480, 1, {0, 0, 640, 480}},
      {4, 5, 9, 1, {2, 0, 5, 9}},
      {4, 7, 9, 1, {4, 0, 7, 9}},
      {5, 7, 9, 1, {0, 0, 4, 9}},
      {6, 7, 9, 1, {0, 4, 7, 9}},
      {7, 7, 9, 1, {0, 0, 7, 4}},
      {9, 7, 9, 1, {-3, -3, 30, 30}},
      {2, 640, 480, 0, {-3, -3, 30, 30}},
      {6, 640, 480, 0, {-3, -3, 30, 30}},
      {256.2f, 640, 480, 1, {0, 0, 640, 480}},
  };
  for (const auto& m : masks) {
    SCOPED_TRACE(m.Type);
    set(m.Type, m.W, m.H, 0.5f, 0, m.Masked);
    // The input starts at -3 and ends at 30, unlike any frame in the table, so a rectangle that
    // was passed through can't be taken for a mask. The opaque part must come back unchanged in
    // every case.
    const D2D1_RECT_L in{-3, -3, 30, 30}, opaque{1, 1, 2, 2};
    D2D1_RECT_L out, outOpaque;
    EXPECT_EQ(push->MapInputRectsToOutputRect(&in, &opaque, 1, &out, &outOpaque), S_OK);
    EXPECT_EQ(out, m.Out);
    EXPECT_EQ(outOpaque, opaque);
  }
  // drawn: halfway, type 0 moves an 8 × 4 picture half its width to the left, cut to the frame
  e->SetInput(0, Bitmap(8, 4, [](int x, int) { return Px(255, x * 30, 0, 0); }));
  set(0, 8, 4, 0.5f, 0, 1);
  // The moved picture would reach from -4 to 4; the mask makes the output exactly the 8 × 4 frame.
  EXPECT_EQ(e->GetOutput()->GetImageLocalBounds(), (D2D1_RECT_F{0, 0, 8, 4}));
  const TD2DPixels p = Out(e, {0, 0, 8, 4});
  // The offset is -(1 - 0.5) × 8 = -4, so pixel x shows column x + 4 and the right half is empty.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(p.At(x, 2), x < 4 ? Px(255, (x + 4) * 30, 0, 0) : 0u) << x;
}

// ----- a picture for a person -------------------------------------------------------------------

TEST_F(CustomEffectsTest, ContactSheetShowsEveryEffectAtThreeSettings) {
  const int W = 96, H = 72;
  QImage base(W, H, QImage::Format_ARGB32_Premultiplied);
  {
    // A new QImage has undefined content until it is filled.
    base.fill(0);
    // The painter lives only in this block, so it has finished before base is turned into a
    // bitmap.
    QPainter p(&base);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, W, H);
    g.setColorAt(0, QColor(40, 90, 200));
    g.setColorAt(1, QColor(230, 200, 40));
    p.fillRect(base.rect(), g);
    p.setBrush(QColor(220, 30, 40));
    p.drawEllipse(QPointF(30, 30), 16, 16);
    p.setBrush(QColor(0, 200, 60));
    p.drawRect(56, 36, 28, 24);
    p.setPen(QPen(Qt::white, 2));
    for (int x = 0; x < W; x += 12) p.drawLine(x, 0, x, H);
  }
  ID2D1Bitmap pic = C->CreateBitmapFromImage(base);
  // Supplies the noise for the dissolve row, which takes this effect's output as its second input.
  ID2D1Effect turb = C->CreateEffect(CLSID_D2D1Turbulence);
  turb->SetValue(D2D1_TURBULENCE_PROP_SIZE, D2D1_VECTOR_2F{float(W), float(H)});
  turb->SetValue(D2D1_TURBULENCE_PROP_BASE_FREQUENCY, D2D1_VECTOR_2F{0.1f, 0.1f});
  using TSet = std::function<void(const ID2D1Effect&, float)>;
  const D2D1_VECTOR_2F mid{W / 2.f, H / 2.f};
  // Each setter receives t = 1, 2 and 3 for the three columns. Properties it doesn't set keep
  // their starting values, such as the ripple's frequency of 140.
  const std::vector<std::tuple<const char*, CLSID, TSet>> rows = {
      {"opacity", CLSID_CEOpacity, [](const ID2D1Effect& e, float t) { e->SetValue(0, 1 - 0.4f * t); }},
      {"contrast", CLSID_CEContrast,
       [](const ID2D1Effect& e, float t) { e->SetValue(0, t - 1), e->SetValue(1, 0.1f * t); }},
      {"chroma key", CLSID_CEChromakey,
       [](const ID2D1Effect& e, float t) {
         e->SetValue(0, 40 * t), e->SetValue(1, 220.f), e->SetValue(2, 30.f), e->SetValue(3, 40.f);
         // Only the first column removes the key colour; the second and third are inverted and
         // keep nothing else.
         e->SetValue(4, t > 1.5f ? 1.f : 0.f);
       }},
      {"grayscale", CLSID_CEGrayscale, [](const ID2D1Effect& e, float t) { e->SetValue(0, t / 2); }},
      {"pixelate", CLSID_CEPixelate, [](const ID2D1Effect& e, float t) { e->SetValue(0, 4 * t); }},
      {"magnify", CLSID_CEMagnify,
       [&](const ID2D1Effect& e, float t) {
         e->SetValue(0, 1 / (1 + t)), e->SetValue(1, mid), e->SetValue(2, 12 * t);
       }},
      {"swirl", CLSID_CESwirl,
       [&](const ID2D1Effect& e, float t) { e->SetValue(0, 2 * t), e->SetValue(1, mid), e->SetValue(2, 40.f); }},
      {"fisheye", CLSID_CEFisheyelens,
       [&](const ID2D1Effect& e, float t) { e->SetValue(0, 0.5f * t), e->SetValue(1, mid), e->SetValue(2, 36.f); }},
      {"radial blur", CLSID_CERadialblur,
       [&](const ID2D1Effect& e, float t) { e->SetValue(0, 0.15f * t), e->SetValue(1, mid), e->SetValue(2, 0.f); }},
      {"spin blur", CLSID_CESpinBlur,
       [&](const ID2D1Effect& e, float t) { e->SetValue(0, 0.3f * t), e->SetValue(1, mid), e->SetValue(2, 0.f); }},
      {"ripple", CLSID_CERipple,
       [&](const ID2D1Effect& e, float t) {
         // Progress runs through 1/3, 2/3 and 1, with the same formulas for phase, amplitude and
         // spread as in the ripple test.
         const float p = t / 3;
         e->SetValue(1, -20 * p), e->SetValue(2, 60 - 15 * p), e->SetValue(3, p / 10 + 0.01f);
         e->SetValue(4, mid.x), e->SetValue(5, mid.y);
       }},
      {"dissolve", CLSID_CEDissolve,
       [&](const ID2D1Effect& e, float t) { e->SetInputEffect(1, turb), e->SetValue(0, 1 - 0.3f * t); }},
      {"genie", CLSID_CEGenie, [](const ID2D1Effect& e, float t) { e->SetValue(0, t / 3.5f), e->SetValue(1, 0.9f); }},
      {"circular", CLSID_CECircular,
       [&](const ID2D1Effect& e, float t) {
         // The first two columns show circles of radius 12 and 24; the third switches to the
         // reveal of type 3, which uses the rectangle set on the next line. The border type goes
         // through 0, 1 and 2.
         e->SetValue(0, t > 2.5f ? 3.f : 0.f), e->SetValue(2, mid), e->SetValue(3, 12 * t), e->SetValue(4, 4.f);
         e->SetValue(6, D2D1_VECTOR_4F{W * 0.4f, 0, float(W), float(H)}), e->SetValue(7, t - 1), e->SetValue(10, 1.f);
       }},
      {"push", CLSID_CEPush,
       [&](const ID2D1Effect& e, float t) {
         e->SetValue(0, 0.f), e->SetValue(1, D2D1_VECTOR_2F{float(W), float(H)}), e->SetValue(3, 6.f);
         // Progress runs backwards through 0.75, 0.5 and 0.25, so the picture is further from its
         // place in each column.
         e->SetValue(4, 1 - t / 4);
       }},
  };
  // Four pictures of 96 pixels and five gaps of 4 make 404 across; 15 rows of 72 + 4 and a last
  // gap make 1144 down. The height follows the number of rows in the table.
  QImage sheet(W * 4 + 5 * 4, int(rows.size()) * (H + 4) + 4, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(60, 60, 60));
  QPainter sp(&sheet);
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& [name, id, set] = rows[r];
    const int y = 4 + int(r) * (H + 4);
    sp.drawImage(4, y, base);
    for (int k = 1; k <= 3; ++k) {
      ID2D1Effect e = Make(id);
      ASSERT_TRUE(e) << name;
      e->SetInput(0, pic);
      set(e, float(k));
      const QImage img = Out(e, {0, 0, W, H}).ToImage();
      // The test only checks that a picture exists. Whether it looks right is for the person
      // viewing the sheet.
      EXPECT_FALSE(img.isNull()) << name;
      // Column 0 holds the untouched picture, so the three settings start at x = 104, 204 and 304.
      sp.drawImage(4 + k * (W + 4), y, img);
    }
  }
  // Ends the painting before the sheet is saved, so everything drawn has reached the image.
  sp.end();
  const QString file = TestOutputFolder() + QStringLiteral("/custom-effects.png");
  EXPECT_TRUE(sheet.save(file)) << file.toStdString();
}
