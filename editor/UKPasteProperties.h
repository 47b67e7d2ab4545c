#pragma once
// The paste properties dialog: which of the copied properties go onto the selected object, one
// check box per property kind of the object's kind; kinds the copy does not hold are offered
// disabled.

#include <QDialog>
#include <array>
#include <cstdint>

// The document model's kinds, declared here so that the program's entry, which also includes the
// media layer, need not include the model (both bring their own result codes).
enum TKObjectType : uint8_t;
// Which property kinds a paste takes over, by kind (the model's TKPropertiesChecked).
using TKPropertiesChecked = std::array<bool, 37>;

class QPushButton;
class TKCheckBox;
class TKPanel;

class TKPasteProperties : public QDialog {
  Q_OBJECT
public:
  explicit TKPasteProperties(QWidget* AParent = nullptr);

  int Tag = 0;
  std::array<TKCheckBox*, 20> ck{};  // ck1 … ck19; the Tag of each is its property kind
  TKPanel* pButtons;
  QPushButton* btnPaste;
  QPushButton* btnCancel;
  TKCheckBox* ckAll;

  // True when the user pasted; AProps then holds the chosen kinds (left untouched otherwise).
  bool Execute(TKObjectType AObjectType, TKPropertiesChecked& AProps);

  void ckAllClick();
  void ck0Click() {}
  void btnPasteClick();
  void btnCancelClick();

private:
  // The boxes that show stand one under the other.
  void LayoutBoxes();
};

// Created once at start, kept for the whole run.
extern TKPasteProperties* KPasteProperties;
