#pragma once

// The window's words in the user's language, for the parts of the application layer that speak
// in std::string. The source texts are the English ones; no English translation is shipped, so
// under an English or C locale every text reads exactly as it is written in the code. Reports,
// manifests, CSV and the command line never pass through here: they speak one language.

#include <QCoreApplication>
#include <QString>
#include <climits>
#include <cstddef>
#include <string>

namespace Words {

// QCoreApplication::translate under its own name, so that lupdate collects every call with the
// context, the text and, for counts, the number that chooses the plural form ("%n files").
inline QString translate(const char* context, const char* source,
                         const char* disambiguation = nullptr, int n = -1) {
    return QCoreApplication::translate(context, source, disambiguation, n);
}

// The count that chooses a plural form. Qt takes an int; no folder holds two billion photos,
// and a larger count is still written in full by the callers that need it exact.
inline int count(std::size_t n) {
    return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

inline QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

inline std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace Words
