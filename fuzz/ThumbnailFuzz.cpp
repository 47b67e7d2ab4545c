// The start page's look into a packed project: the head of the pack read for the total time and the
// thumbnail record, and the thumbnail it copies out opened as a picture, as the recent-projects tiles
// do. Besides crashes and sanitizer reports: what is copied out is no larger than the pack, and
// nothing but the thumbnail is written.
//
// Input: a whole ".orq" file.
#include <QImage>
#include <QImageReader>

#include "fuzz/FuzzSupport.h"
#include "model/UPackFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  fuzz::Application();
  const QString pack = fuzz::ScratchFile(QStringLiteral("in.orq"), fuzz::Bytes(AData, ASize));
  const QString thumb = fuzz::ScratchFolder() + QStringLiteral("thumbnail.jpg");
  QFile::remove(thumb);
  int32_t total = 0;
  const bool read = ReadProjectThumbnail(pack, thumb, total);
  const QFileInfo info(thumb);
  fuzz::Check(!info.exists() || (read && info.size() <= qint64(ASize)));
  fuzz::Check(QDir(fuzz::ScratchFolder()).entryList(QDir::Files | QDir::Hidden).size() == (info.exists() ? 2 : 1));
  if (!info.exists()) return 0;
  QImage picture;
  picture.load(thumb);
  return 0;
}
