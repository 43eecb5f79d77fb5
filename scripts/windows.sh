#!/usr/bin/env bash
# Builds the native code for 64-bit Windows (commun/, lan/ with its harness, the host without its window)
# with Debian's MinGW-w64 in build-windows/, and runs its tests under Wine, in a Wine prefix of that
# folder: the GoogleTest suites through CTest and the harness's loopback check (lan/tests/harnais_boucle.py).
#
#   bash scripts/windows.sh                  # install, fetch Brotli's Debian source, build, test
#   bash scripts/windows.sh --deja-construit # tests only
#
# KORVEL_CONSTRUCTION_WINDOWS names another build folder.
source "$(dirname "$0")/commun.sh"

CONSTRUCTION_WINDOWS="${KORVEL_CONSTRUCTION_WINDOWS:-$RACINE/build-windows}"
construire_avant=1
case "${1:-}" in
  --deja-construit) construire_avant=0 ;;
  "") ;;
  *) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac

# Tests of the Linux build that do not run under Wine, with the reason. Not built at all:
# lan/tests/harnais_test.cpp drives the harness with POSIX process calls (posix_spawn, SIGTERM, a tmpfs in
# a mount namespace); harnais_boucle.py drives the .exe from outside instead. Skipped by the test
# itself: Serveur.ClientHttpOrdinaire and Serveur.ClientOrdinaireDecompresseLeFichierExact (they run curl,
# which Wine does not have).
EXCLUS=(
  # $XDG_DATA_HOME, then $HOME/.local/share, is the POSIX rule; on Windows %LOCALAPPDATA% alone counts,
  # and a relative one means no state file (PlateformeFichiers and SansDossierDeDonnees cover it).
  'FichierEtat\.CheminSelonXdgEtHome'
)

# Brotli's decoder and encoder from Debian's own source package: apt-get source needs a deb-src entry,
# added beside each deb one of the machine's apt sources when there is none.
sources_brotli() {
  local dossier="$CONSTRUCTION_WINDOWS/sources"
  BROTLI_SOURCES="$(compgen -G "$dossier/brotli-*/c/include/brotli/decode.h" | head -n1 || true)"
  if [ -n "$BROTLI_SOURCES" ]; then
    BROTLI_SOURCES="${BROTLI_SOURCES%/c/include/brotli/decode.h}"
    return
  fi
  mkdir -p "$dossier"
  if ! (cd "$dossier" && apt-get source --print-uris -qq brotli >/dev/null 2>&1); then
    etape "Adding deb-src entries beside the apt sources (for apt-get source brotli)"
    en_root python3 - <<'PY'
import glob, re
stanzas, lignes = [], []
for f in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    if f.endswith("/korvel-sources.sources"):
        continue
    for s in re.split(r"\n\s*\n", open(f).read()):
        types = re.search(r"^Types:(.*)$", s, re.M)
        if types and "deb" in types.group(1).split() and "deb-src" not in types.group(1).split():
            stanzas.append(re.sub(r"^Types:.*$", "Types: deb-src", s.strip(), count=1, flags=re.M))
for f in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        for l in open(f):
            if l.startswith("deb ") and not f.endswith("/korvel-sources.list"):
                lignes.append("deb-src " + l[4:])
    except FileNotFoundError:
        pass
if stanzas:
    open("/etc/apt/sources.list.d/korvel-sources.sources", "w").write("\n\n".join(stanzas) + "\n")
if lignes:
    open("/etc/apt/sources.list.d/korvel-sources.list", "w").write("".join(lignes))
PY
    en_root apt-get update -qq
  fi
  etape "Fetching Brotli's Debian source package"
  (cd "$dossier" && apt-get source -qq brotli >/dev/null 2>&1) || {
    echo "apt-get source brotli failed: Brotli's source for the Windows build comes only from Debian." >&2
    exit 1
  }
  BROTLI_SOURCES="$(compgen -G "$dossier/brotli-*/c/include/brotli/decode.h" | head -n1)"
  BROTLI_SOURCES="${BROTLI_SOURCES%/c/include/brotli/decode.h}"
}

# The build and the tests run the .exe files in this prefix (cmake/dependances-windows.cmake), headless,
# without the Mono and Gecko installers; its wineserver is stopped when the script ends.
export WINEPREFIX="$CONSTRUCTION_WINDOWS/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
arreter_wine() { [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true; }
trap arreter_wine EXIT

if [ "$construire_avant" -eq 1 ]; then
  installer_paquets "$RACINE/scripts/paquets-windows.txt"
  sources_brotli
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    etape "Creating the Wine prefix"
    mkdir -p "$CONSTRUCTION_WINDOWS"
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
  if [ ! -f "$RACINE/ui/dist/index.html" ]; then
    etape "Building the interface (embedded in the host's tests)"
    (cd "$RACINE/ui" && npm run --silent build)
  fi
  etape "Building the native code for Windows (MinGW-w64)"
  cmake -S "$RACINE" -B "$CONSTRUCTION_WINDOWS" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$RACINE/cmake/mingw-w64.cmake" -DKORVEL_BROTLI_SOURCES="$BROTLI_SOURCES" >/dev/null
  cmake --build "$CONSTRUCTION_WINDOWS"
fi

etape "Windows tests under Wine (excluded: ${EXCLUS[*]})"
exclus="^($(IFS='|'; echo "${EXCLUS[*]}"))\$"
# A test that timed out runs once more, and only such a one: seen here with two Wine prefixes busy at
# once, a test program printed its PASSED line and then took over 60 s to exit inside Wine. A failed
# assertion is never run again.
ctest --test-dir "$CONSTRUCTION_WINDOWS" -j4 --output-on-failure --repeat after-timeout:2 -E "$exclus"
