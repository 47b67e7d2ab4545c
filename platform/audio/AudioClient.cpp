#include "platform/audio/AudioClient.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/SystemInfo.h"
#include "platform/audio/PulseSession.h"

namespace {

// The period at which audio is handed on: 10 ms, in 100-ns units.
constexpr int64_t kDefaultPeriod = 100000;
constexpr int64_t kMinimumPeriod = 30000;

class TLoopLock {
public:
  explicit TLoopLock(pa_threaded_mainloop* ALoop) : FLoop(ALoop) { pa_threaded_mainloop_lock(FLoop); }
  ~TLoopLock() { pa_threaded_mainloop_unlock(FLoop); }
  TLoopLock(const TLoopLock&) = delete;
  TLoopLock& operator=(const TLoopLock&) = delete;

private:
  pa_threaded_mainloop* FLoop;
};

}  // namespace

class TAudioClient::TStream {
public:
  ~TStream();
  HRESULT Connect(const TMMDevice& ADevice);
  HRESULT Create(uint32_t AFlags, int64_t ABufferDuration, const TWaveFormat& AFormat);
  // Under the lock: the stream is set up and its endpoint still there.
  HRESULT Check() const;
  HRESULT Cork(bool ACork);
  HRESULT Flush();
  // Render: frames the stream takes now. Under the lock.
  HRESULT FreeFrames(uint32_t& AFrames) const;
  // Capture: makes the next packet current when none is; AHave tells whether one is.
  HRESULT TakePacket(bool& AHave);
  // Capture, under the lock: moves what the stream holds into Arrived, each packet with the time it
  // came in.
  void TakeArrived();
  uint32_t PacketFrames() const {
    return std::min<uint32_t>(uint32_t((Packet.size() - PacketOffset) / FrameBytes), BufferFrames);
  }

  pa_threaded_mainloop* Loop = nullptr;
  pa_context* Context = nullptr;
  pa_stream* Stream = nullptr;
  uint32_t Flow = eRender;
  QByteArray Name, MonitorName;
  pa_sample_spec DeviceSpec{};
  pa_channel_map DeviceMap{};
  bool Capture = false;
  uint32_t FrameBytes = 0, BufferFrames = 0, Rate = 0;
  // Capture: the most the source hands on at once (its latency), in frames.
  uint32_t BlockFrames = 0;
  // Render: the buffer handed out and the frames taken.
  std::vector<uint8_t> RenderBuffer;
  uint32_t RenderTaken = 0;
  // Capture: a copy of the packet being read, how far it was read, and the frames handed out.
  std::vector<uint8_t> Packet;
  size_t PacketOffset = 0;
  bool PacketSilent = false;
  uint32_t PacketTaken = 0;
  // When the packet's first frame was captured, in 100-ns units of the recording clock.
  double PacketStart = 0;
  // Capture, under the lock: what the server sent, taken off the stream as it comes (a hole is
  // silent), so that it stays readable after the endpoint went away; up to the buffer's length.
  // Each keeps the time it came in: a packet read late still tells when it was captured.
  struct TArrived {
    std::vector<uint8_t> Bytes;
    bool Silent = false;
    double Start = 0;  // as PacketStart
  };
  std::deque<TArrived> Arrived;
  size_t ArrivedBytes = 0, ArrivedLimit = 0;
  // Capture, under the lock: the frames that came while Arrived was full, lost.
  uint64_t LostFrames = 0;

private:
  // Runs the loop (under its lock) until ADone, the deadline or a lost connection.
  template <typename TDone>
  bool WaitFor(TDone ADone);
  bool WaitOperation(pa_operation* AOperation);
  static void Signal(void* AData) { pa_threaded_mainloop_signal(static_cast<TStream*>(AData)->Loop, 0); }
  static void ContextChanged(pa_context*, void* AData) { Signal(AData); }
  static void StreamChanged(pa_stream*, void* AData) { Signal(AData); }
  static void OperationDone(pa_stream*, int, void* AData) { Signal(AData); }
  static void DataArrived(pa_stream*, size_t, void* AData) { static_cast<TStream*>(AData)->TakeArrived(); }
  static void TimedOut(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* AData);
  static void SinkRead(pa_context*, const pa_sink_info* AInfo, int AEol, void* AData);
  static void SourceRead(pa_context*, const pa_source_info* AInfo, int AEol, void* AData);

  bool FTimedOut = false;
  bool FAnswered = false;
  bool FFound = false;
};

