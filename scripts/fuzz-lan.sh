#!/usr/bin/env bash
# Builds the libFuzzer targets of the local-network server with clang++, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, and runs each for a bounded time: request reading and routing
# (fuzz_requete_lan), then a snapshot read element by element (fuzz_instantane_lan).
# Exits non-zero when the build fails or a fuzzer finds a crash, a leak or undefined behaviour.
#   FUZZ_SECONDES=60 (default, per target)   FUZZ_CONSTRUCTION=build folder (default build-fuzz/)
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
secondes="${FUZZ_SECONDES:-60}"
construction="${FUZZ_CONSTRUCTION:-$racine/build-fuzz}"

cmake -S "$racine" -B "$construction" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_HOTE=OFF -DKORVEL_TESTS=OFF -DKORVEL_FUZZ=ON >/dev/null
cmake --build "$construction" --target fuzz_requete_lan fuzz_instantane_lan

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# fuzz <target> <seed folder> <name of the run's folders> <what> [libFuzzer options…]
fuzz() {
  local cible="$1" graines="$2" nom="$3" quoi="$4"
  shift 4
  # The seed corpus is copied so that the run's findings do not land in the repository.
  local corpus="$construction/corpus-$nom" artefacts="$construction/artefacts-$nom"
  mkdir -p "$corpus" "$artefacts"
  cp -n "$graines"/* "$corpus/"
  echo "fuzz-lan: ${secondes} s de fuzzing ${quoi}"
  set +e
  "$construction/lan/$cible" "$corpus" "$@" \
    -max_total_time="$secondes" -max_len=20000 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artefacts/" -print_final_stats=1 2>&1 | tail -n 25
  local statut=${PIPESTATUS[0]}
  set -e
  if [ "$statut" -ne 0 ]; then
    echo "fuzz-lan: ÉCHEC de $cible (code $statut), voir $artefacts/" >&2
    exit "$statut"
  fi
}

fuzz fuzz_requete_lan "$racine/lan/fuzz/corpus" lan "de la lecture et du routage des requêtes" \
  -dict="$racine/lan/fuzz/http.dict"
fuzz fuzz_instantane_lan "$racine/lan/fuzz/corpus-instantane" instantane "de la lecture d'un instantané"
echo "fuzz-lan: aucun plantage"
