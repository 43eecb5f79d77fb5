# Shared by the bench scripts of the local-network server (sourced). Only 127.0.0.1 is ever targeted.
set -euo pipefail
RACINE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
CONSTRUCTION="${KORVEL_BENCH_BUILD:-$RACINE/build-bench-lan}"
HARNAIS="$CONSTRUCTION/lan/korvel-serveur-wifi"
TRAVAIL="$(mktemp -d /tmp/korvel-bench-lan-XXXXXX)"
chmod 755 "$TRAVAIL"  # nginx workers (www-data when started as root) read the files
PIDS=()

nettoyer() {
  for pid in "${PIDS[@]:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$TRAVAIL"
}
trap nettoyer EXIT

installer_outils() {
  local manquants=()
  command -v wrk >/dev/null || manquants+=(wrk)
  command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || manquants+=(nginx-light)
  command -v curl >/dev/null || manquants+=(curl)
  command -v python3 >/dev/null || manquants+=(python3)
  if [ "${#manquants[@]}" -gt 0 ]; then
    echo "bench: installation de ${manquants[*]}" >&2
    apt-get install -y "${manquants[@]}" >/dev/null 2>&1 || {
      apt-get update >/dev/null && apt-get install -y "${manquants[@]}" >/dev/null
    }
  fi
  NGINX="$(command -v nginx || echo /usr/sbin/nginx)"
}

construire_harnais() {
  cmake -S "$RACINE" -B "$CONSTRUCTION" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKORVEL_HOTE=OFF -DKORVEL_TESTS=OFF >/dev/null
  cmake --build "$CONSTRUCTION" --target korvel-serveur-wifi >/dev/null
}

port_libre() {
  python3 - <<'PY'
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
}

attendre_port() {  # port
  for _ in $(seq 1 100); do
    curl -s -o /dev/null "http://127.0.0.1:$1/" && return 0
    sleep 0.05
  done
  echo "bench: rien n'écoute sur 127.0.0.1:$1" >&2
  return 1
}

# demarrer_harnais PORT SNAPSHOT [options…]: starts the harness, data folder in $TRAVAIL/donnees.
demarrer_harnais() {
  local port="$1" snapshot="$2"
  shift 2
  XDG_DATA_HOME="$TRAVAIL/donnees" "$HARNAIS" --port "$port" --snapshot "$snapshot" "$@" \
    >"$TRAVAIL/harnais-$port.json" 2>"$TRAVAIL/harnais-$port.err" &
  HARNAIS_PID=$!
  PIDS+=("$HARNAIS_PID")
  attendre_port "$port"
}

# demarrer_nginx PORT RACINE_FICHIERS CONFIG_LOCATIONS: nginx alone on 127.0.0.1, 2 workers.
demarrer_nginx() {
  local port="$1" racine="$2" emplacements="$3"
  local dossier="$TRAVAIL/nginx-$port"
  mkdir -p "$dossier"
  cat >"$dossier/nginx.conf" <<NGINX
worker_processes auto;
daemon off;
pid $dossier/nginx.pid;
error_log $dossier/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 0;
  server_tokens off;
  client_body_temp_path $dossier/tmp;
  proxy_temp_path $dossier/tmp;
  fastcgi_temp_path $dossier/tmp;
  uwsgi_temp_path $dossier/tmp;
  scgi_temp_path $dossier/tmp;
  server {
    listen 127.0.0.1:$port;
    root $racine;
    add_header Cache-Control no-store;
    $emplacements
  }
}
NGINX
  "$NGINX" -c "$dossier/nginx.conf" -p "$dossier" 2>"$dossier/stderr" &
  PIDS+=("$!")
  attendre_port "$port"
}

# mesurer URL [en-têtes wrk…] → prints "rps p99_ms" (wrk, Connection: close on every request).
mesurer() {
  local url="$1"
  shift
  local sortie
  sortie="$(wrk -t"${WRK_THREADS:-2}" -c"${WRK_CONNEXIONS:-32}" -d"${WRK_DUREE:-8s}" --latency \
    -H "Connection: close" "$@" "$url" 2>&1)"
  echo "$sortie" >>"$TRAVAIL/wrk.log"
  python3 - "$sortie" <<'PY'
import re, sys
t = sys.argv[1]
rps = float(re.search(r"Requests/sec:\s+([\d.]+)", t).group(1))
def ms(v, u): return float(v) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[u]
m99 = re.search(r"99%\s+([\d.]+)(us|ms|s)", t)
m50 = re.search(r"50%\s+([\d.]+)(us|ms|s)", t)
erreurs = re.search(r"Socket errors: (.*)", t)
non2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", t)
print(f"{rps:.0f} {ms(*m99.groups()):.2f} {ms(*m50.groups()):.2f} {'non2xx=' + non2xx.group(1) if non2xx else ''}")
PY
}

# The snapshot both snapshot benches serve: 5 modules of 2 000 records (3.3 MB) and one account.
ecrire_instantane_bench() {
python3 - "$1" <<'PY'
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
}
