/*
 * Ties each group of file extensions to a factory for its reader class, through one template that
 * hands RegisterVideoReader the extensions as Qt strings and a function making a new reader per
 * call.
 */
#include "media/UVideoReaders.h"

#include "media/UVideoReader.h"
#include "media/UVideoReaderAVI.h"
#include "media/UVideoReaderGIF.h"
#include "media/UVideoReaderKP.h"
#include "media/UVideoReaderMP4.h"
#include "media/UVideoReaderWEBP.h"
#include "media/UVideoReaderWMV.h"

namespace {

template <typename TReader>
void Register(std::initializer_list<const char*> AExtensions) {
  QStringList extensions;
  for (const char* e : AExtensions) extensions << QString::fromLatin1(e);
  // TReader is fixed at compile time, so the factory needs no captured state.
  RegisterVideoReader(extensions, [] { return std::unique_ptr<TVideoReader>(new TReader); });
}

}  // namespace

void RegisterVideoReaders() {
  Register<TVideoReaderMP4>({".mp4", ".mov", ".m4v"});
  Register<TVideoReaderAVI>({".avi"});
  Register<TVideoReaderWMV>({".wmv", ".wm", ".asf"});
  Register<TVideoReaderKP>({".mkv"});
  Register<TVideoReaderGIF>({".gif"});
  Register<TVideoReaderWEBP>({".webp"});
}
