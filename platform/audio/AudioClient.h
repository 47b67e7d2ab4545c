#pragma once
// A shared-mode stream on one endpoint, shaped like the audio client the program's audio code is
// written for: a playback stream that the caller tops up (render client), or a recording stream that
// the caller drains packet by packet (capture client), from a recording endpoint or, in loopback,
// from what a playback endpoint plays (the monitor of the sink).
//
// Each client has its own connection to the sound server and its own thread for it; the client and
// its services may be used from any one thread at a time. The stream takes 16-bit integer audio at
// any rate and channel count and the server converts it to the endpoint's own format.
//
// Order of use: Activate, GetMixFormat, Initialize, GetBufferSize, GetRenderClient or
// GetCaptureClient, Start; Stop and Reset; the services end with their client. A stream whose
// endpoint goes away fails every later call with AUDCLNT_E_DEVICE_INVALIDATED.

#include <cstdint>
#include <memory>

#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioResults.h"

constexpr uint32_t AUDCLNT_SHAREMODE_SHARED = 0;
constexpr uint32_t AUDCLNT_STREAMFLAGS_LOOPBACK = 0x20000;
constexpr uint32_t AUDCLNT_BUFFERFLAGS_SILENT = 0x2;

class TAudioRenderClient;
class TAudioCaptureClient;

class TAudioClient {
public:
  ~TAudioClient();
  TAudioClient(const TAudioClient&) = delete;
  TAudioClient& operator=(const TAudioClient&) = delete;

  // Connects to the server for an endpoint that TMMDeviceEnumerator listed. Fails without a server
  // (AUDCLNT_E_SERVICE_NOT_RUNNING) or when the endpoint is gone (AUDCLNT_E_DEVICE_INVALIDATED).
  static HRESULT Activate(const TMMDevice& ADevice, std::unique_ptr<TAudioClient>& AClient);

  // The endpoint's own format: its rate and channels, float or integer samples.
  HRESULT GetMixFormat(TWaveFormat& AFormat) const;
  // The period at which the server hands audio on, in 100-ns units.
  HRESULT GetDevicePeriod(int64_t* ADefaultPeriod, int64_t* AMinimumPeriod) const;
  // S_OK for 16-bit integers at a rate and channel count the server takes.
  HRESULT IsFormatSupported(uint32_t AShareMode, const TWaveFormat& AFormat) const;
  // Makes the stream: ABufferDuration (100-ns units) of room, for a recording beyond the most the
  // source hands on at once; AUDCLNT_STREAMFLAGS_LOOPBACK records what a playback endpoint plays. The
  // stream starts stopped.
  HRESULT Initialize(uint32_t AShareMode, uint32_t AStreamFlags, int64_t ABufferDuration, int64_t APeriodicity,
                     const TWaveFormat& AFormat);
  HRESULT GetBufferSize(uint32_t& AFrames) const;
  // 100-ns units. Recording: the longest the source holds audio before it hands it on, which it then
  // hands on at once (a source of a fixed latency: that latency; others: about a period). Playback:
  // the buffer.
  HRESULT GetStreamLatency(int64_t& ALatency) const;
  // Playback: frames written and not yet played. Recording: frames waiting to be read.
  HRESULT GetCurrentPadding(uint32_t& AFrames);
  HRESULT Start();
  HRESULT Stop();
  // Drops what waits in the stream (stopped streams only).
  HRESULT Reset();

  HRESULT GetRenderClient(std::unique_ptr<TAudioRenderClient>& AClient);
  HRESULT GetCaptureClient(std::unique_ptr<TAudioCaptureClient>& AClient);

  // Test seam: while held the client's own thread takes nothing from the server, as when it gets no
  // processor for a while, and every call waits; the server goes on sending. Held and released by
  // one thread.
  void HoldForTests(bool AHold);

  class TStream;

private:
  TAudioClient();
  std::shared_ptr<TStream> FStream;
};

// Writes into a playback stream: take a buffer of at most the free frames, fill it, release it.
class TAudioRenderClient {
public:
  explicit TAudioRenderClient(std::shared_ptr<TAudioClient::TStream> AStream);
  ~TAudioRenderClient();
  HRESULT GetBuffer(uint32_t AFrames, uint8_t*& AData);
  // AUDCLNT_BUFFERFLAGS_SILENT plays silence instead of what the buffer holds.
  HRESULT ReleaseBuffer(uint32_t AFrames, uint32_t AFlags);

private:
  std::shared_ptr<TAudioClient::TStream> FStream;
};

// Reads a recording stream packet by packet. A packet that the server marked as a gap comes with
// AUDCLNT_BUFFERFLAGS_SILENT (its data are zeros). A packet is at most the stream's buffer size.
// What reached the stream before its endpoint went away is still read (up to the buffer's length);
// only then do the calls fail. What comes while the buffer is full is lost and counted.
class TAudioCaptureClient {
public:
  explicit TAudioCaptureClient(std::shared_ptr<TAudioClient::TStream> AStream);
  ~TAudioCaptureClient();
  // Frames in the next packet, 0 when none waits.
  HRESULT GetNextPacketSize(uint32_t& AFrames);
  // The next packet; AUDCLNT_S_BUFFER_EMPTY with no frames when none waits. The data stay valid
  // until ReleaseBuffer. AQPCPosition: when its first frame was captured, in 100-ns units of the
  // recording clock (MonotonicMs), as told by the time the packet came in, however late it is read.
  HRESULT GetBuffer(uint8_t*& AData, uint32_t& AFrames, uint32_t& AFlags, uint64_t* AQPCPosition = nullptr);
  HRESULT ReleaseBuffer(uint32_t AFrames);
  // The frames the stream lost so far: they came while its buffer was full (not read within its
  // length). The packets after them still tell the time they were captured.
  uint64_t LostFrames() const;

private:
  std::shared_ptr<TAudioClient::TStream> FStream;
};
