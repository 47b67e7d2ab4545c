/*
 * Reads and sets an endpoint's volume and mute through PulseAudio, and tells registered callbacks
 * when they change. Each getter and setter opens a TPulseSession of its own on the calling thread,
 * so nothing read is kept between calls. Notifications take another path: the first registration
 * starts a TWatch, whose threaded loop subscribes to the server, reads the endpoint again on each
 * relevant event and calls the callbacks if level or mute differ from the last known state.
 * Removing the last callback ends that thread and its connection. FWatchLock guards the watch's
 * existence, the loop's lock its contents.
 */
#include "platform/audio/AudioEndpointVolume.h"

#include <pulse/rtclock.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/PulseSession.h"

namespace {

// The answer to one set request. Success starts as false, so only a confirmation from the server
// counts.
struct TSetQuery {
  bool Success = false;
};

// Runs inside session.Wait on the calling thread, so the result is in place when Wait returns true
// and needs no lock.
void Done(pa_context*, int ASuccess, void* AData) { static_cast<TSetQuery*>(AData)->Success = ASuccess != 0; }

// The endpoint as the server has it now.
HRESULT Read(uint32_t AFlow, const QString& AId, TPulseEndpoint& AEndpoint) {
  TPulseSession session;
  if (!session.Connect()) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  bool found = false;
  if (!PulseFindEndpoint(session, AFlow, AId, AEndpoint, found)) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  // A server that answers but does not know the name means the endpoint has gone; no answer at all
  // is reported as a missing server.
  return found ? S_OK : AUDCLNT_E_DEVICE_INVALIDATED;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Notifications: a connection with a thread of its own that follows the endpoint's changes.

class TAudioEndpointVolume::TWatch {
public:
  TWatch(uint32_t AFlow, const QString& AId) : FFlow(AFlow), FName(AId.toUtf8()) {}
  ~TWatch() { Stop(); }

  HRESULT Start();
  void Stop();
  void Add(const std::shared_ptr<IAudioEndpointVolumeCallback>& ACallback);
  // True when no callback is left.
  bool Remove(const std::shared_ptr<IAudioEndpointVolumeCallback>& ACallback);

private:
  static void StateChanged(pa_context* AContext, void* AData);
  static void TimedOut(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* AData);
  static void EventArrived(pa_context* AContext, pa_subscription_event_type_t AType, uint32_t AIndex, void* AData);
  static void SinkRead(pa_context*, const pa_sink_info* AInfo, int AEol, void* AData);
  static void SourceRead(pa_context*, const pa_source_info* AInfo, int AEol, void* AData);
  void Query();
  void Changed(const TPulseEndpoint& AEndpoint);

  uint32_t FFlow;
  QByteArray FName;
  pa_threaded_mainloop* FLoop = nullptr;
  pa_context* FContext = nullptr;
  // Touched only under the loop's lock (or on its thread).
  std::vector<std::shared_ptr<IAudioEndpointVolumeCallback>> FCallbacks;
  bool FKnown = false;  // FLevel and FMute hold the endpoint's state
  float FLevel = 0;
  bool FMute = false;
  // Set by Start's timer, and read only while Start waits.
  bool FTimedOut = false;
  // Set when a read has ended, whether or not it found the endpoint.
  bool FAnswered = false;
};

void TAudioEndpointVolume::TWatch::StateChanged(pa_context*, void* AData) {
  // Wakes Start, which then looks at the context's state itself.
  pa_threaded_mainloop_signal(static_cast<TWatch*>(AData)->FLoop, 0);
}

void TAudioEndpointVolume::TWatch::TimedOut(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* AData) {
  auto* w = static_cast<TWatch*>(AData);
  w->FTimedOut = true;
  pa_threaded_mainloop_signal(w->FLoop, 0);
}

// Connects, subscribes and takes the first reading, blocking the caller until that is done or the
// deadline passes. On failure it leaves what it has made to Stop, which the destructor calls and
// which copes with a missing loop or context.
HRESULT TAudioEndpointVolume::TWatch::Start() {
  FLoop = pa_threaded_mainloop_new();
  if (!FLoop) return E_OUTOFMEMORY;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(FLoop);
  FContext = pa_context_new(api, "Orlendra");
  if (!FContext) return E_OUTOFMEMORY;
  pa_context_set_state_callback(FContext, StateChanged, this);
  // The loop's thread does not run yet, so the context can be set up and connected without the
  // lock.
  if (pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  if (pa_threaded_mainloop_start(FLoop) < 0) return E_FAIL;

  pa_threaded_mainloop_lock(FLoop);
  // One deadline covers both the connection and the first reading. Without it a silent server
  // would leave the waits below asleep for good.
  pa_time_event* deadline = pa_context_rttime_new(
      FContext, pa_rtclock_now() + pa_usec_t(TPulseSession::kTimeoutMs) * 1000, TimedOut, this);
  HRESULT hr = S_OK;
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(FContext);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state) || FTimedOut) {
      hr = AUDCLNT_E_SERVICE_NOT_RUNNING;
      break;
    }
    // Gives up the lock while asleep, so the loop's thread can run its callbacks. A wake-up may
    // have any cause, hence the fresh check of state on each round.
    pa_threaded_mainloop_wait(FLoop);
  }
  if (SUCCEEDED(hr)) {
    // Subscribing comes before the first reading, so that a change made between the two still
    // raises an event.
    pa_context_set_subscribe_callback(FContext, EventArrived, this);
    const pa_subscription_mask_t mask = FFlow == eRender ? PA_SUBSCRIPTION_MASK_SINK : PA_SUBSCRIPTION_MASK_SOURCE;
    if (pa_operation* op = pa_context_subscribe(FContext, mask, nullptr, nullptr)) pa_operation_unref(op);
    // The state now, so that only later changes are told.
    Query();
    while (!FAnswered && !FTimedOut && PA_CONTEXT_IS_GOOD(pa_context_get_state(FContext)))
      pa_threaded_mainloop_wait(FLoop);
    // The reading ended without a usable endpoint: the name is unknown, the source is a monitor,
    // or the connection or the time ran out.
    if (!FKnown) hr = AUDCLNT_E_DEVICE_INVALIDATED;
  }
  // The timer holds a pointer to this object and has no further use once the waiting is over.
  if (deadline) api->time_free(deadline);
  pa_threaded_mainloop_unlock(FLoop);
  return hr;
}

