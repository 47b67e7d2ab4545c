#include "media/UMFEncoderH264.h"
#include "media/UMFencoderAAC.h"
#include "media/UMFencoderWMV.h"
#include "media/UVideoReaderMP4.h"
#include "platform/media/MediaOutputFile.h"
#include "tests/platform/media/MediaReadBack.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <cmath>
#include <random>

namespace {

// Opens the protected parts of an encoder to the tests.
template <class T>
struct TOpen : T {
  using T::CreateEncodingParameters;
  using T::CreateVideoInputType;
  using T::CreateVideoOutputType;
  using T::FFileNameExt;
  using T::RawBufferSizeInput;
  using T::RawBufferSizeRGB32;
};

struct TOpenEx : TMFEncoderH264Ex {
  using TMFEncoderH264Ex::FWidth16;
  using TMFEncoderH264Ex::PYUY2;
  using TMFEncoderH264Ex::RawBufferSizeInput;
};

class MFEncoderTest : public TTempHomeTest {
protected:
  QString Base(const QString& AName) const { return Home->File(AName); }
  QStringList Files() const { return QDir(Home->Path()).entryList(QDir::Files | QDir::Hidden); }
};

// Peak signal-to-noise ratio of two pictures of the same size, in dB; 99 when they are equal.
double Psnr(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
  if (A.size() != B.size() || A.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < A.size(); ++i) {
    const double d = double(A[i]) - double(B[i]);
    sum += d * d;
  }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(A.size()) / sum);
}

// Encodes AFrames synthetic frames (and a 440 Hz tone when the encoder has audio).
HRESULT Encode(TMFEncoder& AEncoder, int AFrames) {
  HRESULT hr = AEncoder.StartEncode();
  const int chunk = AEncoder.Audio() ? 44100 / AEncoder.VideoFramePS() : 0;
  for (int i = 0; i < AFrames && SUCCEEDED(hr); ++i) {
    if (AEncoder.Video()) hr = AEncoder.AddVideoFrame(SyntheticFrame(AEncoder.Width(), AEncoder.Height(), i).data());
    if (AEncoder.Audio() && SUCCEEDED(hr))
      hr = AEncoder.AddAudioFrame(reinterpret_cast<const uint8_t*>(Tone(chunk, 44100, 440, int64_t(i) * chunk).data()));
  }
  const HRESULT stopped = AEncoder.StopEncode();
  return FAILED(hr) ? hr : stopped;
}

std::vector<int64_t> GridMs(std::initializer_list<int> AFrames, int AFps) {
  std::vector<int64_t> out;
  for (int f : AFrames) out.push_back(int64_t(std::llround(f * 1000.0 / AFps)));
  return out;
}

}  // namespace

TEST(MFEncoderParams, SetParamsSizesAndExtensions) {
  TOpen<TMFEncoderH264Ex> h264;
  h264.SetParams(0, 480, 30, 80, true, 44100, 16000, QStringLiteral("/x/a"));
  EXPECT_FALSE(h264.Video());
  EXPECT_EQ(h264.OutputFileName(), QStringLiteral("/x/a.m4a"));
  TOpen<TMFEncoderMP3> mp3;
  mp3.SetParams(0, 0, 30, 80, true, 44100, 16000, QStringLiteral("speech"));
  EXPECT_EQ(mp3.OutputFileName(), QStringLiteral("speech.mp3"));
  TOpen<TMFEncoderAAC> aac;
  aac.SetParams(0, 0, 30, 0, true, 44100, 24000, QStringLiteral("mic"));
  EXPECT_EQ(aac.OutputFileName(), QStringLiteral("mic.m4a"));
  TOpen<TMFEncoderWMV> wmv;
  wmv.SetParams(640, 480, 30, 80, false, 44100, 16000, QStringLiteral("v"));
  EXPECT_EQ(wmv.OutputFileName(), QStringLiteral("v.wmv"));

  struct {
    int W, H;
    uint32_t Yuy2, Nv12, Ex;
    int Width16;
  } cases[] = {{640, 480, 614400, 460800, 614400, 640},
               {1366, 768, 2098176, 1573632, 2098176, 1376},
               {1280, 720, 1843200, 1382400, 1843200, 1280}};
  for (const auto& c : cases) {
    TOpen<TMFEncoderH264_YUY2> yuy2;
    TOpen<TMFEncoderH264_NV12> nv12;
    TOpenEx ex;
    yuy2.SetParams(c.W, c.H, 30, 80, false, 44100, 16000, QString());
    nv12.SetParams(c.W, c.H, 30, 80, false, 44100, 16000, QString());
    ex.SetParams(c.W, c.H, 30, 80, false, 44100, 16000, QString());
    EXPECT_EQ(yuy2.RawBufferSizeInput, c.Yuy2) << c.W;
    EXPECT_EQ(yuy2.RawBufferSizeRGB32, uint32_t(c.W * c.H * 4)) << c.W;
    EXPECT_EQ(nv12.RawBufferSizeInput, c.Nv12) << c.W;
    EXPECT_EQ(ex.RawBufferSizeInput, c.Ex) << c.W;
    EXPECT_EQ(ex.FWidth16, c.Width16) << c.W;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ex.PYUY2) % 16, 0u);
  }
}

