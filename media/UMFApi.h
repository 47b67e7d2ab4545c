#pragma once
// The media libraries: checked once at start, started and stopped per thread, and the helpers for
// packed 64-bit attributes (frame size, frame rate, pixel aspect ratio).

#include "platform/media/MediaTypes.h"

#include <QStringList>
#include <cstdint>

// True when every media library, encoder and container the program needs is present.
extern bool MFAvailable;

// Runs once on the main thread at start-up; leaves MFAvailable False when anything is missing.
void LoadMediaFoundation();
// What LoadMediaFoundation found missing, for the start report.
QStringList MediaFoundationMissing();

// Every thread that encodes or decodes brackets its work with these two.
HRESULT StartMediaFoundation();
void StopMediaFoundation();

// AHigh in the upper 32 bits, ALow taken as unsigned in the lower 32 bits.
uint64_t PackUInt64(int32_t AHigh, int32_t ALow);
uint32_t HighUInt32(uint64_t AValue);
uint32_t LowUInt32(uint64_t AValue);
void UnpackUInt64(uint64_t AValue, uint32_t& AHigh, uint32_t& ALow);
HRESULT SetAttributeSize(TMFAttributes& AAttributes, TMFKey AKey, int32_t AWidth, int32_t AHeight);
HRESULT SetAttributeRatio(TMFAttributes& AAttributes, TMFKey AKey, int32_t ANumerator, int32_t ADenominator);
