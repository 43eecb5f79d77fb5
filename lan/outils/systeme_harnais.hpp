#pragma once
// What the harness asks of the system beyond the server: its arguments in UTF-8, and how it is asked
// to stop (SIGTERM or SIGINT here; on Windows Ctrl+C, Ctrl+Break, the console closing or the session
// ending).

#include <optional>
#include <string>
#include <vector>

namespace korvel::lan::arret {

// The command line's arguments, program name excluded, in UTF-8 (Windows hands main() its own code
// page, where a folder with accents would be lost).
std::vector<std::string> arguments(int argc, char** argv);

// Called once, before any thread starts.
void preparer();

// Waits until a stop is asked (true) or `delaiMs` passes (false); without a delay, until the stop.
bool attendre(std::optional<long> delaiMs);

// Called when the server is stopped and the last pull made, just before the process ends.
void terminer();

}  // namespace korvel::lan::arret
