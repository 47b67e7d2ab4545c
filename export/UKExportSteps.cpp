/*
 * Fills three of the engine's hooks at start and leaves CreateEncoder unset, so exports use the
 * program's own encoders.
 */
#include "export/UKExportSteps.h"

#include <stdexcept>

#include "export/UKExportEngine.h"
#include "export/UKExportSummary.h"
#include "export/UKFastStart.h"
#include "export/UKHtml5Page.h"

void InstallExportSteps() {
  TKExportHooks& hooks = ExportHooks();
  hooks.MakeFastStartMp4 = [](const QString& AFolder, const QString& AFileName) {
    const QString error = MakeFastStartMp4(AFolder, AFileName);
    // The hook returns nothing, so the rewrite's error text travels as an exception.
    if (!error.isEmpty()) throw std::runtime_error(error.toUtf8().toStdString());
  };
  hooks.WriteHtml5Page = WriteHtml5Page;
  hooks.ShowSummary = [](const QString& ADestination) {
    if (KExportSummary) KExportSummary->Execute(ADestination);
  };
}
