// Frames that are one untouched full-frame clip go to the encoder as the decoder's planes, and
// frames of such a clip with others moved and scaled over it are composed from the decoded planes:
// which frames may, and that the picture is the painted one within the tolerance of the other tests.

#include <QDir>
#include <algorithm>
#include <cstring>
#include <functional>

#include "ExportFixture.h"
#include "export/UKClipLayers.h"
#include "export/UKEncoderTest.h"
#include "export/UKPlainFrame.h"
#include "media/UMFEncoderH264.h"
#include "objects/UKVideo.h"
#include "platform/media/MediaSourceReader.h"
#include "properties/UKPropFlipOpacity.h"
#include "properties/UKPropMask.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropTransition.h"
#include "tests/platform/media/MediaFixtures.h"

namespace {

constexpr int kW = 320, kH = 176, kFrames = 12;  // 400 ms at 30 fps

// What an encoder with planar input was handed, each frame as I420: the painted frames converted
// by the program's own kernel, the decoded ones as given.
struct TPlanesLog {
  std::vector<std::vector<uint8_t>> Frames;
  std::vector<bool> Decoded;
};

class TPlanesEncoder final : public TMFEncoder {
public:
  TPlanesEncoder(std::shared_ptr<TPlanesLog> ALog, bool APlanar) : FLog(std::move(ALog)) {
    FInputGuid = APlanar ? MFVideoFormat_I420 : MFVideoFormat_RGB32;
  }
  HRESULT StartEncode() override {
    IsValid = true;
    return S_OK;
  }
  HRESULT AddVideoFrame(const uint8_t* AData) override {
    std::vector<uint8_t> f(size_t(FWidth) * FHeight * 3 / 2);
    ArgbToI420(AData, FWidth, FHeight, f.data());
    Keep(std::move(f), false);
    return S_OK;
  }
  HRESULT AddVideoPlanes(const uint8_t* const APlanes[3], const int AStrides[3]) override {
    if (!TakesPlanes()) return MF_E_INVALIDREQUEST;
    const size_t w = size_t(FWidth), h = size_t(FHeight);
    std::vector<uint8_t> f(w * h * 3 / 2);
    for (size_t y = 0; y < h; ++y) std::memcpy(&f[y * w], APlanes[0] + ptrdiff_t(y) * AStrides[0], w);
    for (size_t y = 0; y < h / 2; ++y) {
      std::memcpy(&f[w * h + y * w / 2], APlanes[1] + ptrdiff_t(y) * AStrides[1], w / 2);
      std::memcpy(&f[w * h * 5 / 4 + y * w / 2], APlanes[2] + ptrdiff_t(y) * AStrides[2], w / 2);
    }
    Keep(std::move(f), true);
    return S_OK;
  }
  HRESULT AddAudioSamples(const uint8_t*, int) override { return S_OK; }
  HRESULT StopEncode() override {
    IsValid = false;
    QFile file(OutputFileName());
    return file.open(QIODevice::WriteOnly) && file.write("encoded") > 0 ? S_OK : E_FAIL;
  }

private:
  void Keep(std::vector<uint8_t> AFrame, bool ADecoded) {
    FLog->Frames.push_back(std::move(AFrame));
    FLog->Decoded.push_back(ADecoded);
  }
  std::shared_ptr<TPlanesLog> FLog;
};

class ExportPlainFrameTest : public TExportTest {
protected:
  // A clip of kW × kH whose pictures carry their frame index, coded as ffmpeg is told by AArgs
  // (BT.709 at video levels unless said otherwise).
  QString MakeClip(const QString& AName, QStringList AArgs = {}) {
    if (AArgs.isEmpty())
      AArgs = {QStringLiteral("-vf"), QStringLiteral("scale=out_color_matrix=bt709:out_range=tv"),
               QStringLiteral("-colorspace"), QStringLiteral("bt709"), QStringLiteral("-pix_fmt"),
               QStringLiteral("yuv420p")};
    const QString file = Home->File(AName);
    AArgs << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
          << QStringLiteral("veryfast") << QStringLiteral("-g") << QStringLiteral("5");
    return fixtures::MakeVideo(file, kW, kH, QStringLiteral("30"), kFrames, AArgs) ? file : QString();
  }