TEST(MFEncoderParams, BitRatesProfilesAndEncoderParameters) {
  struct {
    int W, H, Quality;
    uint32_t Bitrate;
  } table[] = {{1920, 1080, 0, 8000000}, {1920, 1081, 0, 16000000}, {2560, 1441, 0, 35000000},
               {1280, 720, 0, 5000000},  {640, 480, 0, 2500000},    {640, 360, 0, 1000000},
               {320, 200, 80, 10000000}, {3840, 2160, 1, 10000000}};
  for (const auto& t : table) {
    TOpen<TMFEncoderH264Ex> e;
    e.SetParams(t.W, t.H, 30, t.Quality, false, 44100, 16000, QString());
    TMFMediaType type;
    ASSERT_EQ(e.CreateVideoOutputType(type), S_OK);
    EXPECT_EQ(type.GetUINT32(MF_MT_AVG_BITRATE), t.Bitrate) << t.W << "x" << t.H << " q" << t.Quality;
    EXPECT_EQ(type.GetUINT32(MF_MT_MPEG2_PROFILE), 100u);
    EXPECT_EQ(type.GetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, 9), 0u);
    EXPECT_EQ(type.GetGUID(MF_MT_SUBTYPE), MFVideoFormat_H264);
  }
  TOpen<TMFEncoderH265> hevc;
  hevc.SetParams(1280, 720, 30, 80, false, 44100, 16000, QString());
  TMFMediaType type;
  ASSERT_EQ(hevc.CreateVideoOutputType(type), S_OK);
  EXPECT_EQ(type.GetGUID(MF_MT_SUBTYPE), MFVideoFormat_HEVC);
  EXPECT_EQ(type.GetUINT32(MF_MT_MPEG2_PROFILE), 1u);
  TMFAttributes params;
  ASSERT_TRUE(hevc.CreateEncodingParameters(params));
  EXPECT_EQ(params.Count(), 3);
  EXPECT_EQ(params.GetUINT32(CODECAPI_AVEncCommonRateControlMode), 3u);
  EXPECT_EQ(params.GetUINT32(CODECAPI_AVEncCommonQuality), 80u);
  EXPECT_EQ(params.GetUINT32(CODECAPI_AVEncMPVDefaultBPictureCount, 9), 0u);

  EXPECT_EQ(WMVBitrate(1280, 720, 30, 80), 6193152u);
  EXPECT_EQ(WMVBitrate(640, 480, 30, 100), 2580480u);
  EXPECT_EQ(WMVBitrate(640, 480, 30, 0), 0u);
  // Large enough to overflow 32 bits in the product.
  EXPECT_EQ(WMVBitrate(4096, 4096, 60, 50), uint32_t(std::nearbyint(4096.0 * 4096 * 4 * 60 * 0.07 * 0.5)));
  TOpen<TMFEncoderWMV> wmv;
  wmv.SetParams(1280, 720, 30, 80, false, 44100, 16000, QString());
  ASSERT_EQ(wmv.CreateVideoOutputType(type), S_OK);
  EXPECT_EQ(type.GetUINT32(MF_MT_AVG_BITRATE), 6193152u);
  EXPECT_FALSE(wmv.CreateEncodingParameters(params));

  auto wma = [](uint32_t ARate, uint32_t AChannels) {
    TMFMediaType t;
    t.SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, ARate);
    t.SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, AChannels);
    return t;
  };
  EXPECT_EQ(SelectWMAType({wma(48000, 2), wma(44100, 1), wma(44100, 2)}), 2);
  EXPECT_EQ(SelectWMAType({wma(48000, 2), wma(44100, 1)}), 0);
  EXPECT_EQ(SelectWMAType({}), -1);
}

TEST(ArgbToYuy2, KnownColoursAndTheVectorKernelMatchesTheScalarOne) {
  alignas(16) uint8_t src[64], out[32];
  auto fill = [&](uint8_t B, uint8_t G, uint8_t R) {
    for (int i = 0; i < 16; ++i) src[i * 4] = B, src[i * 4 + 1] = G, src[i * 4 + 2] = R, src[i * 4 + 3] = 255;
  };
  struct {
    uint8_t B, G, R, Y, U, V;
  } colours[] = {{255, 255, 255, 235, 128, 128}, {0, 0, 0, 16, 128, 128}, {0, 0, 255, 61, 102, 239}};
  for (const auto& c : colours) {
    fill(c.B, c.G, c.R);
    for (auto kernel : {&ArgbToYuy2x16Scalar, &ArgbToYuy2x16SSSE3}) {
      if (kernel == &ArgbToYuy2x16SSSE3 && !ArgbToYuy2HasSSSE3()) continue;
      kernel(src, out);
      EXPECT_EQ(out[0], c.Y);
      EXPECT_EQ(out[1], c.U);
      EXPECT_EQ(out[2], c.Y);
      EXPECT_EQ(out[3], c.V);
      EXPECT_EQ(out[31], c.V);
    }
  }
  // the kernel the encoder takes on this processor (scalar without SSSE3) against the scalar one
  const auto used = ArgbToYuy2HasSSSE3() ? &ArgbToYuy2x16SSSE3 : &ArgbToYuy2x16Scalar;
  std::mt19937 random(7);
  alignas(16) uint8_t a[32], b[32];
  for (int round = 0; round < 20000; ++round) {
    for (auto& byte : src) byte = uint8_t(random());
    if (round < 256) std::fill(src, src + 64, uint8_t(round));  // the extremes of every channel too
    ArgbToYuy2x16Scalar(src, a);
    used(src, b);
    ASSERT_EQ(std::memcmp(a, b, 32), 0) << "round " << round;
  }
}

TEST(ArgbToI420, TheYuy2KernelsBytesWithTheRowPairsChromaMean) {
  std::mt19937 random(11);
  alignas(16) uint8_t rows[128], y0[16], y1[16], u[8], v[8], a[32], b[32];
  for (int round = 0; round < 20000; ++round) {
    for (auto& byte : rows) byte = uint8_t(random());
    if (round < 256) std::fill(rows, rows + 128, uint8_t(round));
    if (round >= 256 && round < 512) std::fill(rows + 64, rows + 128, uint8_t(255 - round));  // rows far apart
    ArgbToYuy2x16Scalar(rows, a);
    ArgbToYuy2x16Scalar(rows + 64, b);
    for (auto kernel : {&ArgbToI420x16Scalar, &ArgbToI420x16SSSE3}) {
      if (kernel == &ArgbToI420x16SSSE3 && !ArgbToYuy2HasSSSE3()) continue;
      kernel(rows, rows + 64, y0, y1, u, v);
      for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(y0[i], a[2 * i]) << "round " << round;
        ASSERT_EQ(y1[i], b[2 * i]) << "round " << round;
      }
      for (int j = 0; j < 8; ++j) {
        ASSERT_EQ(u[j], (a[4 * j + 1] + b[4 * j + 1] + 1) >> 1) << "round " << round;
        ASSERT_EQ(v[j], (a[4 * j + 3] + b[4 * j + 3] + 1) >> 1) << "round " << round;
      }
    }
  }
}

