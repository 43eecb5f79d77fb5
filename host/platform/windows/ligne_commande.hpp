#pragma once
// The command line that hands a saved file or an allowed address to the Windows shell through
// `cmd /C start "" <target>`. Pure text work, so that it is tested without starting anything.

#include <string>

#include "korvel/resultat.hpp"

namespace korvel::plateforme {

// cmd re-reads its whole command line: `&`, `|`, `<`, `>`, `^` and `(` `)` outside double quotes would
// start other commands. The target is therefore always quoted; a target holding a double quote or a
// control character cannot be quoted for cmd and is refused (no Windows path holds either, and an
// allowed address is percent-encoded).
Resultat<std::wstring> ligneCommandeOuvrir(const std::wstring& cible);

}  // namespace korvel::plateforme