TAudioClient::TStream::~TStream() {
  // With the loop's thread stopped, nothing runs behind this thread's back.
  if (Loop) pa_threaded_mainloop_stop(Loop);
  if (Stream) {
    pa_stream_disconnect(Stream);
    pa_stream_unref(Stream);
  }
  if (Context) {
    pa_context_disconnect(Context);
    pa_context_unref(Context);
  }
  if (Loop) pa_threaded_mainloop_free(Loop);
}

void TAudioClient::TStream::TimedOut(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* AData) {
  static_cast<TStream*>(AData)->FTimedOut = true;
  Signal(AData);
}

template <typename TDone>
bool TAudioClient::TStream::WaitFor(TDone ADone) {
  FTimedOut = false;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(Loop);
  pa_time_event* deadline =
      pa_context_rttime_new(Context, pa_rtclock_now() + pa_usec_t(TPulseSession::kTimeoutMs) * 1000, TimedOut, this);
  bool done = false;
  for (;;) {
    if (ADone()) {
      done = true;
      break;
    }
    if (FTimedOut || !PA_CONTEXT_IS_GOOD(pa_context_get_state(Context))) break;
    pa_threaded_mainloop_wait(Loop);
  }
  if (deadline) api->time_free(deadline);
  return done;
}

bool TAudioClient::TStream::WaitOperation(pa_operation* AOperation) {
  if (!AOperation) return false;
  const bool done = WaitFor([AOperation] { return pa_operation_get_state(AOperation) != PA_OPERATION_RUNNING; });
  if (!done) pa_operation_cancel(AOperation);
  const bool ok = done && pa_operation_get_state(AOperation) == PA_OPERATION_DONE;
  pa_operation_unref(AOperation);
  return ok;
}

void TAudioClient::TStream::SinkRead(pa_context*, const pa_sink_info* AInfo, int AEol, void* AData) {
  auto* s = static_cast<TStream*>(AData);
  if (AEol == 0 && AInfo) {
    s->DeviceSpec = AInfo->sample_spec;
    s->DeviceMap = AInfo->channel_map;
    s->MonitorName = AInfo->monitor_source_name ? QByteArray(AInfo->monitor_source_name) : QByteArray();
    s->FFound = true;
  } else if (AEol != 0) {
    s->FAnswered = true;
    Signal(AData);
  }
}

void TAudioClient::TStream::SourceRead(pa_context*, const pa_source_info* AInfo, int AEol, void* AData) {
  auto* s = static_cast<TStream*>(AData);
  if (AEol == 0 && AInfo) {
    s->DeviceSpec = AInfo->sample_spec;
    s->DeviceMap = AInfo->channel_map;
    s->FFound = true;
  } else if (AEol != 0) {
    s->FAnswered = true;
    Signal(AData);
  }
}