void TAudioEndpointVolume::TWatch::Stop() {
  // Ends the loop's thread and waits for it, so the steps after it need no lock. It must not be
  // called with the loop's lock held or on the loop's own thread, as it would then wait for
  // itself.
  if (FLoop) pa_threaded_mainloop_stop(FLoop);
  if (FContext) {
    pa_context_disconnect(FContext);
    // The context works through the loop, so it goes first and the loop last.
    pa_context_unref(FContext);
    FContext = nullptr;
  }
  if (FLoop) {
    pa_threaded_mainloop_free(FLoop);
    FLoop = nullptr;
  }
  FCallbacks.clear();
}

// A new callback hears of later changes only; the present state is not sent to it. One added twice
// is called twice for each change.
void TAudioEndpointVolume::TWatch::Add(const std::shared_ptr<IAudioEndpointVolumeCallback>& ACallback) {
  pa_threaded_mainloop_lock(FLoop);
  FCallbacks.push_back(ACallback);
  pa_threaded_mainloop_unlock(FLoop);
}

bool TAudioEndpointVolume::TWatch::Remove(const std::shared_ptr<IAudioEndpointVolumeCallback>& ACallback) {
  pa_threaded_mainloop_lock(FLoop);
  // Removes every entry of this callback, so a single call undoes repeated registrations.
  std::erase(FCallbacks, ACallback);
  const bool empty = FCallbacks.empty();
  pa_threaded_mainloop_unlock(FLoop);
  return empty;
}

