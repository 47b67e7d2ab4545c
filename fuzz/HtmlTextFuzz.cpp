// Outside text on its way into markup: into the scripts of the exported HTML5 page (captions, names,
// link targets) and into the rich-text label that announces a new version. Besides crashes and
// sanitizer reports: the script string is plain ASCII without anything that could end or change a
// script element and reads back as the same text; only http, https and mailto links are let through;
// the label's markup makes of the text nothing that would link, load a picture or format it.
//
// Input: text, read as UTF-8 and, when its length is even, also as UTF-16 (so that lone surrogate
// halves come up).
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <cstring>

#include "foundation/UKHtmlText.h"
#include "fuzz/FuzzSupport.h"

namespace {

void ScriptString(const QString& AText) {
  const QString json = JsonScriptString(AText);
  fuzz::Check(json.size() >= 2 && json.startsWith(QLatin1Char('"')) && json.endsWith(QLatin1Char('"')));
  for (const QChar c : json) fuzz::Check(c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'<' && c != u'>' && c != u'&');
  if (!AText.isValidUtf16()) return;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + json.toLatin1() + "]", &error);
  fuzz::Check(error.error == QJsonParseError::NoError && doc.array().size() == 1 && doc.array()[0].toString() == AText);
}

void PageURL(const QString& AText) {
  if (!IsPageURL(AText)) return;
  const QString url = AText.trimmed();
  bool allowed = false;
  for (const char* scheme : {"http:", "https:", "mailto:"})
    allowed = allowed || url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive);
  fuzz::Check(allowed);
}

// The label of a newer version as the main window writes it.
void VersionLabel(const QString& AText) {
  QTextDocument doc;
  doc.setHtml(QStringLiteral("Version ") + AText.trimmed().toHtmlEscaped() +
              QStringLiteral(" is now available! See the full list of new features on our website."));
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto f = b.begin(); !f.atEnd(); ++f) {
      const QTextCharFormat format = f.fragment().charFormat();
      fuzz::Check(!format.isAnchor() && !format.isImageFormat() && !format.isTableCellFormat() &&
                  format.fontWeight() == QTextCharFormat().fontWeight());
    }
  fuzz::Check(doc.rootFrame()->childFrames().isEmpty());
}

void Text(const QString& AText) {
  ScriptString(AText);
  PageURL(AText);
  VersionLabel(AText);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  fuzz::Application();
  Text(QString::fromUtf8(reinterpret_cast<const char*>(AData), qsizetype(ASize)));
  if (ASize % 2 == 0) {
    QString units(qsizetype(ASize / 2), Qt::Uninitialized);
    std::memcpy(units.data(), AData, ASize);
    Text(units);
  }
  return 0;
}
