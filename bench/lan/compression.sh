#!/usr/bin/env bash
# What a phone downloads from the harness serving the built interface: the first load (the index page and
# the files it names) with gzip offered, against the same files uncompressed, and what a reload fetches
# again (every answer not allowed to be kept); then the latency of GET /api/wifi/snapshot with gzip
# (5 tables × 2 000 records) against nginx gzipping the very same bytes, Connection: close, same run.
# Variables: WRK_DUREE (8s), WRK_CONNEXIONS (4), WRK_THREADS (2), NIVEAU_NGINX (6, the server's level).
source "$(dirname "$0")/commun.sh"
installer_outils
construire_harnais
export WRK_CONNEXIONS="${WRK_CONNEXIONS:-4}"
echo "charge : $(cut -d' ' -f1-3 /proc/loadavg)"

dist="$TRAVAIL/dist"
(cd "$RACINE/ui" && npx vite build --outDir "$dist" --emptyOutDir >/dev/null 2>&1)

ecrire_instantane_bench "$TRAVAIL/snapshot.json"

p_korvel="$(port_libre)"
demarrer_harnais "$p_korvel" "$TRAVAIL/snapshot.json" --dossier "$dist"

python3 - "$p_korvel" "$dist" <<'PY'
import gzip, http.client, os, re, sys
port, dist = int(sys.argv[1]), sys.argv[2]
def get(chemin, gz):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    c.request("GET", chemin, headers={"Accept-Encoding": "gzip, deflate"} if gz else {})
    r = c.getresponse()
    corps = r.read()
    entetes = {k.lower(): v for k, v in r.getheaders()}
    c.close()
    if entetes.get("content-encoding") == "gzip":
        corps_clair = gzip.decompress(corps)
    else:
        corps_clair = corps
    return len(corps), corps_clair, entetes
_, index, _ = get("/", False)
chemins = ["/"] + sorted(set(re.findall(rb'(?:src|href)="(/[^"]+)"', index)), key=bytes.decode)
chemins = [c if isinstance(c, str) else c.decode() for c in chemins]
premier = brut = recharge = 0
for c in chemins:
    n, clair, e = get(c, True)
    if c != "/":
        fichier = open(os.path.join(dist, c.lstrip("/")), "rb").read()
        assert clair == fichier, f"{c} : les octets décompressés diffèrent du fichier"
    premier += n
    brut += len(clair)
    if "no-store" in e.get("cache-control", ""):
        recharge += n
total = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(dist) for f in fs)
print(f"premier chargement ({len(chemins)} réponses : la page et les fichiers qu'elle nomme) : "
      f"{premier / 1024:.1f} Kio en gzip contre {brut / 1024:.1f} Kio bruts, rapport {premier / brut:.2f}")
print(f"rechargement (réponses no-store, les fichiers d'assets/ étant gardés) : {recharge / 1024:.1f} Kio")
print(f"dist entier : {total / 1024:.0f} Kio")
PY

jeton="$(curl -s -X POST -H "Content-Type: application/json" \
  --data '{"identifiant":"awa","pin_hash_hex":"pin"}' "http://127.0.0.1:$p_korvel/api/wifi/login" |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])')"
statique="$TRAVAIL/statique"
mkdir -p "$statique"
curl -sf -H "Authorization: Bearer $jeton" "http://127.0.0.1:$p_korvel/api/wifi/snapshot" -o "$statique/snapshot.json"
t_gz="$(curl -sf --compressed -H "Authorization: Bearer $jeton" -w '%{size_download}' -o "$TRAVAIL/gz.json" \
  "http://127.0.0.1:$p_korvel/api/wifi/snapshot")"
cmp -s "$TRAVAIL/gz.json" "$statique/snapshot.json" || { echo "instantané gzip ≠ instantané brut" >&2; exit 1; }
taille="$(stat -c %s "$statique/snapshot.json")"
p_nginx="$(port_libre)"
demarrer_nginx "$p_nginx" "$statique" "
    gzip on; gzip_comp_level ${NIVEAU_NGINX:-6}; gzip_types application/json; gzip_min_length 0;
    location = /api/wifi/snapshot { default_type 'application/json'; try_files /snapshot.json =404; }"
t_nginx="$(curl -sf -H 'Accept-Encoding: gzip' -w '%{size_download}' -o /dev/null "http://127.0.0.1:$p_nginx/api/wifi/snapshot")"

echo "Instantané de $((taille / 1024)) Kio, $((t_gz / 1024)) Kio en gzip ici, $((t_nginx / 1024)) Kio par nginx (niveau ${NIVEAU_NGINX:-6}), Connection: close, $WRK_CONNEXIONS connexions, ${WRK_DUREE:-8s} par mesure"
k="$(mesurer "http://127.0.0.1:$p_korvel/api/wifi/snapshot" -H "Authorization: Bearer $jeton" -H "Accept-Encoding: gzip")"
n="$(mesurer "http://127.0.0.1:$p_nginx/api/wifi/snapshot" -H "Accept-Encoding: gzip")"
k2="$(mesurer "http://127.0.0.1:$p_korvel/api/wifi/snapshot" -H "Authorization: Bearer $jeton" -H "Accept-Encoding: gzip")"
n2="$(mesurer "http://127.0.0.1:$p_nginx/api/wifi/snapshot" -H "Accept-Encoding: gzip")"
python3 - "$k" "$n" "$k2" "$n2" <<'PY'
import sys
runs = [a.split() for a in sys.argv[1:]]
def meilleur(a, b): return a if float(a[1]) <= float(b[1]) else b
k, n = meilleur(runs[0], runs[2]), meilleur(runs[1], runs[3])
print(f"{'gzip':10} {'req/s':>8} {'p50 ms':>8} {'p99 ms':>8}")
print(f"{'korvel':10} {float(k[0]):>8.0f} {float(k[2]):>8.2f} {float(k[1]):>8.2f}")
print(f"{'nginx':10} {float(n[0]):>8.0f} {float(n[2]):>8.2f} {float(n[1]):>8.2f}")
print(f"instantané en gzip, korvel/nginx : p50 {float(k[2]) / float(n[2]):.2f}×, p99 {float(k[1]) / float(n[1]):.2f}×")
PY
