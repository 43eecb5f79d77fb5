#!/usr/bin/env bash
# Builds the libFuzzer target of the local-network server (request reading and routing) with clang++,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, and runs it for a bounded time.
# Exits non-zero when the build fails or the fuzzer finds a crash, a leak or undefined behaviour.
#   FUZZ_SECONDES=60 (default)   FUZZ_JOBS=1 (parallel fuzzing processes)
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
secondes="${FUZZ_SECONDES:-60}"
construction="$racine/build-fuzz"

cmake -S "$racine" -B "$construction" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_HOTE=OFF -DKORVEL_TESTS=OFF -DKORVEL_FUZZ=ON >/dev/null
cmake --build "$construction" --target fuzz_requete_lan

# The seed corpus is copied so that the run's findings do not land in the repository.
corpus="$construction/corpus-lan"
mkdir -p "$corpus" "$construction/artefacts-lan"
cp -n "$racine"/lan/fuzz/corpus/* "$corpus/"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
echo "fuzz-lan: ${secondes} s de fuzzing de la lecture et du routage des requêtes"
set +e
"$construction/lan/fuzz_requete_lan" "$corpus" \
  -dict="$racine/lan/fuzz/http.dict" \
  -max_total_time="$secondes" -max_len=20000 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$construction/artefacts-lan/" -print_final_stats=1 2>&1 | tail -n 25
statut=${PIPESTATUS[0]}
set -e
if [ "$statut" -ne 0 ]; then
  echo "fuzz-lan: ÉCHEC (code $statut), voir $construction/artefacts-lan/" >&2
  exit "$statut"
fi
echo "fuzz-lan: aucun plantage"