  // The project of the clip alone at its own size, the clip placed as the editor places it.
  std::unique_ptr<TKProject> ClipProject(const QString& AClip, TKVideo*& AVideo) {
    auto project = NewProject(kW, kH, kFrames * 1000 / 30);
    int w = 0, h = 0;
    AVideo = dynamic_cast<TKVideo*>(project->AddVideo(AClip, w, h));
    if (AVideo) {
      AVideo->SetTimeStartField(0);
      AVideo->SetTimeEnd(kFrames * 1000 / 30);
    }
    project->ExportOptions.Format = efMP4H264Software;
    project->ExportOptions.FramePS = 30;
    project->ExportOptions.Audio = false;
    return project;
  }

  std::shared_ptr<TPlanesLog> Export(TKProject& AProject, bool APlanar) {
    auto log = std::make_shared<TPlanesLog>();
    ExportHooks().CreateEncoder = [log, APlanar](int) -> std::unique_ptr<TMFEncoder> {
      return std::make_unique<TPlanesEncoder>(log, APlanar);
    };
    AProject.Exporting = true;
    ExportProjectToFile(&AProject, Progress);
    AProject.Exporting = false;
    return log;
  }
};

TKPropPlacement* PlacementOf(TKObject* AObject) {
  return AObject->Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement);
}

void Check(TKObject* AObject, TKPropertyType AKind) {
  if (TKPropBase* p = AObject->Transformations()[0].Properties->GetProperty(AKind)) p->SetChecked(true);
}

void Fade(TKPropBase* AProperty, int AMs) {
  auto* tr = dynamic_cast<TKPropTransition*>(AProperty);
  ASSERT_TRUE(tr);
  tr->SetChecked(true);
  tr->SetName(QStringLiteral("Custom"));
  tr->SetDuration(AMs);
  tr->SetFade(true);
}

// The largest difference of two I420 pictures, and their mean difference in 1/100 of a level.
void Difference(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B, int& AWorst, int& AMeanCents) {
  AWorst = 1000;
  AMeanCents = 100000;
  if (A.size() != B.size() || A.empty()) return;
  int64_t sum = 0;
  AWorst = 0;
  for (size_t i = 0; i < A.size(); ++i) {
    const int d = std::abs(int(A[i]) - int(B[i]));
    AWorst = std::max(AWorst, d);
    sum += d;
  }
  AMeanCents = int(sum * 100 / int64_t(A.size()));
}

struct TPlainCase {
  const char* Name;
  std::function<void(TKProject&, TKVideo&)> Change;
  int32_t At;  // ms
  bool Plain;
};

}  // namespace

