#include "speech/UKTTSExport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <vector>

#include "media/UAudioReader.h"
#include "media/UMFencoderAAC.h"
#include "platform/SafeFile.h"

namespace {

constexpr int kFramesPerBlock = 1470;  // a thirtieth of a second at 44,100 Hz

}  // namespace

bool CopyTTSWave(const QString& ASource, const QString& ADest) {
  QFile source(ASource);
  if (!source.open(QIODevice::ReadOnly)) return false;
  TSafeFileWriter writer;
  return writer.Open(ADest) && writer.CopyFrom(source.handle(), 0, source.size()) && writer.Commit();
}

bool EncodeTTSAudio(const QString& ASource, const QString& ADest, bool AMP3) {
  TAudioReader reader;
  if (!reader.OpenFile(ASource, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM) || !reader.SetFormat(44100, 2, 16))
    return false;
  // The encoder names its file itself with a lower-case extension: it writes beside the chosen
  // name, which the result then replaces.
  const QFileInfo dest(ADest);
  const QString base = dest.absolutePath() + QStringLiteral("/.") + dest.fileName() + QStringLiteral(".orltmp-") +
                       QString::number(QCoreApplication::applicationPid());
  std::unique_ptr<TMFEncoder> encoder;
  if (AMP3)
    encoder = std::make_unique<TMFEncoderMP3>();
  else
    encoder = std::make_unique<TMFEncoderAAC>();
  encoder->SetParams(0, 0, 30, 0, true, 44100, AMP3 ? 40000 : 24000, base);
  const QString temporary = encoder->OutputFileName();
  bool ok = SUCCEEDED(encoder->StartEncode());
  if (ok) {
    std::vector<uint8_t> buffer(size_t(kFramesPerBlock) * 4);
    // every thirtieth of a second begun, the last padded by the reader; bounded by the sound really
    // there, whatever length the file claims
    const int64_t blocks = (reader.Duration() * 30 + 999) / 1000;
    reader.SetPosition(0);
    uint32_t flags = 0;
    for (int64_t i = 0; ok && i < blocks && flags != 2; ++i) {
      reader.LoadData(kFramesPerBlock, buffer.data(), flags);
      ok = SUCCEEDED(encoder->AddAudioFrame(buffer.data()));
    }
    ok = SUCCEEDED(encoder->StopEncode()) && ok;
  }
  encoder.reset();
  if (ok) ok = std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(ADest).constData()) == 0;
  if (!ok) QFile::remove(temporary);
  return ok;
}