// The 32-pixel kernel writes what two 16-pixel ones write, byte for byte, for any pixels: the
// extremes of every channel, rows far apart, and chroma pairs across the halves of its vectors.
// Without AVX2 the encoder converts 32 pixels as two 16-pixel steps, which is what is compared then.
TEST(ArgbToI420, TheWideKernelIsTwoNarrowOnes) {
  using TWide = void (*)(const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*);
  const TWide twoNarrow = [](const uint8_t* A0, const uint8_t* A1, uint8_t* Y0, uint8_t* Y1, uint8_t* U, uint8_t* V) {
    ArgbToI420x16Scalar(A0, A1, Y0, Y1, U, V);
    ArgbToI420x16Scalar(A0 + 64, A1 + 64, Y0 + 16, Y1 + 16, U + 8, V + 8);
  };
  const TWide wide = ArgbToI420HasAVX2() ? TWide(&ArgbToI420x32AVX2) : twoNarrow;
  std::mt19937 random(13);
  uint8_t rows[256], y[2][2][32], u[2][16], v[2][16];
  for (int round = 0; round < 20000; ++round) {
    for (auto& byte : rows) byte = uint8_t(random());
    if (round < 256) std::fill(rows, rows + 256, uint8_t(round));
    if (round >= 256 && round < 512) std::fill(rows + 128, rows + 256, uint8_t(255 - round));
    // Unaligned on purpose: the planes of a part start anywhere.
    ArgbToI420x16Scalar(rows, rows + 128, y[0][0], y[0][1], u[0], v[0]);
    ArgbToI420x16Scalar(rows + 64, rows + 192, y[0][0] + 16, y[0][1] + 16, u[0] + 8, v[0] + 8);
    wide(rows, rows + 128, y[1][0], y[1][1], u[1], v[1]);
    ASSERT_EQ(std::memcmp(y[0], y[1], sizeof y[0]), 0) << "round " << round;
    ASSERT_EQ(std::memcmp(u[0], u[1], 16), 0) << "round " << round;
    ASSERT_EQ(std::memcmp(v[0], v[1], 16), 0) << "round " << round;
  }
}

// Every path converts whole pictures as plain per-pixel arithmetic says, byte for byte: widths that
// end in every remainder of the widest kernel's 64 pixels and in pairs that are no block at all,
// rows and planes that start anywhere and are wider than the picture, random pixels mixed with the
// extremes of every channel. Nothing beyond the picture is written; an odd last column and row are
// left out.
TEST(ArgbToI420, EveryPathMatchesThePlainArithmetic) {
  const auto reference = [](const uint8_t* APixel, int& AY, int& ACb, int& ACr) {
    const int b = APixel[0], g = APixel[1], r = APixel[2];
    AY = ((23 * r + 79 * g + 8 * b) >> 7) + 16;
    ACb = ((112 * b - 86 * g - 26 * r) >> 8) + 128;  // floor
    ACr = ((112 * r - 102 * g - 10 * b) >> 8) + 128;
  };
  struct TSize {
    int W, H;
  };
  const TSize sizes[] = {{2, 2}, {14, 4}, {16, 2}, {30, 6}, {64, 2}, {78, 4}, {96, 2}, {112, 4},
                         {130, 2}, {208, 6}, {1920, 4}, {1366, 2}, {17, 5}, {3, 3}};
  std::mt19937 random(17);
  for (TArgbToI420Path path :
       {TArgbToI420Path::Scalar, TArgbToI420Path::SSSE3, TArgbToI420Path::AVX2, TArgbToI420Path::AVX512}) {
    if (!ArgbToI420Has(path)) continue;
    for (const TSize& c : sizes) {
      SCOPED_TRACE(testing::Message() << "path " << int(path) << ", " << c.W << "x" << c.H);
      const int stride = c.W * 4 + 12, ys = c.W + 9, cs = c.W / 2 + 5;
      std::vector<uint8_t> src(size_t(stride) * c.H + 1);
      for (size_t i = 0; i < src.size(); i += 4) {
        const uint32_t n = random();
        const bool extreme = n % 3 == 0;
        for (size_t k = 0; k < 4 && i + k < src.size(); ++k)
          src[i + k] = extreme ? uint8_t((n >> (8 + k)) & 1 ? 255 : 0) : uint8_t(random());
      }
      const uint8_t* s = src.data() + 1;  // no alignment to rely on
      std::vector<uint8_t> y(size_t(ys) * c.H + 1, 7), u(size_t(cs) * (c.H / 2) + 1, 7), v(u);
      ArgbToI420Planes(s, stride, c.W, c.H, y.data() + 1, ys, u.data() + 1, cs, v.data() + 1, cs, path);
      const int w = c.W & ~1, h = c.H & ~1;
      for (int row = 0; row < c.H; ++row)
        for (int x = 0; x < ys; ++x) {
          int expected = 7, cb, cr;
          if (row < h && x < w) reference(s + size_t(row) * stride + x * 4, expected, cb, cr);
          ASSERT_EQ(y[1 + size_t(row) * ys + x], expected) << "luma " << x << "," << row;
        }
      for (int row = 0; row < c.H / 2; ++row)
        for (int x = 0; x < cs; ++x) {
          int eu = 7, ev = 7;
          if (x < w / 2) {
            int yy, cb[4], cr[4];
            for (int k = 0; k < 4; ++k)
              reference(s + size_t(2 * row + k / 2) * stride + (2 * x + k % 2) * 4, yy, cb[k], cr[k]);
            eu = (((cb[0] + cb[1] + 1) >> 1) + ((cb[2] + cb[3] + 1) >> 1) + 1) >> 1;
            ev = (((cr[0] + cr[1] + 1) >> 1) + ((cr[2] + cr[3] + 1) >> 1) + 1) >> 1;
          }
          ASSERT_EQ(u[1 + size_t(row) * cs + x], eu) << "U " << x << "," << row;
          ASSERT_EQ(v[1 + size_t(row) * cs + x], ev) << "V " << x << "," << row;
        }
      EXPECT_EQ(y[0], 7);
      EXPECT_EQ(u[0], 7);
      EXPECT_EQ(v[0], 7);
    }
  }
}