void TAudioEndpointVolume::TWatch::EventArrived(pa_context*, pa_subscription_event_type_t AType, uint32_t, void* AData) {
  // The type also carries the kind of object in other bits; the mask leaves new, change or remove.
  const unsigned kind = AType & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  // The last known state is kept on removal, so an endpoint that comes back with the same level
  // and mute causes no notification.
  if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) return;
  // Any change of a device of the flow: asking by name also follows an endpoint that was loaded anew.
  static_cast<TWatch*>(AData)->Query();
}

// Only sends the request; SinkRead or SourceRead gets the answer later on the loop's thread. The
// caller must hold the loop's lock or be on that thread.
void TAudioEndpointVolume::TWatch::Query() {
  pa_operation* op = FFlow == eRender ? pa_context_get_sink_info_by_name(FContext, FName.constData(), SinkRead, this)
                                      : pa_context_get_source_info_by_name(FContext, FName.constData(), SourceRead, this);
  // Drops our reference only; the request itself goes on.
  if (op) pa_operation_unref(op);
}

void TAudioEndpointVolume::TWatch::SinkRead(pa_context*, const pa_sink_info* AInfo, int AEol, void* AData) {
  auto* w = static_cast<TWatch*>(AData);
  // The server's answer comes as one call with the data and AEol 0, then one with AEol above 0; a
  // failure gives a single call with AEol below 0.
  if (AEol == 0 && AInfo) {
    TPulseEndpoint e;
    PulseEndpointFromSink(*AInfo, e);
    w->Changed(e);
  } else if (AEol != 0) {
    w->FAnswered = true;
    pa_threaded_mainloop_signal(w->FLoop, 0);
  }
}

void TAudioEndpointVolume::TWatch::SourceRead(pa_context*, const pa_source_info* AInfo, int AEol, void* AData) {
  auto* w = static_cast<TWatch*>(AData);
  if (AEol == 0 && AInfo) {
    TPulseEndpoint e;
    // A monitor source is passed over, so FKnown stays false and Start fails for it.
    if (PulseEndpointFromSource(*AInfo, e)) w->Changed(e);
  } else if (AEol != 0) {
    w->FAnswered = true;
    pa_threaded_mainloop_signal(w->FLoop, 0);
  }
}

// Runs on the loop's thread with its lock held, so a slow callback delays every later event as
// well as Add and Remove. Only the master level and mute are compared: channels going from 0.4 and
// 0.6 to 0.6 and 0.4 keep the mean 0.5 and are not reported.
void TAudioEndpointVolume::TWatch::Changed(const TPulseEndpoint& AEndpoint) {
  const float level = PulseMasterLevel(AEndpoint.Volume);
  const bool known = FKnown;
  if (known && level == FLevel && AEndpoint.Mute == FMute) return;
  FKnown = true;
  FLevel = level;
  FMute = AEndpoint.Mute;
  // The first reading is only the starting point for later comparisons.
  if (!known) return;
  AUDIO_VOLUME_NOTIFICATION_DATA data;
  data.bMuted = FMute;
  data.fMasterVolume = FLevel;
  data.nChannels = AEndpoint.Volume.channels;
  // A copy: a callback may not unregister itself, but the list must survive one that tries.
  const auto callbacks = FCallbacks;
  for (const auto& c : callbacks) c->OnNotify(data);
}

// ---------------------------------------------------------------------------------------------

TAudioEndpointVolume::TAudioEndpointVolume(uint32_t AFlow, const QString& AId) : FFlow(AFlow), FId(AId) {}

TAudioEndpointVolume::~TAudioEndpointVolume() {
  std::lock_guard g(FWatchLock);
  FWatch.reset();
}