HRESULT TAudioClient::TStream::Connect(const TMMDevice& ADevice) {
  Flow = ADevice.Flow;
  Name = ADevice.Id.toUtf8();
  if (Name.isEmpty() || Name.contains('\0') || (Flow != eRender && Flow != eCapture)) return E_NOTFOUND;
  Loop = pa_threaded_mainloop_new();
  if (!Loop) return E_OUTOFMEMORY;
  Context = pa_context_new(pa_threaded_mainloop_get_api(Loop), "Orlendra");
  if (!Context) return E_OUTOFMEMORY;
  pa_context_set_state_callback(Context, ContextChanged, this);
  // Never start a server of our own.
  if (pa_context_connect(Context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  if (pa_threaded_mainloop_start(Loop) < 0) return E_FAIL;
  TLoopLock lock(Loop);
  if (!WaitFor([this] { return pa_context_get_state(Context) == PA_CONTEXT_READY; }))
    return AUDCLNT_E_SERVICE_NOT_RUNNING;
  pa_operation* op = Flow == eRender ? pa_context_get_sink_info_by_name(Context, Name.constData(), SinkRead, this)
                                     : pa_context_get_source_info_by_name(Context, Name.constData(), SourceRead, this);
  if (!op) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  const bool answered = WaitFor([this] { return FAnswered; });
  if (!answered) pa_operation_cancel(op);
  pa_operation_unref(op);
  if (!answered) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  return FFound && pa_sample_spec_valid(&DeviceSpec) ? S_OK : AUDCLNT_E_DEVICE_INVALIDATED;
}

HRESULT TAudioClient::TStream::Create(uint32_t AFlags, int64_t ABufferDuration, const TWaveFormat& AFormat) {
  const bool loopback = (AFlags & AUDCLNT_STREAMFLAGS_LOOPBACK) != 0;
  if (loopback && Flow != eRender) return AUDCLNT_E_WRONG_ENDPOINT_TYPE;
  Capture = loopback || Flow == eCapture;
  if (loopback && MonitorName.isEmpty()) return AUDCLNT_E_DEVICE_INVALIDATED;

  pa_sample_spec spec{PA_SAMPLE_S16LE, AFormat.nSamplesPerSec, uint8_t(AFormat.nChannels)};
  pa_channel_map map;
  if (spec.channels == DeviceSpec.channels && pa_channel_map_valid(&DeviceMap))
    map = DeviceMap;
  else if (!pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_WAVEEX))
    return AUDCLNT_E_UNSUPPORTED_FORMAT;
  FrameBytes = uint32_t(pa_frame_size(&spec));
  Rate = spec.rate;
  const int64_t frames = std::clamp<int64_t>(ABufferDuration * spec.rate / 10000000, 1, int64_t(spec.rate) * 10);
  const uint32_t bytes = uint32_t(frames) * FrameBytes;

  TLoopLock lock(Loop);
  Stream = pa_stream_new(Context, Capture ? "Recording" : "Playback", &spec, &map);
  if (!Stream) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  pa_stream_set_state_callback(Stream, StreamChanged, this);
  pa_buffer_attr attr;
  attr.maxlength = uint32_t(-1);
  attr.tlength = uint32_t(-1);
  attr.prebuf = uint32_t(-1);
  attr.minreq = uint32_t(-1);
  attr.fragsize = uint32_t(-1);
  int result;
  if (Capture) {
    // Packets of about a period: the server sets a source that can to that latency. A source of a
    // fixed latency still hands on that much at once, so the server may queue as much as it allows
    // (a block that does not fit its queue would be dropped whole, without a word); the limit is
    // ours (Arrived), set once the source's latency is known.
    pa_stream_set_read_callback(Stream, DataArrived, this);
    attr.fragsize = std::min(bytes, uint32_t(kDefaultPeriod * spec.rate / 10000000) * FrameBytes);
    // Not moved elsewhere when the endpoint goes away: a recording must not go on from another
    // microphone (or from a microphone instead of the system sound) without a word.
    result = pa_stream_connect_record(
        Stream, loopback ? MonitorName.constData() : Name.constData(), &attr,
        pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE));
  } else {
    attr.tlength = bytes;
    // Playing starts with whatever was written, as soon as the stream is started, and goes on after
    // an underrun as soon as there is audio again.
    attr.prebuf = FrameBytes;
    result = pa_stream_connect_playback(Stream, Name.constData(), &attr, PA_STREAM_START_CORKED, nullptr, nullptr);
  }
  if (result < 0) return AUDCLNT_E_DEVICE_INVALIDATED;
  const bool settled = WaitFor([this] {
    const pa_stream_state_t s = pa_stream_get_state(Stream);
    return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
  });
  if (!settled || pa_stream_get_state(Stream) != PA_STREAM_READY) return AUDCLNT_E_DEVICE_INVALIDATED;
  BufferFrames = uint32_t(frames);
  const pa_buffer_attr* a = pa_stream_get_buffer_attr(Stream);
  if (!Capture) {
    if (a) BufferFrames = std::max<uint32_t>(a->tlength / FrameBytes, 1);
  } else {
    // With PA_STREAM_ADJUST_LATENCY the server sends fragments as long as the source's latency,
    // which is how much it hands on at once. The buffer holds the length asked for beyond that, so
    // that a whole block fits whenever the reader keeps within the length it asked for.
    BlockFrames = std::max<uint32_t>(a ? a->fragsize / FrameBytes : 0, 1);
    BufferFrames = uint32_t(frames) + BlockFrames;
    ArrivedLimit = size_t(BufferFrames) * FrameBytes;
  }
  return S_OK;
}

HRESULT TAudioClient::TStream::Check() const {
  if (!Stream) return AUDCLNT_E_NOT_INITIALIZED;
  if (pa_stream_get_state(Stream) != PA_STREAM_READY) return AUDCLNT_E_DEVICE_INVALIDATED;
  return S_OK;
}

HRESULT TAudioClient::TStream::Cork(bool ACork) {
  TLoopLock lock(Loop);
  HRESULT hr = Check();
  if (FAILED(hr)) return hr;
  if (WaitOperation(pa_stream_cork(Stream, ACork ? 1 : 0, OperationDone, this))) return S_OK;
  hr = Check();
  return FAILED(hr) ? hr : E_FAIL;
}

