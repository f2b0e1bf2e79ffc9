#pragma once

// The choices that the window remembers from one start of the program to the next. They say how
// to work, never what was worked on: no folder, no file, no item ID.

#include <QSettings>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The names of the remembered choices.
namespace SettingName {
// Whether JPEG photos are copied as JPEG.
inline constexpr std::string_view keepJpeg = "copies/keepJpeg";
// Whether every photo is copied in its own format (JPEG, PNG, WebP, HEIC, HEIF, AVIF).
inline constexpr std::string_view keepFormat = "copies/keepFormat";
} // namespace SettingName

class Settings {
public:
    Settings() = default;
    virtual ~Settings() = default;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // None when the choice was never made, or what is stored is not a yes or no.
    virtual std::optional<bool> flag(std::string_view name) const = 0;
    // Best effort: a choice that cannot be stored is only forgotten at the next start.
    virtual void setFlag(std::string_view name, bool on) = 0;
};

// Forgotten when the program ends: for tests, and for a workspace that was given no other.
class MemorySettings : public Settings {
public:
    std::optional<bool> flag(std::string_view name) const override;
    void setFlag(std::string_view name, bool on) override;

private:
    std::map<std::string, bool, std::less<>> flags_;
};

// The user's settings file, $XDG_CONFIG_HOME/corvale/corvale.conf (~/.config when unset).
class UserSettings : public Settings {
public:
    UserSettings();
    std::optional<bool> flag(std::string_view name) const override;
    void setFlag(std::string_view name, bool on) override;

private:
    QSettings settings_;
};
