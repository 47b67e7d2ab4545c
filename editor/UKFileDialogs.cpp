#include "editor/UKFileDialogs.h"

#include <QFileDialog>

namespace {

class TKQtFileDialogs final : public IKFileDialogs {
public:
  QString GetOpenFileName(QWidget* AParent, const QString& AFolder, const QString& AFilter) override {
    return QFileDialog::getOpenFileName(AParent, QString(), AFolder, AFilter);
  }
  QString GetSaveFileName(QWidget* AParent, const QString& AProposed, const QString& AFilter,
                          const QString& ADefaultSuffix) override {
    QFileDialog dialog(AParent, QString(), AProposed, AFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(ADefaultSuffix);
    dialog.selectFile(AProposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
  }
  QString GetExistingDirectory(QWidget* AParent, const QString& ATitle) override {
    return QFileDialog::getExistingDirectory(AParent, ATitle);
  }
};

IKFileDialogs* Installed = nullptr;

}  // namespace

void SetFileDialogs(IKFileDialogs* ADialogs) { Installed = ADialogs; }

IKFileDialogs& FileDialogs() {
  static TKQtFileDialogs defaults;
  return Installed ? *Installed : defaults;
}
