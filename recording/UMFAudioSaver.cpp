// The saver thread of the audio recorder: the ring into an AAC file.
#include <algorithm>
#include <chrono>

#include "media/UMFApi.h"
#include "media/UMFencoderAAC.h"
#include "platform/audio/AudioMessage.h"
#include "recording/UCircleBuffer.h"
#include "recording/UKRecordingFailure.h"
#include "recording/UMFAudioRecorder.h"

namespace {

QString Digit(bool AValue) { return AValue ? QStringLiteral("1") : QStringLiteral("0"); }

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TMFAudioSaver::TMFAudioSaver(TCircleBufferThread* AAudioBuffer, const QString& AFileName, int AAudioFramePS,
                             int AAudioBytesPS, QObject* AHWin)
    : FFileName(AFileName),
      FAudioBuffer(AAudioBuffer),
      FHWin(AHWin),
      FAudioFramePS(AAudioFramePS),
      FAudioBytesPS(AAudioBytesPS) {}

TMFAudioSaver::~TMFAudioSaver() {
  Terminate();
  WaitFor();
}

QString TMFAudioSaver::GetStatus() const {
  QString s = Digit(Started()) + Digit(Terminated()) + Digit(Finished()) + QString::number(m_status.load());
  const int32_t hr = m_hr.load();
  if (hr != 0)
    s += QStringLiteral("%1").arg(uint32_t(hr), 8, 16, QLatin1Char('0')).toUpper() + QLatin1Char('-') +
         QString::number(m_step.load());
  return s;
}

void TMFAudioSaver::Fail(int32_t AResult, int AStep) {
  if (AResult >= 0 || m_hr.load() != 0) return;
  m_hr = AResult;
  m_step = AStep;
}

void TMFAudioSaver::Drain(std::vector<uint8_t>& AChunk, bool AAll) {
  const int chunk = int(AChunk.size());
  if (!FAudioBuffer || chunk == 0) return;
  for (;;) {
    const int waiting = FAudioBuffer->CanReadCount();
    if (AAll ? waiting < chunk : waiting <= chunk) return;
    if (!FEncoder) {
      m_status = 3;
      FEncoder = std::make_unique<TMFEncoderAAC>();
      FEncoder->UseFragments = true;
      FEncoder->SetParams(0, 0, 30, 0, true, FAudioFramePS, FAudioBytesPS, FFileName);
      Fail(FEncoder->StartEncode(), 1);
    }
    m_status = 4;
    if (FAudioBuffer->Read(AChunk.data(), chunk) != chunk) return;
    m_status = 5;
    // A file that could not take a chunk takes nothing more: it keeps what it holds, and the owner
    // hears of it at once. The ring is still emptied, so that the capture goes on as before.
    if (!FWriteFailed) {
      const HRESULT hr = FEncoder->AddAudioFrame(AChunk.data());
      Fail(hr, 2);
      if (FAILED(hr)) {
        FWriteFailed = true;
        if (FHWin) PostAudioMessage(FHWin, WM_RECORDING_FAILED, intptr_t(hr), 0);
      }
    }
    m_status = 6;
    m_status = 7;
    const int64_t now = NowMs();
    if (FHWin && (FLastSizeReport < 0 || now - FLastSizeReport > 500) && !Terminated()) {
      FLastSizeReport = now;
      PostAudioMessage(FHWin, WM_AUDIO_SIZE, intptr_t(FEncoder->GetAudioCompressedSize() / 1024), 0);
      m_status = 8;
    }
    m_status = 9;
  }
}

void TMFAudioSaver::Execute() {
  std::vector<uint8_t> chunk(size_t(std::max(FAudioFramePS / 30, 0)) * 4);
  m_status = 1;
  StartMediaFoundation();
  m_status = 2;
  while (!Terminated()) {
    Drain(chunk, false);
    SleepUnlessTerminated(30);
  }
  // Every whole chunk still waiting is part of the recording (up to the ring's ten seconds when the
  // saver fell behind), and so is the part of a chunk that ends it; less than one chunk in all still
  // makes no file.
  Drain(chunk, true);
  if (FEncoder && !FWriteFailed) {
    const int rest = std::min(FAudioBuffer ? FAudioBuffer->CanReadCount() : 0, int(chunk.size())) / 4 * 4;
    if (rest > 0 && FAudioBuffer->Read(chunk.data(), rest) == rest) Fail(FEncoder->AddAudioSamples(chunk.data(), rest / 4), 2);
  }
  m_status = 10;
  if (FEncoder) {
    Fail(FEncoder->StopEncode(), 3);
    m_status = 11;
    FEncoder.reset();
    m_status = 12;
  }
  m_status = 13;
  chunk = std::vector<uint8_t>();
  m_status = 14;
  StopMediaFoundation();
  m_status = 15;
}
