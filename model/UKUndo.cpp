// The undo history of a project: snapshots in, snapshots out; no inverse operations.

#include "model/UKUndo.h"

#include <algorithm>

#include "model/UKProject.h"
#include "platform/Xml.h"

namespace {

const QString sObjects = QStringLiteral("Objects");
const QString sObject = QStringLiteral("Object");
const QString sTransformation = QStringLiteral("Transformation");

// An object's snapshot: a document "Objects" holding its "Object" element, as the object's
// SaveToXML writes it (the project's own is that element alone; its objects have records of their
// own). It is written a keyframe at a time: one tree of the whole element would take many times the
// text's size (gigabytes for an object of 100,000 keyframes) and most of the time of an open.
QByteArray SnapshotOf(const TKObject& AObject) {
  TXmlDocument head;
  AObject.SaveHeadToXML(head.CreateRoot(sObjects));
  const QByteArray text = head.SaveToXML();
  static const QByteArray empty = QByteArrayLiteral("<Transformations/>");
  const qsizetype at = text.lastIndexOf(empty);
  if (at < 0) return text;
  QByteArray snapshot = text.left(at) + QByteArrayLiteral("<Transformations>\n");
  for (const TKTransformation& keyframe : AObject.Transformations()) {
    TXmlDocument doc;
    AObject.SaveKeyframeToXML(keyframe, doc.CreateRoot(sTransformation));
    const QByteArray part = doc.SaveToXML();
    // Without the XML declaration of the part's own document.
    const qsizetype body = part.startsWith("<?") ? part.indexOf("?>") : -1;
    const QByteArrayView element = body < 0 ? QByteArrayView(part) : QByteArrayView(part).sliced(body + 2);
    // Grown by doubling: appending alone may copy the whole snapshot for each keyframe.
    if (snapshot.size() + element.size() > snapshot.capacity())
      snapshot.reserve(std::max(2 * snapshot.capacity(), snapshot.size() + element.size()));
    snapshot.append(element);
  }
  snapshot.append(QByteArrayLiteral("</Transformations>"));
  snapshot.append(QByteArrayView(text).sliced(at + empty.size()));
  // Kept for the whole session: it holds its text and no more than its text.
  snapshot.squeeze();
  return snapshot;
}

void ReadSnapshotInto(TKProject* AProject, TKObject* AObject, TXmlNode ANode) {
  if (AObject == AProject)
    AProject->TKObject::OpenFromXML(ANode);
  else
    AObject->OpenFromXML(ANode);
}

bool IsModifyType(TUndoType AType) { return AType >= undoPlacement && AType <= undoDuplicate; }

// The record's object when it is still alive and is the one recorded (a freed object's address may
// have been taken by a new one), else nullptr.
TKObject* RecordObject(const TKProject& AProject, const TUndoRec* ARec) {
  if (!ARec || !AProject.IsLiveObject(ARec->UObject) || ARec->UObject->UniqueID != ARec->UniqueID) return nullptr;
  return ARec->UObject;
}

}  // namespace

void TKProject::History_Increment() {
  // a gesture opens one group, at its first record, for all it records
  if (m_Undo_Gesture) {
    if (m_Undo_GestureGroup == 0) m_Undo_GestureGroup = ++m_Undo_GroupIndex;
    return;
  }
  ++m_Undo_GroupIndex;
}

void TKProject::History_BeginGesture() {
  m_Undo_StepEnded = true;
  m_Undo_Gesture = true;
  m_Undo_GestureGroup = 0;
}

void TKProject::History_EndGesture() {
  m_Undo_StepEnded = true;
  m_Undo_Gesture = false;
  m_Undo_GestureGroup = 0;
}

void TKProject::History_AddInsertDelete(TKObject* AObject, TUndoType AType, TUndoIndex AIndex) {
  if (!AObject) return;
  History_TruncateList();
  auto rec = std::make_unique<TUndoRec>();
  rec->UType = AType;
  rec->UObject = AObject;
  rec->UniqueID = AObject->UniqueID;
  // a gesture's first record never joins the step before it
  if (AIndex == undoIncrement || (m_Undo_Gesture && m_Undo_GestureGroup == 0)) History_Increment();
  rec->UGroupIndex = m_Undo_GroupIndex;
  History_SaveObject(rec.get());
  m_Undo_List.push_back(std::move(rec));
  ++m_Undo_Position;
  m_Undo_StepEnded = false;
  SetModified(true);
}

