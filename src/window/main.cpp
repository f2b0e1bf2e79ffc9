/*
 * Answers a lone version or help option with text on standard output and exit code 0; every other
 * command line goes on, unchanged, to CorvaleApp::run, whose result becomes the exit code.
 */
#include "CorvaleApp.h"
#include "Version.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Answered before Qt starts, so that they work in a terminal without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("corvale %s\n", corvaleVersion);
        return 0;
    }
    // The option must stand alone: with `corvale --help photos`, argc is 3, so nothing is printed
    // here and CorvaleApp::run gets all the arguments.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf(
            "Usage: corvale [--language NAME] [DIR | FILE]\n"
            "       corvale --help | --version\n"
            "\n"
            "Opens the window that audits a folder of photos for GPS locations, generative\n"
            "prompts and C2PA provenance claims, and writes verified copies without them.\n"
            "Given a folder, audits it; given a file, audits the file's folder and selects\n"
            "the file's line. Without either, shows the example photos.\n"
            "For batches and scripts, see corvale-cli --help.\n"
            "\n"
            "  -h, --help           Print this help and exit\n"
            "      --version        Print the version and exit\n"
            "      --language NAME  Show the window in another language than the system's:\n"
            "                       de, fr, es, pt_BR, uk, ru, zh_CN, ar, or C for English\n");
        return 0;
    }
    // The setter is static, so it works here although main has created no application object; the
    // version is in place before run starts.
    QCoreApplication::setApplicationVersion(QString::fromLatin1(corvaleVersion));
    return CorvaleApp::run(argc, argv);
}
