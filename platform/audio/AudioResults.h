#pragma once
// Result codes of the sound layer, as the audio interfaces it stands in for return them.

#include "platform/HResult.h"

constexpr HRESULT E_NOTFOUND = HRESULT(0x80070490u);                      // no such endpoint
constexpr HRESULT AUDCLNT_E_SERVICE_NOT_RUNNING = HRESULT(0x88890010u);   // no sound server answers
constexpr HRESULT AUDCLNT_E_DEVICE_INVALIDATED = HRESULT(0x88890004u);    // the endpoint went away
constexpr HRESULT AUDCLNT_E_NOT_INITIALIZED = HRESULT(0x88890001u);       // the stream is not set up
constexpr HRESULT AUDCLNT_E_ALREADY_INITIALIZED = HRESULT(0x88890002u);   // it is set up already
constexpr HRESULT AUDCLNT_E_WRONG_ENDPOINT_TYPE = HRESULT(0x88890003u);   // loopback of a recording endpoint
constexpr HRESULT AUDCLNT_E_BUFFER_TOO_LARGE = HRESULT(0x88890006u);      // more than the free room
constexpr HRESULT AUDCLNT_E_OUT_OF_ORDER = HRESULT(0x88890007u);          // a buffer released that was not taken
constexpr HRESULT AUDCLNT_E_UNSUPPORTED_FORMAT = HRESULT(0x88890008u);    // the stream cannot take the format
constexpr HRESULT AUDCLNT_E_INVALID_SIZE = HRESULT(0x88890009u);          // more frames released than taken
constexpr HRESULT AUDCLNT_S_BUFFER_EMPTY = HRESULT(0x08890001u);          // no packet waits
