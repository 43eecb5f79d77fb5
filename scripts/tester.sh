#!/usr/bin/env bash
# Installs what is needed, builds both halves and runs every test suite. Each suite runs even
# when an earlier one failed; the exit code is non-zero when any failed.
source "$(dirname "$0")/commun.sh"
set +e

installer_paquets
installer_modules_npm
construire || exit 1

echecs=()
suite() {
  local nom="$1"
  shift
  etape "$nom"
  "$@" || echecs+=("$nom")
}

xvfb() { xvfb-run -a -s "-screen 0 1400x900x24" "$@"; }

suite "Native unit tests (CTest)" ctest --test-dir "$CONSTRUCTION" --output-on-failure -j2
suite "Format check (clang-format, prettier)" "$RACINE/scripts/verifier-format.sh"
if [ -x "$RACINE/scripts/fuzz-lan.sh" ]; then
  suite "Request reader fuzzing (libFuzzer, bounded)" "$RACINE/scripts/fuzz-lan.sh"
fi
suite "Interface unit tests (Vitest)" bash -c "cd '$RACINE/ui' && npx vitest run"
suite "Interface lint (ESLint: TypeScript and layer rules)" bash -c "cd '$RACINE/ui' && npm run lint"
if compgen -G "$RACINE/e2e/navigateur/*.test.mjs" >/dev/null; then
  suite "Browser end-to-end tests (Chromium)" node --test --test-concurrency=1 "$RACINE"/e2e/navigateur/*.test.mjs
fi
suite "Desktop window end-to-end tests (WebKitGTK under Xvfb)" xvfb node --test --test-concurrency=1 "$RACINE"/e2e/desktop/*.test.mjs

if [ "${#echecs[@]}" -gt 0 ]; then
  printf '\nFailed suites: %s\n' "${echecs[*]}"
  exit 1
fi
