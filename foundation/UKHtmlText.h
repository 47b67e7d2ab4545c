#pragma once
// Text that goes into a generated HTML page: each value escaped for where it stands, and only
// URLs the page may safely follow.

#include <QString>

// AText as a JSON string literal, quotes included, that can stand inside a <script> element:
// quotes, backslashes and control characters are escaped as JSON requires, and "<", ">", "&"
// and every character beyond ASCII as \u escapes, so no "</script>" or "<!--" can end or change
// the script and the text survives whatever encoding the page is read in.
QString JsonScriptString(const QString& AText);

// Whether a page may link to AURL: only http, https and mailto URLs (leading and trailing blanks
// aside; the scheme in any letter case).
bool IsPageURL(const QString& AURL);
