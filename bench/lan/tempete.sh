#!/usr/bin/env bash
# The 100-device mutation storm (each device logs in and sends 50 upserts), without then with a kill -9
# of the server in the middle; every change must be pulled exactly once. See tempete.py.
source "$(dirname "$0")/commun.sh"
installer_outils
construire_harnais
python3 "$(dirname "$0")/tempete.py" --harnais "$HARNAIS" --travail "$TRAVAIL" "$@"
rm -rf "$TRAVAIL/donnees-tempete"
python3 "$(dirname "$0")/tempete.py" --harnais "$HARNAIS" --travail "$TRAVAIL" --tuer "$@"
