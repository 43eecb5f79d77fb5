#!/usr/bin/env python3
"""The harness as a device sees it, over loopback: information, a join, a login, a change, then a kill
(SIGKILL, no chance to save anything more) and a restart that still knows the session and the change,
and a clean stop whose last pull hands the change over once.

    python3 lan/tests/harnais_boucle.py build-lan/lan/korvel-serveur-wifi
    python3 lan/tests/harnais_boucle.py --windows wine build-windows/lan/korvel-serveur-wifi.exe

The command (and its arguments) starts the harness; with --windows, paths given to it are Wine's
Z: paths and the stop is a Ctrl+C (SIGINT, which Wine turns into CTRL_C_EVENT; SIGTERM ends a Wine
process at once). Talks to 127.0.0.1 only. Ends with "N passed, N failed".
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

DELAI = 30  # seconds: a bound on a hang, not on the machine's speed


class Harnais:
    def __init__(self, commande, windows, dossier, port):
        self.commande, self.windows, self.dossier, self.port = commande, windows, dossier, port
        self.processus = None

    def chemin(self, p):
        return "Z:" + p.replace("/", "\\") if self.windows else p

    def demarrer(self):
        env = dict(os.environ, XDG_DATA_HOME=self.dossier, WINEDEBUG="-all")
        arguments = ["--port", str(self.port), "--snapshot", self.chemin(os.path.join(self.dossier, "instantane.json")),
                     "--tirer-vers", self.chemin(os.path.join(self.dossier, "tires.jsonl")),
                     "--intervalle-tirage", "600000"]
        self.processus = subprocess.Popen(self.commande + arguments, stdout=subprocess.PIPE, stderr=sys.stderr,
                                          env=env, text=True)
        ligne = self.processus.stdout.readline()  # the status, once the port is bound
        return json.loads(ligne) if ligne.strip() else None

    def tuer(self):
        self.processus.kill()
        self.processus.wait(DELAI)

    def arreter(self):
        self.processus.send_signal(signal.SIGINT if self.windows else signal.SIGTERM)
        return self.processus.wait(DELAI)


def requete(port, methode, chemin, corps=None, jeton=None):
    entetes = {"Host": "127.0.0.1:%d" % port}
    if corps is not None:
        entetes["Content-Type"] = "application/json"
    if jeton:
        entetes["Authorization"] = "Bearer " + jeton
    donnees = json.dumps(corps).encode() if corps is not None else None
    q = urllib.request.Request("http://127.0.0.1:%d%s" % (port, chemin), data=donnees, headers=entetes,
                               method=methode)
    ouvreur = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    try:
        with ouvreur.open(q, timeout=DELAI) as r:
            return r.status, json.loads(r.read() or b"null")
    except urllib.error.HTTPError as e:
        return e.code, json.loads(e.read() or b"null")


def port_libre():
    for _ in range(50):
        with socket.socket() as s:
            s.bind(("0.0.0.0", 0))
            port = s.getsockname()[1]
        if port < 60000:
            return port
    raise RuntimeError("aucun port libre")


def main():
    arguments = sys.argv[1:]
    windows = arguments[:1] == ["--windows"]
    commande = arguments[1:] if windows else arguments
    if not commande:
        print(__doc__, file=sys.stderr)
        return 2
    dossier = tempfile.mkdtemp(prefix="korvel-boucle-")
    # Its own package identifier: its own state folder, wherever the system puts LOCALAPPDATA.
    identifiant = "com.korvel.boucle-%d-%d" % (os.getpid(), int(time.time()))
    instantane = {
        "app_nom": "KORVEL Pécule Pro", "app_version": "1.0.1", "identifiant_paquet": identifiant,
        "structure": {"nomOrganisme": "Famille Diallo"},
        "comptes": [{"id": "c1", "identifiant": "awa", "nom_complet": "Awa", "role": "operateur", "actif": True,
                     "premier_acces": False, "sel_hex": "00", "pin_hash_hex": "abc", "mot_de_passe_hash_hex": ""}],
        "invitations": [{"code": "123456", "collaborateur_id": "c1", "identifiant": "", "statut": "active",
                         "expire_le_ms": int(time.time() * 1000) + 900000}],
        "tables": {"budget_depenses_perso": []}, "tombstones": []}
    with open(os.path.join(dossier, "instantane.json"), "w", encoding="utf-8") as f:
        json.dump(instantane, f, ensure_ascii=False)

    resultats = []

    def verifier(nom, condition, detail=""):
        resultats.append(bool(condition))
        print(("ok      " if condition else "ÉCHEC   ") + nom + ("" if condition else " — " + str(detail)))
        return condition

    harnais = Harnais(commande, windows, dossier, port_libre())
    try:
        statut = harnais.demarrer()
        if verifier("démarrage : le statut est écrit", statut and statut.get("actif"), statut):
            port = harnais.port = statut["port"]
            code, info = requete(port, "GET", "/api/wifi/info")
            verifier("/api/wifi/info", code == 200 and info.get("structure_nom") == "Famille Diallo"
                     and info.get("mode_principal") is True, (code, info))
            code, rejoint = requete(port, "POST", "/api/wifi/rejoindre", {"code": "123456"})
            verifier("rejoindre avec le code d'invitation", code == 200 and rejoint.get("ok"), (code, rejoint))
            code, login = requete(port, "POST", "/api/wifi/login", {"identifiant": "awa", "pin_hash_hex": "abc"})
            jeton = login.get("token", "") if isinstance(login, dict) else ""
            verifier("connexion", code == 200 and len(jeton) == 64, (code, login))
            code, faux = requete(port, "POST", "/api/wifi/login", {"identifiant": "awa", "pin_hash_hex": "non"})
            verifier("mauvais code PIN refusé", code in (401, 403), (code, faux))
            changement = {"type": "upsert", "table": "budget_depenses_perso", "op_uuid": "op-boucle-1",
                          "record": {"id": "r1", "libelle": "Pain", "montant": 500}}
            code, ok = requete(port, "POST", "/api/wifi/mutate", changement, jeton)
            verifier("changement accepté", code == 200 and ok.get("ok"), (code, ok))

            harnais.tuer()  # nothing more saved after the "ok"
            statut = harnais.demarrer()
            if verifier("redémarrage après SIGKILL", statut and statut.get("actif"), statut):
                harnais.port = port = statut["port"]
                code, instant = requete(port, "GET", "/api/wifi/snapshot", jeton=jeton)
                lignes = (instant or {}).get("tables", {}).get("budget_depenses_perso", []) if code == 200 else []
                verifier("la session survit au redémarrage", code == 200, (code, instant))
                verifier("le changement survit au redémarrage",
                         any(l.get("id") == "r1" and l.get("libelle") == "Pain" for l in lignes), lignes)
                code, rejoue = requete(port, "POST", "/api/wifi/mutate", changement, jeton)
                verifier("le même changement renvoyé après le redémarrage est reconnu",
                         code == 200 and rejoue.get("idempotent") is True, (code, rejoue))
                sortie = harnais.arreter()
                verifier("arrêt propre (code 0)", sortie == 0, sortie)
                with open(os.path.join(dossier, "tires.jsonl"), encoding="utf-8") as f:
                    tires = [json.loads(l) for l in f if l.strip()]
                verifier("le dernier tirage rend le changement une seule fois",
                         [t.get("op_uuid") for t in tires] == ["op-boucle-1"], tires)
    finally:
        if harnais.processus and harnais.processus.poll() is None:
            harnais.tuer()
        shutil.rmtree(dossier, ignore_errors=True)
        if windows and os.environ.get("WINEPREFIX"):  # Wine keeps LOCALAPPDATA in its own profile
            utilisateurs = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users")
            for nom in os.listdir(utilisateurs) if os.path.isdir(utilisateurs) else []:
                shutil.rmtree(os.path.join(utilisateurs, nom, "AppData", "Local", "KORVEL", identifiant),
                              ignore_errors=True)
    reussis = sum(resultats)
    print("%d passed, %d failed" % (reussis, len(resultats) - reussis))
    return 0 if all(resultats) and resultats else 1


if __name__ == "__main__":
    sys.exit(main())
