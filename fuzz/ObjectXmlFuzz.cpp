// Feeds the XML document and the "Object" element reader whole documents: every "Object" element
// under the root (or the root itself) is read into an object of its kind, which is then moved
// through time, asked for every property kind, copied and written again.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "platform/Xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  static const bool registered = [] {
    RegisterObjectKinds();
    Settings.DefaultObjectDuration = 5;
    Settings.DefaultAnimationDuration = 500;
    Settings.DefaultTransitionDuration = 500;
    return true;
  }();
  (void)registered;

  TXmlDocument doc;
  if (!doc.LoadFromXML(QByteArray(reinterpret_cast<const char*>(AData), qsizetype(ASize)))) return 0;
  const TXmlNode root = doc.DocumentElement();
  QList<TXmlNode> elements = root.ChildElements();
  if (root.NodeName() == QLatin1String("Object")) elements = {root};

  TKProject project;
  for (const TXmlNode& element : elements) {
    int32_t type = otShape;
    try {
      element.ReadAttribute(QStringLiteral("Type"), type);
    } catch (const EConvertError&) {
    }
    auto object = CreateObjectOfType(&project, IsObjectType(type) ? TKObjectType(type) : otShape);
    if (!object) continue;
    try {
      object->OpenFromXML(element);
    } catch (const EConvertError&) {
    }
    for (const int position : {-1000, 0, 250, 1999, 2500, 4000, 1 << 30}) {
      object->SetTimePosition(position);
      for (int kind = ptBase; kind <= ptEnd; ++kind) object->GetProperty(TKPropertyType(kind), false);
    }
    object->GetCurrentIndexTimeSpan();
    object->AddNewTransformation(1500);
    TXmlDocument out;
    object->SaveToXML(out.CreateRoot(QStringLiteral("Objects")));
    out.SaveToXML();
    project.Objects.push_back(std::move(object));
  }
  return 0;
}
