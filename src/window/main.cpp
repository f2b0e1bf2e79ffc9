#include "CorvaleApp.h"
#include "Version.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Answered before Qt starts, so that it works in a terminal without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("corvale %s\n", corvaleVersion);
        return 0;
    }
    QCoreApplication::setApplicationVersion(QString::fromLatin1(corvaleVersion));
    return CorvaleApp::run(argc, argv);
}
