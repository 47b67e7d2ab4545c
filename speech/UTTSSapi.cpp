#include "speech/UTTSSapi.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <vector>

#include "media/UMFAudioResampler.h"
#include "media/UWavFile.h"
#include "speech/UKSpeechWorker.h"

namespace {

constexpr uint32_t kOutputRate = 44100;

// The library's state; touched only by jobs on the speech worker.
struct TEngine {
  bool Tried = false;
  bool Ready = false;
  int SampleRate = 0;
};
TEngine Engine;

// What the output hook writes into while one text is spoken.
class TSpeechSink {
public:
  TSpeechSink(QSaveFile& AFile, uint32_t ASourceRate) : FFile(AFile) {
    FResampler.SetParams(ASourceRate, kOutputRate, 1, 1, 1000);
    FLimit = int64_t(MaxSpeechSeconds) * kOutputRate * 2;
  }
  // False stops the speech.
  bool Add(const int16_t* AData, int ACount) {
    // pieces of a thirtieth of a second, which the resampler takes whole
    for (int done = 0; done < ACount && FOk;) {
      const int n = std::min(ACount - done, 735);
      FResampler.Resample(uint32_t(n), AData + done, FOut);
      done += n;
      Write();
    }
    return FOk;
  }
  bool Finish() {
    if (FOk) FResampler.Flush(FOut);
    Write();
    return FOk;
  }
  QString Error() const { return FError; }

private:
  void Write() {
    if (!FOk || FOut.empty()) return;
    const qint64 bytes = qint64(FOut.size() * sizeof(int16_t));
    if (FWritten + bytes > FLimit) {
      FOk = false;
      FError = QStringLiteral("The speech is longer than %1 hours.").arg(MaxSpeechSeconds / 3600);
    } else if (FFile.write(reinterpret_cast<const char*>(FOut.data()), bytes) != bytes) {
      FOk = false;
      FError = FFile.errorString();
    }
    FWritten += bytes;
    FOut.clear();
  }

