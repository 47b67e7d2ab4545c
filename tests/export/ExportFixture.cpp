/*
 * Runs a project export against an encoder that records its input, so tests can inspect frames,
 * samples and settings. SetUp prepares the process-wide state and TearDown resets the hooks.
 * Between them a test builds a project, then Capture installs the encoder factory, runs the export
 * and returns the log. That log is shared by the factory, the encoder and the test, so it outlives
 * the encoder. The remaining helpers make a sound file with predictable samples and compare
 * pictures.
 */
#include "ExportFixture.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cstring>

#include "export/UKEncoderTest.h"
#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "media/UAudioReader.h"
#include "media/UKAudioExporter.h"
#include "media/UMFApi.h"
#include "platform/media/MediaSourceReader.h"
#include "objects/UKObjectFactory.h"
#include "platform/media/MediaHardware.h"
#include "properties/UKPropBackgroundFill.h"

void TCaptureEncoder::SetParams(int AWidth, int AHeight, int AVideoFramePS, int AQuality, bool AAudio,
                                int AAudioFramePS, int AAudioBytesPS, const QString& AFileName) {
  TMFEncoder::SetParams(AWidth, AHeight, AVideoFramePS, AQuality, AAudio, AAudioFramePS, AAudioBytesPS, AFileName);
  FLog->Width = AWidth;
  FLog->Height = AHeight;
  FLog->FramePS = AVideoFramePS;
  FLog->Audio = AAudio;
  FLog->AudioBytesPS = AAudioBytesPS;
  FLog->FileName = AFileName;
}

HRESULT TCaptureEncoder::StartEncode() {
  // These options are copied here, not in SetParams, so the log shows their values at the moment
  // encoding starts.
  FLog->UseVFR = UseVFR;
  FLog->UseChanges = UseChanges;
  FLog->UseTransparency = UseTransparency;
  FLog->TransparentColor = TransparentColor;
  IsValid = true;
  return S_OK;
}

HRESULT TCaptureEncoder::AddVideoFrame(const uint8_t* PVideoDataRGB) {
  // The index is taken before the increment, so FailVideoAt = 0 fails the first frame and the
  // default -1 matches none. A failing frame is still counted and, with KeepFrames, stored.
  const int index = FLog->VideoFrames++;
  if (FLog->KeepFrames) FLog->Frames.push_back(FrameImage(PVideoDataRGB, FWidth, FHeight));
  return index == FLog->FailVideoAt ? E_FAIL : FLog->VideoResult;
}

HRESULT TCaptureEncoder::AddAudioSamples(const uint8_t* PAudioData, int ACount) {
  FLog->AudioCounts.push_back(ACount);
  const auto* s = reinterpret_cast<const int16_t*>(PAudioData);
  // ACount counts stereo pairs, so 1470 of them append 2940 values.
  FLog->AudioSamples.insert(FLog->AudioSamples.end(), s, s + size_t(ACount) * 2);
  return FLog->AudioResult;
}

HRESULT TCaptureEncoder::StopEncode() {
  IsValid = false;
  // The engine names the file by the format; this encoder stands in for all of them.
  for (const char* extension : {".mp4", ".wmv", ".gif", ".m4a"}) {
    QFile file(FLog->FileName + QLatin1String(extension));
    if (file.open(QIODevice::WriteOnly)) file.write(FLog->Contents);
  }
  // A scripted failure is returned only after the files are written.
  return FLog->StopResult;
}

TSoundObject::TSoundObject(TKProject* AProject, QString AFileName, uint32_t AFrames)
    : TKObject(AProject, otAudio), FFileName(std::move(AFileName)), FFrames(AFrames) {}
// Defined here because the header only forward-declares TAudioReader, and unique_ptr needs the
// complete type to delete it.
TSoundObject::~TSoundObject() = default;

void TSoundObject::AddAudioToVideoExporter(TKAudioExporter* AExporter) {
  // The exporter gets a raw pointer, so the member keeps the reader alive after this call returns.
  FReader = std::make_unique<TAudioReader>();
  if (FReader->OpenFile(FFileName, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM) && FReader->SetFormat(44100, 2, 16))
    AExporter->AddSound(FReader.get(), 0, FFrames - 1, 0, FFrames - 1, 1.0f);
}

void TExportTest::SetUp() {
  TTempHomeTest::SetUp();
  RegisterObjectKinds();
  Settings = TKSettings{};
  Settings.DefaultObjectDuration = 5;
  NextTempFolderNumber = 1;
  SetUpTempRootFolder();
  if (!GraphicsReady) InitializeGraphics();
  ASSERT_TRUE(D2DContext);
  // Static like the two results below: registration runs once per process, and later tests that
  // fail on it can still print the text.
  static QString code;
  static const bool effects = RegisterCustomEffects(code);
  ASSERT_TRUE(effects) << code.toStdString();
  static const bool media = [] {
    LoadMediaFoundation();
    return MFAvailable;
  }();
  ASSERT_TRUE(media);
  // No VA-API device: what a build machine has.
  MediaSetHardwareDevicesForTests({});
  ResetEncoderTestForTests();
  ExportHooks() = TKExportHooks{};
  ExportHooks().ShowSummary = [this](const QString& ADestination) { Summaries.push_back(ADestination); };
  ASSERT_TRUE(QDir().mkpath(Out()));
}