void TKProject::History_AddModify(TKObject* AObject, TUndoType AType, TUndoIndex AIndex) {
  if (!AObject) return;
  History_TruncateList();
  if (!m_Undo_List.empty() && m_Undo_Position >= 0 && size_t(m_Undo_Position) == m_Undo_List.size() - 1) {
    TUndoRec* last = m_Undo_List.back().get();
    // A run of changes of one kind to one object is one step.
    if (!m_Undo_StepEnded && last->UniqueID == AObject->UniqueID && last->UType == AType) {
      History_SaveObject(last);
      return;
    }
  }
  History_AddInsertDelete(AObject, AType, AIndex);
}

bool TKProject::History_CanUndo() {
  if (m_Undo_List.empty()) return false;
  if (m_Undo_Position >= int32_t(m_Undo_List.size())) {
    History_TruncateList();
    return false;
  }
  return m_Undo_Position >= 0 && m_Undo_List[size_t(m_Undo_Position)]->UType != undoInit;
}

bool TKProject::History_CanRedo() {
  if (m_Undo_List.empty()) return false;
  if (m_Undo_Position >= int32_t(m_Undo_List.size())) {
    History_TruncateList();
    return false;
  }
  return m_Undo_Position < int32_t(m_Undo_List.size()) - 1;
}

void TKProject::History_Undo() {
  if (!History_CanUndo()) return;
  // what comes next is a step of its own, never folded into the one now in effect
  History_EndGesture();
  MouseOverObject = nullptr;
  try {
    const int32_t group = m_Undo_List[size_t(m_Undo_Position)]->UGroupIndex;
    do {
      TUndoRec* rec = m_Undo_List[size_t(m_Undo_Position)].get();
      if (rec->UType == undoInsert || rec->UType == undoPaste) {
        DeleteObject(RecordObject(*this, rec));
      } else if (rec->UType == undoDelete) {
        History_OpenObject(rec, false);
      } else if (TKObject* object = RecordObject(*this, rec); IsModifyType(rec->UType) && object) {
        for (int32_t i = m_Undo_Position - 1; i >= 0; --i) {
          if (m_Undo_List[size_t(i)]->UniqueID == object->UniqueID) {
            History_UpdateObject(object, m_Undo_List[size_t(i)]->UMStream);
            break;
          }
        }
      }
      --m_Undo_Position;
    } while (m_Undo_Position >= 0 && m_Undo_List[size_t(m_Undo_Position)]->UGroupIndex == group);
  } catch (const std::exception&) {
    // The walk stops at this record.
  }
  SetModified(true);
  UpdateTimeEnd();
}

void TKProject::History_Redo() {
  if (!History_CanRedo()) return;
  History_EndGesture();
  MouseOverObject = nullptr;
  try {
    const int32_t group = m_Undo_List[size_t(m_Undo_Position) + 1]->UGroupIndex;
    do {
      ++m_Undo_Position;
      TUndoRec* rec = m_Undo_List[size_t(m_Undo_Position)].get();
      if (rec->UType == undoInsert || rec->UType == undoPaste) {
        History_OpenObject(rec, true);
      } else if (rec->UType == undoDelete) {
        DeleteObject(RecordObject(*this, rec));
      } else if (TKObject* object = RecordObject(*this, rec); IsModifyType(rec->UType) && object) {
        History_UpdateObject(object, rec->UMStream);
      }
    } while (m_Undo_Position < int32_t(m_Undo_List.size()) - 1 &&
             m_Undo_List[size_t(m_Undo_Position) + 1]->UGroupIndex == group);
  } catch (const std::exception&) {
  }
  SetModified(true);
  UpdateTimeEnd();
}

