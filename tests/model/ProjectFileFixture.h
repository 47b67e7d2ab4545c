#pragma once
// A home with a working-folder root, the object kinds registered, and pack helpers.

#include <QByteArray>
#include <QDir>
#include <QtEndian>

#include "TestSupport.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"

class TProjectFileTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    RegisterObjectKinds();
    Settings = TKSettings{};
    Settings.DefaultObjectDuration = 5;
    Settings.DefaultAnimationDuration = 500;
    Settings.DefaultTransitionDuration = 500;
    NextTempFolderNumber = 1;
    SetUpTempRootFolder();
    if (!GraphicsReady) InitializeGraphics();
  }
  void TearDown() override {
    UnlockAllTempFolders();
    TempRootFolder.clear();
    TTempHomeTest::TearDown();
  }

  static QByteArray I64(int64_t v) {
    QByteArray b(8, '\0');
    qToLittleEndian<qint64>(v, b.data());
    return b;
  }
  static QByteArray Record(const QByteArray& AName, const QByteArray& AData) {
    return I64(AName.size()) + AName + I64(AData.size()) + AData;
  }
  static QByteArray Pack(const QByteArray& ARecords) { return QByteArray("ORQ01") + QByteArray(4, '\0') + ARecords; }
  // The whole description of a project as the save writes it, without the informative attributes.
  static QByteArray Description(TKProject& AProject) {
    TXmlDocument doc;
    AProject.SaveToXML(doc.CreateRoot(QStringLiteral("Project")));
    return doc.SaveToXML();
  }
};
