#pragma once
// What the rest of the system learns about webcams: the device names, the formats a device can record,
// the resolution of a stored device and format to one present now, an opening test, the subtypes for
// an error message, and a device report. Stateless; every call looks at the devices afresh.

#include <QList>
#include <QString>
#include <QStringList>

#include "foundation/UKTypes.h"
#include "platform/HResult.h"
#include "platform/camera/CameraDevices.h"

struct TWebCamFormat {
  int32_t Stream = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t FPS = 0;
  TGUID SubType;
  TGUID FormatType;
  friend bool operator==(const TWebCamFormat&, const TWebCamFormat&) = default;
};
using TWebCamFormats = QList<TWebCamFormat>;

// The subtypes and format types the settings store. A four-character code C has the subtype
// {C-0000-0010-8000-00AA00389B71}.
constexpr TGUID FourCCGuid(uint32_t ACode) {
  return {ACode, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
constexpr TGUID MFVideoFormat_YUY2 = FourCCGuid(0x32595559);
constexpr TGUID MFVideoFormat_NV12 = FourCCGuid(0x3231564E);
constexpr TGUID MFVideoFormat_RGB32 = FourCCGuid(22);
constexpr TGUID MFVideoFormat_ARGB32 = FourCCGuid(21);
constexpr TGUID MFVideoFormat_RGB24 = FourCCGuid(20);
constexpr TGUID FORMAT_VideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr TGUID FORMAT_VideoInfo2 = {0xF72A76A0, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};

// The camera is held by another program.
constexpr HRESULT MF_E_HW_MFT_FAILED_START_STREAMING = HRESULT(0xC00D3704u);
// The device does not offer the format asked for.
constexpr HRESULT MF_E_INVALIDMEDIATYPE = HRESULT(0xC00D36B4u);

void EnumWebCamNames(QStringList& AList);
// Sorted from the highest frame rate and the largest size down; AFlag accepts every subtype.
TWebCamFormats GetWebCamFormats(const QString& AWebCamName, bool AFlag = false);
// The distinct subtypes of all the device's formats as GUID texts, each line ended by CR LF.
QString GetWebCamSubTypes(const QString& AWebCamName);
// Not found: AFoundFormat.Width is 0 and AFoundName unchanged.
void FindWebCamFormat(const QString& AName, const TWebCamFormat& AFormat, QString& AFoundName,
                      TWebCamFormat& AFoundFormat);
// Opens the device with the format and reads one frame; 0 on success, also when no device has the name.
HRESULT OpenWebCamFormat(const QString& AName, const TWebCamFormat& AFormat);
void DescribeWebCam(QStringList* AList);

// What the recorder panel tells the user about a failed opening.
QString WebCamErrorText(HRESULT AResult);
QString GuidToString(const TGUID& AGuid);

// The subtype of a Video4Linux2 pixel format, and whether the system can record it.
TGUID WebCamSubType(uint32_t APixelFormat);
bool IsRecordableSubType(const TGUID& ASubType);
// A device error (-errno) as a result code: EBUSY is the in-use code, others a stable failure code.
HRESULT WebCamResult(int AError);
// The node and mode of the first device named AName that offers AFormat; false when there is none.
bool FindWebCamMode(const QString& AName, const TWebCamFormat& AFormat, QString& APath, TCameraMode& AMode);
