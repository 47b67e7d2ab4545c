#pragma once
// Result codes of the platform layers, as the Windows interfaces they stand in for return them:
// 0 is success, negative values are failures. The drawing and the media layers share these.

#include <cstdint>

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
inline bool SUCCEEDED(HRESULT AResult) { return AResult >= 0; }
inline bool FAILED(HRESULT AResult) { return AResult < 0; }