// Every change that shows in the picture at that time sends the frame to be painted; what does not
// show there (an object at another time, a hidden one, a transition that has run) leaves it plain.
TEST_F(ExportPlainFrameTest, OnlyAnUntouchedFullFrameClipAloneIsPlain) {
  const QString clip = MakeClip(QStringLiteral("clip.mp4"));
  ASSERT_FALSE(clip.isEmpty());
  const auto later = [](TKObject* AObject) {
    AObject->SetTimeStartField(300);
    AObject->SetTimeEnd(400);
  };
  const TPlainCase cases[] = {
      {"the clip alone", [](TKProject&, TKVideo&) {}, 100, true},
      {"moved by a pixel", [](TKProject&, TKVideo& V) { PlacementOf(&V)->SetPosition({1, 0}); }, 100, false},
      {"moved by half a pixel", [](TKProject&, TKVideo& V) { PlacementOf(&V)->SetPosition({0, 0.5f}); }, 100, false},
      {"scaled", [](TKProject&, TKVideo& V) { PlacementOf(&V)->SetScale(0.5f); }, 100, false},
      {"one pixel narrower", [](TKProject&, TKVideo& V) { PlacementOf(&V)->SetSize({kW - 1, kH}); }, 100, false},
      {"turned", [](TKProject&, TKVideo& V) { PlacementOf(&V)->SetRotationZ(1); }, 100, false},
      {"turned in depth", [](TKProject&, TKVideo& V) { PlacementOf(&V)->SetRotationY(10); }, 100, false},
      {"at 99 % opacity", [](TKProject&, TKVideo& V) { PlacementOf(&V)->SetOpacity(0.99f); }, 100, false},
      {"flipped",
       [](TKProject&, TKVideo& V) {
         V.Transformations()[0].Properties->Get<TKPropFlipOpacity>(ptFlipOpacity)->SetFlipH(true);
       },
       100, false},
      {"faded by the flip's opacity",
       [](TKProject&, TKVideo& V) {
         V.Transformations()[0].Properties->Get<TKPropFlipOpacity>(ptFlipOpacity)->SetOpacity(0.5f);
       },
       100, false},
      {"a rounded mask",
       [](TKProject&, TKVideo& V) { V.Transformations()[0].Properties->Get<TKPropMask>(ptMask)->SetRoundness(0.1f); },
       100, false},
      {"an elliptic mask",
       [](TKProject&, TKVideo& V) {
         V.Transformations()[0].Properties->Get<TKPropMask>(ptMask)->SetShapeName(QStringLiteral("Ellipse"));
       },
       100, false},
      {"the mask off", [](TKProject&, TKVideo& V) { V.Transformations()[0].Properties->GetProperty(ptMask)->SetChecked(false); }, 100, true},
      {"with a background fill", [](TKProject&, TKVideo& V) { Check(&V, ptBackgroundFill); }, 100, false},
      {"zoomed and panned", [](TKProject&, TKVideo& V) { Check(&V, ptZoomAndPan); }, 100, false},
      {"chroma keyed", [](TKProject&, TKVideo& V) { Check(&V, ptChromaKey); }, 100, false},
      {"colour adjusted", [](TKProject&, TKVideo& V) { Check(&V, ptColorAdjust); }, 100, false},
      {"with its text", [](TKProject&, TKVideo& V) { Check(&V, ptText); }, 100, false},
      {"with an effect", [](TKProject&, TKVideo& V) { Check(&V, ptEffect); }, 100, false},
      {"with a border", [](TKProject&, TKVideo& V) { Check(&V, ptBackgroundBorder); }, 100, false},
      // A new clip has its shadow on: it lies under the opaque picture, whole.
      {"without its shadow",
       [](TKProject&, TKVideo& V) { V.Transformations()[0].Properties->GetProperty(ptShadow)->SetChecked(false); }, 100,
       true},
      {"with a second keyframe", [](TKProject&, TKVideo& V) { V.AddNewTransformation(300); }, 100, false},
      {"fading in now", [](TKProject&, TKVideo& V) { Fade(V.TrIn(), 200); }, 100, false},
      {"after its fade-in", [](TKProject&, TKVideo& V) { Fade(V.TrIn(), 200); }, 300, true},
      {"fading out now", [](TKProject&, TKVideo& V) { Fade(V.TrOut(), 200); }, 300, false},
      {"before its fade-out", [](TKProject&, TKVideo& V) { Fade(V.TrOut(), 200); }, 100, true},
      {"a text over it", [](TKProject& P, TKVideo&) { P.AddText(); }, 100, false},
      {"a text later", [later](TKProject& P, TKVideo&) { later(P.AddText()); }, 100, true},
      {"a text later, now", [later](TKProject& P, TKVideo&) { later(P.AddText()); }, 330, false},
      {"a hidden text", [](TKProject& P, TKVideo&) { P.AddText()->SetVisibility(false); }, 100, true},
      {"a hidden clip", [](TKProject&, TKVideo& V) { V.SetVisibility(false); }, 100, false},
      {"a blur area over it", [](TKProject& P, TKVideo&) { P.AddBlur(); }, 100, false},
      {"a hidden transition", [](TKProject& P, TKVideo&) { P.AddVideoTransition()->SetVisibility(false); }, 100,
       false},
      {"a hidden caption", [](TKProject& P, TKVideo&) { P.AddCaption()->SetVisibility(false); }, 100, false},
      {"a video action", [](TKProject& P, TKVideo&) { P.AddVideoAction(); }, 100, true},
      {"the progress bar", [](TKProject& P, TKVideo&) { P.GetProperty(ptProgressBar, true)->SetChecked(true); }, 100,
       false},
      {"a larger project", [](TKProject& P, TKVideo&) { P.SetProjectSize(kW + 16, kH); }, 100, false},
      {"past the clip's end", [](TKProject&, TKVideo& V) { V.SetTimeEnd(200); }, 300, false},
  };
  for (const TPlainCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKVideo* video = nullptr;
    auto project = ClipProject(clip, video);
    ASSERT_TRUE(video);
    c.Change(*project, *video);
    project->Exporting = true;
    project->SetTimePosition(c.At);
    EXPECT_EQ(PlainClipAt(*project, kW, kH) == video, c.Plain);
  }
  // An output of another size than the project's.
  TKVideo* video = nullptr;
  auto project = ClipProject(clip, video);
  project->SetTimePosition(100);
  EXPECT_TRUE(PlainClipAt(*project, kW, kH));
  EXPECT_FALSE(PlainClipAt(*project, kW + 16, kH));
}

