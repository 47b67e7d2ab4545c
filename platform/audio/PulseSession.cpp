/*
 * Steps a PulseAudio main loop by hand on the caller's thread. The constructor starts the clock,
 * Connect must succeed before operations are begun on Context, and Wait then runs each one to its
 * end; callbacks run inside Iterate.
 */
#include "platform/audio/PulseSession.h"

#include <algorithm>

TPulseSession::TPulseSession() : FDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs)) {
  FLoop = pa_mainloop_new();
  if (FLoop) FContext = pa_context_new(pa_mainloop_get_api(FLoop), "Orlendra");
}

TPulseSession::~TPulseSession() {
  if (FContext) {
    pa_context_disconnect(FContext);
    pa_context_unref(FContext);
  }
  if (FLoop) pa_mainloop_free(FLoop);
}

bool TPulseSession::Iterate() {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(FDeadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  // Sleeps at most 100 ms a step, less when the deadline is nearer.
  if (pa_mainloop_prepare(FLoop, int(std::min<int64_t>(left.count(), 100000))) < 0) return false;
  if (pa_mainloop_poll(FLoop) < 0) return false;
  return pa_mainloop_dispatch(FLoop) >= 0;
}

bool TPulseSession::Connect() {
  if (!FContext) return false;
  // Never start a server of our own: without one the sound devices are simply not there.
  if (pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(FContext);
    if (state == PA_CONTEXT_READY) return true;
    if (!PA_CONTEXT_IS_GOOD(state)) return false;
    if (!Iterate()) return false;
  }
}

bool TPulseSession::Wait(pa_operation* AOperation) {
  if (!AOperation) return false;
  bool done = true;
  while (pa_operation_get_state(AOperation) == PA_OPERATION_RUNNING) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(FContext)) || !Iterate()) {
      // Keeps the callback from writing later to query data on the caller's stack.
      pa_operation_cancel(AOperation);
      done = false;
      break;
    }
  }
  // An operation can also stop running by being cancelled, which is no success.
  if (done && pa_operation_get_state(AOperation) != PA_OPERATION_DONE) done = false;
  pa_operation_unref(AOperation);
  return done;
}
