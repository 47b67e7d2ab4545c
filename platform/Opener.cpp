#include "platform/Opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
class TDesktopOpener final : public IOpener {
public:
  bool OpenURL(const QString& AURL) override {
    const QUrl url(AURL);
    // Only web and mail addresses are handed to the desktop.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
      return false;
    return QDesktopServices::openUrl(url);
  }
  bool OpenFolder(const QString& AFolder) override {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(AFolder));
  }
  bool OpenFile(const QString& AFileName) override {
    // a local file only, whatever its name looks like
    return QDesktopServices::openUrl(QUrl::fromLocalFile(AFileName));
  }
};
TDesktopOpener DefaultOpener;
IOpener* ActiveOpener = &DefaultOpener;
}  // namespace

IOpener& Opener() { return *ActiveOpener; }
void SetOpener(IOpener* AOpener) { ActiveOpener = AOpener ? AOpener : &DefaultOpener; }
