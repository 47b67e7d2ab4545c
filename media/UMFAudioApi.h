#pragma once
// The sound devices of the system, PulseAudio's sinks and sources (platform/audio): the active
// playback and recording endpoints by friendly name and id, whether the default endpoint of a
// direction works, an endpoint's master volume, the device report's audio section, and the
// volume-change callback that queues a WM_AUDIO_VOLUME message to its owner object.
//
// Each function asks the sound server afresh and reports failure by its result (an empty list or id,
// False, 1); none raises and none waits long for a server that does not answer.

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/audio/AudioEndpointVolume.h"

struct TMMDevice;

// Directions: 0 playback (render), 1 recording (capture).
constexpr uint32_t AUDIO_FLOW_RENDER = 0;
constexpr uint32_t AUDIO_FLOW_CAPTURE = 1;

// Queued to a volume callback's owner object as a TAudioMessage (platform/audio/AudioMessage.h):
// WParam = Round(master volume x 100), LParam = muted (0 or 1).
constexpr uint32_t WM_AUDIO_VOLUME = 3025;

struct TMFDeviceInfo {
  QString DeviceName;  // the endpoint's friendly name
  QString DeviceId;
  int DeviceState = 0;
};
using TMFDeviceInfoArray = std::vector<TMFDeviceInfo>;

TMFDeviceInfo ReadDeviceInfo(const TMMDevice& ADevice);
// The active endpoints of a direction in the server's order; empty on any failure.
TMFDeviceInfoArray GetAudioDevices(uint32_t AFlow);
// True when the media libraries are usable and the direction has a default endpoint.
bool IsAudioDeviceAvailable(uint32_t AFlow);
// The id of the first active endpoint whose friendly name is ADeviceName exactly (letter case
// included); empty when there is none.
QString GetAudioDeviceId(uint32_t AFlow, const QString& ADeviceName);
// The named endpoint's master volume (0 to 1) and mute, or the default endpoint's when the name finds
// none. 0 on success, 1 on failure (the outputs are then not written).
int GetEndpointVolume(uint32_t AFlow, const QString& ADeviceName, float& ALevel, bool& AMute);
// Sets the same endpoint's master volume; 0 on success, 1 on failure.
int SetEndpointVolume(uint32_t AFlow, const QString& ADeviceName, float ALevel);
// The device report's lines: "Recording devices: " and the count, one "name : id : state" line per
// recording endpoint (state in 8 hexadecimal digits), then the same for "Playback devices: ".
void ListAudioDevices(QStringList& AList);

// Registered on an endpoint volume; queues WM_AUDIO_VOLUME to the object HWin on every change of the
// volume or the mute, from the watch thread. HWin may be changed at any time; the owner clears it (or
// unregisters the callback) before that object goes away.
class TMFVolumeCallback final : public IAudioEndpointVolumeCallback {
public:
  explicit TMFVolumeCallback(QObject* AHWin = nullptr) : FHWin(AHWin) {}
  HRESULT OnNotify(const AUDIO_VOLUME_NOTIFICATION_DATA& pNotify) override;
  QObject* HWin() const { return FHWin.load(); }
  void SetHWin(QObject* AValue) { FHWin.store(AValue); }

private:
  std::atomic<QObject*> FHWin;
};