void TExportTest::TearDown() {
  // The hooks go first, since ShowSummary captures this fixture.
  ExportHooks() = TKExportHooks{};
  MediaResetHardwareDevicesForTests();
  ResetEncoderTestForTests();
  UnlockAllTempFolders();
  TempRootFolder.clear();
  TTempHomeTest::TearDown();
}

std::unique_ptr<TKProject> TExportTest::NewProject(int AWidth, int AHeight, int32_t ATimeEnd) {
  auto project = std::make_unique<TKProject>();
  project->SetProjectSize(AWidth, AHeight);
  if (auto* fill = dynamic_cast<TKPropBackgroundFill*>(project->GetProperty(ptBackgroundFill, true))) {
    fill->SetChecked(true);
    fill->BeginAddColors();
    // The same white at both ends keeps the fill uniform.
    fill->AddColor(0xFFFFFF, 0, 1);
    fill->AddColor(0xFFFFFF, 1, 1);
    fill->EndAddColors();
  }
  project->SetTimeEnd(ATimeEnd);
  project->ExportOptions.FileName = QStringLiteral("clip.mp4");
  project->ExportOptions.FilePath = Out() + QLatin1Char('/');
  return project;
}

std::shared_ptr<TCaptureLog> TExportTest::Capture(TKProject& AProject, bool AKeepFrames, const QByteArray& AContents) {
  auto log = std::make_shared<TCaptureLog>();
  log->KeepFrames = AKeepFrames;
  log->Contents = AContents;
  ExportHooks().CreateEncoder = [log](int AFormat) -> std::unique_ptr<TMFEncoder> {
    // Formats outside 1 to 7 get no encoder.
    if (AFormat < 1 || AFormat > 7) return nullptr;
    return std::make_unique<TCaptureEncoder>(log);
  };
  ExportProjectToFile(&AProject, Progress);
  return log;
}

bool WriteCountingWav(const QString& AFileName, int AFrames) {
  // One frame is 44100 / 30 = 1470 pairs of 4 bytes, so 30 frames take 176,400 bytes.
  const uint32_t data = uint32_t(AFrames) * 1470 * 4;
  QByteArray b;
  auto le32 = [&](uint32_t v) {
    char c[4];
    qToLittleEndian<quint32>(v, c);
    b.append(c, 4);
  };
  auto le16 = [&](uint16_t v) {
    char c[2];
    qToLittleEndian<quint16>(v, c);
    b.append(c, 2);
  };
  b += "RIFF";
  // The RIFF size omits its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data header make 36.
  le32(36 + data);
  b += "WAVEfmt ";
  le32(16);
  le16(1);
  le16(2);
  le32(44100);
  le32(44100 * 4);
  le16(4);
  le16(16);
  b += "data";
  le32(data);
  for (int f = 0; f < AFrames; ++f)
    for (int s = 0; s < 1470; ++s) {
      // Pair 2945 holds (2, 5), because 2 * 1470 + 5 = 2945.
      le16(uint16_t(f));
      le16(uint16_t(s));
    }
  QFile file(AFileName);
  return file.open(QIODevice::WriteOnly) && file.write(b) == b.size();
}

QImage FrameImage(const uint8_t* ABGRA, int AWidth, int AHeight) {
  QImage img(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < AHeight; ++y) std::memcpy(img.scanLine(y), ABGRA + size_t(y) * AWidth * 4, size_t(AWidth) * 4);
  // Converting undoes the premultiplication: red 64 at alpha 128 becomes about 128. The result
  // owns its pixels, so the caller may reuse the buffer.
  return img.convertToFormat(QImage::Format_ARGB32);
}

::testing::AssertionResult ColorNear(QRgb AActual, QRgb AExpected, int ATolerance) {
  // The worst channel decides and alpha is ignored: at tolerance 24, #E7FFFF is near #FFFFFF, but
  // #E6FFFF is not.
  const int d = std::max({std::abs(qRed(AActual) - qRed(AExpected)), std::abs(qGreen(AActual) - qGreen(AExpected)),
                          std::abs(qBlue(AActual) - qBlue(AExpected))});
  if (d <= ATolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << QStringLiteral("#%1 is not near #%2")
                                              .arg(AActual & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                              .arg(AExpected & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                              .toStdString();
}
