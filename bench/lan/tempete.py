#!/usr/bin/env python3
"""Mutation storm against the korvel-serveur-wifi harness, on 127.0.0.1 only.

N devices log in, each from its own loopback address, and each sends M upserts; the harness pulls every 500 ms into a JSON-lines file. With
--tuer the server process is killed (SIGKILL) in the middle and started again on the same data folder;
devices retry what got no answer (same op_uuid). At the end every change must have been pulled exactly
once and none lost. The clock starts once every device has logged in; the harness's count of log syncs is
printed beside the rate."""
import argparse, collections, http.client, json, os, re, signal, socket, subprocess, sys, threading, time, uuid

p = argparse.ArgumentParser()
p.add_argument("--harnais", required=True)
p.add_argument("--travail", required=True)
p.add_argument("--appareils", type=int, default=100)
p.add_argument("--changements", type=int, default=50)
p.add_argument("--tuer", action="store_true", help="kill -9 the server in the middle and restart it")
p.add_argument("--delai-sync-ms", type=int, default=0, help="the harness waits this long before each sync")
p.add_argument("--resultat", help="writes the run's figures there as JSON")
a = p.parse_args()

TABLES = ["budget_depenses_perso", "epargne_reserves_perso", "biens_objectifs_perso",
          "credits_remboursements_perso", "dettes_creances_perso"]


def port_libre():
    s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close(); return port

port = port_libre()
donnees = os.path.join(a.travail, "donnees-tempete")
tirage = os.path.join(a.travail, "tirage.jsonl")
instantane = os.path.join(a.travail, "tempete.json")
erreurs = os.path.join(a.travail, "tempete-harnais.err")
for f in (tirage,):
    if os.path.exists(f): os.remove(f)
comptes = [{"id": f"c{i:03d}", "identifiant": f"d{i:03d}", "nom_complet": f"Appareil {i}", "role": "operateur",
            "actif": True, "premier_acces": False, "sel_hex": "00", "pin_hash_hex": f"pin-{i:03d}",
            "mot_de_passe_hash_hex": ""} for i in range(a.appareils)]
json.dump({"app_nom": "KORVEL Pécule Pro", "identifiant_paquet": "com.korvel.pecule", "comptes": comptes,
           "invitations": [], "tables": {t: [] for t in TABLES}, "tombstones": []},
          open(instantane, "w"))

serveur = None
def demarrer():
    global serveur
    env = dict(os.environ, XDG_DATA_HOME=donnees)
    delai = ["--delai-sync-ms", str(a.delai_sync_ms)] if a.delai_sync_ms else []
    serveur = subprocess.Popen([a.harnais, "--port", str(port), "--snapshot", instantane, "--tirer-vers", tirage,
                                "--intervalle-tirage", "500"] + delai,
                               env=env, stdout=subprocess.DEVNULL, stderr=open(erreurs, "w"))
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close(); return
        except OSError:
            time.sleep(0.02)
    sys.exit("tempete: le serveur ne répond pas")

def requete(methode, chemin, corps=None, jeton=None, source="127.0.0.1"):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=10, source_address=(source, 0))
    try:
        en_tetes = {"Content-Type": "application/json"}
        if jeton: en_tetes["Authorization"] = "Bearer " + jeton
        c.request(methode, chemin, body=json.dumps(corps) if corps is not None else None, headers=en_tetes)
        r = c.getresponse()
        return r.status, json.loads(r.read() or b"{}")
    finally:
        c.close()

envoyes, idempotents, reprises = [], collections.Counter(), collections.Counter()
verrou = threading.Lock()
faits = 0
total = a.appareils * a.changements
seuil_tuer = total * 2 // 5
tue = threading.Event()

