# Shared by the set-up, run and test scripts: sourced, not run.
set -euo pipefail

RACINE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CONSTRUCTION="$RACINE/build"

etape() { printf '\n== %s ==\n' "$*"; }

en_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the packages of a list (scripts/paquets-debian.txt unless another is named).
installer_paquets() {
  local liste="${1:-$RACINE/scripts/paquets-debian.txt}"
  local manquants=()
  while read -r paquet; do
    case "$paquet" in '' | '#'*) continue ;; esac
    dpkg-query -W -f='${Status}' "$paquet" 2>/dev/null | grep -q 'install ok installed' || manquants+=("$paquet")
  done < "$liste"
  if ! command -v node >/dev/null || [ "$(node -p 'process.versions.node.split(".")[0]')" -lt 20 ]; then
    manquants+=(nodejs npm)
  fi
  if [ "${#manquants[@]}" -gt 0 ]; then
    etape "Installing Debian packages: ${manquants[*]}"
    en_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive en_root apt-get install -y -qq --no-install-recommends "${manquants[@]}" >/dev/null
  fi
  local version
  version="$(node -p 'process.versions.node')"
  case "$version" in
    2[0-9].* | [3-9][0-9].*) ;;
    *) echo "Node.js $version is too old: the interface build needs Node 20.19 or later." >&2; exit 1 ;;
  esac
}

installer_modules_npm() {
  etape "Installing interface packages (npm ci)"
  (cd "$RACINE/ui" && npm ci --no-audit --no-fund --loglevel=error)
}

construire() {
  etape "Building the interface"
  (cd "$RACINE/ui" && npm run --silent build)
  etape "Building the native program"
  cmake -S "$RACINE" -B "$CONSTRUCTION" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$CONSTRUCTION"
}

affichage_present() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }
