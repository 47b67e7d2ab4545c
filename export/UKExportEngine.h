#pragma once
// The export engine: the project's sound mixed down, every output frame painted on the shared
// drawing context and handed with its share of the sound to the format's encoder in the project's
// working folder, then the copy to the destination folder. A frame that is one untouched clip and
// nothing else (UKPlainFrame.h) goes to an encoder that takes planes as the decoded picture itself;
// one of such a clip with others only moved and scaled over it is composed from their decoded
// pictures in those planes (UKClipLayers.h).
// Runs on the main thread inside the modal progress form.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/d2d/D2DTypes.h"

class TKProject;
class TMFEncoder;

// What the engine needs of the progress form it runs in.
class IKExportProgress {
public:
  virtual ~IKExportProgress() = default;
  virtual void InitSteps(const QString& AStep1, const QString& AStep2, const QString& AStep3) = 0;
  virtual void StartStep(int AStep) = 0;
  virtual void EndStep(int AStep) = 0;
  // Lets pending events run, so that the Cancel button is served.
  virtual void SetProgress(int AValue) = 0;
  virtual bool Canceled() const = 0;
  virtual bool Error() const = 0;
  virtual void SetError(bool AValue) = 0;
  virtual void Hide() = 0;
  virtual void Show() = 0;
};

// The steps after the encode that later parts of the program provide; each does nothing until it
// is installed.
struct TKExportHooks {
  // Rewrites AFolder + AFileName (an MP4) for playback that starts before the whole file is there.
  std::function<void(const QString& AFolder, const QString& AFileName)> MakeFastStartMp4;
  // Writes the HTML5 page AName + ".html" into the working folder; false when no page was written.
  std::function<bool(TKProject* AProject, int AWidth, int AHeight, int32_t ATimeStart, int32_t ATimeEnd,
                     const D2D1_MATRIX_3X2_F& ATransform, const QString& AName)>
      WriteHtml5Page;
  // Shows the finished file.
  std::function<void(const QString& ADestination)> ShowSummary;
  // The encoder of a format code; nullptr for a code without one. Unset: the program's encoders.
  std::function<std::unique_ptr<TMFEncoder>(int AFormat)> CreateEncoder;
};

TKExportHooks& ExportHooks();

// The failure text of the last export; cleared when an export starts.
extern QString ExportErrorText;
// Whether the last export's failure was told to the user already (a copy the user gave up);
// cleared when an export starts.
extern bool ExportErrorTold;

// Exports the project with its export options, reporting to the progress form the editor runs it in
// (kProgressForm). A nil project does nothing.
void ExportProjectToFile(TKProject* AProject);
void ExportProjectToFile(TKProject* AProject, IKExportProgress& AProgress);

// The program's encoder for a format code 1 to 7, set up as the format asks; nullptr otherwise.
std::unique_ptr<TMFEncoder> CreateExportEncoder(int AFormat);

// Frame arithmetic of an export, in 64 bits.
struct TKExportRange {
  int64_t FirstFrame = 0;
  int64_t FrameCount = 0;  // index of the last output frame
  int64_t BeginTime = 0;   // ms
  int64_t FinishTime = 0;  // ms
  int64_t SpeedPerMille = 1000;
  int32_t FrameRate = 30;
  // The project position in ms of output frame AIndex.
  int64_t Position(int64_t AIndex) const { return SpeedPerMille * AIndex / FrameRate + BeginTime; }
};
// AFrameRate must be positive.
TKExportRange ExportRange(int32_t AFrameRate, int32_t ATimeEnd, bool ASelection, int32_t ASelTimeStart,
                          int32_t ASelTimeEnd, int32_t AVideoSpeed);
// Stereo sample frames before video frame AFrame at AFrameRate: floor(AFrame × 44100 / AFrameRate).
int64_t ExportAudioSamplesBefore(int64_t AFrame, int32_t AFrameRate);