  QSaveFile& FFile;
  TMFAudioResampler FResampler;
  std::vector<int16_t> FOut;
  int64_t FWritten = 0, FLimit = 0;
  bool FOk = true;
  QString FError;
};

TSpeechSink* CurrentSink = nullptr;

int SynthCallback(short* AWave, int ACount, espeak_EVENT*) {
  if (!CurrentSink) return 1;
  if (AWave && ACount > 0) return CurrentSink->Add(AWave, ACount) ? 0 : 1;
  return 0;
}

// Starts the library once for the process: it cannot be stopped and started again (its stop waits
// for a thread of its own that never ends). A data folder named by ESPEAK_DATA_PATH that is missing
// counts as missing data: the library would quietly take its own instead.
bool EnsureEngine() {
  if (Engine.Tried) return Engine.Ready;
  Engine.Tried = true;
  const QByteArray path = qgetenv("ESPEAK_DATA_PATH");
  if (!path.isEmpty() && !QFileInfo(QString::fromLocal8Bit(path)).isDir()) return false;
  espeak_ng_InitializePath(path.isEmpty() ? nullptr : path.constData());
  espeak_ng_ERROR_CONTEXT context = nullptr;
  espeak_ng_STATUS status = espeak_ng_Initialize(&context);
  if (context) espeak_ng_ClearErrorContext(&context);
  if (status != ENS_OK) return false;
  status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
  Engine.SampleRate = espeak_ng_GetSampleRate();
  if (status != ENS_OK || Engine.SampleRate <= 0) return false;
  espeak_SetSynthCallback(&SynthCallback);
  Engine.Ready = true;
  return true;
}

struct TVoiceEntry {
  QString Description;
  QByteArray Name;
};

// The voices of the started library.
std::vector<TVoiceEntry> ListVoices() {
  std::vector<TVoiceEntry> list;
  const espeak_VOICE** voices = espeak_ListVoices(nullptr);
  for (int i = 0; voices && voices[i]; ++i) {
    const espeak_VOICE* v = voices[i];
    if (!v->name) continue;
    // languages: a priority byte, then the language, then the next pair; the first one names it
    const QString language = v->languages && v->languages[0] ? QString::fromUtf8(v->languages + 1) : QString();
    QString description = QString::fromUtf8(v->name);
    if (!language.isEmpty()) description += QStringLiteral(" (") + language + QLatin1Char(')');
    list.push_back({description, QByteArray(v->name)});
  }
  return list;
}

// The library lists its voices by name, Afrikaans first; the first one is what a new user gets, so the
// voices of the user's own language lead (the exact region, then the language and its variants), and
// English follows them, American first as in the cloud voices' default; where the user's language
// names none (the "C" locale), English leads.
int LanguageRank(const QString& ADescription, const QString& ARegion, const QString& ALanguage) {
  const qsizetype open = ADescription.lastIndexOf(QLatin1Char('('));
  if (open < 0 || !ADescription.endsWith(QLatin1Char(')'))) return 5;
  const QString language = ADescription.mid(open + 1, ADescription.size() - open - 2).toLower();
  auto within = [&language](const QString& AOf) { return language == AOf || language.startsWith(AOf + QLatin1Char('-')); };
  if (language == ARegion) return 0;
  if (within(ALanguage)) return 1;
  if (language == QLatin1String("en-us")) return 2;
  if (language == QLatin1String("en") || language == QLatin1String("en-gb")) return 3;
  if (within(QStringLiteral("en"))) return 4;
  return 5;
}

QStringList VoicesJob() {
  QStringList result;
  if (!EnsureEngine()) return result;
  for (const TVoiceEntry& v : ListVoices()) result << v.Description;
  const QLocale locale;
  const bool named = locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage;
  const QString region = named ? locale.name().toLower().replace(QLatin1Char('_'), QLatin1Char('-')) : QString();
  const QString language = region.section(QLatin1Char('-'), 0, 0);
  std::stable_sort(result.begin(), result.end(), [&](const QString& A, const QString& B) {
    return LanguageRank(A, region, language) < LanguageRank(B, region, language);
  });
  return result;
}

QString SpeakJob(const TSpVoice& AVoice, const QString& AText, const QString& AFileName) {
  if (!EnsureEngine()) return QStringLiteral("The local voices are not installed.");
  QByteArray name = QByteArrayLiteral("en");
  if (!AVoice.Description.isEmpty()) {
    for (const TVoiceEntry& v : ListVoices())
      if (v.Description == AVoice.Description) {
        name = v.Name;
        break;
      }
  }
  if (espeak_ng_SetVoiceByName(name.constData()) != ENS_OK) return QStringLiteral("The voice cannot be used.");
  espeak_ng_SetParameter(espeakRATE, SpeechWordsPerMinute(AVoice.Rate), 0);
  espeak_ng_SetParameter(espeakVOLUME, std::clamp(AVoice.Volume, 0, 100), 0);

  QSaveFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  TWaveFormatEx format{};
  format.wFormatTag = 1;
  format.nChannels = 1;
  format.nSamplesPerSec = kOutputRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kOutputRate * 2;
  if (!WriteWavHeader(format, file)) return file.errorString();

  TSpeechSink sink(file, uint32_t(Engine.SampleRate));
  const QByteArray text = AText.toUtf8();
  CurrentSink = &sink;
  const espeak_ng_STATUS status = espeak_ng_Synthesize(text.constData(), size_t(text.size()) + 1, 0, POS_CHARACTER, 0,
                                                       espeakCHARS_UTF8 | espeakSSML, nullptr, nullptr);
  CurrentSink = nullptr;
  if (!sink.Finish()) return sink.Error();
  // a stop asked for by the hook is reported as a failure too
  if (status != ENS_OK) return QStringLiteral("The text could not be spoken.");
  if (!WriteWavHeader(format, file)) return file.errorString();
  if (!file.commit()) return file.errorString();
  return {};
}

}  // namespace

void GetSapiVoices(QStringList& AList) {
  AList.clear();
  // a short wait, in which the user cannot click anything
  AList = WaitForSpeechResult(RunOnSpeechWorker(&VoicesJob), QEventLoop::ExcludeUserInputEvents);
}

void SelectSapiVoice(TSpVoice* AVoice, const QString& ADescription) {
  if (!AVoice || ADescription.trimmed().isEmpty()) return;
  QStringList voices;
  GetSapiVoices(voices);
  if (voices.contains(ADescription)) AVoice->Description = ADescription;
}

int SpeechWordsPerMinute(int ARate) {
  const double wpm = espeakRATE_NORMAL * std::pow(3.0, std::clamp(ARate, -10, 10) / 10.0);
  return std::clamp(int(std::lround(wpm)), espeakRATE_MINIMUM, espeakRATE_MAXIMUM);
}

QFuture<QString> SpeakToWaveFile(const TSpVoice& AVoice, const QString& AText, const QString& AFileName) {
  return RunOnSpeechWorker([AVoice, AText, AFileName] { return SpeakJob(AVoice, AText, AFileName); });
}
