#!/usr/bin/env bash
# The mutation storm (see tempete.py): 100 devices log in and send their upserts; every change must be
# pulled exactly once. In one run, on the disk of $TRAVAIL:
#   - the bare durable-write loop of that disk (append a line, fsync, again), the reference;
#   - 100 × 10 changes, then 100 × 200 (20 000): the rate must not fall as the state grows;
#   - 100 × 200 with the server killed (SIGKILL) and restarted in the middle: nothing lost or doubled;
#   - 100 × 200 with DELAI_SYNC_MS (13 by default; 0 leaves the round out) before each sync, a slow disk.
# APPAREILS and CHANGEMENTS change the large storm's size. Exits non-zero when a change is lost or doubled.
source "$(dirname "$0")/commun.sh"
installer_outils
construire_harnais

APPAREILS="${APPAREILS:-100}"
CHANGEMENTS="${CHANGEMENTS:-200}"
DELAI_SYNC_MS="${DELAI_SYNC_MS:-13}"
TEMPETE="$(dirname "$0")/tempete.py"

tempete() {  # nom, options of tempete.py…
  local nom="$1"
  shift
  rm -rf "$TRAVAIL/donnees-tempete"
  echo "== $nom"
  python3 "$TEMPETE" --harnais "$HARNAIS" --travail "$TRAVAIL" --appareils "$APPAREILS" \
    --resultat "$TRAVAIL/$nom.json" "$@"
}

echo "charge : $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cœurs"
python3 - "$TRAVAIL/boucle-nue" "$TRAVAIL/boucle-nue.json" <<'PY'
import json, os, sys, time
# What one durable append costs on this disk: the bound of a server that syncs once per change.
f = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
ligne = b"x" * 199 + b"\n"
n, debut = 0, time.time()
while time.time() - debut < 3:
    os.write(f, ligne); os.fsync(f); n += 1
duree = time.time() - debut
os.close(f)
json.dump({"debit": n / duree, "ms": duree / n * 1000}, open(sys.argv[2], "w"))
print(f"boucle nue d'écritures durables : {n / duree:.0f}/s ({duree / n * 1000:.2f} ms par synchronisation)")
PY
tempete petite --changements 10
tempete grande --changements "$CHANGEMENTS"
tempete tuee --changements "$CHANGEMENTS" --tuer
if [ "$DELAI_SYNC_MS" -gt 0 ]; then
  tempete lente --changements "$CHANGEMENTS" --delai-sync-ms "$DELAI_SYNC_MS"
fi

python3 - "$TRAVAIL" "$APPAREILS" "$CHANGEMENTS" "$DELAI_SYNC_MS" <<'PY'
import json, os, sys
travail, appareils, changements, delai = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
r = {n: json.load(open(os.path.join(travail, n + ".json"))) for n in ("petite", "grande", "tuee", "lente")
     if os.path.exists(os.path.join(travail, n + ".json"))}
p, g = r["petite"], r["grande"]
nue = json.load(open(os.path.join(travail, "boucle-nue.json")))
print(f"débit : {g['debit']:.0f}/s à {g['acceptes']} changements contre {p['debit']:.0f}/s à {p['acceptes']}, "
      f"rapport {g['debit'] / p['debit']:.2f} (objectif ≥ 0,9) ; une synchronisation par changement en "
      f"permettrait {nue['debit']:.0f}/s sur ce disque (boucle nue)")
if p.get("cpu_s") and g.get("cpu_s"):
    cp, cg = p["cpu_s"] / p["acceptes"] * 1e6, g["cpu_s"] / g["acceptes"] * 1e6
    print(f"processeur du serveur par changement : {cg:.0f} µs à {g['acceptes']} contre {cp:.0f} µs à "
          f"{p['acceptes']}, rapport {cg / cp:.2f}")
if g["synchros"] is not None:
    print(f"synchronisations par changement accepté ({appareils} appareils) : "
          f"{(g['synchros'] + g['pliages']) / g['modifications']:.3f} (objectif ≤ 0,2)")
if "lente" in r:
    t, t0 = r["lente"]["duree_s"], g["duree_s"]
    borne = 1000 / (delai + nue["ms"])
    print(f"avec {delai} ms par synchronisation : {r['lente']['debit']:.0f}/s, là où une synchronisation par "
          f"changement plafonnerait à {borne:.0f}/s")
    print(f"tempête, synchronisation de {delai} ms : {t:.1f} s contre {t0:.1f} s sans délai, rapport {t / t0:.2f}")
PY
