#!/usr/bin/env bash
# Installs what is needed, builds both halves and runs every test suite. Each suite runs even
# when an earlier one failed; the exit code is non-zero when any failed.
#
#   bash scripts/tester.sh                       # install, build, every suite
#   bash scripts/tester.sh navigateur bureau     # install, build, only these suites
#   bash scripts/tester.sh --deja-construit lint # a second run: no install, no build
#
# Suites: natifs, windows, format, fuzz, unitaires, lint, navigateur, bureau.
source "$(dirname "$0")/commun.sh"
set +e

SUITES_CONNUES=(natifs windows format fuzz unitaires lint navigateur bureau)
construire_avant=1
demandees=()
for argument in "$@"; do
  case "$argument" in
    --deja-construit) construire_avant=0 ;;
    -h | --help)
      sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      if [[ " ${SUITES_CONNUES[*]} " != *" $argument "* ]]; then
        echo "Unknown suite '$argument'; known: ${SUITES_CONNUES[*]}" >&2
        exit 2
      fi
      demandees+=("$argument")
      ;;
  esac
done

demandee() { [ "${#demandees[@]}" -eq 0 ] || [[ " ${demandees[*]} " == *" $1 "* ]]; }

if [ "$construire_avant" -eq 1 ]; then
  installer_paquets
  installer_modules_npm
  construire || exit 1
fi

echecs=()
suite() {
  local cle="$1" nom="$2"
  shift 2
  demandee "$cle" || return 0
  etape "$nom"
  "$@" || echecs+=("$nom")
}

xvfb() { xvfb-run -a -s "-screen 0 1400x900x24" "$@"; }

suite natifs "Native unit tests (CTest)" ctest --test-dir "$CONSTRUCTION" --output-on-failure -j2
# The same native code built for Windows and its tests run under Wine (builds on a first run).
windows_options=()
[ "$construire_avant" -eq 1 ] || windows_options=(--deja-construit)
suite windows "Native code for Windows under Wine (MinGW-w64, CTest)" \
  bash "$RACINE/scripts/windows.sh" "${windows_options[@]}"
suite format "Format check (clang-format, prettier)" "$RACINE/scripts/verifier-format.sh"
if [ -x "$RACINE/scripts/fuzz-lan.sh" ]; then
  suite fuzz "Request reader fuzzing (libFuzzer, bounded)" "$RACINE/scripts/fuzz-lan.sh"
fi
suite unitaires "Interface unit tests (Vitest)" bash -c "cd '$RACINE/ui' && npx vitest run"
suite lint "Interface lint (ESLint: TypeScript and layer rules)" bash -c "cd '$RACINE/ui' && npm run lint"
if compgen -G "$RACINE/e2e/navigateur/*.test.mjs" >/dev/null; then
  suite navigateur "Browser end-to-end tests (Chromium)" \
    node --test --test-concurrency=1 "$RACINE"/e2e/navigateur/*.test.mjs
fi
suite bureau "Desktop window end-to-end tests (WebKitGTK under Xvfb)" \
  xvfb node --test --test-concurrency=1 "$RACINE"/e2e/desktop/*.test.mjs

if [ "${#echecs[@]}" -gt 0 ]; then
  printf '\nFailed suites: %s\n' "${echecs[*]}"
  exit 1
fi
