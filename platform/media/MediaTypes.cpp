/*
 * Translates errno values and FFmpeg return codes into HRESULTs, the latter sharing the errno
 * table where they wrap one, and copies picture rows between buffers whose strides may differ.
 */
#include "platform/media/MediaTypes.h"

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavutil/error.h>
}

HRESULT HResultFromErrno(int AErrno) {
  switch (AErrno) {
    case 0:
      return S_OK;
    case ENOSPC:
    case EDQUOT:
      return E_DISK_FULL;
    case EFBIG:
      return E_FILE_TOO_LARGE;
    case EACCES:
    case EPERM:
    case EROFS:
      return E_ACCESSDENIED;
    case ENOMEM:
      return E_OUTOFMEMORY;
    case EINVAL:
      return E_INVALIDARG;
    case ENOENT:
    case ENOTDIR:
      return HRESULT(0x80070003u);  // path not found
    default:
      return E_FAIL;
  }
}

HRESULT HResultFromAVError(int AError) {
  if (AError >= 0) return S_OK;
  // FFmpeg wraps an errno as its negative, so AVERROR(ENOSPC), -28 on Linux, becomes E_DISK_FULL;
  // its own tag codes lie far below -4096 and reach the switch.
  if (AError > -4096) return HResultFromErrno(-AError);
  switch (AError) {
    case AVERROR_ENCODER_NOT_FOUND:
    case AVERROR_MUXER_NOT_FOUND:
      return MF_E_TOPO_CODEC_NOT_FOUND;
    case AVERROR_INVALIDDATA:
      return MF_E_INVALIDMEDIATYPE;
    default:
      return E_FAIL;
  }
}

HRESULT MFCopyImage(uint8_t* ADest, int32_t ADestStride, const uint8_t* ASrc, int32_t ASrcStride,
                    uint32_t AWidthInBytes, uint32_t ALines) {
  if (ALines == 0 || AWidthInBytes == 0) return S_OK;
  if (!ADest || !ASrc) return E_POINTER;
  if (ADestStride == ASrcStride && ADestStride == int32_t(AWidthInBytes)) {
    std::memcpy(ADest, ASrc, size_t(AWidthInBytes) * ALines);
    return S_OK;
  }
  // The signed offset lets a stride be negative: with -8, row 2 starts 16 bytes before the
  // pointer, which must therefore address the first row copied.
  for (uint32_t i = 0; i < ALines; ++i)
    std::memcpy(ADest + ptrdiff_t(i) * ADestStride, ASrc + ptrdiff_t(i) * ASrcStride, AWidthInBytes);
  return S_OK;
}
