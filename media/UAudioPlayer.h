#pragma once
// Plays the sound of a media file on the default playback endpoint: a render thread tops up a
// stream of one second every 30 ms from the player's own TAudioReader and posts the playing time to
// the player, which hands it to OnPosition on the player's thread.
//
// The stream takes 16-bit integers at the endpoint's own rate and channel count, found when the
// player is made; the reader is asked for that format. Without a sound server, or with an endpoint
// whose format cannot be used, the player stays unusable (SetFile false, Play does nothing).
//
// The player never stops by itself: after the end of the file it plays silence until Stop.

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/UKWorkerThread.h"
#include "platform/audio/AudioFormat.h"

class QObject;
class TAudioMessage;
class TAudioMessageWindow;
class TAudioReader;
class TAudioPlayer;

// Posted by the render thread about every 30 ms: wParam = milliseconds since Play.
constexpr uint32_t WM_AUDIO_POSITION = 2026;

// Position: milliseconds since Play.
using TAudioPlayerPositionEvent = std::function<void(TAudioPlayer* Sender, int64_t Position)>;

// What the render thread is given.
struct TAudioPlayerRecord {
  TWaveFormat Format;                      // the stream's format
  TAudioReader* audioreader = nullptr;     // not owned by the thread
  QObject* HWin = nullptr;                 // nullptr: no position messages
  std::atomic<float>* Volume = nullptr;    // the volume factor, set on the reader before every fill
  std::atomic<int64_t>* Position = nullptr;  // the reader's position after every fill
};

class TMFAudioPlayerThread final : public TKWorkerThread {
public:
  explicit TMFAudioPlayerThread(const TAudioPlayerRecord& AData) : AudioPlayerData(AData) {}
  ~TMFAudioPlayerThread() override;

protected:
  void Execute() override;

private:
  TAudioPlayerRecord AudioPlayerData;
};

class TAudioPlayer {
public:
  TAudioPlayer();
  virtual ~TAudioPlayer();
  TAudioPlayer(const TAudioPlayer&) = delete;
  TAudioPlayer& operator=(const TAudioPlayer&) = delete;

  // Opens the file with a reader of the player's own in the stream's format; the result is whether
  // the player can play it. Callers pass 0, 0 and the first audio stream.
  bool SetFile(const QString& AFileName, int64_t AFileOffset, int64_t AFileSize, uint32_t AIndex);
  // Starts the render thread when there is a file and it is not playing already.
  void Play();
  // Ends the render thread and waits for it.
  void Stop();

  uint16_t Format() const { return FFormat; }
  uint32_t SamplesPerSecond() const { return FSamplesPerSecond; }
  uint16_t NumChannels() const { return FNumChannels; }
  uint16_t BitsPerSample() const { return FBitsPerSample; }
  // The reader's duration in ms, 0 without a reader.
  int64_t Duration() const;
  // The start in ms of the audio read last, which runs ahead of what is heard by up to a second.
  int64_t Position() const;
  // Stops playing and seeks.
  void SetPosition(int64_t AValue);
  // The reader's volume factor; may be set while playing.
  void SetVolume(float AValue);
  float Volume() const { return FVolume.load(); }
  // True from Play until Stop, also after the audio has ended.
  bool Running() const;
  bool IsValid() const { return FIsValid; }

  TAudioPlayerPositionEvent OnPosition;

private:
  void ReceivePosition(const TAudioMessage& AMessage);

  uint16_t FFormat = 0;
  uint32_t FSamplesPerSecond = 0;
  uint16_t FNumChannels = 0;
  uint16_t FBitsPerSample = 0;
  TWaveFormat FStreamFormat;
  std::unique_ptr<TAudioReader> audioreader;
  std::unique_ptr<TAudioMessageWindow> HWin;
  bool FIsValid = false;
  std::unique_ptr<TMFAudioPlayerThread> FAudioPlayerThread;
  std::atomic<float> FVolume{1.0f};
  std::atomic<int64_t> FPlayingPosition{0};
};
