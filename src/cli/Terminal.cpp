#include "Terminal.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <unistd.h>

namespace Terminal {
namespace {

// Lock-free, so touching it from a signal handler is defined behaviour.
std::atomic<bool> stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

bool progressShown = false;

extern "C" void onInterrupt(int) {
    stop.store(true);
}

} // namespace

const std::atomic<bool>& interrupted() {
    return stop;
}

void catchInterrupt() {
    struct sigaction action {};
    action.sa_handler = &onInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: the image in hand must finish as if nothing happened; an interrupted read would
    // otherwise fail it and count a sound file as unreadable or skipped.
    action.sa_flags = SA_RESTART;
    // A service manager's stop and a closed terminal end the run as Ctrl-C does: between files,
    // with the manifest of the copies written, never with an unverified copy left behind.
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
        sigaddset(&stops, signal);
    }
    // A stop requested before the handlers were in place, by a parent that started us with
    // these signals blocked, is honoured now rather than never.
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

PhotoAudit::RunControl control(std::string label, unsigned jobs) {
    PhotoAudit::RunControl result;
    result.cancel = &stop;
    result.jobs = jobs;
    if (::isatty(STDERR_FILENO) == 1) {
        result.progress = [label = std::move(label)](std::size_t done,
                                                     std::optional<std::size_t> total,
                                                     const std::filesystem::path& current) {
            // Carriage return and erase-line: one line that keeps being rewritten.
            std::string line = "\r\033[K" + label + " " + std::to_string(done);
            if (total) {
                line += "/" + std::to_string(*total);
            }
            if (!current.empty()) {
                line += "  " + current.string();
            }
            std::fputs(line.c_str(), stderr);
            std::fflush(stderr);
            progressShown = true;
        };
    }
    return result;
}

void clearProgress() {
    if (progressShown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        progressShown = false;
    }
}

} // namespace Terminal
