#include "Terminal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Terminal {
namespace {

// Lock-free, so touching it from a signal handler is defined behaviour.
std::atomic<bool> stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The handler writes a byte here, so that a wait in poll() wakes whichever thread took the
// signal and whenever it came, even just before the wait began.
int wakeRead = -1;
int wakeWrite = -1;

bool progressShown = false;

constexpr char hexDigits[] = "0123456789abcdef";

void escapeCodePoint(std::string& out, std::uint32_t codePoint) {
    switch (codePoint) {
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        out += "\\u00";
        out += hexDigits[codePoint >> 4];
        out += hexDigits[codePoint & 0xf];
    }
}

bool isControl(std::uint32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7f && codePoint < 0xa0);
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0. The ranges are
// those of the Unicode standard's table of well-formed sequences: no overlong forms, no
// surrogates, nothing above U+10FFFF.
std::size_t sequenceLength(std::string_view bytes) {
    const auto at = [&](std::size_t i) {
        return static_cast<unsigned char>(bytes[i]);
    };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (bytes.size() < length || at(1) < low || at(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xbf) {
            return 0;
        }
    }
    return length;
}

extern "C" void onInterrupt(int signal) {
    if (stop.exchange(true)) {
        // Asked twice: whatever holds the run up, the person wants it gone now, and dies by the
        // signal itself, so that a calling shell sees how it ended.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    const int saved = errno;
    if (wakeWrite >= 0) {
        [[maybe_unused]] const auto written = ::write(wakeWrite, "!", 1);
    }
    errno = saved;
}

// A FIFO's open to write fails with ENXIO until a reader comes; it is tried again this often.
constexpr int readerPollMilliseconds = 50;

} // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = sequenceLength(text);
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(text.front());
            out += "\\x";
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 0xf];
            text.remove_prefix(1);
            continue;
        }
        // Controls are at most two bytes long: C0 and DEL are one, C1 is C2 80 to C2 9F.
        const auto first = static_cast<unsigned char>(text[0]);
        const std::uint32_t codePoint =
            length == 1   ? first
            : length == 2 ? ((first & 0x1fu) << 6) | (static_cast<unsigned char>(text[1]) & 0x3fu)
                          : 0x800;
        if (isControl(codePoint)) {
            escapeCodePoint(out, codePoint);
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

const std::atomic<bool>& interrupted() {
    return stop;
}

void catchInterrupt() {
    int wake[2];
    if (wakeRead < 0 && ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = wake[0];
        wakeWrite = wake[1];
    }
    struct sigaction action {};
    action.sa_handler = &onInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: the image in hand must finish as if nothing happened; an interrupted read would
    // otherwise fail it and count a sound file as unreadable or skipped. The calls that can wait
    // without end (a list, a pipe, a FIFO) wait in waitFor instead, which the signal wakes.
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

void checkInterrupted() {
    if (stop.load()) {
        throw Interrupted();
    }
}

void waitFor(int fd, short events) {
    // What can go on without waiting goes on: a run that was stopped still says how far it got.
    pollfd now{fd, events, 0};
    if (::poll(&now, 1, 0) > 0 && now.revents != 0) {
        return;
    }
    for (;;) {
        checkInterrupted();
        // A negative descriptor is ignored by poll: without the handlers there is nothing to
        // wake for.
        pollfd waits[2] = {{fd, events, 0}, {wakeRead, POLLIN, 0}};
        const int ready = ::poll(waits, 2, -1);
        if (ready < 0 && errno != EINTR) {
            throw std::system_error(errno, std::generic_category());
        }
        checkInterrupted();
        // Readiness includes the other end going away (POLLHUP, POLLERR): the call that follows
        // then says what happened.
        if (ready > 0 && waits[0].revents != 0) {
            return;
        }
    }
}

int openToRead(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int openStreamToWrite(const std::string& path) {
    for (;;) {
        checkInterrupted();
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info {};
        if (fd >= 0 || errno != ENXIO || ::stat(path.c_str(), &info) != 0 ||
            !S_ISFIFO(info.st_mode)) {
            return fd;
        }
        // A FIFO without a reader yet: nothing to poll on, so it is tried again shortly.
        pollfd wake{wakeRead, POLLIN, 0};
        ::poll(&wake, 1, readerPollMilliseconds);
    }
}

std::size_t readSome(int fd, char* into, std::size_t size) {
    for (;;) {
        waitFor(fd, POLLIN);
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR && errno != EAGAIN) {
            throw std::system_error(errno, std::generic_category());
        }
    }
}

int writeAll(int fd, std::string_view bytes) {
    struct stat info {};
    const int flags = ::fcntl(fd, F_GETFL);
    // A regular file or a disk takes every write at once. A pipe or a terminal that is not ours
    // alone stays blocking, so it is written no more than PIPE_BUF at a time once poll says
    // there is room, which a pipe then takes whole.
    const bool waits = ::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISBLK(info.st_mode));
    const bool blocking = flags < 0 || (flags & O_NONBLOCK) == 0;
    while (!bytes.empty()) {
        if (waits && blocking) {
            waitFor(fd, POLLOUT);
        }
        const std::size_t piece =
            waits && blocking ? std::min<std::size_t>(bytes.size(), PIPE_BUF) : bytes.size();
        const ssize_t put = ::write(fd, bytes.data(), piece);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN) {
                waitFor(fd, POLLOUT);
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

PhotoAudit::RunControl control(std::string label, unsigned jobs, PhotoAudit::RunKind kind) {
    PhotoAudit::RunControl result;
    result.cancel = &stop;
    result.jobs = jobs != 0 ? jobs : PhotoAudit::defaultJobs(kind);
    result.cores = PhotoAudit::machineCores(result.jobs);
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
                line += "  " + printable(current.string());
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
