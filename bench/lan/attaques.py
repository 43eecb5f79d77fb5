#!/usr/bin/env python3
"""Attacks from the same Wi-Fi against the korvel-serveur-wifi harness, on 127.0.0.1 only, bounded in count
and time. Addresses of 127.0.0.0/8 stand for devices: 127.0.0.2 is the attacker, 127.0.0.3 the real phone.

(a) 2 000 idle sockets from one address while another sends 10 requests split by a 3 s gap;
(b) 500 slow 4 MiB login bodies (and 500 slow 500 KiB change bodies): peak resident memory, and p99 of
    GET /api/wifi/info from the phone meanwhile;
(c) invitation-code guessing: codes checked per second from one address and from 40, and the time to
    cover 10^6 codes against the 15-minute validity;
(d) 1 000 wrong PIN guesses on the owner's identifier from one address, then the owner on the first try."""
import argparse, http.client, json, multiprocessing, os, random, socket, subprocess, sys, threading, time

p = argparse.ArgumentParser()
p.add_argument("--harnais", required=True)
p.add_argument("--travail", required=True)
p.add_argument("--scenarios", default="abcd")
a = p.parse_args()

INTRUS, TELEPHONE = "127.0.0.2", "127.0.0.3"
TABLES = ["budget_depenses_perso", "epargne_reserves_perso", "biens_objectifs_perso",
          "credits_remboursements_perso", "dettes_creances_perso"]


def port_libre():
    s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close(); return port


def compte(ident, role, pin):
    return {"id": "c-" + ident, "identifiant": ident, "nom_complet": ident.title(), "role": role, "actif": True,
            "premier_acces": False, "sel_hex": "00", "pin_hash_hex": pin, "mot_de_passe_hash_hex": ""}


instantane = os.path.join(a.travail, "attaques.json")
json.dump({"app_nom": "KORVEL Pécule Pro", "identifiant_paquet": "com.korvel.pecule",
           "comptes": [compte("chef", "proprietaire", "pin-chef"), compte("awa", "operateur", "pin-awa")],
           "invitations": [{"code": "482913", "collaborateur_id": "c-awa", "identifiant": "awa", "statut": "active",
                            "expire_le_ms": int(time.time() * 1000) + 900000}],
           "tables": {t: [] for t in TABLES}, "tombstones": []}, open(instantane, "w"))


class Serveur:
    def __init__(self, nom):
        self.port = port_libre()
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(a.travail, "donnees-" + nom))
        self.proc = subprocess.Popen([a.harnais, "--port", str(self.port), "--snapshot", instantane], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        # The status line: listening, on the port asked or the next free one.
        self.port = json.loads(self.proc.stdout.readline())["port"]

    def memoire_max_mo(self):
        for ligne in open(f"/proc/{self.proc.pid}/status"):
            if ligne.startswith("VmHWM:"):
                return int(ligne.split()[1]) / 1024
        return float("nan")

    def arreter(self):
        self.proc.terminate()
        self.proc.wait(10)


def requete(port, methode, chemin, corps=None, jeton=None, source=TELEPHONE, delai=10):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=delai, source_address=(source, 0))
    try:
        en_tetes = {"Content-Type": "application/json"}
        if jeton: en_tetes["Authorization"] = "Bearer " + jeton
        c.request(methode, chemin, body=json.dumps(corps) if corps is not None else None, headers=en_tetes)
        r = c.getresponse()
        return r.status, r.read()
    finally:
        c.close()


def connecter(port, source):
    s = socket.socket()
    s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    return s


def centile(valeurs, q):
    v = sorted(valeurs)
    return v[min(len(v) - 1, int(q * len(v)))]


def scenario_a():
    srv = Serveur("a")
    resultats = []

    def telephone(i):
        try:
            s = connecter(srv.port, TELEPHONE)
            s.sendall(b"GET /api/wifi/info HTTP/1.1\r\n")
            time.sleep(3)
            s.sendall(b"Host: 127.0.0.1\r\n\r\n")
            s.settimeout(10)
            recu = s.recv(64)
            resultats.append(recu.startswith(b"HTTP/1.1 200"))
            s.close()
        except OSError:
            resultats.append(False)

    fils = [threading.Thread(target=telephone, args=(i,)) for i in range(10)]
    for f in fils: f.start()
    time.sleep(0.2)
    muets, echecs = [], 0
    debut = time.monotonic()
    for i in range(2000):  # spread over the phones' 3 s gap
        try:
            s = connecter(srv.port, INTRUS)
            s.send(b"GET / HT")
            muets.append(s)
        except OSError:
            echecs += 1
        if i % 100 == 99: time.sleep(0.1)
    duree = time.monotonic() - debut
    for f in fils: f.join()
    for s in muets: s.close()
    srv.arreter()
    print(f"(a) 2000 sockets muettes depuis {INTRUS} en {duree:.1f} s ; requêtes coupées de 3 s depuis "
          f"{TELEPHONE} : {sum(resultats)}/10 servies")
    return sum(resultats) >= 9


