#pragma once
// Result codes of the sound layer, as the audio interfaces it stands in for return them.

#include "platform/HResult.h"

constexpr HRESULT E_NOTFOUND = HRESULT(0x80070490u);                      // no such endpoint
constexpr HRESULT AUDCLNT_E_SERVICE_NOT_RUNNING = HRESULT(0x88890010u);   // no sound server answers
constexpr HRESULT AUDCLNT_E_DEVICE_INVALIDATED = HRESULT(0x88890004u);    // the endpoint went away
