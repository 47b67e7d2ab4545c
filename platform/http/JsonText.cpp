/*
 * Reads JSON objects within fixed limits and writes compact JSON piece by piece. ParseJsonObject
 * measures size and nesting on the raw bytes before Qt parses them, and JsonMemberText then turns
 * single members into text. TJsonWriter appends straight to its buffer, with one flag deciding
 * where commas go, so the caller must pair BeginObject and EndObject.
 */
#include "platform/http/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

// The deepest nesting of arrays and objects, strings skipped; stops counting past ALimit.
int NestingDepth(const QByteArray& AText, int ALimit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : AText) {
    if (inString) {
      // An escaped quote does not end the string, so the bracket in "a\"[" is not counted.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
      if (deepest > ALimit) return deepest;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

bool ParseJsonObject(const QByteArray& AText, QJsonObject& AObject) {
  // Cleared first, so the caller holds an empty object whenever the result is false.
  AObject = QJsonObject();
  if (AText.size() > JsonMaxTextBytes) return false;
  QByteArray text = AText;
  if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
  if (NestingDepth(text, JsonMaxDepth) > JsonMaxDepth) return false;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  AObject = doc.object();
  return true;
}

QString JsonMemberText(const QJsonObject& AObject, const QString& AName) {
  const QJsonValue v = AObject.value(AName);
  switch (v.type()) {
    case QJsonValue::String:
      return v.toString();
    case QJsonValue::Bool:
      return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      // The number as JSON writes it ("3600", "1.5").
      QByteArray t = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
      // QJsonDocument takes only an array or object, hence the wrapping: "[3600]" loses its two
      // brackets and leaves "3600".
      return QString::fromUtf8(t.mid(1, t.size() - 2));
    }
    default:
      return QString();
  }
}

QByteArray TJsonWriter::Quoted(const QString& AValue) {
  QByteArray out("\"");
  qsizetype plain = 0;  // start of the characters not yet written
  // Plain runs are converted whole, which keeps surrogate pairs together. For a"b the runs are a
  // and b, with the escape written between them.
  auto flush = [&](qsizetype AEnd) { out += QStringView(AValue).mid(plain, AEnd - plain).toUtf8(); };
  for (qsizetype i = 0; i < AValue.size(); ++i) {
    const char16_t c = AValue.at(i).unicode();
    const char* escape = nullptr;
    switch (c) {
      case u'"': escape = "\\\""; break;
      case u'\\': escape = "\\\\"; break;
      case u'\b': escape = "\\b"; break;
      case u'\f': escape = "\\f"; break;
      case u'\n': escape = "\\n"; break;
      case u'\r': escape = "\\r"; break;
      case u'\t': escape = "\\t"; break;
      default:
        if (c >= 0x20) continue;
    }
    flush(i);
    plain = i + 1;
    if (escape)
      out += escape;
    else
      out += "\\u00" + QByteArray::number(int(c), 16).rightJustified(2, '0');
  }
  flush(AValue.size());
  out += '"';
  return out;
}

void TJsonWriter::Name(const QString& AName) {
  if (!FFirst) FText += ',';
  FFirst = false;
  // A null name writes no name at all, while an empty one that is not null is written as "".
  if (!AName.isNull()) {
    FText += Quoted(AName);
    FText += ':';
  }
}

void TJsonWriter::BeginObject(const QString& AName) {
  Name(AName);
  FText += '{';
  FFirst = true;
}

void TJsonWriter::EndObject() {
  FText += '}';
  // The enclosing object now has at least the member just closed, so one flag serves every depth.
  FFirst = false;
}

void TJsonWriter::AddString(const QString& AName, const QString& AValue) {
  Name(AName);
  FText += Quoted(AValue);
}
