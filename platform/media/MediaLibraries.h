#pragma once
// The FFmpeg libraries behind the media layer: whether they and the encoders, muxers and demuxers the
// program needs are present, and the few process-wide settings they take.

#include "platform/media/MediaTypes.h"

#include <QString>
#include <QStringList>
#include <vector>

// True when the libraries at run time are the ones the program was built against and every required
// codec and container is there. AMissing receives what is not.
bool MediaLibrariesUsable(QStringList* AMissing = nullptr);
bool MediaEncoderPresent(const char* AName);

// Sends FFmpeg's messages to stderr at error level only and remembers the last error of each thread,
// and caps what FFmpeg allocates in one block (kMediaMaxBlock). Safe to call often; the work is
// done once.
void MediaSetUp();

// The largest block FFmpeg may allocate: a picture of the largest canvas in 8-bit RGBA (256 MB)
// with room to spare. Some demuxers allocate what a file's header declares before they read it,
// so a file of a few kilobytes could otherwise take gigabytes.
inline constexpr size_t kMediaMaxBlock = size_t(512) << 20;
// The last error FFmpeg reported on this thread, empty when none.
QString MediaLastLogError();
void MediaClearLastLogError();

// Whether a hardware encoder of the compressed video type works on this machine (VA-API).
bool MFHasHardwareVideoEncoder(TMFFormat ASubtype);

// The audio output types a compressed audio format offers, best first (only MFAudioFormat_WMAudioV8
// has a list); each has its subtype, rate, channels and average bytes per second.
HRESULT MFTranscodeGetAudioOutputAvailableTypes(TMFFormat ASubtype, std::vector<TMFMediaType>& ATypes);