HRESULT TAudioClient::TStream::Flush() {
  Packet.clear();
  PacketOffset = 0;
  PacketTaken = 0;
  TLoopLock lock(Loop);
  Arrived.clear();
  ArrivedBytes = 0;
  HRESULT hr = Check();
  if (FAILED(hr)) return hr;
  if (WaitOperation(pa_stream_flush(Stream, OperationDone, this))) return S_OK;
  hr = Check();
  return FAILED(hr) ? hr : E_FAIL;
}

HRESULT TAudioClient::TStream::FreeFrames(uint32_t& AFrames) const {
  AFrames = 0;
  const HRESULT hr = Check();
  if (FAILED(hr)) return hr;
  const size_t writable = pa_stream_writable_size(Stream);
  if (writable == size_t(-1)) return AUDCLNT_E_DEVICE_INVALIDATED;
  AFrames = uint32_t(std::min<size_t>(writable / FrameBytes, BufferFrames));
  return S_OK;
}

HRESULT TAudioClient::TStream::TakePacket(bool& AHave) {
  AHave = PacketOffset < Packet.size();
  if (AHave) return S_OK;
  Packet.clear();
  PacketOffset = 0;
  TLoopLock lock(Loop);
  // What came before the endpoint went away is read first.
  TakeArrived();
  while (!Arrived.empty() && !AHave) {
    Packet = std::move(Arrived.front().Bytes);
    PacketSilent = Arrived.front().Silent;
    PacketStart = Arrived.front().Start;
    Arrived.pop_front();
    ArrivedBytes -= Packet.size();
    AHave = !Packet.empty();
  }
  return AHave ? S_OK : Check();
}

void TAudioClient::TStream::TakeArrived() {
  if (Check() != S_OK) return;
  // Everything the stream holds now came in by now, the newest last: a packet's last frame was
  // captured as long before now as the frames behind it last.
  const double now = double(MonotonicMs()) * 10000.0;
  const size_t first = Arrived.size();
  size_t lost = 0;  // frames behind the last packet kept
  for (;;) {
    const void* data = nullptr;
    size_t bytes = 0;
    if (pa_stream_peek(Stream, &data, &bytes) < 0 || bytes == 0) break;
    const size_t whole = bytes - bytes % FrameBytes;
    // Beyond the buffer's length the newest is lost, as the stream itself would lose it.
    if (lost > 0 || ArrivedBytes + whole > ArrivedLimit) {
      lost += whole / FrameBytes;
    } else if (whole > 0) {
      TArrived a;
      a.Silent = data == nullptr;
      if (data)
        a.Bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + whole);
      else
        a.Bytes.assign(whole, 0);
      ArrivedBytes += whole;
      Arrived.push_back(std::move(a));
    }
    pa_stream_drop(Stream);
  }
  LostFrames += lost;
  const double frame = 1e7 / double(Rate);
  double start = now - double(lost) * frame;
  for (size_t i = Arrived.size(); i-- > first;) {
    start -= double(Arrived[i].Bytes.size() / FrameBytes) * frame;
    Arrived[i].Start = start;
  }
}

// ---------------------------------------------------------------------------------------------

TAudioClient::TAudioClient() : FStream(std::make_shared<TStream>()) {}
TAudioClient::~TAudioClient() = default;

HRESULT TAudioClient::Activate(const TMMDevice& ADevice, std::unique_ptr<TAudioClient>& AClient) {
  AClient.reset();
  std::unique_ptr<TAudioClient> c(new TAudioClient());
  const HRESULT hr = c->FStream->Connect(ADevice);
  if (FAILED(hr)) return hr;
  AClient = std::move(c);
  return S_OK;
}

HRESULT TAudioClient::GetMixFormat(TWaveFormat& AFormat) const {
  const pa_sample_spec& spec = FStream->DeviceSpec;
  const bool isFloat = spec.format == PA_SAMPLE_FLOAT32LE || spec.format == PA_SAMPLE_FLOAT32BE;
  AFormat = TWaveFormat();
  AFormat.wFormatTag = isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
  AFormat.nChannels = spec.channels;
  AFormat.nSamplesPerSec = spec.rate;
  AFormat.wBitsPerSample = uint16_t(pa_sample_size(&spec) * 8);
  AFormat.nBlockAlign = uint16_t(pa_frame_size(&spec));
  AFormat.nAvgBytesPerSec = uint32_t(AFormat.nBlockAlign) * spec.rate;
  return S_OK;
}

