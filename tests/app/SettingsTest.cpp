// The user's settings file: a choice survives to the next start, and a value the program did
// not write is taken as no choice.

#include "Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(UserSettings, RememberAChoiceInTheUsersFileAndIgnoreWhatTheyCannotRead) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    {
        UserSettings first;
        EXPECT_EQ(first.flag(SettingName::keepJpeg), std::nullopt);
        first.setFlag(SettingName::keepJpeg, true);
    }
    EXPECT_EQ(UserSettings().flag(SettingName::keepJpeg), true);
    const QString file = home.filePath(QStringLiteral("corvale/corvale.conf"));
    ASSERT_TRUE(QFile::exists(file));

    QFile edited(file);
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    edited.write("[copies]\nkeepJpeg=perhaps\n");
    edited.close();
    EXPECT_EQ(UserSettings().flag(SettingName::keepJpeg), std::nullopt);
}

} // namespace