// A picture made of two, the screen and the part of the output drawn over it, converts to the same
// planes as the one picture they make together, into planes with rows wider than the picture, for a
// part at the edges, in the middle, the whole picture or none.
TEST(ArgbToI420, APartOverABaseIsThePictureTheyMakeTogether) {
  constexpr int W = 64, H = 12;
  const std::vector<uint8_t> base = SyntheticFrame(W, H, 1), part = SyntheticFrame(W, H, 5);
  const TI420Part cases[] = {{16, 2, 32, 4}, {0, 0, 16, 2}, {48, 10, 16, 2}, {0, 0, W, H}, {16, 4, 0, 0}};
  for (const TI420Part& c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y << " " << c.W << "x" << c.H);
    std::vector<uint8_t> together = base;
    for (int y = c.Y; y < c.Y + c.H; ++y)
      std::memcpy(&together[size_t(y * W + c.X) * 4], &part[size_t(y * W + c.X) * 4], size_t(c.W) * 4);
    std::vector<uint8_t> expected(W * H * 3 / 2);
    ArgbToI420(together.data(), W, H, expected.data());
    const int strides[3] = {W + 32, W / 2 + 16, W / 2 + 16};
    std::vector<uint8_t> y(size_t(strides[0]) * H, 7), u(size_t(strides[1]) * H / 2, 7), v(u);
    uint8_t* const planes[3] = {y.data(), u.data(), v.data()};
    ArgbToI420WithPart(base.data(), part.data(), W, H, c, planes, strides);
    for (int r = 0; r < H; ++r)
      ASSERT_EQ(std::memcmp(&y[size_t(r) * strides[0]], &expected[size_t(r) * W], W), 0) << "row " << r;
    for (int r = 0; r < H / 2; ++r) {
      ASSERT_EQ(std::memcmp(&u[size_t(r) * strides[1]], &expected[size_t(W * H + r * W / 2)], W / 2), 0) << r;
      ASSERT_EQ(std::memcmp(&v[size_t(r) * strides[2]], &expected[size_t(W * H * 5 / 4 + r * W / 2)], W / 2), 0) << r;
    }
    EXPECT_EQ(y[W], 7);  // nothing beyond the rows' width
  }
}

// Moving the part over an unchanged base converts the last part's rectangle and the new one and
// nothing else: the planes then hold what converting the whole new picture gives, and a byte
// outside both rectangles (poisoned here) is never written. Rectangles apart, overlapping, one
// inside the other, on the edges, and none old or new.
TEST(ArgbToI420, MovingThePartConvertsOnlyTheTwoRectangles) {
  constexpr int W = 80, H = 16;
  const std::vector<uint8_t> base = SyntheticFrame(W, H, 1), before = SyntheticFrame(W, H, 5),
                             after = SyntheticFrame(W, H, 9);
  struct TCase {
    const char* Name;
    TI420Part Old, New;
  };
  const TCase cases[] = {{"apart", {0, 0, 16, 4}, {48, 10, 30, 6}},  {"overlapping", {8, 2, 32, 8}, {20, 6, 32, 8}},
                         {"old inside", {20, 4, 8, 2}, {16, 2, 32, 8}}, {"new inside", {16, 2, 32, 8}, {20, 4, 8, 2}},
                         {"edges", {0, 0, W, 2}, {W - 2, H - 2, 2, 2}},  {"none new", {8, 2, 32, 8}, {0, 0, 0, 0}},
                         {"none old", {0, 0, 0, 0}, {8, 2, 32, 8}}};
  const int strides[3] = {W + 16, W / 2 + 8, W / 2 + 8};
  auto planesOf = [&](std::vector<uint8_t> (&AStore)[3]) {
    for (int i = 0; i < 3; ++i) AStore[i].assign(size_t(strides[i]) * (i ? H / 2 : H), 0);
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> want[3], got[3];
    planesOf(want);
    planesOf(got);
    uint8_t* const wp[3] = {want[0].data(), want[1].data(), want[2].data()};
    uint8_t* const gp[3] = {got[0].data(), got[1].data(), got[2].data()};
    ArgbToI420WithPart(base.data(), after.data(), W, H, c.New, wp, strides);
    ArgbToI420WithPart(base.data(), before.data(), W, H, c.Old, gp, strides);
    // Poison whatever lies outside both rectangles.
    auto inside = [&](const TI420Part& R, int x, int y) { return x >= R.X && x < R.X + R.W && y >= R.Y && y < R.Y + R.H; };
    for (int i = 0; i < 3; ++i) {
      const int s = i ? 2 : 1;
      for (size_t k = 0; k < got[i].size(); ++k) {
        const int x = int(k % size_t(strides[i])) * s, y = int(k / size_t(strides[i])) * s;
        if (!inside(c.Old, x, y) && !inside(c.New, x, y)) got[i][k] = want[i][k] = 0xEE;
      }
    }
    ArgbToI420MovePart(base.data(), after.data(), W, c.Old, c.New, gp, strides);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], want[i]) << "plane " << i;
  }
}