HRESULT TAudioClient::GetDevicePeriod(int64_t* ADefaultPeriod, int64_t* AMinimumPeriod) const {
  if (ADefaultPeriod) *ADefaultPeriod = kDefaultPeriod;
  if (AMinimumPeriod) *AMinimumPeriod = kMinimumPeriod;
  return S_OK;
}

HRESULT TAudioClient::GetStreamLatency(int64_t& ALatency) const {
  const TStream& s = *FStream;
  ALatency = 0;
  if (!s.Stream) return AUDCLNT_E_NOT_INITIALIZED;
  ALatency = int64_t(s.Capture ? s.BlockFrames : s.BufferFrames) * 10000000 / int64_t(s.Rate);
  return S_OK;
}

HRESULT TAudioClient::IsFormatSupported(uint32_t AShareMode, const TWaveFormat& AFormat) const {
  const bool pcm = AFormat.wFormatTag == WAVE_FORMAT_PCM ||
                   (AFormat.wFormatTag == WAVE_FORMAT_EXTENSIBLE && AFormat.SubFormat == WAVE_FORMAT_PCM &&
                    AFormat.wValidBitsPerSample == 16);
  const pa_sample_spec spec{PA_SAMPLE_S16LE, AFormat.nSamplesPerSec, uint8_t(AFormat.nChannels)};
  if (AShareMode != AUDCLNT_SHAREMODE_SHARED || !pcm || AFormat.wBitsPerSample != 16 || AFormat.nChannels == 0 ||
      AFormat.nChannels > PA_CHANNELS_MAX || AFormat.nBlockAlign != AFormat.nChannels * 2 || !pa_sample_spec_valid(&spec))
    return AUDCLNT_E_UNSUPPORTED_FORMAT;
  return S_OK;
}

HRESULT TAudioClient::Initialize(uint32_t AShareMode, uint32_t AStreamFlags, int64_t ABufferDuration, int64_t,
                                 const TWaveFormat& AFormat) {
  if (FStream->Stream) return AUDCLNT_E_ALREADY_INITIALIZED;
  const HRESULT hr = IsFormatSupported(AShareMode, AFormat);
  if (FAILED(hr)) return hr;
  if (ABufferDuration <= 0) return E_INVALIDARG;
  return FStream->Create(AStreamFlags, ABufferDuration, AFormat);
}

HRESULT TAudioClient::GetBufferSize(uint32_t& AFrames) const {
  AFrames = FStream->BufferFrames;
  return FStream->Stream ? S_OK : AUDCLNT_E_NOT_INITIALIZED;
}

HRESULT TAudioClient::GetCurrentPadding(uint32_t& AFrames) {
  AFrames = 0;
  TStream& s = *FStream;
  TLoopLock lock(s.Loop);
  if (s.Capture) {
    s.TakeArrived();
    const size_t held = s.ArrivedBytes + (s.Packet.size() - s.PacketOffset);
    const HRESULT hr = s.Check();
    if (FAILED(hr) && held == 0) return hr;
    AFrames = uint32_t(held / s.FrameBytes);
    return S_OK;
  }
  uint32_t free = 0;
  const HRESULT hr = s.FreeFrames(free);
  if (SUCCEEDED(hr)) AFrames = s.BufferFrames - free;
  return hr;
}

void TAudioClient::HoldForTests(bool AHold) {
  if (AHold)
    pa_threaded_mainloop_lock(FStream->Loop);
  else
    pa_threaded_mainloop_unlock(FStream->Loop);
}

HRESULT TAudioClient::Start() { return FStream->Cork(false); }
HRESULT TAudioClient::Stop() { return FStream->Cork(true); }
HRESULT TAudioClient::Reset() { return FStream->Flush(); }

HRESULT TAudioClient::GetRenderClient(std::unique_ptr<TAudioRenderClient>& AClient) {
  AClient.reset();
  if (!FStream->Stream) return AUDCLNT_E_NOT_INITIALIZED;
  if (FStream->Capture) return AUDCLNT_E_WRONG_ENDPOINT_TYPE;
  AClient = std::make_unique<TAudioRenderClient>(FStream);
  return S_OK;
}

