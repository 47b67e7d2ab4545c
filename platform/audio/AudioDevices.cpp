/*
 * Asks the PulseAudio server for its sinks and sources and turns the answers into endpoint
 * records. An enumerator method checks the flow and calls a Pulse function, which starts an
 * operation on the session and waits for it. Meanwhile the callbacks write through a pointer into
 * a query object on the waiting function's stack, so none may run after that function returns.
 * Sinks serve as eRender endpoints and sources as eCapture endpoints.
 */
#include "platform/audio/AudioDevices.h"

#include <algorithm>

#include "platform/audio/AudioEndpointVolume.h"
#include "platform/audio/PulseSession.h"

namespace {

QString Text(const char* AText) { return AText ? QString::fromUtf8(AText) : QString(); }

struct TListQuery {
  std::vector<TPulseEndpoint>* List = nullptr;
  bool Failed = false;
};

// Called once per sink with AEol 0, then once more without a sink: AEol is positive at the end of
// the list and negative on an error.
void SinkListed(pa_context*, const pa_sink_info* AInfo, int AEol, void* AData) {
  auto* q = static_cast<TListQuery*>(AData);
  if (AEol < 0) q->Failed = true;
  if (AEol != 0 || !AInfo) return;
  TPulseEndpoint e;
  PulseEndpointFromSink(*AInfo, e);
  q->List->push_back(e);
}

void SourceListed(pa_context*, const pa_source_info* AInfo, int AEol, void* AData) {
  auto* q = static_cast<TListQuery*>(AData);
  if (AEol < 0) q->Failed = true;
  if (AEol != 0 || !AInfo) return;
  TPulseEndpoint e;
  // Monitor sources are refused by the conversion and so never reach the list.
  if (PulseEndpointFromSource(*AInfo, e)) q->List->push_back(e);
}

struct TFindQuery {
  TPulseEndpoint* Endpoint = nullptr;
  bool Found = false;
};

void SinkFound(pa_context*, const pa_sink_info* AInfo, int AEol, void* AData) {
  auto* q = static_cast<TFindQuery*>(AData);
  // An error needs no flag of its own here: Found simply stays false.
  if (AEol != 0 || !AInfo) return;
  PulseEndpointFromSink(*AInfo, *q->Endpoint);
  q->Found = true;
}

void SourceFound(pa_context*, const pa_source_info* AInfo, int AEol, void* AData) {
  auto* q = static_cast<TFindQuery*>(AData);
  if (AEol != 0 || !AInfo) return;
  // Asking for a monitor source by its name also ends as not found.
  q->Found = PulseEndpointFromSource(*AInfo, *q->Endpoint);
}

struct TServerQuery {
  QString Sink, Source;
};

void ServerInfo(pa_context*, const pa_server_info* AInfo, void* AData) {
  auto* q = static_cast<TServerQuery*>(AData);
  // Without an answer both names stay empty, which PulseFindEndpoint later treats as not found.
  if (!AInfo) return;
  q->Sink = Text(AInfo->default_sink_name);
  q->Source = Text(AInfo->default_source_name);
}

}  // namespace

namespace {

// Sinks and sources describe themselves in the same fields.
template <class TInfo>
void FillEndpoint(const TInfo& AInfo, uint32_t AFlow, TPulseEndpoint& AEndpoint) {
  AEndpoint.Device.Flow = AFlow;
  // The server's strings last only as long as the callback, so they are copied into QStrings here.
  AEndpoint.Device.Id = Text(AInfo.name);
  AEndpoint.Device.FriendlyName = Text(AInfo.description);
  // Every listed endpoint counts as active, so a state mask without DEVICE_STATE_ACTIVE yields an
  // empty list.
  AEndpoint.Device.State = DEVICE_STATE_ACTIVE;
  AEndpoint.Device.SampleRate = AInfo.sample_spec.rate;
  AEndpoint.Device.Channels = AInfo.sample_spec.channels;
  AEndpoint.Volume = AInfo.volume;
  AEndpoint.Mute = AInfo.mute != 0;
}

}  // namespace

void PulseEndpointFromSink(const pa_sink_info& AInfo, TPulseEndpoint& AEndpoint) {
  FillEndpoint(AInfo, eRender, AEndpoint);
}

bool PulseEndpointFromSource(const pa_source_info& AInfo, TPulseEndpoint& AEndpoint) {
  // A monitor carries what a sink plays and is no recording device of its own. AEndpoint is left
  // untouched in that case.
  if (AInfo.monitor_of_sink != PA_INVALID_INDEX) return false;
  FillEndpoint(AInfo, eCapture, AEndpoint);
  return true;
}

float PulseMasterLevel(const pa_cvolume& AVolume) {
  if (AVolume.channels == 0) return 0;
  // The channels are averaged and scaled so that PA_VOLUME_NORM is 1. Stereo at 65536 and 32768
  // averages 49152, which gives 0.75; anything amplified above the norm is cut to 1.
  return std::clamp(float(double(pa_cvolume_avg(&AVolume)) / double(PA_VOLUME_NORM)), 0.0f, 1.0f);
}

