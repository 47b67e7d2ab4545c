#include "objects/UKMediaSound.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "media/UAudioPlayer.h"
#include "media/UAudioReader.h"
#include "media/UAudioWaveForm.h"
#include "media/UKAudioExporter.h"
#include "model/UKPaintModels.h"
#include "properties/UKPropAudio.h"

namespace {

// Frames of 1/30 s, as the mixdown counts.
int64_t ToFrame(int64_t AMs) { return AMs * 30 / 1000; }

uint32_t ToUnsigned(int64_t AValue) { return uint32_t(std::clamp<int64_t>(AValue, 0, UINT32_MAX)); }

}  // namespace

const TKSoundLevels* SoundLevels(const TKPropBase* AAudio, TKSoundLevels& AStore) {
  const auto* audio = dynamic_cast<const TKPropAudio*>(AAudio);
  if (!audio) return nullptr;
  AStore = {audio->FadeIN(), audio->Volume(), audio->FadeOUT()};
  return &AStore;
}

TKMediaSound::TKMediaSound() = default;
TKMediaSound::~TKMediaSound() { Close(); }

bool TKMediaSound::Open(const QString& APath) {
  Close();
  try {
    FReader = std::make_unique<TAudioReader>();
    if (FReader->OpenFile(APath, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM) && FReader->SetFormat(44100, 2, 16)) {
      FPath = APath;
      return true;
    }
  } catch (const std::exception&) {
  }
  Close();
  return false;
}

void TKMediaSound::Close() {
  // The player and the waveform end their threads before the reader goes.
  FPlayer.reset();
  FWaveForm.reset();
  FReader.reset();
  FPath.clear();
  FPlayerPosition = 0;
}

TAudioPlayer* TKMediaSound::Player() const {
  if (FPlayer || !FReader) return FPlayer.get();
  try {
    auto player = std::make_unique<TAudioPlayer>();
    player->SetFile(FPath, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM);
    if (FPlayerPosition != 0) player->SetPosition(FPlayerPosition);
    FPlayer = std::move(player);
  } catch (const std::exception&) {
  }
  return FPlayer.get();
}

void TKMediaSound::SetPlayerPosition(int64_t AMs) {
  FPlayerPosition = AMs;
  if (FPlayer) FPlayer->SetPosition(AMs);
}

TAudioWaveForm* TKMediaSound::WaveForm() const {
  if (FWaveForm || !FReader) return FWaveForm.get();
  try {
    auto wave = std::make_unique<TAudioWaveForm>();
    // The first paint asks for the peaks; the bar shows them once the thread has read them all.
    wave->SetOnAudioUpdateWaveProc([] {
      if (EditorView.RepaintTimeline) EditorView.RepaintTimeline();
    });
    wave->SetFile(FPath, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM);
    FWaveForm = std::move(wave);
  } catch (const std::exception&) {
  }
  return FWaveForm.get();
}

namespace {

// A fade of the project file in frames at AFramesPS, from 0 up to ALimit: the file may hold any
// float, and one beyond the range of an integer must not be converted as it stands.
int64_t FadeFrames(float AFadeMs, int AFramesPS, int64_t ALimit) {
  return std::clamp<int64_t>(Trunc(double(AFadeMs) * AFramesPS / 1000), 0, std::max<int64_t>(ALimit, 0));
}

}  // namespace

void AddClipSound(TKAudioExporter* AExporter, TAudioReader* AReader, const TKClipSpan& ASpan,
                  const TKSoundLevels* ALevels) {
  if (!AExporter || !AReader) return;
  AReader->SetPosition(ASpan.MediaStart);
  const int64_t begin = ToFrame(ASpan.TimeStart);
  const int64_t end = ToFrame(std::min<int64_t>(ASpan.MediaEndOnTimeline(), ASpan.TimeEnd));
  int64_t fadeInEnd = begin, fadeOutStart = end;
  float volume = 1;
  if (ALevels) {
    fadeInEnd = begin + FadeFrames(ALevels->FadeIN, 30, end - begin);
    fadeOutStart = end - FadeFrames(ALevels->FadeOUT, 30, end - begin);
    volume = ALevels->Volume;
  }
  if (end < begin) return;
  AExporter->AddSound(AReader, ToUnsigned(begin), ToUnsigned(end), ToUnsigned(fadeInEnd), ToUnsigned(fadeOutStart),
                      volume);
}

void PrepareClipPlayer(TKMediaSound& ASound, const TKClipSpan& ASpan, int AValue, int64_t ALastTime) {
  if (!ASound.Reader()) return;
  if (AValue <= ASpan.TimeStart)
    ASound.SetPlayerPosition(ASpan.MediaStart);
  else if (AValue <= ALastTime)
    ASound.SetPlayerPosition(int64_t(AValue) - ASpan.TimeStart + ASpan.MediaStart);
}

