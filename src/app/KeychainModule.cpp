// The keystore module's entry points: the keychain door for a program that links no Qt, with an
// application object of the module's own, since QtKeychain talks to the session bus through one.

#include "Keychain.h"

#include <QCoreApplication>
#include <clocale>
#include <string>

namespace {

// Qt keeps a reference to the count and the arguments for the application's lifetime. The name
// is the command line's own, which QtKeychain may show or store beside the entry.
int argumentCount = 1;
char programName[] = "corvale-cli";
char* arguments[] = {programName, nullptr};
QCoreApplication* owned = nullptr;

} // namespace

extern "C" {

__attribute__((visibility("default"))) const CorvaleKeychain* corvale_keychain_open() {
    try {
        if (QCoreApplication::instance() == nullptr) {
            // Qt sets the process's locale from the environment; the program keeps its own, so
            // that what it prints (decimal points included) does not depend on whether the
            // secret store was asked.
            const std::string locale = std::setlocale(LC_ALL, nullptr);
            owned = new QCoreApplication(argumentCount, arguments);
            std::setlocale(LC_ALL, locale.c_str());
        }
        return corvale_keychain();
    } catch (...) {
        return nullptr;
    }
}

__attribute__((visibility("default"))) void corvale_keychain_close() {
    delete owned;
    owned = nullptr;
}
}
