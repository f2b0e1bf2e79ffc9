#pragma once

// The window in the user's language: Corvale's own translation and Qt's for its dialogs, chosen
// from the system locale or from --language. English is the source language, so there is no
// English translation to load: under an English or C locale every text is the source text.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <optional>

class Translations {
public:
    // The folder of Corvale's .qm files: "translations" in the application's resource folder.
    explicit Translations(QString folder);
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // Loads and installs the translations for `locale`'s languages, replacing any installed
    // before; true when Corvale has its own for one of them. Installing sets the application's
    // layout direction from the translation, right to left for Arabic.
    bool install(const QLocale& locale);
    // Takes every translation out again: the source texts, left to right.
    void remove();

    // Takes "--language NAME" or "--language=NAME" out of `arguments`; none when it is not
    // there. An empty name, or the option without one, is an error that leaves the option in
    // place for the caller to refuse.
    static std::optional<QString> takeLanguage(QStringList& arguments);

private:
    QString folder_;
    QTranslator corvale_;
    QTranslator qt_;
    bool installed_ = false;
};
