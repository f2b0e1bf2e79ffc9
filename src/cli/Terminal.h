#pragma once

// What the command line needs of its terminal: a progress line, Ctrl-C and the other requests
// to stop, and text that cannot take it over.

#include "PhotoAudit.h"

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Terminal {

// Set by Ctrl-C (SIGINT), SIGTERM or SIGHUP once `catchInterrupt` ran. The runs check it between
// files, so the image in hand is finished or cleaned up before the command stops; a second
// request ends the process at once, for a run that is stuck where nothing checks.
const std::atomic<bool>& interrupted();
void catchInterrupt();

// What a wait below throws when a stop was requested while it waited, or before.
struct Interrupted : std::runtime_error {
    Interrupted() : std::runtime_error("interrupted") {}
};

// Throws Interrupted when a stop has been requested.
void checkInterrupted();

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT) or a stop is requested, which throws
// Interrupted; a descriptor that is ready at once is never refused. A list on a
// FIFO that nobody opens, a terminal nobody types into and a pipe nobody reads would otherwise
// hold the command in a call that the signal handler cannot end: the handler restarts calls, so
// that a sound image is never failed by an interrupted read.
void waitFor(int fd, short events);

// Opens `path` to read without waiting for a writer (a FIFO opens at once), or -1 with errno.
int openToRead(const std::string& path);

// Opens the stream (FIFO, terminal, device) at `path` to write, waiting for a reader as long as
// it takes or until a stop is requested; -1 with errno when it cannot be opened.
int openStreamToWrite(const std::string& path);

// Reads what is there (at most `size` bytes) once `fd` is readable; 0 at the end. Throws
// std::system_error when the read fails.
std::size_t readSome(int fd, char* into, std::size_t size);

// Writes all of `bytes` to `fd`, waiting whenever the other end is full. Returns errno of a
// failed write, 0 on success.
int writeAll(int fd, std::string_view bytes);

// A run control that shows "<label> done/total  current file" on stderr, rewriting one line,
// when stderr is a terminal; nothing otherwise. It also carries the interrupt flag and `jobs`.
PhotoAudit::RunControl control(std::string label, unsigned jobs, PhotoAudit::RunKind kind);

// `text` made safe to show on a terminal, for every line the command line prints that can hold
// a file name or text read from a file. A terminal acts on control characters instead of showing
// them, so a name holding escape sequences could retitle the window, clear the screen or forge
// output. C0 controls, DEL and the C1 range become escapes (\n, \t, \r, or \u followed by
// four hexadecimal digits), which are also JSON's own escapes, so a JSON line stays JSON; a byte
// that does not belong to well-formed UTF-8 becomes \x and two hexadecimal digits. Everything
// else, other scripts and symbols included, is left as it is.
std::string printable(std::string_view text);

// Erases the progress line, if one is shown, so that the next message starts on a clean line.
void clearProgress();

} // namespace Terminal
