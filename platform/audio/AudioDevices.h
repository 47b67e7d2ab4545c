#pragma once
// The sound devices of the system, as the sound server knows them. Playback endpoints are the
// server's sinks, recording endpoints its sources that are not the monitor of a sink. An endpoint's
// id is the server's name of it, its friendly name the server's description; the default endpoints
// are the server's defaults (whatever the role asked for). Every call talks to the server afresh
// and fails, without waiting long, when no server answers.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioResults.h"

class TAudioEndpointVolume;
class TPulseSession;

// Data flow of an endpoint.
constexpr uint32_t eRender = 0;
constexpr uint32_t eCapture = 1;
// Roles of a default endpoint; the server has one default per flow for all of them.
constexpr uint32_t eConsole = 0;
constexpr uint32_t eMultimedia = 1;
constexpr uint32_t eCommunications = 2;
// Endpoint states. Every endpoint the server lists can take a stream, so all of them are active.
constexpr uint32_t DEVICE_STATE_ACTIVE = 0x1;
constexpr uint32_t DEVICE_STATEMASK_ALL = 0xF;

// One endpoint as it was when it was listed.
struct TMMDevice {
  uint32_t Flow = eRender;
  QString Id;            // the server's name of the sink or source
  QString FriendlyName;  // its description
  uint32_t State = DEVICE_STATE_ACTIVE;
  uint32_t SampleRate = 0;  // the endpoint's own format
  uint32_t Channels = 0;

  // The endpoint's volume control; fails when the endpoint is gone.
  HRESULT ActivateEndpointVolume(std::unique_ptr<TAudioEndpointVolume>& AVolume) const;
};

class TMMDeviceEnumerator {
public:
  ~TMMDeviceEnumerator();
  TMMDeviceEnumerator(const TMMDeviceEnumerator&) = delete;
  TMMDeviceEnumerator& operator=(const TMMDeviceEnumerator&) = delete;

  // Connects to the sound server (never starting one): AUDCLNT_E_SERVICE_NOT_RUNNING without one.
  static HRESULT Create(std::unique_ptr<TMMDeviceEnumerator>& AEnumerator);

  // The endpoints of a flow whose state is in AStateMask, in the server's order.
  HRESULT EnumAudioEndpoints(uint32_t AFlow, uint32_t AStateMask, std::vector<TMMDevice>& ADevices);
  // The server's default sink or source; E_NOTFOUND when there is none (or the default source is the
  // monitor of a sink, which is no recording endpoint).
  HRESULT GetDefaultAudioEndpoint(uint32_t AFlow, uint32_t ARole, TMMDevice& ADevice);
  // The endpoint of that flow with that id; E_NOTFOUND when there is none.
  HRESULT GetDevice(uint32_t AFlow, const QString& AId, TMMDevice& ADevice);

private:
  TMMDeviceEnumerator();
  std::unique_ptr<TPulseSession> FSession;
};