float PreviewVolume(const TKSoundLevels& ALevels, const TKClipSpan& ASpan, int32_t APosition, int64_t AFadeOutEnd) {
  double v = ALevels.Volume;
  const double e = double(APosition) - ASpan.TimeStart;
  const double r = double(AFadeOutEnd) - APosition;
  if (ALevels.FadeIN > 0 && ALevels.FadeIN > e)
    v = v * e / ALevels.FadeIN;
  else if (ALevels.FadeOUT > 0 && ALevels.FadeOUT > r)
    v = v * r / ALevels.FadeOUT;
  // Outside the clip the fades would turn negative: silence, not an inverted signal.
  return float(std::max(v, 0.0));
}

int32_t TimelinePlayHead(int32_t AFallback) {
  return EditorView.Timeline ? EditorView.Timeline->PlayHead : AFallback;
}

std::vector<D2D1_POINT_2F> WaveFormOutline(const std::vector<uint8_t>& APeaks, const TD2D_RECT_F& ABar,
                                           const TKClipSpan& ASpan, const TKSoundLevels* ALevels, int APixelPF,
                                           bool AToBarEnd) {
  std::vector<D2D1_POINT_2F> points;
  const int64_t n = int64_t(APeaks.size());
  if (n <= 0) return points;
  const float left = ABar.left + 1, right = ABar.right - 1;
  const float top = ABar.top + 3, bottom = ABar.bottom - 3;
  const float height = bottom - top + 1;
  int64_t fadeIn = 0, fadeOut = 0;
  double volume = 1;
  if (ALevels) {
    // The slope of a fade longer than the clip still counts: only the integer range bounds it.
    fadeIn = FadeFrames(ALevels->FadeIN, 60, INT32_MAX);
    fadeOut = FadeFrames(ALevels->FadeOUT, 60, INT32_MAX);
    volume = ALevels->Volume;
  }
  // Peaks first .. last - 1 are drawn, so last may be the count of peaks itself.
  auto clampIndex = [](int64_t AValue, int64_t AMax) { return std::max<int64_t>(0, std::min<int64_t>(AValue, AMax)); };
  const int64_t first = clampIndex(int64_t(std::trunc(double(ASpan.MediaStart) * 60 / 1000)), n - 1);
  int64_t last = int64_t(std::trunc(double(ASpan.MediaEnd) * 60 / 1000));
  if (int64_t(ASpan.TimeEnd) < ASpan.MediaEndOnTimeline())
    last = int64_t(std::trunc(double(int64_t(ASpan.MediaStart) + ASpan.TimeEnd - ASpan.TimeStart) * 60 / 1000));
  last = std::max(clampIndex(last, n), first);
  const int64_t count = last - first;
  // A peak is half a 30 fps frame; the coarse zoom (0) shows a second in a pixel.
  const double step = APixelPF <= 0 ? 1.0 / 60 : double(APixelPF) / 2;

  points.reserve(size_t(count) + 4);
  points.push_back({left, bottom});
  for (int64_t i = 0; i < count; ++i) {
    double f = volume;
    if (fadeIn > 0 && i < fadeIn)
      f = volume * double(i) / double(fadeIn);
    else if (fadeOut > 0 && i > count - fadeOut)
      f = volume * double(count - i) / double(fadeOut);
    const double a = f * height * APeaks[size_t(first + i)] / 200;
    points.push_back({float(left + double(i) * step), float(bottom - a)});
  }
  // The last peak holds its height to its own end, where the sound ends on the bar.
  if (count > 0) {
    const float end = std::min(float(left + double(count) * step), right);
    points.push_back({end, points.back().y});
    points.push_back({end, bottom});
  }
  if (AToBarEnd) points.push_back({right, bottom});
  return points;
}

ID2D1PathGeometry PaintClipWaveForm(const TAudioWaveForm* AWaveForm, const TD2D_RECT_F& ABar, const TKClipSpan& ASpan,
                                    const TKSoundLevels* ALevels, bool AToBarEnd, bool AWaveBrush) {
  if (!AWaveForm || AWaveForm->Count() <= 0 || !D2DFactory) return nullptr;
  const TKTimelineView* timeline = EditorView.Timeline;
  const std::vector<D2D1_POINT_2F> points =
      WaveFormOutline(AWaveForm->Data(), ABar, ASpan, ALevels, timeline ? timeline->PixelPF : 0, AToBarEnd);
  if (points.empty()) return nullptr;
  ID2D1PathGeometry path = D2DFactory->CreatePathGeometry();
  if (!path) return nullptr;
  ID2D1GeometrySink sink = path->Open();
  sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  sink->BeginFigure(points[0], D2D1_FIGURE_BEGIN_FILLED);
  sink->AddLines(points.data() + 1, uint32_t(points.size() - 1));
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  sink->Close();
  if (D2DContext && timeline) {
    const ID2D1Brush brush = AWaveBrush ? ID2D1Brush(timeline->m_brush_wave) : ID2D1Brush(timeline->m_brush_back);
    if (brush) D2DContext->FillGeometry(path, brush);
  }
  return path;
}
