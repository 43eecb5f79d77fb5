#!/usr/bin/env bash
# Requests per second and p99 latency of GET /api/wifi/info and of the index page, against nginx serving
# the same bytes, both with Connection: close, measured in the same run; prints the ratios.
# Target ≥ 0.8× nginx (aim 1.0×). Variables: WRK_DUREE (8s), WRK_CONNEXIONS (32), WRK_THREADS (2).
# KORVEL_HARNAIS_WINDOWS=build-windows/lan/korvel-serveur-wifi.exe (scripts/windows.sh builds it): the
# Windows build under Wine is measured too, in the same run (a figure only: Wine is not Windows).
source "$(dirname "$0")/commun.sh"
installer_outils
construire_harnais

interface="$RACINE/ui/dist"
if [ ! -f "$interface/index.html" ]; then
  interface="$TRAVAIL/interface"
  mkdir -p "$interface"
  python3 - "$interface/index.html" <<'PY'
import sys
corps = "".join(f"<p>Ligne {i} du budget familial : dépenses, épargne, crédits.</p>" for i in range(40))
open(sys.argv[1], "w").write(f"<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>KORVEL</title></head><body>{corps}</body></html>")
PY
fi
echo '{"app_nom":"KORVEL Pécule Pro","app_version":"1.0.1","identifiant_paquet":"com.korvel.pecule","structure":{"nomOrganisme":"Famille Diallo"}}' >"$TRAVAIL/snapshot.json"

p_korvel="$(port_libre)"
demarrer_harnais "$p_korvel" "$TRAVAIL/snapshot.json" --dossier "$interface"
p_windows=""
if [ -n "${KORVEL_HARNAIS_WINDOWS:-}" ]; then
  p_windows="$(port_libre)"
  wz() { echo "Z:${1//\//\\}"; }  # the same file as Wine's Z: drive names it
  WINEPREFIX="${WINEPREFIX:-$(dirname "$(dirname "$(realpath "$KORVEL_HARNAIS_WINDOWS")")")/wine}" WINEDEBUG=-all \
    wine "$KORVEL_HARNAIS_WINDOWS" --port "$p_windows" --snapshot "$(wz "$TRAVAIL/snapshot.json")" \
    --dossier "$(wz "$interface")" >"$TRAVAIL/harnais-windows.json" 2>"$TRAVAIL/harnais-windows.err" &
  PIDS+=("$!")
  attendre_port "$p_windows"
fi

# nginx serves the very bytes our server answers.
statique="$TRAVAIL/statique"
mkdir -p "$statique"
curl -s "http://127.0.0.1:$p_korvel/api/wifi/info" -o "$statique/info.json"
curl -s "http://127.0.0.1:$p_korvel/" -o "$statique/index.html"
p_nginx="$(port_libre)"
demarrer_nginx "$p_nginx" "$statique" "
    location = /api/wifi/info { default_type 'application/json; charset=utf-8'; try_files /info.json =404; }
    location = / { default_type 'text/html; charset=utf-8'; try_files /index.html =404; }"
cmp <(curl -s "http://127.0.0.1:$p_nginx/api/wifi/info") "$statique/info.json"
cmp <(curl -s "http://127.0.0.1:$p_nginx/") "$statique/index.html"

echo "Débit, Connection: close, ${WRK_CONNEXIONS:-32} connexions, ${WRK_DUREE:-8s} par mesure ($(nproc) cœurs)"
printf "%-22s %12s %10s %12s %10s %8s %8s\n" "route" "korvel rps" "p99 ms" "nginx rps" "p99 ms" "rps ×" "p99 ×"
for route in /api/wifi/info /; do
  # Alternate the two servers and keep each one's better run, so that neither pays for a noisy moment.
  meilleur() {
    local a b
    a="$(mesurer "$1")"
    b="$(mesurer "$1")"
    python3 -c "import sys; a=sys.argv[1].split(); b=sys.argv[2].split(); print(' '.join(a if float(a[0])>=float(b[0]) else b))" "$a" "$b"
  }
  k="$(meilleur "http://127.0.0.1:$p_korvel$route")"
  n="$(meilleur "http://127.0.0.1:$p_nginx$route")"
  w=""
  [ -z "$p_windows" ] || w="$(meilleur "http://127.0.0.1:$p_windows$route")"
  python3 - "$route" "$k" "$n" "$w" <<'PY'
import sys
route, k, n, w = sys.argv[1], sys.argv[2].split(), sys.argv[3].split(), sys.argv[4].split()
print(f"{('GET ' + route):<22} {float(k[0]):>12.0f} {float(k[1]):>10.2f} {float(n[0]):>12.0f} {float(n[1]):>10.2f} "
      f"{float(k[0]) / float(n[0]):>8.2f} {float(k[1]) / float(n[1]):>8.2f}"
      + (f"   Windows (Wine) {float(w[0]):.0f} rps, p99 {float(w[1]):.2f} ms" if w else ""))
PY
done
