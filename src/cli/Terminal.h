#pragma once

// What the command line needs of its terminal: a progress line, and Ctrl-C and the other
// requests to stop.

#include "runs/Runs.h"

#include <atomic>
#include <string>

namespace Terminal {

// Set by Ctrl-C (SIGINT), SIGTERM or SIGHUP once `catchInterrupt` ran. The runs check it between
// files, so the image in hand is finished or cleaned up before the command stops.
const std::atomic<bool>& interrupted();
void catchInterrupt();

// A run control that shows "<label> done/total  current file" on stderr, rewriting one line,
// when stderr is a terminal; nothing otherwise. It also carries the interrupt flag and `jobs`.
PhotoAudit::RunControl control(std::string label, unsigned jobs);

// Erases the progress line, if one is shown, so that the next message starts on a clean line.
void clearProgress();

} // namespace Terminal
