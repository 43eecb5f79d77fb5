#!/usr/bin/env bash
# Fails when a C++ file of host/, commun/, lan/ or bench/ differs from clang-format 14's output (the
# repository's .clang-format), or when the interface's files differ from prettier's.
set -uo pipefail
RACINE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$RACINE"

FORMATEUR="${CLANG_FORMAT:-}"
if [ -z "$FORMATEUR" ]; then
  for candidat in clang-format-14 clang-format; do
    if command -v "$candidat" >/dev/null; then FORMATEUR="$candidat"; break; fi
  done
fi
if [ -z "$FORMATEUR" ]; then
  echo "clang-format (14) is missing: apt-get install clang-format" >&2
  exit 1
fi
case "$("$FORMATEUR" --version)" in
  *"version 14."*) ;;
  *) echo "warning: $("$FORMATEUR" --version) is not version 14; its output may differ" >&2 ;;
esac

echec=0
mapfile -d '' fichiers < <(git ls-files -z --cached --others --exclude-standard -- \
  'host/*.cpp' 'host/*.hpp' 'commun/*.cpp' 'commun/*.hpp' 'lan/*.cpp' 'lan/*.hpp' 'bench/*.cpp')
if ! "$FORMATEUR" --dry-run --Werror "${fichiers[@]}"; then
  echo "C++ format: run clang-format -i on the files above" >&2
  echec=1
fi
if ! (cd ui && npm run --silent format:check); then
  echo "Interface format: run npm --prefix ui run format" >&2
  echec=1
fi
exit "$echec"
