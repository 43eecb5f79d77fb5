#!/usr/bin/env bash
# Attacks from the same Wi-Fi (idle-socket flood, slow bodies, invitation and PIN guessing), on loopback
# only, each bounded in count and time. See attaques.py. Non-zero exit when one is not held.
source "$(dirname "$0")/commun.sh"
installer_outils
construire_harnais
ulimit -n 8192
python3 "$(dirname "$0")/attaques.py" --harnais "$HARNAIS" --travail "$TRAVAIL" "$@"
