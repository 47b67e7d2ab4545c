#pragma once
// One short conversation with the sound server on the calling thread: connect, ask, wait for the
// answer, disconnect. Every wait has a deadline, so a server that stops answering makes the call fail
// instead of hanging the caller. Used inside the sound layer only.

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <chrono>

class TPulseSession {
public:
  // How long one session may take in all, connection included.
  static constexpr int kTimeoutMs = 5000;

  TPulseSession();
  ~TPulseSession();
  TPulseSession(const TPulseSession&) = delete;
  TPulseSession& operator=(const TPulseSession&) = delete;

  // Connects without starting a server; false when none answers in time.
  bool Connect();
  pa_context* Context() const { return FContext; }
  // Runs the loop until the operation is done; takes the operation over. False on a lost connection
  // or when the deadline passed (the operation is cancelled then, and its callbacks never run again).
  bool Wait(pa_operation* AOperation);

private:
  bool Iterate();
  pa_mainloop* FLoop = nullptr;
  pa_context* FContext = nullptr;
  std::chrono::steady_clock::time_point FDeadline;
};

// ---------------------------------------------------------------------------------------------
// What the sound layer asks the server, shared by the one-off sessions and the notification thread.

#include <pulse/introspect.h>

#include <QString>
#include <vector>

#include "platform/audio/AudioDevices.h"

struct TPulseEndpoint {
  TMMDevice Device;
  pa_cvolume Volume{};
  bool Mute = false;
};

// False for a source that is the monitor of a sink: it is no recording endpoint.
void PulseEndpointFromSink(const pa_sink_info& AInfo, TPulseEndpoint& AEndpoint);
bool PulseEndpointFromSource(const pa_source_info& AInfo, TPulseEndpoint& AEndpoint);
// The channels' mean over the normal volume, 0 to 1.
float PulseMasterLevel(const pa_cvolume& AVolume);

// Queries in a connected session; false when the server did not answer.
bool PulseListEndpoints(TPulseSession& ASession, uint32_t AFlow, std::vector<TPulseEndpoint>& AList);
bool PulseDefaultName(TPulseSession& ASession, uint32_t AFlow, QString& AName);
// AFound tells whether that flow has an endpoint of that name.
bool PulseFindEndpoint(TPulseSession& ASession, uint32_t AFlow, const QString& AName, TPulseEndpoint& AEndpoint,
                       bool& AFound);
