#include "export/UKHtml5Page.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <stdexcept>
#include <vector>

#include "foundation/UKFolders.h"
#include "foundation/UKHtmlText.h"
#include "model/UKProject.h"
#include "platform/SafeFile.h"

namespace {

// Writes JSON objects in the page's fixed layout: members separated by ", ", and every value by the
// JSON rules with the escapes a script element needs.
class TKPlayerJson {
public:
  void Begin() {
    FText += QLatin1Char('{');
    FFirst.push_back(true);
  }
  void End() {
    FText += QLatin1Char('}');
    FFirst.pop_back();
  }
  // ABlank: the layout has a blank after this member's colon.
  void Key(const QString& AKey, bool ABlank = false) {
    Separate();
    FText += JsonScriptString(AKey) + QLatin1Char(':');
    if (ABlank) FText += QLatin1Char(' ');
  }
  void Bool(bool AValue) { FText += AValue ? QLatin1String("true") : QLatin1String("false"); }
  void Int(int64_t AValue) { FText += QString::number(AValue); }
  void String(const QString& AValue) { FText += JsonScriptString(AValue); }
  // Members that are JSON already, written as they are.
  void Members(const QString& AJson) {
    Separate();
    FText += AJson;
  }
  const QString& Text() const { return FText; }

private:
  void Separate() {
    if (!FFirst.back()) FText += QLatin1String(", ");
    FFirst.back() = false;
  }
  QString FText;
  std::vector<bool> FFirst;
};

bool IsBareName(const QString& AName) {
  return !AName.isEmpty() && AName != QLatin1String(".") && AName != QLatin1String("..") &&
         !AName.contains(QLatin1Char('/')) && !AName.contains(QChar(0));
}

}  // namespace

QString Html5PlayerSettings(const TKProjectExportOptions& AOptions, const QString& AInteractivity) {
  TKPlayerJson json;
  json.Begin();
  json.Key(QStringLiteral("controls"));
  json.Bool(AOptions.Html_Controls);
  json.Key(QStringLiteral("atstart"));
  json.Begin();
  json.Key(QStringLiteral("action"), true);
  json.Int(AOptions.Html_AtStart_Action);
  json.End();
  json.Key(QStringLiteral("atend"));
  json.Begin();
  json.Key(QStringLiteral("action"), true);
  json.Int(AOptions.Html_AtEnd_Action);
  if (AOptions.Html_AtEnd_Action == 3) {
    // Only a link a page may follow; with none the page stops at the end.
    json.Key(QStringLiteral("url"));
    json.String(IsPageURL(AOptions.Html_AtEnd_URL) ? AOptions.Html_AtEnd_URL.trimmed() : QString());
  }
  json.End();
  if (!AInteractivity.isEmpty()) json.Members(AInteractivity);
  json.End();
  return json.Text();
}

QString FillHtml5Template(const QString& ATemplate, int AWidth, int AHeight, const QString& AVideoName,
                          const QString& ASettings) {
  static const QRegularExpression placeholder(QStringLiteral("OQ_VIDEO_(WIDTH|HEIGHT|SOURCE|DATA-SETUP)"),
                                              QRegularExpression::CaseInsensitiveOption);
  // The page and the video lie side by side: the name as a relative URL, so that "#", "?", ":" or
  // "%" in it neither cut the address short nor make it absolute, and quotes or "<" stay text.
  const QString source = QString::fromLatin1(QUrl::toPercentEncoding(AVideoName)).toHtmlEscaped();
  QString out;
  out.reserve(ATemplate.size() + ASettings.size());
  qsizetype from = 0;
  QRegularExpressionMatchIterator it = placeholder.globalMatch(ATemplate);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(ATemplate).mid(from, m.capturedStart() - from);
    const QString which = m.captured(1).toUpper();
    if (which == QLatin1String("WIDTH"))
      out += QString::number(AWidth);
    else if (which == QLatin1String("HEIGHT"))
      out += QString::number(AHeight);
    else if (which == QLatin1String("SOURCE"))
      out += source;
    else
      out += ASettings;
    from = m.capturedEnd();
  }
  out += QStringView(ATemplate).mid(from);
  return out;
}

bool WriteHtml5Page(TKProject* AProject, int AWidth, int AHeight, int32_t ATimeStart, int32_t ATimeEnd,
                    const D2D1_MATRIX_3X2_F& ATransform, const QString& AName) {
  if (!AProject || !IsBareName(AName)) return false;
  const QString templateName = JoinPath(TemplatesFolder, QStringLiteral("html.html"));
  QFile file(templateName);
  QByteArray bytes;
  if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  if (!file.isOpen() || file.error() != QFileDevice::NoError)
    throw std::runtime_error(QStringLiteral("Cannot read the page template %1: %2")
                                 .arg(templateName, file.errorString())
                                 .toUtf8()
                                 .toStdString());
  file.close();
  const QString settings = Html5PlayerSettings(AProject->ExportOptions,
                                               AProject->GetHTMLDataInteractivity(ATimeStart, ATimeEnd, ATransform));
  const QString page =
      FillHtml5Template(QString::fromUtf8(bytes), AWidth, AHeight, AName + QStringLiteral(".mp4"), settings);
  return WriteFileSafely(JoinPath(AProject->TempFolder, AName + QStringLiteral(".html")), page.toUtf8());
}