def inonder_corps(srv, chemin, longueur, n, duree):
    """n connections from INTRUS declaring `longueur` bytes and sending them slowly for `duree` seconds."""
    socks = []
    entete = (f"POST {chemin} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
              f"Content-Length: {longueur}\r\n\r\n").encode()
    for _ in range(n):
        try:
            s = connecter(srv.port, INTRUS)
            s.setblocking(False)
            s.send(entete)
            socks.append(s)
        except OSError:
            pass
    morceau = b" " * 65536
    fin = time.monotonic() + duree
    while time.monotonic() < fin and socks:
        for s in list(socks):
            try:
                s.send(morceau)
            except (BlockingIOError, InterruptedError):
                pass
            except OSError:
                socks.remove(s)
                s.close()
        time.sleep(0.2)
    for s in socks: s.close()


def sonder(port, duree):
    """Latencies (ms) of GET /api/wifi/info from the phone, one after the other, for `duree` seconds."""
    latences = []
    fin = time.monotonic() + duree
    while time.monotonic() < fin:
        t0 = time.monotonic()
        code, _ = requete(port, "GET", "/api/wifi/info")
        latences.append((time.monotonic() - t0) * 1000 if code == 200 else float("inf"))
        time.sleep(0.01)
    return latences


def scenario_b():
    ok = True
    for nom, chemin, longueur in (("login 4 Mio", "/api/wifi/login", 4194304),
                                  ("modification 500 Kio", "/api/wifi/mutate", 512000)):
        srv = Serveur("b")
        calme = sonder(srv.port, 4)  # the same probe without the flood: this machine's own noise
        # The flood runs in its own process, so that the probe does not wait for the flood's interpreter.
        inondation = multiprocessing.Process(target=inonder_corps, args=(srv, chemin, longueur, 500, 8))
        inondation.start()
        time.sleep(0.5)
        latences = sonder(srv.port, 7)
        inondation.join()
        mo = srv.memoire_max_mo()
        srv.arreter()
        p99 = centile(latences, 0.99)
        print(f"(b) 500 corps lents ({nom}) depuis {INTRUS} : mémoire résidente max {mo:.0f} Mo ; "
              f"GET /api/wifi/info depuis {TELEPHONE} : sans inondation {len(calme)} requêtes, p50 "
              f"{centile(calme, 0.5):.1f} ms, p99 {centile(calme, 0.99):.1f} ms ; pendant l'inondation "
              f"{len(latences)} requêtes, p50 {centile(latences, 0.5):.1f} ms, p99 {p99:.1f} ms")
        ok = ok and mo < 200 and p99 < 100
    return ok


def deviner_codes(srv, sources, duree):
    verifies = refuses = 0
    fin = time.monotonic() + duree
    while time.monotonic() < fin:
        for src in sources:
            code, _ = requete(srv.port, "POST", "/api/wifi/rejoindre", {"code": f"{random.randrange(10**6):06d}"},
                              source=src)
            if code == 404: verifies += 1
            elif code == 429: refuses += 1
    return verifies, refuses


def scenario_c():
    ok = True
    for n in (1, 40):
        srv = Serveur("c")
        sources = [f"127.0.1.{i + 1}" for i in range(n)]
        duree = 20.0
        verifies, refuses = deviner_codes(srv, sources, duree)
        srv.arreter()
        debit = verifies / duree
        couverture = 10**6 / debit if debit else float("inf")
        print(f"(c) codes d'invitation depuis {n} adresse(s) en {duree:.0f} s : {verifies} vérifiés, {refuses} "
              f"refusés (429) → {debit:.2f} codes/s ; 10^6 codes en {couverture / 86400:.1f} jours, "
              f"{couverture / 900:.0f}× la validité de 15 min")
        ok = ok and couverture > 100 * 900
    return ok


def scenario_d():
    srv = Serveur("d")
    comptes = {}
    for i in range(1000):
        code, _ = requete(srv.port, "POST", "/api/wifi/login", {"identifiant": "chef", "pin_hash_hex": f"faux-{i}"},
                          source=INTRUS)
        comptes[code] = comptes.get(code, 0) + 1
    code, corps = requete(srv.port, "POST", "/api/wifi/login", {"identifiant": "chef", "pin_hash_hex": "pin-chef"},
                          source=TELEPHONE)
    srv.arreter()
    print(f"(d) 1000 faux PIN du propriétaire depuis {INTRUS} : {comptes.get(401, 0)} vérifiés (401), "
          f"{comptes.get(403, 0)} refusés sans vérification (403) ; le propriétaire depuis {TELEPHONE}, "
          f"premier essai : {code}")
    return code == 200


resultats = {}
for s in a.scenarios:
    resultats[s] = {"a": scenario_a, "b": scenario_b, "c": scenario_c, "d": scenario_d}[s]()
echecs = [s for s, ok in resultats.items() if not ok]
print("attaques : " + ("toutes tenues" if not echecs else "NON TENUES : " + ", ".join(echecs)))
sys.exit(1 if echecs else 0)