HRESULT TAudioClient::GetCaptureClient(std::unique_ptr<TAudioCaptureClient>& AClient) {
  AClient.reset();
  if (!FStream->Stream) return AUDCLNT_E_NOT_INITIALIZED;
  if (!FStream->Capture) return AUDCLNT_E_WRONG_ENDPOINT_TYPE;
  AClient = std::make_unique<TAudioCaptureClient>(FStream);
  return S_OK;
}

// ---------------------------------------------------------------------------------------------

TAudioRenderClient::TAudioRenderClient(std::shared_ptr<TAudioClient::TStream> AStream) : FStream(std::move(AStream)) {}
TAudioRenderClient::~TAudioRenderClient() = default;

HRESULT TAudioRenderClient::GetBuffer(uint32_t AFrames, uint8_t*& AData) {
  AData = nullptr;
  TAudioClient::TStream& s = *FStream;
  if (s.RenderTaken > 0) return AUDCLNT_E_OUT_OF_ORDER;
  {
    TLoopLock lock(s.Loop);
    uint32_t free = 0;
    const HRESULT hr = s.FreeFrames(free);
    if (FAILED(hr)) return hr;
    if (AFrames > free) return AUDCLNT_E_BUFFER_TOO_LARGE;
  }
  s.RenderBuffer.resize(size_t(AFrames) * s.FrameBytes);
  AData = s.RenderBuffer.data();
  s.RenderTaken = AFrames;
  return S_OK;
}

HRESULT TAudioRenderClient::ReleaseBuffer(uint32_t AFrames, uint32_t AFlags) {
  TAudioClient::TStream& s = *FStream;
  if (AFrames > s.RenderTaken) return AUDCLNT_E_INVALID_SIZE;
  s.RenderTaken = 0;
  if (AFrames == 0) return S_OK;
  const size_t bytes = size_t(AFrames) * s.FrameBytes;
  if (AFlags & AUDCLNT_BUFFERFLAGS_SILENT) std::memset(s.RenderBuffer.data(), 0, bytes);
  TLoopLock lock(s.Loop);
  const HRESULT hr = s.Check();
  if (FAILED(hr)) return hr;
  if (pa_stream_write(s.Stream, s.RenderBuffer.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
    return AUDCLNT_E_DEVICE_INVALIDATED;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------

TAudioCaptureClient::TAudioCaptureClient(std::shared_ptr<TAudioClient::TStream> AStream)
    : FStream(std::move(AStream)) {}
TAudioCaptureClient::~TAudioCaptureClient() = default;

HRESULT TAudioCaptureClient::GetNextPacketSize(uint32_t& AFrames) {
  AFrames = 0;
  bool have = false;
  const HRESULT hr = FStream->TakePacket(have);
  if (have) AFrames = FStream->PacketFrames();
  return hr;
}

HRESULT TAudioCaptureClient::GetBuffer(uint8_t*& AData, uint32_t& AFrames, uint32_t& AFlags, uint64_t* AQPCPosition) {
  AData = nullptr;
  AFrames = 0;
  AFlags = 0;
  if (AQPCPosition) *AQPCPosition = 0;
  TAudioClient::TStream& s = *FStream;
  if (s.PacketTaken > 0) return AUDCLNT_E_OUT_OF_ORDER;
  bool have = false;
  const HRESULT hr = s.TakePacket(have);
  if (FAILED(hr)) return hr;
  if (!have) return AUDCLNT_S_BUFFER_EMPTY;
  AData = s.Packet.data() + s.PacketOffset;
  AFrames = s.PacketFrames();
  AFlags = s.PacketSilent ? AUDCLNT_BUFFERFLAGS_SILENT : 0;
  if (AQPCPosition) {
    const double frame = 1e7 / double(s.Rate);
    *AQPCPosition = uint64_t(std::max(0.0, s.PacketStart + double(s.PacketOffset / s.FrameBytes) * frame));
  }
  s.PacketTaken = AFrames;
  return S_OK;
}

uint64_t TAudioCaptureClient::LostFrames() const {
  TAudioClient::TStream& s = *FStream;
  TLoopLock lock(s.Loop);
  return s.LostFrames;
}

HRESULT TAudioCaptureClient::ReleaseBuffer(uint32_t AFrames) {
  TAudioClient::TStream& s = *FStream;
  if (AFrames > s.PacketTaken) return AUDCLNT_E_INVALID_SIZE;
  s.PacketTaken = 0;
  s.PacketOffset += size_t(AFrames) * s.FrameBytes;
  if (s.PacketOffset >= s.Packet.size()) {
    s.Packet.clear();
    s.PacketOffset = 0;
  }
  return S_OK;
}