// A recording's frames over an unchanged screen with the pointer's part moving, told so, encode the
// same pictures as the whole pictures they make: after a part apart from the last, back to the
// screen alone, and after a part again. One encoder thread on both sides.
TEST_F(MFEncoderTest, PartsOverAnUnchangedBaseEncodeTheWholePictures) {
  constexpr int W = 320, H = 240;
  const std::vector<uint8_t> base = SyntheticFrame(W, H, 2), part = SyntheticFrame(W, H, 40);
  const TI420Part frames[] = {{16, 16, 48, 32}, {160, 100, 48, 32}, {176, 110, 48, 32}, {}, {0, 200, 64, 40}};
  std::vector<std::vector<TDecodedFrame>> decoded;
  for (bool parts : {false, true}) {
    TMFEncoderH264Ex e;
    e.PlanarInput = true;
    e.WorkerThreads = 1;
    const QString name = Base(QStringLiteral("moving%1").arg(parts));
    e.SetParams(W, H, 30, 80, false, 44100, 16000, name);
    ASSERT_EQ(e.StartEncode(), S_OK);
    bool first = true;
    for (const TI420Part& r : frames) {
      if (parts) {
        if (!first) e.NextBaseUnchanged();
        ASSERT_EQ(r.W ? e.AddVideoFrameParts(base.data(), part.data(), r.X, r.Y, r.W, r.H) : e.AddVideoFrame(base.data()),
                  S_OK);
      } else {
        std::vector<uint8_t> whole = base;
        for (int y = r.Y; y < r.Y + r.H; ++y)
          std::memcpy(&whole[size_t(y * W + r.X) * 4], &part[size_t(y * W + r.X) * 4], size_t(r.W) * 4);
        ASSERT_EQ(e.AddVideoFrame(whole.data()), S_OK);
      }
      first = false;
    }
    ASSERT_EQ(e.StopEncode(), S_OK);
    decoded.push_back(DecodeVideo(name + QStringLiteral(".mp4")));
    ASSERT_EQ(decoded.back().size(), std::size(frames));
  }
  // A part left behind or missing differs from the screen over a whole 48 x 32 block or more,
  // far below this.
  for (size_t i = 0; i < std::size(frames); ++i)
    EXPECT_GE(Psnr(decoded[0][i].BGRA, decoded[1][i].BGRA), 40.0) << "frame " << i;
}

// The export's encoder converts straight to 4:2:0 where the size allows: the video it writes
// decodes to the same pictures as through YUY2 and the writer's own 4:2:0 step. One encoder thread
// on both paths: with several, libx264 sizes each frame under the rate cap by how far the frames
// coded beside it have got, so two encodes of the same pictures may differ from the second frame on.
TEST_F(MFEncoderTest, PlanarInputWritesTheSameVideoAsThePackedPath) {
  struct TCase {
    int W, H;
    bool Planar;  // whether the size takes the planar path
  };
  const TCase cases[] = {{320, 240, true}, {336, 190, true}, {328, 240, true}, {330, 190, true}, {320, 241, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
    std::vector<std::vector<TDecodedFrame>> decoded;
    std::vector<QString> sizes;  // what each run wrote and decoded, for a failure's message
    for (bool planar : {false, true}) {
      TOpen<TMFEncoderH264Ex> e;
      e.PlanarInput = planar;
      e.WorkerThreads = 1;
      const QString name = Base(QStringLiteral("p%1").arg(planar));
      e.SetParams(c.W, c.H, 30, 80, false, 44100, 16000, name);
      TMFMediaType in;
      ASSERT_EQ(e.CreateVideoInputType(in), S_OK);
      EXPECT_EQ(in.GetGUID(MF_MT_SUBTYPE), planar && c.Planar ? MFVideoFormat_I420 : MFVideoFormat_YUY2);
      ASSERT_EQ(Encode(e, 8), S_OK);
      // libx264 names its settings in the stream: the one thread asked for is the one it used.
      const QByteArray bytes = ReadBytes(name + QStringLiteral(".mp4"));
      EXPECT_TRUE(bytes.contains(" threads=1 ") && bytes.contains(" lookahead_threads=1 "));
      int fw = 0, fh = 0;
      decoded.push_back(DecodeVideo(name + QStringLiteral(".mp4"), &fw, &fh));
      ASSERT_EQ(decoded.back().size(), 8u);
      // (4:2:0 takes even sides: an odd one gains a copy of its edge.)
      EXPECT_EQ(fw, c.W + (c.W & 1));
      EXPECT_EQ(fh, c.H + (c.H & 1));
      sizes.push_back(QStringLiteral("%1 bytes, md5 %2")
                          .arg(bytes.size())
                          .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())));
    }
    // The same pictures reach x264 both ways; on a very busy machine libx264 has been seen to write
    // one of two slightly different streams for them at these sizes (its rows' rate control), so
    // the pictures are held to a closeness that any fault of the conversion (matrix, range, planes,
    // rows) falls far short of.
    for (size_t i = 0; i < 8; ++i)
      EXPECT_GE(Psnr(decoded[0][i].BGRA, decoded[1][i].BGRA), 40.0)
          << "frame " << i << "; packed: " << sizes[0].toStdString() << "; planar: " << sizes[1].toStdString();
  }
}

TEST_F(MFEncoderTest, H264WithAacReadsBackOnTheFrameGrid) {
  TMFEncoderH264Ex e;
  e.SetParams(320, 240, 30, 80, true, 44100, 16000, Base(QStringLiteral("clip")));
  ASSERT_EQ(e.StartEncode(), S_OK);
  ASSERT_TRUE(e.IsValid);
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(e.AddVideoFrame(SyntheticFrame(320, 240, i).data()), S_OK);
    ASSERT_EQ(e.AddAudioFrame(reinterpret_cast<const uint8_t*>(Tone(1470, 44100, 440, i * 1470LL).data())), S_OK);
    EXPECT_EQ(e.SampleVideoStart(), std::llround((i + 1) * 1e7 / 30));
    EXPECT_EQ(e.SampleaudioStartMS(), std::llround((i + 1) * 1e7 / 30) / 10000);
  }
  EXPECT_GT(e.GetVideoCompressedSize(), 0u);
  EXPECT_GT(e.GetAudioCompressedSize(), 0u);
  ASSERT_EQ(e.StopEncode(), S_OK);
  EXPECT_EQ(Files(), QStringList{QStringLiteral("clip.mp4")});

  const TProbe p = ProbeMedia(Base(QStringLiteral("clip.mp4")));
  ASSERT_TRUE(p.Ok && p.Video() && p.Audio());
  EXPECT_EQ(p.Video()->Codec, QStringLiteral("h264"));
  EXPECT_EQ(p.Video()->Profile, FF_PROFILE_H264_HIGH);
  EXPECT_EQ(p.Video()->MaxBFrames, 0);
  EXPECT_EQ(p.Video()->Packets, 60);
  std::vector<int64_t> grid;
  for (int i = 0; i < 60; ++i) grid.push_back(std::llround(i * 1000.0 / 30));
  EXPECT_EQ(p.Video()->PtsMs, grid);
  EXPECT_NEAR(p.Video()->DurationS, 2.0, 0.005);
  EXPECT_EQ(p.Audio()->Codec, QStringLiteral("aac"));
  EXPECT_EQ(p.Audio()->Channels, 2);
  EXPECT_NEAR(p.Audio()->DurationS, 2.0, 0.03);
  const auto frames = DecodeVideo(Base(QStringLiteral("clip.mp4")));
  ASSERT_EQ(frames.size(), 60u);
  for (int i : {0, 29, 59})
    EXPECT_GT(PsnrBGRA(frames[size_t(i)].BGRA.data(), SyntheticFrame(320, 240, i).data(), 320, 240), 33.0) << i;
  const auto audio = DecodeAudio(Base(QStringLiteral("clip.mp4")));
  EXPECT_NEAR(ToneFrequency(audio, 44100, 4410, 80000), 440, 5);
}

