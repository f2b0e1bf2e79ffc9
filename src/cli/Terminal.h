#pragma once

// What the command line needs of its terminal: a progress line, Ctrl-C and the other requests
// to stop, and text that cannot take it over.

#include "runs/Runs.h"

#include <atomic>
#include <string>
#include <string_view>

namespace Terminal {

// Set by Ctrl-C (SIGINT), SIGTERM or SIGHUP once `catchInterrupt` ran. The runs check it between
// files, so the image in hand is finished or cleaned up before the command stops.
const std::atomic<bool>& interrupted();
void catchInterrupt();

// A run control that shows "<label> done/total  current file" on stderr, rewriting one line,
// when stderr is a terminal; nothing otherwise. It also carries the interrupt flag and `jobs`.
PhotoAudit::RunControl control(std::string label, unsigned jobs);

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