def appareil(i):
    global faits
    jeton = None
    source = f"127.0.{1 + i // 250}.{1 + i % 250}"  # each device from its own address, as phones on a Wi-Fi
    def connecter():
        while True:
            try:
                s, r = requete("POST", "/api/wifi/login", {"identifiant": f"D{i:03d} ", "pin_hash_hex": f"pin-{i:03d}",
                                                           "device_label": f"Téléphone {i}"}, source=source)
                if s == 200: return r["token"]
            except OSError:
                pass
            time.sleep(0.05)
    jeton = connecter()
    connectes.wait()
    for j in range(a.changements):
        op = str(uuid.uuid4())
        corps = {"type": "upsert", "table": TABLES[(i + j) % 5], "op_uuid": op,
                 "record": {"id": f"dev{i:03d}-{j:03d}", "libelle": f"Achat {j}", "montant": 1000 + j}}
        while True:
            try:
                s, r = requete("POST", "/api/wifi/mutate", corps, jeton, source)
            except OSError:
                with verrou: reprises["connexion"] += 1
                time.sleep(0.05); continue
            if s == 200:
                if r.get("idempotent"):
                    with verrou: idempotents[op] += 1
                break
            if s == 401:  # session unknown to a restarted server would show here
                with verrou: reprises["401 " + r.get("erreur", "")] += 1
                jeton = connecter(); continue
            sys.exit(f"tempete: réponse inattendue {s} {r}")
        with verrou:
            envoyes.append(op); faits += 1

demarrer()
# The clock starts once every device has logged in: what is timed is the changes alone.
debut = None
def cpu_serveur():  # the harness's user + system CPU seconds so far (Linux /proc)
    try:
        champs = open(f"/proc/{serveur.pid}/stat").read().rsplit(")", 1)[1].split()
        return (int(champs[11]) + int(champs[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None
cpu_debut = cpu_fin = None
def partir():
    global debut, cpu_debut
    debut = time.time()
    cpu_debut = cpu_serveur()
connectes = threading.Barrier(a.appareils + 1, action=partir)
fils = [threading.Thread(target=appareil, args=(i,)) for i in range(a.appareils)]
for f in fils: f.start()
connectes.wait()
if a.tuer:
    while faits < seuil_tuer: time.sleep(0.005)
    serveur.send_signal(signal.SIGKILL); serveur.wait()
    tue.set()
    time.sleep(0.2)
    demarrer()
for f in fils: f.join()
duree = time.time() - debut
if not a.tuer: cpu_fin = cpu_serveur()
serveur.send_signal(signal.SIGTERM)  # the harness pulls a last time before it ends
serveur.wait(timeout=30)

# The last run's counts (a killed one prints nothing): syncs of the log, folds (the state file written
# whole: each login and each pull's confirmation, and when the log has grown), changes accepted.
synchros = pliages = modifications = None
for l in open(erreurs):
    m = re.search(r"journal : (\d+) synchronisations, (\d+) pliages, (\d+) modifications", l)
    if m: synchros, pliages, modifications = int(m.group(1)), int(m.group(2)), int(m.group(3))

tires = [json.loads(l)["op_uuid"] for l in open(tirage) if l.strip()]
compte = collections.Counter(tires)
doubles = [op for op, n in compte.items() if n > 1]
perdus = set(envoyes) - set(compte)
etrangers = set(compte) - set(envoyes)
print(f"{a.appareils} appareils × {a.changements} changements = {len(envoyes)} acceptés en {duree:.1f} s "
      f"({len(envoyes) / duree:.0f}/s){', serveur tué (SIGKILL) et relancé à ' + str(seuil_tuer) if a.tuer else ''}")
print(f"tirés : {len(tires)}, distincts : {len(compte)}, en double : {len(doubles)}, perdus : {len(perdus)}, "
      f"inconnus : {len(etrangers)}, réponses idempotentes : {sum(idempotents.values())}, reprises : {dict(reprises)}")
cpu = cpu_fin - cpu_debut if cpu_fin is not None and cpu_debut is not None else None
if cpu is not None:
    print(f"processeur du serveur pendant les changements : {cpu:.2f} s, "
          f"{cpu / len(envoyes) * 1e6:.0f} µs par changement")
if synchros is not None and modifications:
    print(f"synchronisations : {synchros} du journal et {pliages} pliages pour {modifications} modifications "
          f"({(synchros + pliages) / modifications:.3f} par modification acceptée)")
if a.resultat:
    json.dump({"acceptes": len(envoyes), "duree_s": duree, "debit": len(envoyes) / duree, "synchros": synchros,
               "pliages": pliages, "modifications": modifications, "cpu_s": cpu, "perdus": len(perdus),
               "doubles": len(doubles)},
              open(a.resultat, "w"))
if doubles or perdus or etrangers or len(envoyes) != total:
    sys.exit("tempete: ÉCHEC")
print("tempete: chaque changement tiré exactement une fois, aucun perdu")