TEST_F(MFEncoderTest, VariableFrameRateWritesChangesAndRepeatsTheLast) {
  TMFEncoderH264Ex e;
  e.UseVFR = true;
  e.SetParams(160, 120, 30, 80, false, 44100, 16000, Base(QStringLiteral("vfr")));
  ASSERT_EQ(e.StartEncode(), S_OK);
  const auto a = SyntheticFrame(160, 120, 0), b = SyntheticFrame(160, 120, 9);
  for (const auto* f : {&a, &a, &a, &b}) ASSERT_EQ(e.AddVideoFrame(f->data()), S_OK);
  TMFSinkWriterStatistics s;
  e.GetVideoStatistics(s);
  EXPECT_EQ(s.qwNumStreamTicksReceived, 2u);
  EXPECT_EQ(s.qwNumSamplesReceived, 2u);
  ASSERT_EQ(e.StopEncode(), S_OK);
  const TProbe p = ProbeMedia(Base(QStringLiteral("vfr.mp4")));
  ASSERT_TRUE(p.Video());
  EXPECT_EQ(p.Video()->PtsMs, GridMs({0, 3, 4}, 30));
  EXPECT_NEAR(p.Video()->DurationS, 5 / 30.0, 0.002);

  // Without variable frame rate a missing frame only moves the clock on.
  TMFEncoderH264Ex c;
  c.SetParams(160, 120, 30, 80, false, 44100, 16000, Base(QStringLiteral("cfr")));
  ASSERT_EQ(c.StartEncode(), S_OK);
  ASSERT_EQ(c.AddVideoFrame(a.data()), S_OK);
  ASSERT_EQ(c.AddVideoFrame(nullptr), S_OK);
  ASSERT_EQ(c.AddVideoFrame(nullptr), S_OK);
  EXPECT_EQ(c.SampleVideoStartMS(), 100);
  ASSERT_EQ(c.AddVideoFrame(b.data()), S_OK);
  c.GetVideoStatistics(s);
  EXPECT_EQ(s.qwNumStreamTicksReceived, 0u);
  ASSERT_EQ(c.StopEncode(), S_OK);
  EXPECT_EQ(ProbeMedia(Base(QStringLiteral("cfr.mp4"))).Video()->PtsMs, GridMs({0, 3}, 30));
}