// Like the other getters, leaves its output untouched on failure and may block for as long as a
// session's time limit.
HRESULT TAudioEndpointVolume::GetMasterVolumeLevelScalar(float& ALevel) {
  TPulseEndpoint e;
  const HRESULT hr = Read(FFlow, FId, e);
  if (SUCCEEDED(hr)) ALevel = PulseMasterLevel(e.Volume);
  return hr;
}

HRESULT TAudioEndpointVolume::GetMute(bool& AMute) {
  TPulseEndpoint e;
  const HRESULT hr = Read(FFlow, FId, e);
  if (SUCCEEDED(hr)) AMute = e.Mute;
  return hr;
}

HRESULT TAudioEndpointVolume::GetChannelCount(uint32_t& ACount) {
  TPulseEndpoint e;
  const HRESULT hr = Read(FFlow, FId, e);
  if (SUCCEEDED(hr)) ACount = e.Volume.channels;
  return hr;
}

HRESULT TAudioEndpointVolume::SetMasterVolumeLevelScalar(float ALevel) {
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  if (!(ALevel >= 0.0f && ALevel <= 1.0f)) return E_INVALIDARG;
  TPulseSession session;
  if (!session.Connect()) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  TPulseEndpoint e;
  bool found = false;
  if (!PulseFindEndpoint(session, FFlow, FId, e, found)) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  // The endpoint is looked up first because the new volume needs its channel count.
  if (!found || e.Volume.channels == 0) return AUDCLNT_E_DEVICE_INVALIDATED;
  pa_cvolume v;
  // PA_VOLUME_NORM is 65536, so a level of 0.5 gives every channel 32768.
  pa_cvolume_set(&v, e.Volume.channels, pa_volume_t(std::lround(double(ALevel) * PA_VOLUME_NORM)));
  const QByteArray name = FId.toUtf8();
  TSetQuery q;
  pa_operation* op = FFlow == eRender
                         ? pa_context_set_sink_volume_by_name(session.Context(), name.constData(), &v, Done, &q)
                         : pa_context_set_source_volume_by_name(session.Context(), name.constData(), &v, Done, &q);
  // Wait cancels an unfinished operation, so Done cannot write to q after this function has
  // returned.
  if (!session.Wait(op)) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  return q.Success ? S_OK : AUDCLNT_E_DEVICE_INVALIDATED;
}

HRESULT TAudioEndpointVolume::SetMute(bool AMute) {
  TPulseSession session;
  if (!session.Connect()) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  const QByteArray name = FId.toUtf8();
  TSetQuery q;
  pa_operation* op = FFlow == eRender
                         ? pa_context_set_sink_mute_by_name(session.Context(), name.constData(), AMute, Done, &q)
                         : pa_context_set_source_mute_by_name(session.Context(), name.constData(), AMute, Done, &q);
  if (!session.Wait(op)) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  // Mute needs no lookup beforehand: a name the server does not know comes back as an unsuccessful
  // answer.
  return q.Success ? S_OK : AUDCLNT_E_DEVICE_INVALIDATED;
}

HRESULT TAudioEndpointVolume::RegisterControlChangeNotify(const std::shared_ptr<IAudioEndpointVolumeCallback>& ACallback) {
  if (!ACallback) return E_POINTER;
  std::lock_guard g(FWatchLock);
  if (!FWatch) {
    auto watch = std::make_unique<TWatch>(FFlow, FId);
    const HRESULT hr = watch->Start();
    if (FAILED(hr)) return hr;
    // Kept only after a successful start, so a failed registration leaves no watch behind and the
    // next one tries again.
    FWatch = std::move(watch);
  }
  FWatch->Add(ACallback);
  return S_OK;
}

HRESULT TAudioEndpointVolume::UnregisterControlChangeNotify(
    const std::shared_ptr<IAudioEndpointVolumeCallback>& ACallback) {
  std::lock_guard g(FWatchLock);
  if (!FWatch) return S_OK;
  // Dropping the watch with its last callback closes the extra connection. A callback that was not
  // registered is no error.
  if (FWatch->Remove(ACallback)) FWatch.reset();
  return S_OK;
}
