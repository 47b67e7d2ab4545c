#pragma once
// The master volume and mute of one endpoint, and notifications when either changes, whoever changed
// it. The master volume is the mean of the channels' volumes over the server's normal volume, from 0
// to 1 (a boost above normal reads as 1); setting it sets every channel to the same level.
//
// Notifications come from a connection of their own with its own thread: OnNotify runs on that
// thread and must only hand the news on. Unregistering (and destroying) waits for a running OnNotify
// to return, so afterwards none runs; neither may be called from inside OnNotify.

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioResults.h"

struct AUDIO_VOLUME_NOTIFICATION_DATA {
  bool bMuted = false;
  float fMasterVolume = 0;  // 0 to 1
  uint32_t nChannels = 0;
};

class IAudioEndpointVolumeCallback {
public:
  virtual ~IAudioEndpointVolumeCallback() = default;
  virtual HRESULT OnNotify(const AUDIO_VOLUME_NOTIFICATION_DATA& ANotify) = 0;
};

class TAudioEndpointVolume {
public:
  TAudioEndpointVolume(uint32_t AFlow, const QString& AId);
  ~TAudioEndpointVolume();
  TAudioEndpointVolume(const TAudioEndpointVolume&) = delete;
  TAudioEndpointVolume& operator=(const TAudioEndpointVolume&) = delete;

  HRESULT GetMasterVolumeLevelScalar(float& ALevel);
  // E_INVALIDARG outside 0 to 1.
  HRESULT SetMasterVolumeLevelScalar(float ALevel);
  HRESULT GetMute(bool& AMute);
  HRESULT SetMute(bool AMute);
  HRESULT GetChannelCount(uint32_t& ACount);

  HRESULT RegisterControlChangeNotify(const std::shared_ptr<IAudioEndpointVolumeCallback>& ACallback);
  HRESULT UnregisterControlChangeNotify(const std::shared_ptr<IAudioEndpointVolumeCallback>& ACallback);

  uint32_t Flow() const { return FFlow; }
  QString Id() const { return FId; }

private:
  class TWatch;
  uint32_t FFlow;
  QString FId;
  std::mutex FWatchLock;  // guards FWatch against two threads registering at once
  std::unique_ptr<TWatch> FWatch;
};
