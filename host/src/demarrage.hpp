#pragma once

namespace korvel {
// Start-up of the desktop process; answers the process exit code.
int demarrer();
}  // namespace korvel
