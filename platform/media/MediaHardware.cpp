/*
 * Finds a VA-API device and tests by trial which encoders start on it. MediaHardwareEncoderWorks
 * asks MediaHardwareDevice for the device, attaches frames to a small encoder context and opens
 * it. The device and the answers, failures included, are kept for the whole process behind one
 * mutex until a test function discards them.
 */
#include "platform/media/MediaHardware.h"

#include "platform/media/MediaLibraries.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
}

namespace {

std::mutex Lock;
std::optional<std::vector<std::string>> TestDevices;
// Tells "not tried yet" from "tried and none found", so a fruitless search is not repeated.
bool DeviceTried = false;
AVBufferRef* Device = nullptr;
std::map<TMFFormat, bool> Works;

// Reads TestDevices, so Lock must be held.
std::vector<std::string> RenderNodes() {
  if (TestDevices) return *TestDevices;
  std::vector<std::string> nodes;
  std::error_code ec;
  // With the error code, a missing /dev/dri gives an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().rfind("renderD", 0) == 0) nodes.push_back(entry.path().string());
  // Directory order is unspecified; sorting makes the choice of device repeatable.
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

void ForgetLocked() {
  // Drops only the reference held here and sets Device to null; a device already handed out lives
  // on until its holder releases it.
  av_buffer_unref(&Device);
  DeviceTried = false;
  Works.clear();
}

}  // namespace

const char* MediaHardwareEncoderFor(TMFFormat ASubtype) {
  switch (ASubtype) {
    case MFVideoFormat_H264:
      return "h264_vaapi";
    case MFVideoFormat_HEVC:
      return "hevc_vaapi";
    default:
      return nullptr;
  }
}

AVBufferRef* MediaHardwareDevice() {
  std::lock_guard guard(Lock);
  if (!DeviceTried) {
    DeviceTried = true;
    MediaSetUp();
    for (const auto& node : RenderNodes()) {
      if (av_hwdevice_ctx_create(&Device, AV_HWDEVICE_TYPE_VAAPI, node.c_str(), nullptr, 0) >= 0) break;
      Device = nullptr;
    }
    // A node that would not open is no failure of whatever the caller does next.
    MediaClearLastLogError();
  }
  return Device ? av_buffer_ref(Device) : nullptr;
}

int MediaAttachHardwareFrames(AVCodecContext* AContext, AVBufferRef* ADevice) {
  AVBufferRef* frames = av_hwframe_ctx_alloc(ADevice);
  if (!frames) return AVERROR(ENOMEM);
  auto* f = reinterpret_cast<AVHWFramesContext*>(frames->data);
  f->format = AV_PIX_FMT_VAAPI;
  f->sw_format = AV_PIX_FMT_NV12;
  f->width = AContext->width;
  f->height = AContext->height;
  f->initial_pool_size = 20;
  int ret = av_hwframe_ctx_init(frames);
  if (ret >= 0) {
    // The context gets its own reference, which avcodec_free_context releases; the local one is
    // dropped below on success and failure alike.
    AContext->hw_frames_ctx = av_buffer_ref(frames);
    if (!AContext->hw_frames_ctx) ret = AVERROR(ENOMEM);
  }
  av_buffer_unref(&frames);
  return ret;
}

bool MediaHardwareEncoderWorks(TMFFormat ASubtype) {
  const char* name = MediaHardwareEncoderFor(ASubtype);
  const AVCodec* codec = name ? avcodec_find_encoder_by_name(name) : nullptr;
  if (!codec) return false;
  {
    // The block ends the lock before MediaHardwareDevice takes it again; std::mutex is not
    // recursive. Two threads may therefore both run the trial for one type.
    std::lock_guard guard(Lock);
    const auto known = Works.find(ASubtype);
    if (known != Works.end()) return known->second;
  }
  AVBufferRef* device = MediaHardwareDevice();
  bool works = false;
  if (device) {
    // The driver refuses at opening what it cannot encode (profile, entry point, size).
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (c) {
      c->width = 640;
      c->height = 480;
      c->time_base = AVRational{1, 30};
      c->framerate = AVRational{30, 1};
      c->pix_fmt = AV_PIX_FMT_VAAPI;
      // The order matters: the frames take their size from the context, and the encoder needs them
      // when it opens.
      works = MediaAttachHardwareFrames(c, device) >= 0 && avcodec_open2(c, codec, nullptr) >= 0;
      avcodec_free_context(&c);
    }
    av_buffer_unref(&device);
    MediaClearLastLogError();
  }
  std::lock_guard guard(Lock);
  Works[ASubtype] = works;
  return works;
}

void MediaSetHardwareDevicesForTests(const QStringList& APaths) {
  std::lock_guard guard(Lock);
  ForgetLocked();
  std::vector<std::string> paths;
  for (const auto& p : APaths) paths.push_back(p.toStdString());
  // An empty list still counts as set, so RenderNodes returns no nodes instead of scanning the
  // system.
  TestDevices = paths;
}

void MediaResetHardwareDevicesForTests() {
  std::lock_guard guard(Lock);
  ForgetLocked();
  TestDevices.reset();
}
