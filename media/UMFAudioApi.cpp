/*
 * Answers questions about the sound endpoints by creating a new enumerator for each request, so
 * nothing is cached between calls. The volume functions turn a friendly name into an id, the id
 * into a device and the device into its volume control. Changes of volume travel the other way:
 * OnNotify turns them into messages for the object held in an atomic pointer.
 */
#include "media/UMFAudioApi.h"

#include "foundation/UKMath.h"
#include "media/UMFApi.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioMessage.h"

#include <memory>

namespace {

bool Enumerator(std::unique_ptr<TMMDeviceEnumerator>& AEnumerator) {
  return SUCCEEDED(TMMDeviceEnumerator::Create(AEnumerator));
}

bool ValidFlow(uint32_t AFlow) { return AFlow == AUDIO_FLOW_RENDER || AFlow == AUDIO_FLOW_CAPTURE; }

// The endpoint the volume functions act on: the one named, else the default of the direction.
bool VolumeEndpoint(uint32_t AFlow, const QString& ADeviceName, std::unique_ptr<TAudioEndpointVolume>& AVolume) {
  std::unique_ptr<TMMDeviceEnumerator> e;
  if (!ValidFlow(AFlow) || !Enumerator(e)) return false;
  TMMDevice device;
  const QString id = GetAudioDeviceId(AFlow, ADeviceName);
  // The default endpoint is used both when the name is unknown and when the named device can no
  // longer be opened, so a caller cannot tell from the result which endpoint was reached.
  if (id.isEmpty() || FAILED(e->GetDevice(AFlow, id, device)))
    if (FAILED(e->GetDefaultAudioEndpoint(AFlow, eMultimedia, device))) return false;
  return SUCCEEDED(device.ActivateEndpointVolume(AVolume));
}

void AddSection(QStringList& AList, const QString& ATitle, const TMFDeviceInfoArray& ADevices) {
  // The count ends the title line, so a direction without devices still gives one line ending in
  // 0. A state of 1 is printed as 00000001.
  AList << ATitle + QString::number(ADevices.size());
  for (const TMFDeviceInfo& d : ADevices)
    AList << d.DeviceName + QStringLiteral(" : ") + d.DeviceId + QStringLiteral(" : ") +
                 QStringLiteral("%1").arg(uint32_t(d.DeviceState), 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

TMFDeviceInfo ReadDeviceInfo(const TMMDevice& ADevice) {
  TMFDeviceInfo info;
  info.DeviceId = ADevice.Id;
  info.DeviceName = ADevice.FriendlyName;
  info.DeviceState = int(ADevice.State);
  return info;
}

TMFDeviceInfoArray GetAudioDevices(uint32_t AFlow) {
  TMFDeviceInfoArray result;
  std::unique_ptr<TMMDeviceEnumerator> e;
  std::vector<TMMDevice> devices;
  if (!ValidFlow(AFlow) || !Enumerator(e) || FAILED(e->EnumAudioEndpoints(AFlow, DEVICE_STATE_ACTIVE, devices)))
    return result;
  for (const TMMDevice& d : devices) result.push_back(ReadDeviceInfo(d));
  return result;
}

bool IsAudioDeviceAvailable(uint32_t AFlow) {
  // MFAvailable is tested first, so without the media libraries the sound server is not asked at
  // all.
  if (!MFAvailable || !ValidFlow(AFlow)) return false;
  std::unique_ptr<TMMDeviceEnumerator> e;
  TMMDevice device;
  return Enumerator(e) && SUCCEEDED(e->GetDefaultAudioEndpoint(AFlow, eMultimedia, device));
}

QString GetAudioDeviceId(uint32_t AFlow, const QString& ADeviceName) {
  for (const TMFDeviceInfo& d : GetAudioDevices(AFlow))
    if (d.DeviceName == ADeviceName) return d.DeviceId;
  return QString();
}

int GetEndpointVolume(uint32_t AFlow, const QString& ADeviceName, float& ALevel, bool& AMute) {
  std::unique_ptr<TAudioEndpointVolume> volume;
  if (!VolumeEndpoint(AFlow, ADeviceName, volume)) return 1;
  // Both values are read into locals first: if the mute cannot be read, ALevel stays untouched
  // too.
  float level = 0;
  bool mute = false;
  if (FAILED(volume->GetMasterVolumeLevelScalar(level)) || FAILED(volume->GetMute(mute))) return 1;
  ALevel = level;
  AMute = mute;
  return 0;
}

int SetEndpointVolume(uint32_t AFlow, const QString& ADeviceName, float ALevel) {
  std::unique_ptr<TAudioEndpointVolume> volume;
  if (!VolumeEndpoint(AFlow, ADeviceName, volume)) return 1;
  return SUCCEEDED(volume->SetMasterVolumeLevelScalar(ALevel)) ? 0 : 1;
}

void ListAudioDevices(QStringList& AList) {
  AddSection(AList, QStringLiteral("Recording devices: "), GetAudioDevices(AUDIO_FLOW_CAPTURE));
  AddSection(AList, QStringLiteral("Playback devices: "), GetAudioDevices(AUDIO_FLOW_RENDER));
}

HRESULT TMFVolumeCallback::OnNotify(const AUDIO_VOLUME_NOTIFICATION_DATA& pNotify) {
  // The pointer is loaded once, so the null test and the post use the same object even if SetHWin
  // runs on another thread in between. A volume of 0.25 with mute on is posted as 25 and 1.
  if (QObject* window = FHWin.load())
    PostAudioMessage(window, WM_AUDIO_VOLUME, intptr_t(Round(pNotify.fMasterVolume * 100.0f)), pNotify.bMuted ? 1 : 0);
  return S_OK;
}
