#pragma once
// The sound of a media object (a video clip, a screen recording, a sound or spoken text): the
// reader for the export mixdown, the player for the preview and the waveform for the timeline,
// opened together from one file; and the rules that place a clip's sound on the timeline.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d2d/D2DGeometry.h"
#include "platform/d2d/D2DTypes.h"

class TAudioReader;
class TAudioPlayer;
class TAudioWaveForm;
class TKAudioExporter;
class TKPropBase;

// Fade lengths in ms and the volume factor of a clip's sound.
struct TKSoundLevels {
  float FadeIN = 0;
  float Volume = 1;
  float FadeOUT = 0;
};
// The levels of an audio property (TKPropAudio or TKPropAudioV); nullptr when there is none.
const TKSoundLevels* SoundLevels(const TKPropBase* AAudio, TKSoundLevels& AStore);

// Where a clip lies: its span on the timeline and its in- and out-point in the media, all in ms.
struct TKClipSpan {
  int32_t TimeStart = 0;
  int32_t TimeEnd = 0;
  int32_t MediaStart = 0;
  int32_t MediaEnd = 0;
  // Where the media's out-point falls on the timeline.
  int64_t MediaEndOnTimeline() const { return int64_t(TimeStart) + MediaEnd - MediaStart; }
};

class TKMediaSound {
public:
  TKMediaSound();
  ~TKMediaSound();
  TKMediaSound(const TKMediaSound&) = delete;
  TKMediaSound& operator=(const TKMediaSound&) = delete;

  // Opens the first audio stream of APath for the mixdown at 44,100 Hz, stereo, 16 bits; false,
  // with nothing kept, when the file has no such stream. The preview player and the waveform read
  // the same file; each is made when first asked for, so a clip costs what it plays and shows.
  bool Open(const QString& APath);
  void Close();
  // The file it is open on; empty when it is not open.
  const QString& Path() const { return FPath; }
  TAudioReader* Reader() const { return FReader.get(); }
  // The preview player, made at the first call (a reader of its own and a look at the sound
  // server's format) and set to the position prepared last; nullptr when not open.
  TAudioPlayer* Player() const;
  // The player when it was made, without making it.
  TAudioPlayer* MadePlayer() const { return FPlayer.get(); }
  // Where the player plays from (ms of the media): set at once on a player that was made (which
  // stops it), else kept for when it is made.
  void SetPlayerPosition(int64_t AMs);
  // The peak values, computed on a thread of their own from the first call on; nullptr when not
  // open.
  TAudioWaveForm* WaveForm() const;

private:
  QString FPath;
  std::unique_ptr<TAudioReader> FReader;
  mutable std::unique_ptr<TAudioPlayer> FPlayer;
  mutable std::unique_ptr<TAudioWaveForm> FWaveForm;
  int64_t FPlayerPosition = 0;
};

// Queues the clip's sound for the mixdown in frames of 1/30 s, from its in-point to the earlier of
// its media end and its timeline end, with the fades clamped to that range.
void AddClipSound(TKAudioExporter* AExporter, TAudioReader* AReader, const TKClipSpan& ASpan,
                  const TKSoundLevels* ALevels);

// Sets the player's position for a playback that starts at timeline time AValue: the in-point
// before the clip, the matching media time up to ALastTime; later it stays.
void PrepareClipPlayer(TKMediaSound& ASound, const TKClipSpan& ASpan, int AValue, int64_t ALastTime);

// The preview volume at timeline time APosition: the volume, faded in from the start and out
// towards AFadeOutEnd.
float PreviewVolume(const TKSoundLevels& ALevels, const TKClipSpan& ASpan, int32_t APosition, int64_t AFadeOutEnd);

// The timeline's playhead, or AFallback without a timeline.
int32_t TimelinePlayHead(int32_t AFallback);

// The outline of a clip's waveform in its timeline bar ABar: the points of one closed figure that
// starts at the bottom left, one point per peak (60 a second) from the in-point to the end of what
// the bar shows, raised by the peak and the fade envelope, the last peak held to its own end, back
// down to the baseline there, and with
// AToBarEnd along the baseline to the bar's right end.
std::vector<D2D1_POINT_2F> WaveFormOutline(const std::vector<uint8_t>& APeaks, const TD2D_RECT_F& ABar,
                                           const TKClipSpan& ASpan, const TKSoundLevels* ALevels, int APixelPF,
                                           bool AToBarEnd);

// Builds the waveform of AWaveForm for the bar and fills it with the timeline's ABrush; the
// geometry, or nothing while no peak is known yet.
ID2D1PathGeometry PaintClipWaveForm(const TAudioWaveForm* AWaveForm, const TD2D_RECT_F& ABar, const TKClipSpan& ASpan,
                                    const TKSoundLevels* ALevels, bool AToBarEnd, bool AWaveBrush);