bool PulseListEndpoints(TPulseSession& ASession, uint32_t AFlow, std::vector<TPulseEndpoint>& AList) {
  AList.clear();
  TListQuery q{&AList};
  pa_operation* op = AFlow == eRender ? pa_context_get_sink_info_list(ASession.Context(), SinkListed, &q)
                                      : pa_context_get_source_info_list(ASession.Context(), SourceListed, &q);
  // The callback may have added some entries before an error, so a partial list is dropped rather
  // than passed off as complete.
  if (!ASession.Wait(op) || q.Failed) {
    AList.clear();
    return false;
  }
  return true;
}

bool PulseDefaultName(TPulseSession& ASession, uint32_t AFlow, QString& AName) {
  TServerQuery q;
  if (!ASession.Wait(pa_context_get_server_info(ASession.Context(), ServerInfo, &q))) return false;
  AName = AFlow == eRender ? q.Sink : q.Source;
  return true;
}

// The result tells whether the server could be asked, AFound whether the endpoint exists. Callers
// turn the first into AUDCLNT_E_SERVICE_NOT_RUNNING and the second into E_NOTFOUND, so the two
// must stay apart.
bool PulseFindEndpoint(TPulseSession& ASession, uint32_t AFlow, const QString& AName, TPulseEndpoint& AEndpoint,
                       bool& AFound) {
  AFound = false;
  if (AName.isEmpty()) return true;
  const QByteArray name = AName.toUtf8();
  // The C interface reads a name only up to its first zero byte, so "a", zero, "b" would find the
  // endpoint "a" instead.
  if (name.contains('\0')) return true;
  TFindQuery q{&AEndpoint};
  pa_operation* op = AFlow == eRender
                         ? pa_context_get_sink_info_by_name(ASession.Context(), name.constData(), SinkFound, &q)
                         : pa_context_get_source_info_by_name(ASession.Context(), name.constData(), SourceFound, &q);
  // An unknown name ends the operation with an error of the entity alone; the connection stays good.
  if (!ASession.Wait(op)) return PA_CONTEXT_IS_GOOD(pa_context_get_state(ASession.Context()));
  AFound = q.Found;
  return true;
}

// ---------------------------------------------------------------------------------------------

HRESULT TMMDevice::ActivateEndpointVolume(std::unique_ptr<TAudioEndpointVolume>& AVolume) const {
  AVolume.reset();
  // Only the Id is checked here; S_OK does not say that the endpoint still exists.
  if (Id.isEmpty()) return E_NOTFOUND;
  AVolume = std::make_unique<TAudioEndpointVolume>(Flow, Id);
  return S_OK;
}

TMMDeviceEnumerator::TMMDeviceEnumerator() : FSession(std::make_unique<TPulseSession>()) {}
TMMDeviceEnumerator::~TMMDeviceEnumerator() = default;

HRESULT TMMDeviceEnumerator::Create(std::unique_ptr<TMMDeviceEnumerator>& AEnumerator) {
  AEnumerator.reset();
  std::unique_ptr<TMMDeviceEnumerator> e(new TMMDeviceEnumerator());
  // The constructor only makes the session; the connection is made here. On failure the new
  // enumerator is destroyed and AEnumerator stays null.
  if (!e->FSession->Connect()) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  AEnumerator = std::move(e);
  return S_OK;
}

HRESULT TMMDeviceEnumerator::EnumAudioEndpoints(uint32_t AFlow, uint32_t AStateMask, std::vector<TMMDevice>& ADevices) {
  ADevices.clear();
  if (AFlow != eRender && AFlow != eCapture) return E_INVALIDARG;
  std::vector<TPulseEndpoint> list;
  if (!PulseListEndpoints(*FSession, AFlow, list)) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  for (const TPulseEndpoint& e : list)
    if (e.Device.State & AStateMask) ADevices.push_back(e.Device);
  return S_OK;
}

// The unnamed second argument has no effect: there is one default per flow. S_OK needs two answers
// from the server, the default's name and then its endpoint. If no default is named, or the
// default source is a monitor, the result is E_NOTFOUND.
HRESULT TMMDeviceEnumerator::GetDefaultAudioEndpoint(uint32_t AFlow, uint32_t, TMMDevice& ADevice) {
  ADevice = TMMDevice();
  if (AFlow != eRender && AFlow != eCapture) return E_INVALIDARG;
  QString name;
  if (!PulseDefaultName(*FSession, AFlow, name)) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  return GetDevice(AFlow, name, ADevice);
}

HRESULT TMMDeviceEnumerator::GetDevice(uint32_t AFlow, const QString& AId, TMMDevice& ADevice) {
  // Cleared first, so that no failure leaves the caller with an earlier device.
  ADevice = TMMDevice();
  if (AFlow != eRender && AFlow != eCapture) return E_INVALIDARG;
  TPulseEndpoint e;
  bool found = false;
  if (!PulseFindEndpoint(*FSession, AFlow, AId, e, found)) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  if (!found) return E_NOTFOUND;
  ADevice = e.Device;
  return S_OK;
}
