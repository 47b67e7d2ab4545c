/*
 * Serves file and folder choices through one replaceable object: FileDialogs returns the installed
 * one, else a built-in one that shows Qt's dialogs. FileDialogFilter turns a filter written in
 * pairs into the ";;" string the dialogs take, and GetSaveFileNameIndexed splits such a string
 * again to number its filters. The installed object is not owned here and must stay alive until it
 * is replaced.
 */
#include "editor/UKFileDialogs.h"

#include <QFileDialog>

namespace {

bool NonNative = false;

QFileDialog::Options DialogOptions() {
  // the text of each filter is shown as written; its case-free patterns stay behind it
  QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
  if (NonNative) options |= QFileDialog::DontUseNativeDialog;
  return options;
}

class TKQtFileDialogs final : public IKFileDialogs {
public:
  QString GetOpenFileName(QWidget* AParent, const QString& AFolder, const QString& AFilter) override {
    return QFileDialog::getOpenFileName(AParent, QString(), AFolder, AFilter, nullptr, DialogOptions());
  }
  QString GetSaveFileName(QWidget* AParent, const QString& AProposed, const QString& AFilter,
                          const QString& ADefaultSuffix) override {
    // Built as an object because the static getSaveFileName offers no default suffix.
    QFileDialog dialog(AParent, QString(), AProposed, AFilter);
    dialog.setOptions(DialogOptions());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(ADefaultSuffix);
    dialog.selectFile(AProposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
  }
  QString GetExistingDirectory(QWidget* AParent, const QString& ATitle) override {
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    if (NonNative) options |= QFileDialog::DontUseNativeDialog;
    return QFileDialog::getExistingDirectory(AParent, ATitle, QString(), options);
  }
};

IKFileDialogs* Installed = nullptr;

// "*.Orq" as "*.[oO][rR][qQ]"; characters that are no letters stay as they are.
QString CaseFreePattern(const QString& APattern) {
  QString out;
  for (const QChar c : APattern) {
    const QChar lower = c.toLower(), upper = c.toUpper();
    // "*.mp4" becomes "*.[mM][pP]4"; the second test keeps letters without case from being
    // doubled.
    if (c.isLetter() && lower != upper)
      out += QLatin1Char('[') + lower + upper + QLatin1Char(']');
    else
      out += c;
  }
  return out;
}

}  // namespace

QString IKFileDialogs::GetSaveFileNameIndexed(QWidget* AParent, const QString& AProposed, const QString& AFilters,
                                              int& AFilterIndex) {
  const QStringList filters = AFilters.split(QStringLiteral(";;"));
  QFileDialog dialog(AParent, QString(), AProposed);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  // An index outside the list is ignored, and the dialog starts on its own choice of filter.
  if (AFilterIndex >= 1 && AFilterIndex <= filters.size()) dialog.selectNameFilter(filters[AFilterIndex - 1]);
  dialog.selectFile(AProposed);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  // Reached only after a confirmed choice, so a cancel leaves AFilterIndex alone; the second
  // filter is found at 1 and stored as 2.
  const int used = filters.indexOf(dialog.selectedNameFilter());
  if (used >= 0) AFilterIndex = used + 1;
  return dialog.selectedFiles().constFirst();
}

void SetFileDialogs(IKFileDialogs* ADialogs) { Installed = ADialogs; }

IKFileDialogs& FileDialogs() {
  static TKQtFileDialogs defaults;
  return Installed ? *Installed : defaults;
}

void SetNonNativeFileDialogs(bool ANonNative) { NonNative = ANonNative; }

QStringList FileDialogNameFilters(const QString& AFilter) {
  const QStringList parts = AFilter.split(QLatin1Char('|'));
  QStringList filters;
  // A last text with no pattern part is dropped: "A|*.a|B" yields one filter.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    // "*.wmv,* .wm" and "*.a;*.b" alike: patterns are separated by ";" and written without blanks
    for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      // A blank would split a pattern in two, as blanks separate patterns in a Qt filter.
      p.remove(QLatin1Char(' '));
      if (!p.isEmpty()) patterns << CaseFreePattern(p);
    }
    // Skipping a pair shifts the ones behind it, so filter numbers count the results, not the
    // pairs.
    if (patterns.isEmpty()) continue;
    filters << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

QString FileDialogFilter(const QString& AFilter) { return FileDialogNameFilters(AFilter).join(QStringLiteral(";;")); }
