/*
 * Loads an SVG document from a file or stream, settles its size and draws it. LoadFromFile only
 * opens the file; LoadFromStream does the checks, parsing and sizing, and Draw relies on the
 * document and the two sizes it leaves behind.
 */
#include "foundation/UKSVGUtils.h"

#include <QFile>
#include <new>

#include "foundation/UKDX12Base.h"
#include "foundation/UKLimits.h"

namespace {

// The first viewport, before the document's own size is known.
constexpr D2D1_SIZE_F InitialViewport{100, 100};

}  // namespace

bool IsSvgSupported() { return true; }

bool TD2DSVG::LoadFromFile(const QString& AFileName, QString* AError) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    if (AError) *AError = QStringLiteral("The file \"%1\" cannot be opened: %2").arg(AFileName, file.errorString());
    return false;
  }
  return LoadFromStream(file, AError);
}

bool TD2DSVG::LoadFromStream(QIODevice& AStream, QString* AError) {
  if (!IsSvgSupported()) return false;
  try {
    // Files beyond the largest drawing are refused unread.
    QByteArray data;
    // The loop runs on at exactly the limit, so one more chunk can show that the data is too long;
    // at most 64 KB beyond the limit is held.
    while (data.size() <= limits::kMaxSvgFileBytes) {
      const QByteArray chunk = AStream.read(64 * 1024);
      if (chunk.isEmpty()) break;
      data += chunk;
    }
    if (data.size() > limits::kMaxSvgFileBytes) {
      if (AError)
        *AError = QStringLiteral("The SVG file is larger than %1 MB").arg(limits::kMaxSvgFileBytes >> 20);
      fSvgDoc.reset();
      return false;
    }
    fSvgDoc = TD2DSvgDocument::Create(data, InitialViewport, AError, limits::kMaxSvgElements);
    if (!fSvgDoc) return false;
    float value = 0;
    if (fSvgDoc->GetRootLength(QStringLiteral("width"), value)) fWidth = value;
    if (fSvgDoc->GetRootLength(QStringLiteral("height"), value)) fHeight = value;
    D2D1_SVG_VIEWBOX box;
    if ((fWidth == 0 || fHeight == 0) && fSvgDoc->GetRootViewBox(box)) {
      // The viewBox fills only the side that is still 0, unscaled: width 200 with a 50 by 40 box
      // gives 200 by 40.
      if (fWidth == 0) fWidth = box.width;
      if (fHeight == 0) fHeight = box.height;
    }
    if (fWidth > 0 && fHeight > 0) fSvgDoc->SetViewportSize({fWidth, fHeight});
    return true;
  } catch (const std::bad_alloc&) {
    // A width of 0 is enough to make Draw do nothing.
    fWidth = 0;
    if (AError) *AError = QStringLiteral("Out of memory");
    return false;
  }
}

void TD2DSVG::Draw() {
  // Written as "not above 0" so that NaN is turned away too.
  if (!IsSvgSupported() || !(fWidth > 0) || !(fHeight > 0) || !fSvgDoc || !D2DContext) return;
  D2DContext->DrawSvgDocument(fSvgDoc);
}
