#include "Settings.h"

#include <QString>
#include <QVariant>

namespace {

QString keyOf(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

std::optional<bool> MemorySettings::flag(std::string_view name) const {
    const auto found = flags_.find(name);
    return found == flags_.end() ? std::nullopt : std::optional<bool>(found->second);
}

void MemorySettings::setFlag(std::string_view name, bool on) {
    flags_.insert_or_assign(std::string(name), on);
}

UserSettings::UserSettings()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvale"),
                QStringLiteral("corvale")) {}

std::optional<bool> UserSettings::flag(std::string_view name) const {
    // The file is the user's to edit; anything but the two words that QSettings writes is taken
    // as no choice at all rather than guessed at.
    const QVariant value = settings_.value(keyOf(name));
    const QString text = value.toString();
    if (text == QStringLiteral("true")) {
        return true;
    }
    if (text == QStringLiteral("false")) {
        return false;
    }
    return std::nullopt;
}

void UserSettings::setFlag(std::string_view name, bool on) {
    settings_.setValue(keyOf(name), on);
    settings_.sync();
}