void TKProject::History_Init() {
  History_ClearList();
  History_EndGesture();
  History_Increment();
  History_AddInsertDelete(this, undoInit, undoCurrent);
  for (const auto& object : Objects)
    if (object) History_AddInsertDelete(object.get(), undoInit, undoCurrent);
}

void TKProject::History_ClearList() {
  while (!m_Undo_List.empty()) m_Undo_List.pop_back();
  m_Undo_Position = -1;
}

void TKProject::History_TruncateList() {
  if (m_Undo_List.empty()) {
    m_Undo_Position = -1;
    return;
  }
  if (m_Undo_Position >= int32_t(m_Undo_List.size())) {
    History_ClearList();
    History_Init();
  }
  while (int32_t(m_Undo_List.size()) - 1 > m_Undo_Position) m_Undo_List.pop_back();
}

void TKProject::History_SaveObject(PTUndoRec AUndoRecord) {
  if (!AUndoRecord || !AUndoRecord->UObject) return;
  AUndoRecord->UMStream.clear();
  AUndoRecord->UMStream = SnapshotOf(*AUndoRecord->UObject);
}

void TKProject::History_UpdateObject(TKObject* Obj, const QByteArray& MStream) {
  if (!Obj || MStream.isEmpty()) return;
  try {
    TXmlDocument doc;
    if (!doc.LoadFromXML(MStream)) return;
    const TXmlNode node = doc.DocumentElement().ChildNode(sObject);
    if (node.IsNull()) return;
    const int32_t end = TimeEnd();
    ReadSnapshotInto(this, Obj, node);
    // the project's own end came back: what shows it follows
    if (Obj == this && TimeEnd() != end) TimeEndChanged();
  } catch (const std::exception&) {
  }
}

void TKProject::History_OpenObject(PTUndoRec x, bool Up) {
  if (!x || x->UMStream.isEmpty()) return;
  try {
    TXmlDocument doc;
    if (!doc.LoadFromXML(x->UMStream)) return;
    const TXmlNode node = doc.DocumentElement().ChildNode(sObject);
    if (node.IsNull()) return;
    int32_t type = 0;
    node.ReadAttribute(QStringLiteral("Type"), type);
    if (!IsObjectType(type)) return;
    std::unique_ptr<TKObject> object = CreateObjectOfType(this, TKObjectType(type));
    if (!object) return;
    object->OpenFromXML(node);
    History_ChangeObject(m_Undo_Position, x->UniqueID, object.get(), Up);
    x->UObject = object.get();
    x->UniqueID = object->UniqueID;
    Objects.push_back(std::move(object));
  } catch (const std::exception&) {
  }
}

void TKProject::History_ChangeObject(int32_t APos, int32_t OldUniqueId, TKObject* NewObj, bool Up) {
  if (!NewObj) return;
  const int32_t count = int32_t(m_Undo_List.size());
  int32_t from = 0, to = -1;
  if (Up) {
    if (APos >= count - 1) return;
    from = std::max(APos, 0);
    to = count - 1;
  } else {
    from = 0;
    to = std::min(APos - 1, count - 1);
  }
  for (int32_t i = from; i <= to; ++i) {
    TUndoRec* rec = m_Undo_List[size_t(i)].get();
    if (rec->UniqueID != OldUniqueId) continue;
    rec->UObject = NewObj;
    rec->UniqueID = NewObj->UniqueID;
  }
}

QString TKProject::History_GetLastOperations() {
  QString out = QStringLiteral("_");
  if (!History_CanUndo()) return out;
  for (int32_t i = m_Undo_Position; i >= 0 && i >= m_Undo_Position - 5; --i) {
    const TUndoRec* rec = m_Undo_List[size_t(i)].get();
    out += QString::number(rec->UGroupIndex) + QStringLiteral("_") + QString::number(int(rec->UType));
    if (const TKObject* object = RecordObject(*this, rec))
      out += QStringLiteral("_(") + QString::number(int(object->ObjectType())) + QStringLiteral("_") +
             object->ObjectName() + QStringLiteral(")");
    out += QStringLiteral(";");
  }
  return out;
}