// A repeated frame shows the last picture written. It is encoded again only once 100 ms have
// passed since the last sample; between, the last sample lasts on, and a run of repeats at the end
// is written once at its last frame. Players (libavcodec) and our own reader see every frame at
// its time; odd sides keep their padded edge. Before any picture a repeat only moves the clock on.
TEST_F(MFEncoderTest, RepeatedFramesShowTheLastPictureAndAreEncodedAgainOnlyNowAndThen) {
  for (const auto& [w, h] : {std::pair{160, 120}, std::pair{161, 119}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    TMFEncoderH264Ex e;
    const QString name = QStringLiteral("repeat%1").arg(w);
    e.SetParams(w, h, 30, 80, false, 44100, 16000, Base(name));
    ASSERT_EQ(e.StartEncode(), S_OK);
    const auto a = SyntheticFrame(w, h, 0), b = SyntheticFrame(w, h, 9);
    // frames 0 (a), 1 to 7 (repeats), 8 (b), 9 (a repeat)
    ASSERT_EQ(e.AddVideoFrame(a.data()), S_OK);
    for (int i = 1; i <= 7; ++i) ASSERT_EQ(e.RepeatVideoFrame(), S_OK) << i;
    ASSERT_EQ(e.AddVideoFrame(b.data()), S_OK);
    ASSERT_EQ(e.RepeatVideoFrame(), S_OK);
    EXPECT_EQ(e.SampleVideoStartMS(), 333);
    TMFSinkWriterStatistics s;
    e.GetVideoStatistics(s);
    EXPECT_EQ(s.qwNumSamplesReceived, 4u);  // a, the repeats at 100 and 200 ms, b
    ASSERT_EQ(e.StopEncode(), S_OK);
    const QString file = Base(name + QStringLiteral(".mp4"));
    const TProbe p = ProbeMedia(file);
    ASSERT_TRUE(p.Video());
    EXPECT_EQ(p.Video()->PtsMs, GridMs({0, 3, 6, 8, 9}, 30));
    EXPECT_NEAR(p.Video()->DurationS, 10 / 30.0, 0.002);
    int dw = 0, dh = 0;
    const auto frames = DecodeVideo(file, &dw, &dh);
    ASSERT_EQ(frames.size(), 5u);
    const std::vector<uint8_t>* shown[] = {&a, &a, &a, &b, &b};
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_GT(PsnrBGRA(frames[i].BGRA.data(), shown[i]->data(), w, h, dw * 4), 30.0) << i;
      // The same picture encoded again decodes to the same pixels as the first time.
      if (i == 1 || i == 2 || i == 4) {
        EXPECT_GT(PsnrBGRA(frames[i].BGRA.data(), frames[i - 1].BGRA.data(), w, h, dw * 4, dw * 4), 45.0) << i;
      }
    }
    TVideoReaderMP4 reader;
    reader.OpenFile(file, 0, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
    ASSERT_TRUE(reader.IsValid());
    EXPECT_NEAR(reader.DurationMs(), 333, 2);
    std::vector<uint8_t> picture(size_t(reader.Width()) * reader.Height() * 4);
    const struct {
      int Ms;
      const std::vector<uint8_t>* Shown;
    } times[] = {{10, &a}, {50, &a}, {150, &a}, {260, &a}, {272, &b}, {320, &b}};
    for (const auto& t : times) {
      reader.GetFrame(MF_SOURCE_READER_FIRST_VIDEO_STREAM, t.Ms, picture.data());
      EXPECT_GT(PsnrBGRA(picture.data(), t.Shown->data(), w, h, reader.Width() * 4), 30.0) << t.Ms << " ms";
    }
  }
  // Before any picture there is nothing to repeat: the clock moves on, nothing is written.
  TMFEncoderH264Ex e;
  e.SetParams(160, 120, 30, 80, false, 44100, 16000, Base(QStringLiteral("early")));
  ASSERT_EQ(e.StartEncode(), S_OK);
  ASSERT_EQ(e.RepeatVideoFrame(), S_OK);
  EXPECT_EQ(e.SampleVideoStartMS(), 33);
  TMFSinkWriterStatistics s;
  e.GetVideoStatistics(s);
  EXPECT_EQ(s.qwNumSamplesReceived, 0u);
  e.StopEncode();
}

TEST_F(MFEncoderTest, AudioAtRatesThatAreNoMultipleOfTheFrameRateDoesNotDrift) {
  TMFEncoderH264Ex e;
  e.SetParams(160, 120, 24, 80, true, 44100, 16000, Base(QStringLiteral("film")));
  ASSERT_EQ(e.StartEncode(), S_OK);
  for (int i = 0; i < 48; ++i) {
    ASSERT_EQ(e.AddVideoFrame(SyntheticFrame(160, 120, i).data()), S_OK);
    ASSERT_EQ(e.AddAudioFrame(reinterpret_cast<const uint8_t*>(Tone(1837, 44100, 1000, i * 1837LL).data())), S_OK);
    // The next chunk starts where the samples written so far end.
    EXPECT_EQ(e.SampleaudioStartMS(), std::llround((i + 1) * 1837 * 1e7 / 44100) / 10000);
  }
  ASSERT_EQ(e.StopEncode(), S_OK);
  const QString file = Base(QStringLiteral("film.mp4"));
  EXPECT_NEAR(ProbeMedia(file).Audio()->DurationS, 48 * 1837 / 44100.0, 0.03);
  const auto audio = DecodeAudio(file);
  EXPECT_NEAR(double(audio.size() / 2), 48 * 1837, 1100);
  // One unbroken tone: no gap or jump at the chunk boundaries.
  EXPECT_NEAR(ToneFrequency(audio, 44100, 2048, 86000), 1000, 3);
  EXPECT_GT(Rms(audio, 40000, 44000), 7000);
}

TEST_F(MFEncoderTest, EveryFormatReadsBack) {
  struct TCase {
    const char* Name;
    std::unique_ptr<TMFEncoder> Encoder;
    int W, H;
    bool Audio;
    const char* Format;
    const char* VideoCodec;
    const char* AudioCodec;
    double MinPsnr;
  };
  std::vector<TCase> cases;
  cases.push_back({"hevc", std::make_unique<TMFEncoderH265>(), 320, 240, true, "mov,mp4,m4a,3gp,3g2,mj2", "hevc", "aac", 33});
  cases.push_back({"wmv", std::make_unique<TMFEncoderWMV>(), 320, 240, true, "asf", "wmv2", "wmav2", 28});
  cases.push_back({"wide", std::make_unique<TMFEncoderH264Ex>(), 1366, 768, false, "mov,mp4,m4a,3gp,3g2,mj2", "h264", "", 33});
  cases.push_back({"odd", std::make_unique<TMFEncoderH264Ex>(), 161, 91, false, "mov,mp4,m4a,3gp,3g2,mj2", "h264", "", 30});
  cases.push_back({"wmvodd", std::make_unique<TMFEncoderWMV>(), 161, 91, false, "asf", "wmv2", "", 24});
  cases.push_back({"hevcodd", std::make_unique<TMFEncoderH265>(), 161, 91, false, "mov,mp4,m4a,3gp,3g2,mj2", "hevc", "", 30});
  cases.push_back({"m4a", std::make_unique<TMFEncoderAAC>(), 0, 0, true, "mov,mp4,m4a,3gp,3g2,mj2", "", "aac", 0});
  cases.push_back({"mp3", std::make_unique<TMFEncoderMP3>(), 0, 0, true, "mp3", "", "mp3", 0});
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMFEncoder& e = *c.Encoder;
    e.SetParams(c.W, c.H, 30, 80, c.Audio, 44100, 16000, Base(QString::fromLatin1(c.Name)));
    ASSERT_EQ(Encode(e, 30), S_OK) << e.ErrorText().toStdString();
    const QString file = e.OutputFileName();
    const TProbe p = ProbeMedia(file);
    ASSERT_TRUE(p.Ok);
    EXPECT_EQ(p.Format, QString::fromLatin1(c.Format));
    if (c.W > 0) {
      ASSERT_TRUE(p.Video());
      EXPECT_EQ(p.Video()->Codec, QString::fromLatin1(c.VideoCodec));
      EXPECT_EQ(p.Video()->Packets, 30);
      if (QLatin1String(c.VideoCodec) == QLatin1String("hevc")) {
        EXPECT_EQ(p.Video()->Profile, FF_PROFILE_HEVC_MAIN);
      }
      int w = 0, h = 0;
      const auto frames = DecodeVideo(file, &w, &h);
      ASSERT_EQ(frames.size(), 30u);
      EXPECT_EQ(w, c.W + (c.W & 1));
      EXPECT_EQ(h, c.H + (c.H & 1));
      for (int i : {0, 15, 29})
        EXPECT_GT(PsnrBGRA(frames[size_t(i)].BGRA.data(), SyntheticFrame(c.W, c.H, i).data(), c.W, c.H, w * 4),
                  c.MinPsnr)
            << "frame " << i;
    } else {
      EXPECT_FALSE(p.Video());
    }
    if (c.Audio) {
      ASSERT_TRUE(p.Audio());
      EXPECT_EQ(p.Audio()->Codec, QString::fromLatin1(c.AudioCodec));
      EXPECT_NEAR(p.Audio()->DurationS, 1.0, 0.06);
      const auto audio = DecodeAudio(file);
      EXPECT_NEAR(ToneFrequency(audio, 44100, 4410, 40000), 440, 5);
      EXPECT_GT(Rms(audio, 4410, 40000), 6000);
    }
  }
  EXPECT_EQ(Files().size(), cases.size());
}

