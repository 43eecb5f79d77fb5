#!/usr/bin/env bash
# Latency of GET /api/wifi/snapshot with 5 tables × 2 000 records (about 3.2 MB) against nginx serving a
# file of the same size, Connection: close, same run. Target: korvel p99 ≤ 1.5 × nginx p99.
# Variables: WRK_DUREE (8s), WRK_CONNEXIONS (4: a few devices at once), WRK_THREADS (2).
source "$(dirname "$0")/commun.sh"
installer_outils
construire_harnais
export WRK_CONNEXIONS="${WRK_CONNEXIONS:-4}"

python3 - "$TRAVAIL/snapshot.json" <<'PY'
import json, sys
def fiche(t, i):
    return {"id": f"{t}-{i:05d}-7d3f9a2c-4b1e", "op_uuid": f"b2c1d9e8-{i:04d}-4f3a-8e21-5c6d7e8f9a0b",
            "version_enregistrement": 3, "cree_le": "2026-03-14T09:26:53.589Z", "modifie_le": "2026-11-02T17:45:12.004Z",
            "est_exemple": False, "est_formation": False, "date": "14/03/2026", "libelle": f"Dépense n° {i} du foyer",
            "categorie": "Alimentation", "montant": 185000 + i, "statut": "Payé"}
tables = {f"module{t}": [fiche(t, i) for i in range(2000)] for t in range(1, 6)}
comptes = [{"id": "c1", "identifiant": "awa", "nom_complet": "Awa Diallo", "role": "operateur", "actif": True,
            "premier_acces": False, "sel_hex": "00", "pin_hash_hex": "pin", "mot_de_passe_hash_hex": ""}]
json.dump({"app_nom": "KORVEL Pécule Pro", "app_version": "1.0.1", "identifiant_paquet": "com.korvel.pecule",
           "structure": {"nomOrganisme": "Famille Diallo"}, "comptes": comptes, "invitations": [],
           "tables": tables, "tombstones": []}, open(sys.argv[1], "w"), ensure_ascii=False, separators=(",", ":"))
PY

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
