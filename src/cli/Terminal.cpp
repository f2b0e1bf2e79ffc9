#include "Terminal.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <pthread.h>
#include <unistd.h>

namespace Terminal {
namespace {

// Lock-free, so touching it from a signal handler is defined behaviour.
std::atomic<bool> stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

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

extern "C" void onInterrupt(int) {
    stop.store(true);
}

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
