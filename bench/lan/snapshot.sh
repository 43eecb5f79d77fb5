#!/usr/bin/env bash
# Latency of GET /api/wifi/snapshot with 5 tables × 2 000 records (about 3.2 MB) against nginx serving a
# file of the same size, Connection: close, same run. Target: korvel p99 ≤ 1.5 × nginx p99.
# Variables: WRK_DUREE (8s), WRK_CONNEXIONS (4: a few devices at once), WRK_THREADS (2).
source "$(dirname "$0")/commun.sh"
installer_outils
construire_harnais
export WRK_CONNEXIONS="${WRK_CONNEXIONS:-4}"

ecrire_instantane_bench "$TRAVAIL/snapshot.json"

p_korvel="$(port_libre)"
demarrer_harnais "$p_korvel" "$TRAVAIL/snapshot.json"
jeton="$(curl -s -X POST -H "Content-Type: application/json" \
  --data '{"identifiant":"awa","pin_hash_hex":"pin"}' "http://127.0.0.1:$p_korvel/api/wifi/login" |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])')"
statique="$TRAVAIL/statique"
mkdir -p "$statique"
curl -sf -H "Authorization: Bearer $jeton" "http://127.0.0.1:$p_korvel/api/wifi/snapshot" -o "$statique/snapshot.json"
taille="$(stat -c %s "$statique/snapshot.json")"
p_nginx="$(port_libre)"
demarrer_nginx "$p_nginx" "$statique" "
    location = /api/wifi/snapshot { default_type 'application/json; charset=utf-8'; try_files /snapshot.json =404; }"

echo "Instantané de $((taille / 1024)) Kio (5 tables × 2 000 fiches), Connection: close, $WRK_CONNEXIONS connexions, ${WRK_DUREE:-8s} par mesure"
k="$(mesurer "http://127.0.0.1:$p_korvel/api/wifi/snapshot" -H "Authorization: Bearer $jeton")"
n="$(mesurer "http://127.0.0.1:$p_nginx/api/wifi/snapshot")"
k2="$(mesurer "http://127.0.0.1:$p_korvel/api/wifi/snapshot" -H "Authorization: Bearer $jeton")"
n2="$(mesurer "http://127.0.0.1:$p_nginx/api/wifi/snapshot")"
python3 - "$k" "$n" "$k2" "$n2" <<'PY'
import sys
runs = [a.split() for a in sys.argv[1:]]
def meilleur(a, b): return a if float(a[1]) <= float(b[1]) else b
k, n = meilleur(runs[0], runs[2]), meilleur(runs[1], runs[3])
print(f"{'':10} {'req/s':>8} {'p50 ms':>8} {'p99 ms':>8}")
print(f"{'korvel':10} {float(k[0]):>8.0f} {float(k[2]):>8.2f} {float(k[1]):>8.2f}")
print(f"{'nginx':10} {float(n[0]):>8.0f} {float(n[2]):>8.2f} {float(n[1]):>8.2f}")
print(f"rapport korvel/nginx : p50 {float(k[2]) / float(n[2]):.2f}×, p99 {float(k[1]) / float(n[1]):.2f}× (cible ≤ 1.5×)")
PY
