#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace {

// The text QGuiApplication translates to learn a language's direction: "RTL" in the translations
// of right-to-left languages, "LTR" in the others. Listed here so that lupdate puts it into every
// translation, with Qt's own comment for the translator.
struct Marked {
    const char* source;
    const char* comment;
};
[[maybe_unused]] constexpr Marked layoutDirection =
    QT_TRANSLATE_NOOP3("QGuiApplication", "QT_LAYOUT_DIRECTION",
                       "Translate this string to the string 'LTR' in left-to-right languages or "
                       "to 'RTL' in right-to-left languages (such as Hebrew and Arabic) to get "
                       "proper widget layout.");

constexpr auto option = QLatin1String("--language");

} // namespace

Translations::Translations(QString folder) : folder_(std::move(folder)) {}

Translations::~Translations() {
    remove();
}

bool Translations::install(const QLocale& locale) {
    remove();
    // English needs none; a system locale in English must not pick up some other language
    // further down its list of preferred ones.
    if (locale.language() == QLocale::C || locale.language() == QLocale::English) {
        return false;
    }
    if (!corvale_.load(locale, QStringLiteral("corvale"), QStringLiteral("_"), folder_)) {
        return false;
    }
    // Qt's own words for the file dialogs and message boxes, from the system's Qt, when it has
    // them (Debian's qt6-translations-l10n); a window in one language throughout.
    if (qt_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qt_);
    }
    // Installed last, so looked up first.
    QCoreApplication::installTranslator(&corvale_);
    installed_ = true;
    return true;
}

void Translations::remove() {
    if (!installed_) {
        return;
    }
    QCoreApplication::removeTranslator(&corvale_);
    QCoreApplication::removeTranslator(&qt_);
    installed_ = false;
}

std::optional<QString> Translations::takeLanguage(QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            break;
        }
        if (argument == option && i + 1 < arguments.size() && !arguments[i + 1].isEmpty() &&
            !arguments[i + 1].startsWith(QLatin1Char('-'))) {
            const QString name = arguments[i + 1];
            arguments.remove(i, 2);
            return name;
        }
        if (argument.startsWith(option + QLatin1Char('=')) && argument.size() > option.size() + 1) {
            const QString name = argument.mid(option.size() + 1);
            arguments.remove(i);
            return name;
        }
    }
    return std::nullopt;
}
