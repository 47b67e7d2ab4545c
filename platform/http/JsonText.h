#pragma once
// JSON from outside (service replies) and JSON we send. Replies are read defensively: a size cap and a
// nesting cap before Qt's parser sees them, and values taken only when they have the expected type.
// Requests are written by a small writer of ours, because QJsonObject sorts its members and a
// request's member order and value types are fixed by the service's documentation.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

constexpr qint64 JsonMaxTextBytes = qint64(64) << 20;
constexpr int JsonMaxDepth = 64;

// The top-level object of AText (UTF-8, a byte-order mark allowed); false for anything else: not
// JSON, not an object, too large, nested too deeply.
bool ParseJsonObject(const QByteArray& AText, QJsonObject& AObject);

// The text of member AName: a string as it is, a number or a Boolean as its JSON text; "" when the
// member is missing, null, an array or an object.
QString JsonMemberText(const QJsonObject& AObject, const QString& AName);

// Writes compact JSON (RFC 8259) with members in the order they are added.
class TJsonWriter {
public:
  void BeginObject(const QString& AName = QString());  // unnamed at the top or in an array
  void EndObject();
  void AddString(const QString& AName, const QString& AValue);
  QByteArray Text() const { return FText; }  // UTF-8

  static QByteArray Quoted(const QString& AValue);

private:
  void Name(const QString& AName);
  QByteArray FText;
  bool FFirst = true;  // no member yet in the open object
};