TEST_F(MFEncoderTest, OddSizesEncodeTheSameEveryTime) {
  // Every byte the encoder sees is defined: the same frame gives the same file. One frame, as the
  // threads of libx264 may share out the bits of several frames by timing under its rate cap.
  auto twice = [&](auto AMake, int AWidth, int AHeight, const std::vector<uint8_t>& AFrame) {
    QByteArray files[2];
    for (int run = 0; run < 2; ++run) {
      auto e = AMake();
      e->SetParams(AWidth, AHeight, 30, 80, false, 44100, 16000, Base(QStringLiteral("same%1").arg(run)));
      EXPECT_EQ(e->StartEncode(), S_OK);
      EXPECT_EQ(e->AddVideoFrame(AFrame.data()), S_OK);
      EXPECT_EQ(e->StopEncode(), S_OK);
      files[run] = ReadBytes(e->OutputFileName());
    }
    return !files[0].isEmpty() && files[0] == files[1];
  };
  const auto odd = SyntheticFrame(161, 91, 4);
  EXPECT_TRUE(twice([] { return std::make_unique<TMFEncoderH264Ex>(); }, 161, 91, odd));
  EXPECT_TRUE(twice([] { return std::make_unique<TMFEncoderWMV>(); }, 161, 91, odd));
  std::vector<uint8_t> camera(160 * 91 * 2);
  for (size_t i = 0; i < camera.size(); ++i) camera[i] = uint8_t(i % 2 ? 128 + (i / 4) % 50 : 40 + (i / 2) % 180);
  EXPECT_TRUE(twice([] { return std::make_unique<TMFEncoderH264_YUY2>(); }, 160, 91, camera));
}

TEST_F(MFEncoderTest, StoppingWithoutFramesGivesAValidEmptyFile) {
  for (const bool vfr : {false, true}) {
    TMFEncoderH264Ex e;
    e.UseVFR = vfr;
    e.SetParams(64, 64, 30, 80, false, 44100, 16000, Base(vfr ? QStringLiteral("v") : QStringLiteral("c")));
    ASSERT_EQ(e.StartEncode(), S_OK);
    ASSERT_EQ(e.StopEncode(), S_OK);
    const TProbe p = ProbeMedia(e.OutputFileName());
    ASSERT_TRUE(p.Ok) << vfr;
    EXPECT_TRUE(!p.Video() || p.Video()->Packets == 0);
    EXPECT_TRUE(DecodeVideo(e.OutputFileName()).empty());
  }
}

TEST_F(MFEncoderTest, CallsOutOfOrderAndBadParametersAreRefused) {
  TMFEncoderH264Ex e;
  e.SetParams(64, 64, 30, 80, true, 44100, 16000, Base(QStringLiteral("x")));
  const auto frame = SyntheticFrame(64, 64, 0);
  EXPECT_EQ(e.AddVideoFrame(frame.data()), S_FALSE);
  EXPECT_EQ(e.AddAudioFrame(frame.data()), S_FALSE);
  EXPECT_EQ(e.StopEncode(), S_FALSE);
  // No frame rate: refused, never divided by.
  e.SetParams(64, 64, 0, 80, true, 44100, 16000, Base(QStringLiteral("x")));
  EXPECT_EQ(e.StartEncode(), E_INVALIDARG);
  EXPECT_FALSE(e.IsValid);
  // A folder that is not there.
  e.SetParams(64, 64, 30, 80, false, 44100, 16000, Base(QStringLiteral("none/x")));
  EXPECT_TRUE(FAILED(e.StartEncode()));
  EXPECT_FALSE(e.IsValid);
  EXPECT_FALSE(e.ErrorText().isEmpty());
  EXPECT_EQ(e.AddVideoFrame(frame.data()), S_FALSE);
  EXPECT_EQ(e.StopEncode(), S_FALSE);
  EXPECT_TRUE(Files().isEmpty());
}

TEST_F(MFEncoderTest, AFullDiskDuringAnEncodeIsAFailureAndKeepsTheOlderFile) {
  const QString file = Base(QStringLiteral("out.mp4"));
  ASSERT_TRUE(WriteBytes(file, QByteArray("older export")));
  SetMediaWriteFaultForTests(QStringLiteral("out.mp4"), 30000);
  TMFEncoderH264Ex e;
  e.SetParams(320, 240, 30, 100, true, 44100, 16000, Base(QStringLiteral("out")));
  const HRESULT hr = Encode(e, 60);
  SetMediaWriteFaultForTests(QString(), 0);
  EXPECT_EQ(hr, E_DISK_FULL);
  EXPECT_TRUE(e.ErrorText().contains(QStringLiteral("No space left"))) << e.ErrorText().toStdString();
  EXPECT_EQ(ReadBytes(file), QByteArray("older export"));
  EXPECT_EQ(Files(), QStringList{QStringLiteral("out.mp4")});
}

TEST_F(MFEncoderTest, TestEncodeTriesTheEncodersAndLeavesNothing) {
  const QString base = Base(QStringLiteral("test"));
  TMFEncoderH264Ex h264, h264hw;
  TMFEncoderH265 h265;
  TMFEncoderWMV wmv;
  h264hw.UseHardware = true;  // no hardware encoder here: the software one serves
  for (TMFEncoder* e : std::initializer_list<TMFEncoder*>{&h264, &h264hw, &h265, &wmv}) {
    e->SetParams(640, 480, 30, 80, false, 44100, 96, base);
    EXPECT_EQ(e->TestEncode(), S_OK) << e->OutputFileName().toStdString() << " " << e->ErrorText().toStdString();
    EXPECT_FALSE(e->IsValid);
  }
  EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
  h264.SetParams(640, 480, 30, 80, false, 44100, 96, Base(QStringLiteral("none/test")));
  EXPECT_TRUE(FAILED(h264.TestEncode()));
}
