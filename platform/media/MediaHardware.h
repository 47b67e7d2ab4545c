#pragma once
// Hardware video encoding through VA-API render nodes (/dev/dri/renderD*). Without a device that
// opens and an encoder it accepts, nothing here reports a failure: the caller encodes in software.

#include "platform/media/MediaTypes.h"

#include <QStringList>

extern "C" {
struct AVBufferRef;
}

// The FFmpeg hardware encoder for a compressed video type: H.264 and HEVC only, otherwise nullptr.
const char* MediaHardwareEncoderFor(TMFFormat ASubtype);

// A new reference to the process's VA-API device (the first render node that opens), or nullptr.
// The caller releases it with av_buffer_unref.
AVBufferRef* MediaHardwareDevice();

// Whether the hardware encoder of ASubtype can be started on the device; found out once per type.
bool MediaHardwareEncoderWorks(TMFFormat ASubtype);

// Tests: the device nodes tried instead of the render nodes the system has (an empty list means none
// at all); forgets what was found out before.
void MediaSetHardwareDevicesForTests(const QStringList& APaths);
void MediaResetHardwareDevicesForTests();

extern "C" {
struct AVCodecContext;
}
// Gives AContext (size set) hardware surfaces of that size on ADevice, filled from NV12 pictures.
// Returns 0 or a negative FFmpeg error.
int MediaAttachHardwareFrames(AVCodecContext* AContext, AVBufferRef* ADevice);