// The decoded frames against the painted ones of the same project: the same pictures within the
// rounding of one conversion to 32 bits and back, every frame decoded where nothing else shows, and
// painted where a text comes in; a clip of another matrix or range is painted throughout.
TEST_F(ExportPlainFrameTest, DecodedFramesAreThePaintedPictures) {
  struct TClipCase {
    const char* Name;
    QStringList Args;
    bool TextLater;
    int Decoded;
  };
  const TClipCase cases[] = {
      {"BT.709 at video levels", {}, false, kFrames},
      {"a text over the last frames", {}, true, 9},
      {"full range",
       {QStringLiteral("-vf"), QStringLiteral("scale=out_color_matrix=bt709:out_range=pc"), QStringLiteral("-colorspace"),
        QStringLiteral("bt709"), QStringLiteral("-color_range"), QStringLiteral("pc"), QStringLiteral("-pix_fmt"),
        QStringLiteral("yuvj420p")},
       false, 0},
      {"BT.601",
       {QStringLiteral("-vf"), QStringLiteral("scale=out_color_matrix=bt601:out_range=tv"), QStringLiteral("-colorspace"),
        QStringLiteral("smpte170m"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
       false, 0},
      {"4:4:4", {QStringLiteral("-pix_fmt"), QStringLiteral("yuv444p"), QStringLiteral("-colorspace"),
                 QStringLiteral("bt709")},
       false, 0},
  };
  for (const TClipCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString clip = MakeClip(QStringLiteral("clip%1.mp4").arg(&c - cases), c.Args);
    ASSERT_FALSE(clip.isEmpty());
    TKVideo* video = nullptr;
    auto project = ClipProject(clip, video);
    ASSERT_TRUE(video);
    const auto addText = [&c](TKProject& AProject) {
      if (!c.TextLater) return;
      TKObject* text = AProject.AddText();
      text->SetTimeStartField(300);
      text->SetTimeEnd(400);
      AProject.SetTimeEnd(kFrames * 1000 / 30);
    };
    addText(*project);
    const auto decoded = Export(*project, true);
    ASSERT_FALSE(Progress.Error()) << ExportErrorText.toStdString();
    TKVideo* again = nullptr;
    auto painted = ClipProject(clip, again);
    addText(*painted);
    const auto reference = Export(*painted, false);
    ASSERT_EQ(decoded->Frames.size(), size_t(kFrames));
    ASSERT_EQ(reference->Frames.size(), size_t(kFrames));
    EXPECT_EQ(int(std::count(decoded->Decoded.begin(), decoded->Decoded.end(), true)), c.Decoded);
    for (int i = 0; i < kFrames; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(decoded->Decoded[size_t(i)], i < c.Decoded);
      int worst = 0, mean = 0;
      Difference(decoded->Frames[size_t(i)], reference->Frames[size_t(i)], worst, mean);
      // The painted frame went through 32 bits and back, by factors rounded for 16-bit arithmetic:
      // a level or two off on average, a few at most. A frame from another time, or planes mixed
      // up, is tens of levels off in the index blocks.
      EXPECT_LE(worst, 8);
      EXPECT_LE(mean, 200);
    }
  }
}

namespace {

constexpr int kSmallW = kW / 2, kSmallH = kH / 2;

// Places the object on the box of the frame with its top-left corner at AX, AY.
void Box(TKObject* AObject, float AX, float AY, float AWidth, float AHeight) {
  auto* p = PlacementOf(AObject);
  p->SetScale(1);
  p->SetSize({AWidth, AHeight});
  p->SetPosition({AX + AWidth / 2 - kW / 2.f, AY + AHeight / 2 - kH / 2.f});
}

struct TLayersCase {
  const char* Name;
  // The second clip, on top of the full-frame one and placed on the frame's top-right quarter
  // at its own size before the change.
  std::function<void(TKProject&, TKVideo& ABase, TKVideo& ATop)> Change;
  int32_t At;  // ms
  int Layers;  // 0: painted
  TKClipLayer TopBox;
};

}  // namespace

// A frame of the full-frame clip with another over it is composed from the decoded pictures when
// the one on top is only moved and scaled to whole even pixels within the frame; anything that
// turns, fades, cuts, shades or covers them, or a bottom clip that leaves some of the frame
// uncovered, sends the frame to be painted.
TEST_F(ExportPlainFrameTest, FramesOfClipsMovedAndScaledOnlyAreComposedFromTheirPictures) {
  const QString clip = MakeClip(QStringLiteral("clip.mp4"));
  const QString small = Home->File(QStringLiteral("small.mp4"));
  ASSERT_FALSE(clip.isEmpty());
  ASSERT_TRUE(fixtures::MakeVideo(small, kSmallW, kSmallH, QStringLiteral("30"), kFrames,
                                  {QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:v"),
                                   QStringLiteral("libx264")}));
  const auto flip = [](TKVideo& V) { return V.Transformations()[0].Properties->Get<TKPropFlipOpacity>(ptFlipOpacity); };
  const TKClipLayer quarter{nullptr, kSmallW, 0, kSmallW, kSmallH};
  const TLayersCase cases[] = {
      {"at its own size", [](TKProject&, TKVideo&, TKVideo&) {}, 100, 2, quarter},
      {"moved to even pixels", [](TKProject&, TKVideo&, TKVideo& T) { Box(&T, 40, 20, kSmallW, kSmallH); }, 100, 2,
       {nullptr, 40, 20, kSmallW, kSmallH}},
      {"scaled up to even pixels", [](TKProject&, TKVideo&, TKVideo& T) { Box(&T, 20, 10, 224, 124); }, 100, 2,
       {nullptr, 20, 10, 224, 124}},
      {"scaled by its scale", [](TKProject&, TKVideo&, TKVideo& T) { PlacementOf(&T)->SetScale(0.5f); }, 100, 2,
       {nullptr, 200, 22, kSmallW / 2, kSmallH / 2}},
      {"the whole frame, over the first",
       [](TKProject&, TKVideo&, TKVideo& T) { Box(&T, 0, 0, kW, kH); }, 100, 2, {nullptr, 0, 0, kW, kH}},
      {"at an odd pixel", [](TKProject&, TKVideo&, TKVideo& T) { Box(&T, 41, 20, kSmallW, kSmallH); }, 100, 0, {}},
      {"at half a pixel", [](TKProject&, TKVideo&, TKVideo& T) { Box(&T, 40, 20.5f, kSmallW, kSmallH); }, 100, 0, {}},
      {"of an odd width", [](TKProject&, TKVideo&, TKVideo& T) { Box(&T, 40, 20, kSmallW - 1, kSmallH); }, 100, 0, {}},
      {"partly outside the frame", [](TKProject&, TKVideo&, TKVideo& T) { Box(&T, kW - 100, 0, kSmallW, kSmallH); },
       100, 0, {}},
      // A position from a damaged project file, beyond what a pixel index holds.
      {"far outside the frame", [](TKProject&, TKVideo&, TKVideo& T) { PlacementOf(&T)->SetPosition({1e30f, 0}); },
       100, 0, {}},
      {"turned", [](TKProject&, TKVideo&, TKVideo& T) { PlacementOf(&T)->SetRotationZ(1); }, 100, 0, {}},
      {"half transparent", [](TKProject&, TKVideo&, TKVideo& T) { PlacementOf(&T)->SetOpacity(0.5f); }, 100, 0, {}},
      {"with its shadow",
       [](TKProject&, TKVideo&, TKVideo& T) { T.Transformations()[0].Properties->GetProperty(ptShadow)->SetChecked(true); },
       100, 0, {}},
      {"flipped", [flip](TKProject&, TKVideo&, TKVideo& T) { flip(T)->SetFlipV(true); }, 100, 0, {}},
      // Without the flip's scaling a picture is centred in its box at its own size.
      {"in a larger box, not scaled",
       [flip](TKProject&, TKVideo&, TKVideo& T) {
         flip(T)->SetScale(false);
         Box(&T, 20, 10, 224, 124);
       },
       100, 0, {}},
      {"at its own size, not scaled", [flip](TKProject&, TKVideo&, TKVideo& T) { flip(T)->SetScale(false); }, 100, 2,
       quarter},
      {"with a rounded mask",
       [](TKProject&, TKVideo&, TKVideo& T) { T.Transformations()[0].Properties->Get<TKPropMask>(ptMask)->SetRoundness(0.2f); },
       100, 0, {}},
      {"with a border", [](TKProject&, TKVideo&, TKVideo& T) { Check(&T, ptBackgroundBorder); }, 100, 0, {}},
      {"colour adjusted", [](TKProject&, TKVideo&, TKVideo& T) { Check(&T, ptColorAdjust); }, 100, 0, {}},
      {"with a second keyframe", [](TKProject&, TKVideo&, TKVideo& T) { T.AddNewTransformation(300); }, 100, 0, {}},
      {"fading in now", [](TKProject&, TKVideo&, TKVideo& T) { Fade(T.TrIn(), 200); }, 100, 0, {}},
      {"after its fade-in", [](TKProject&, TKVideo&, TKVideo& T) { Fade(T.TrIn(), 200); }, 300, 2, quarter},
      {"hidden", [](TKProject&, TKVideo&, TKVideo& T) { T.SetVisibility(false); }, 100, 1, {}},
      {"over a bottom clip that is moved",
       [](TKProject&, TKVideo& B, TKVideo&) { PlacementOf(&B)->SetPosition({2, 0}); }, 100, 0, {}},
      {"a text over both", [](TKProject& P, TKVideo&, TKVideo&) { P.AddText(); }, 100, 0, {}},
      {"under a third clip on its box",
       [&small](TKProject& P, TKVideo&, TKVideo&) {
         int w = 0, h = 0;
         TKObject* third = P.AddVideo(small, w, h);
         third->SetTimeStartField(0);
         third->SetTimeEnd(kFrames * 1000 / 30);
         third->Transformations()[0].Properties->GetProperty(ptShadow)->SetChecked(false);
         Box(third, 0, 0, kSmallW, kSmallH);
       },
       100, 3, quarter},
  };
  for (const TLayersCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKVideo* base = nullptr;
    auto project = ClipProject(clip, base);
    ASSERT_TRUE(base);
    int w = 0, h = 0;
    auto* top = dynamic_cast<TKVideo*>(project->AddVideo(small, w, h));
    ASSERT_TRUE(top);
    top->SetTimeStartField(0);
    top->SetTimeEnd(kFrames * 1000 / 30);
    top->Transformations()[0].Properties->GetProperty(ptShadow)->SetChecked(false);
    Box(top, kSmallW, 0, kSmallW, kSmallH);
    c.Change(*project, *base, *top);
    project->Exporting = true;
    project->SetTimePosition(c.At);
    std::vector<TKClipLayer> layers;
    EXPECT_EQ(ClipLayersAt(*project, kW, kH, layers), c.Layers > 0);
    ASSERT_EQ(int(layers.size()), c.Layers);
    if (c.Layers == 0) continue;
    EXPECT_EQ(layers[0].Clip, base);
    EXPECT_EQ(PlainClipAt(*project, kW, kH) == base, c.Layers == 1);
    if (c.Layers < 2) continue;
    EXPECT_EQ(layers[1].Clip, top);
    const TKClipLayer& b = layers[1];
    EXPECT_EQ(std::vector<int>({b.X, b.Y, b.Width, b.Height}),
              std::vector<int>({c.TopBox.X, c.TopBox.Y, c.TopBox.Width, c.TopBox.Height}));
  }
}

// The composed frames against the painted ones of the same project, every frame: a second clip at
// its own size, a full-size one halved, a small one enlarged by 1.4, and one of BT.601, which is
// painted throughout.
TEST_F(ExportPlainFrameTest, ComposedFramesAreThePaintedPictures) {
  const QString clip = MakeClip(QStringLiteral("clip.mp4"));
  const QString other = MakeClip(QStringLiteral("other.mp4"));
  const QString small = Home->File(QStringLiteral("small.mp4"));
  const QString bt601 = Home->File(QStringLiteral("bt601.mp4"));
  ASSERT_FALSE(clip.isEmpty());
  ASSERT_FALSE(other.isEmpty());
  const QStringList x264{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("5")};
  ASSERT_TRUE(fixtures::MakeVideo(small, kSmallW, kSmallH, QStringLiteral("30"), kFrames,
                                  QStringList{QStringLiteral("-vf"),
                                              QStringLiteral("scale=out_color_matrix=bt709:out_range=tv"),
                                              QStringLiteral("-colorspace"), QStringLiteral("bt709"),
                                              QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")} +
                                      x264));
  ASSERT_TRUE(fixtures::MakeVideo(bt601, kSmallW, kSmallH, QStringLiteral("30"), kFrames,
                                  QStringList{QStringLiteral("-vf"),
                                              QStringLiteral("scale=out_color_matrix=bt601:out_range=tv"),
                                              QStringLiteral("-colorspace"), QStringLiteral("smpte170m"),
                                              QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")} +
                                      x264));
  struct TCase {
    const char* Name;
    QString Top;
    TKClipLayer At;
    int Decoded;
  };
  const TCase cases[] = {
      {"at its own size", small, {nullptr, kSmallW, 0, kSmallW, kSmallH}, kFrames},
      {"halved", other, {nullptr, kSmallW, 0, kSmallW, kSmallH}, kFrames},
      {"enlarged by 1.4", small, {nullptr, 20, 10, 224, 124}, kFrames},
      {"BT.601", bt601, {nullptr, kSmallW, 0, kSmallW, kSmallH}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto make = [&](TKVideo*& ABase) {
      auto project = ClipProject(clip, ABase);
      int w = 0, h = 0;
      TKObject* top = project->AddVideo(c.Top, w, h);
      if (top) {
        top->SetTimeStartField(0);
        top->SetTimeEnd(kFrames * 1000 / 30);
        top->Transformations()[0].Properties->GetProperty(ptShadow)->SetChecked(false);
        Box(top, float(c.At.X), float(c.At.Y), float(c.At.Width), float(c.At.Height));
      }
      return top ? std::move(project) : nullptr;
    };
    TKVideo* base = nullptr;
    auto project = make(base);
    ASSERT_TRUE(project);
    const auto composed = Export(*project, true);
    ASSERT_FALSE(Progress.Error()) << ExportErrorText.toStdString();
    auto painted = make(base);
    ASSERT_TRUE(painted);
    const auto reference = Export(*painted, false);
    ASSERT_EQ(composed->Frames.size(), size_t(kFrames));
    ASSERT_EQ(reference->Frames.size(), size_t(kFrames));
    EXPECT_EQ(int(std::count(composed->Decoded.begin(), composed->Decoded.end(), true)), c.Decoded);
    for (int i = 0; i < kFrames; ++i) {
      SCOPED_TRACE(i);
      int worst = 0, mean = 0;
      Difference(composed->Frames[size_t(i)], reference->Frames[size_t(i)], worst, mean);
      // Scaled in 4:2:0 rather than in 32 bits: the colour at the blocks' edges blends a little
      // otherwise (up to about 20 levels there), about a level on average. A frame from another
      // time, or a box two pixels off, is some 70 levels off along the blocks' edges.
      EXPECT_LE(worst, 32);
      EXPECT_LE(mean, 200);
    }
  }
}

// The bilinear scaling of one plane: pixels sampled at their centres, the edges held, rows of
// either direction in memory.
TEST(ClipLayerScaleTest, SamplesAtPixelCentresAndHoldsTheEdges) {
  struct TScaleCase {
    const char* Name;
    std::vector<uint8_t> Source;
    int SourceWidth, SourceHeight;
    bool BottomUp;
    int Width, Height;
    std::vector<uint8_t> Expected;
  };
  const TScaleCase cases[] = {
      {"the same size, copied", {1, 2, 3, 4, 5, 6}, 3, 2, false, 3, 2, {1, 2, 3, 4, 5, 6}},
      {"halved: 2 x 2 averages, rounded", {0, 10, 100, 101, 20, 30, 200, 200}, 4, 2, false, 2, 1, {15, 150}},
      {"halved, rows bottom-up", {20, 30, 200, 200, 0, 10, 100, 101}, 4, 2, true, 2, 1, {15, 150}},
      {"doubled across: the edges held", {0, 255}, 2, 1, false, 4, 1, {0, 64, 191, 255}},
      {"doubled down", {0, 255}, 1, 2, false, 1, 4, {0, 64, 191, 255}},
      {"three to two", {0, 90, 180}, 3, 1, false, 2, 1, {23, 158}},
      // Halved one way only: the general filter, which the halving each way must agree with.
      {"halved across only", {0, 10, 100, 101}, 4, 1, false, 2, 1, {5, 101}},
      {"halved down only", {0, 10, 100, 101}, 1, 4, false, 1, 2, {5, 101}},
  };
  for (const TScaleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const uint8_t* source = c.Source.data();
    int stride = c.SourceWidth;
    if (c.BottomUp) {
      source += ptrdiff_t(c.SourceHeight - 1) * c.SourceWidth;
      stride = -stride;
    }
    std::vector<uint8_t> out(size_t(c.Width) * c.Height, 7);
    std::vector<uint16_t> row;
    std::vector<int> xs;
    ScalePlaneBilinear(source, stride, c.SourceWidth, c.SourceHeight, out.data(), c.Width, c.Width, c.Height, row, xs);
    EXPECT_EQ(out, c.Expected);
  }
}
