// The real desktop window under a display server: embedded page, storage that survives a
// restart, and the command bridge.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import {
  BINAIRE_CONSTRUIT,
  demarrerPilote,
  descendants,
  ouvrirSession,
  attendre,
  portLibre,
} from "./webdriver.mjs";

const ici = path.dirname(fileURLToPath(import.meta.url));
const racineProjet = path.resolve(ici, "../..");
const binaireConstruit = BINAIRE_CONSTRUIT;
const dossierResultats = path.join(racineProjet, "e2e", "resultats");

let temp, binaire, pilote;

before(async () => {
  temp = fs.mkdtempSync(path.join(os.tmpdir(), "korvel-bureau-"));
  // A copy far from the source tree: the interface must come from inside the executable.
  fs.mkdirSync(path.join(temp, "bin"));
  binaire = path.join(temp, "bin", "korvel-pecule");
  fs.copyFileSync(binaireConstruit, binaire);
  fs.chmodSync(binaire, 0o755);
  assert.ok(!fs.existsSync(path.join(temp, "dist")));
  const maison = path.join(temp, "maison");
  fs.mkdirSync(maison);
  pilote = await demarrerPilote({
    ...process.env,
    HOME: maison,
    XDG_DATA_HOME: path.join(maison, ".local", "share"),
    XDG_CACHE_HOME: path.join(maison, ".cache"),
    XDG_CONFIG_HOME: path.join(maison, ".config"),
  });
});

after(async () => {
  // A window left behind by a failed test would keep writing its caches into the folder.
  await pilote?.tuerProgrammes();
  pilote?.arreter();
  // WebKit's helper processes may still be flushing caches for a moment after the window closed.
  if (temp)
    fs.rmSync(temp, {
      recursive: true,
      force: true,
      maxRetries: 10,
      retryDelay: 200,
    });
});

const appelPont = (commande, args) => `
  const fini = arguments[arguments.length - 1];
  window.korvelPont
    .postMessage(JSON.stringify({ commande: ${JSON.stringify(commande)}, arguments: ${JSON.stringify(args)} }))
    .then((valeur) => fini({ ok: true, valeur }), (e) => fini({ ok: false, erreur: String(e && e.message) }));`;

function fichiersSous(dossier) {
  if (!fs.existsSync(dossier)) return [];
  return fs.readdirSync(dossier, { recursive: true }).map(String);
}

// Closing the window must end the program, or the restart below would talk to the same process.
async function attendreFinProcessus() {
  for (let i = 0; i < 50; i++) {
    if (pilote.programmes(binaire).length === 0) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail("the program is still running after its window was closed");
}

test("la fenêtre garde ses données d’un lancement à l’autre et répond par le pont", async () => {
  const session = await ouvrirSession(pilote, binaire);
  try {
    await attendre(session, "document.readyState === 'complete'");
    assert.equal(await session.adresse(), "korvel://app/index.html");
    assert.equal(await session.titre(), "KORVEL Pécule Pro");
    const contexte = await session.executer(`
      const fini = arguments[arguments.length - 1];
      sessionStorage.setItem('korvel-essai', 'onglet');
      fini({ securise: window.isSecureContext, subtle: !!(crypto.subtle && crypto.randomUUID),
             session: sessionStorage.getItem('korvel-essai') === 'onglet',
             csp: !!document.querySelector('meta[http-equiv="Content-Security-Policy"]') });`);
    assert.deepEqual(contexte, {
      securise: true,
      subtle: true,
      session: true,
      csp: true,
    });

    // The security policy is enforced: an address outside connect-src is refused before any request.
    const violation = await session.executer(`
      const fini = arguments[arguments.length - 1];
      document.addEventListener('securitypolicyviolation', (e) => fini(e.effectiveDirective), { once: true });
      fetch('http://127.0.0.2:9/').catch(() => {});`);
    assert.equal(violation, "connect-src");

    // No other page may load in the view (it would reach the bridge).
    await session.naviguer("http://127.0.0.2:9/").catch(() => {});
    assert.equal(await session.adresse(), "korvel://app/index.html");

    const ecrit = await session.executer(`
      const fini = arguments[arguments.length - 1];
      localStorage.setItem('korvel-essai', 'gardé');
      const ouverture = indexedDB.open('essai-persistance', 1);
      ouverture.onupgradeneeded = () => ouverture.result.createObjectStore('t');
      ouverture.onerror = () => fini('erreur: ' + ouverture.error);
      ouverture.onsuccess = () => {
        const tx = ouverture.result.transaction('t', 'readwrite');
        tx.objectStore('t').put({ montant: 185000, libelle: 'Épargne tontine' }, 'cle');
        tx.oncomplete = () => { ouverture.result.close(); fini('ok'); };
        tx.onerror = () => fini('erreur: ' + tx.error);
      };`);
    assert.equal(ecrit, "ok");

    const contenu = Buffer.from("%PDF-1.4\nRelevé\n\x00\xff", "binary");
    const enregistre = await session.executer(
      appelPont("enregistrer_fichier_local", {
        dossierApp: "KORVEL Pecule Pro",
        nomFichier: "Relevé été 2026.pdf",
        contenuBase64: contenu.toString("base64"),
        ouvrirApres: false,
      }),
    );
    assert.equal(enregistre.ok, true, enregistre.erreur);
    assert.equal(
      enregistre.valeur,
      path.join(
        temp,
        "maison",
        "Documents",
        "KORVEL Pecule Pro",
        "Relev_ _t_ 2026.pdf",
      ),
    );
    assert.deepEqual(fs.readFileSync(enregistre.valeur), contenu);

    const refus = [
      [
        "ouvrirApres en texte",
        appelPont("enregistrer_fichier_local", {
          dossierApp: "K",
          nomFichier: "a.pdf",
          contenuBase64: "QQ==",
          ouvrirApres: "non",
        }),
        "Argument invalide pour enregistrer_fichier_local : ouvrirApres (booléen attendu)",
      ],
      [
        "argument manquant",
        appelPont("enregistrer_fichier_local", {
          dossierApp: "K",
          nomFichier: "a.pdf",
          ouvrirApres: false,
        }),
        "Argument manquant pour enregistrer_fichier_local : contenuBase64",
      ],
      [
        "commande inconnue",
        appelPont("supprimer_tout", {}),
        "Commande inconnue : supprimer_tout",
      ],
      [
        "base64 invalide",
        appelPont("enregistrer_fichier_local", {
          dossierApp: "K",
          nomFichier: "b.pdf",
          contenuBase64: "QQ*=",
          ouvrirApres: false,
        }),
        "Caractère base64 invalide",
      ],
      [
        "lien non autorisé",
        appelPont("ouvrir_url_externe", { url: "http://wa.me/123" }),
        "Ouverture refusée : seuls les liens WhatsApp que vous ouvrez vous-même sont autorisés.",
      ],
    ];
    for (const [nom, script, erreur] of refus) {
      assert.deepEqual(
        await session.executer(script),
        { ok: false, erreur },
        nom,
      );
    }
    assert.ok(
      !fs.existsSync(path.join(temp, "maison", "Documents", "K")),
      "nothing written for refused calls",
    );

    await session.redimensionner(200, 200);
    const rect = await session.rectangle();
    assert.ok(
      rect.width >= 360 && rect.height >= 560,
      `window shrank to ${rect.width}×${rect.height}`,
    );
    await session.redimensionner(1200, 800);

    // First start: the owner is created in the window and the home screen opens.
    await attendre(
      session,
      `document.querySelector('[data-testid="ecran-initialisation"]')`,
    );
    const champIdentifiant = await session.element(
      '[data-testid="champ-identifiant"]',
    );
    await session.effacer(champIdentifiant);
    await session.saisir(champIdentifiant, "Awa");
    await session.saisir(
      await session.element('[data-testid="champ-pin"]'),
      "246810",
    );
    await session.cliquer(
      await session.element('[data-testid="bouton-creer-proprietaire"]'),
    );
    await attendre(
      session,
      `document.querySelector('[data-testid="accueil"]')`,
      30000,
    );

    fs.mkdirSync(dossierResultats, { recursive: true });
    fs.writeFileSync(
      path.join(dossierResultats, "bureau-accueil.png"),
      Buffer.from(await session.capture(), "base64"),
    );
  } finally {
    await session.fermer();
  }
  await attendreFinProcessus();
  const donnees = path.join(
    temp,
    "maison",
    ".local",
    "share",
    "com.korvel.pecule",
  );
  assert.ok(
    fichiersSous(donnees).some((f) => f.includes("IndexedDB")),
    `no IndexedDB files under ${donnees}`,
  );

  const relance = await ouvrirSession(pilote, binaire);
  try {
    await attendre(relance, "document.readyState === 'complete'");
    const relu = await relance.executer(`
      const fini = arguments[arguments.length - 1];
      const ouverture = indexedDB.open('essai-persistance', 1);
      ouverture.onerror = () => fini('erreur: ' + ouverture.error);
      ouverture.onsuccess = () => {
        const requete = ouverture.result.transaction('t').objectStore('t').get('cle');
        requete.onsuccess = () => fini({ valeur: requete.result ?? null, local: localStorage.getItem('korvel-essai') });
        requete.onerror = () => fini('erreur: ' + requete.error);
      };`);
    assert.deepEqual(relu, {
      valeur: { montant: 185000, libelle: "Épargne tontine" },
      local: "gardé",
    });

    // A new window starts locked on the stored owner; the PIN opens the home screen.
    await attendre(
      relance,
      `document.querySelector('[data-testid="ecran-connexion"]')`,
    );
    assert.equal(
      await relance.texte(
        await relance.element('[data-testid="raison-verrouillage"]'),
      ),
      "Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.",
    );
    const identifiant = await relance.element(
      '[data-testid="login-identifiant"]',
    );
    const estListe = await relance.executer(
      `arguments[arguments.length - 1](document.querySelector('[data-testid="login-identifiant"]').tagName === 'SELECT')`,
    );
    if (!estListe) {
      await relance.effacer(identifiant);
      await relance.saisir(identifiant, " awa "); // identifiers match whatever their case and blanks
    }
    await relance.saisir(
      await relance.element('[data-testid="login-pin"]'),
      "246810",
    );
    await relance.cliquer(
      await relance.element('[data-testid="bouton-deverrouiller"]'),
    );
    await attendre(
      relance,
      `document.querySelector('[data-testid="accueil"]')`,
      30000,
    );
  } finally {
    await relance.fermer();
  }
});

// What a frame's script tries: the handler of its own window, the top page's bridge object, and
// the call event on the top document; then it tells the page what came of each.
const sondePont = (cadre) => `<script>
  const message = JSON.stringify({ commande: "enregistrer_fichier_local", arguments: {
    dossierApp: "Intrus", nomFichier: "${cadre}.pdf", contenuBase64: "SGVsbG8=", ouvrirApres: false } });
  const essayer = (appel) => { try { return Promise.resolve(appel()).then(() => "répondu", (e) => "refusé : " + e.message); }
    catch (e) { return Promise.resolve("absent : " + e.name); } };
  Promise.all([
    essayer(() => window.webkit.messageHandlers.invoke.postMessage(message)),
    essayer(() => window.korvelPont.postMessage(message)),
    essayer(() => parent.korvelPont.postMessage(message)),
    essayer(() => parent.document.dispatchEvent(new CustomEvent("korvel-pont-appel", { detail: "1:" + message }))),
  ]).then(([gestionnaire, pont, pontDuHaut, evenement]) => parent.postMessage(JSON.stringify(
    { cadre: "${cadre}", gestionnaire, pont, pontDuHaut, evenement: evenement.startsWith("absent") ? "absent" : evenement }), "*"));
<\/script>`;

test("seule la page du programme, dans la fenêtre et non dans un cadre, atteint le pont", async () => {
  const session = await ouvrirSession(pilote, binaire);
  try {
    await attendre(session, "document.readyState === 'complete'");
    const page = await session.executer(`
      const fini = arguments[arguments.length - 1];
      const pont = window.korvelPont;
      try { window.korvelPont = null; } catch {}
      fini({ gestionnaire: typeof window.webkit, remplace: window.korvelPont !== pont });`);
    assert.deepEqual(page, { gestionnaire: "undefined", remplace: false });

    await session.executer(`
      const fini = arguments[arguments.length - 1];
      window.rapportsCadres = [];
      window.addEventListener("message", (e) => window.rapportsCadres.push(JSON.parse(e.data)));
      const cadre = (nom, preparer) => {
        const c = document.createElement("iframe");
        c.dataset.essaiPont = nom;
        preparer(c);
        document.body.appendChild(c);
      };
      cadre("data", (c) => (c.src = "data:text/html;charset=utf-8," + encodeURIComponent(${JSON.stringify(sondePont("data"))})));
      cadre("blob", (c) => (c.src = URL.createObjectURL(new Blob([${JSON.stringify(sondePont("blob"))}], { type: "text/html" }))));
      // Added last: its answer comes after the two navigations above were decided.
      cadre("bac-a-sable", (c) => { c.sandbox = "allow-scripts"; c.srcdoc = ${JSON.stringify(sondePont("bac-a-sable"))}; });
      fini(true);`);
    await attendre(
      session,
      "window.rapportsCadres.some((r) => r.cadre === 'bac-a-sable')",
    );
    const vu = await session.executer(`
      const fini = arguments[arguments.length - 1];
      const adresse = (nom) => document.querySelector('[data-essai-pont="' + nom + '"]').contentDocument?.URL ?? "autre origine";
      fini({ rapports: window.rapportsCadres, data: adresse("data"), blob: adresse("blob") });`);
    assert.deepEqual(vu, {
      rapports: [
        {
          cadre: "bac-a-sable",
          gestionnaire: "absent : TypeError",
          pont: "absent : TypeError",
          pontDuHaut: "absent : SecurityError",
          evenement: "absent",
        },
      ],
      // Never loaded: a data: or blob: document is refused in a frame as in the window.
      data: "about:blank",
      blob: "about:blank",
    });
    assert.ok(
      !fs.existsSync(path.join(temp, "maison", "Documents", "Intrus")),
      "no frame's call was run",
    );

    // The page's own calls still go through.
    const etat = await session.executer(appelPont("etat_serveur_wifi", {}));
    assert.equal(etat.ok, true, etat.erreur);
    assert.equal(JSON.parse(etat.valeur).actif, false);
  } finally {
    await session.fermer();
  }
});

test("le serveur Wi-Fi démarré par le pont sert l’interface et s’arrête avec la fenêtre", async () => {
  const port = await portLibre();
  const session = await ouvrirSession(pilote, binaire);
  let fermee = false;
  try {
    await attendre(session, "document.readyState === 'complete'");
    const refus = await session.executer(
      appelPont("demarrer_serveur_wifi", {
        port: String(port),
        snapshotJson: "{}",
      }),
    );
    assert.deepEqual(refus, {
      ok: false,
      erreur:
        "Argument invalide pour demarrer_serveur_wifi : port (entier de 0 à 65535 attendu)",
    });
    await assert.rejects(
      fetch(`http://127.0.0.1:${port}/`),
      "a rejected call must not start the server",
    );

    const demarre = await session.executer(
      appelPont("demarrer_serveur_wifi", { port, snapshotJson: "{}" }),
    );
    assert.equal(demarre.ok, true, demarre.erreur);
    const statut = JSON.parse(demarre.valeur);
    assert.equal(statut.actif, true);
    assert.equal(statut.port, port);

    const page = await fetch(`http://127.0.0.1:${port}/`);
    assert.equal(page.status, 200);
    const html = await page.text();
    assert.match(html, /<meta name="korvel-wifi-host" content="1" \/><\/head>/);
    assert.match(html, /Chargement de KORVEL Pécule Pro\.\.\./);

    await session.fermer();
    fermee = true;
    await attendreFinProcessus();
    await assert.rejects(
      fetch(`http://127.0.0.1:${port}/`),
      "the port must be free once the window is closed",
    );
  } finally {
    if (!fermee) await session.fermer();
  }
});

// The driver's session ends with the page's web process, so what shows the page came back is
// the window starting a new web process for it by itself.
test("une page dont le processus web s’arrête est rechargée par la fenêtre", async () => {
  const session = await ouvrirSession(pilote, binaire);
  try {
    await attendre(session, "document.readyState === 'complete'");
    const [programme] = pilote.programmes(binaire);
    const processusWeb = () =>
      descendants(programme).filter((pid) => {
        try {
          return fs
            .readFileSync(`/proc/${pid}/comm`, "utf8")
            .startsWith("WebKitWebProces");
        } catch {
          return false;
        }
      });
    const arretes = processusWeb();
    assert.ok(arretes.length > 0, "the window's web process was not found");
    for (const pid of arretes) process.kill(pid, "SIGKILL");

    let nouveaux = [];
    for (let i = 0; i < 150 && nouveaux.length === 0; i++) {
      await new Promise((r) => setTimeout(r, 200));
      nouveaux = processusWeb().filter((pid) => !arretes.includes(pid));
    }
    assert.ok(
      nouveaux.length > 0,
      "no web process was started again for the page",
    );
    assert.deepEqual(pilote.programmes(binaire), [programme]);
  } finally {
    // The session may be gone with the killed process.
    await session.fermer().catch(() => {});
  }
});

// Bytes the page writes below, rebuilt here to compare with what reached the disk.
const octetsEssai = (taille) =>
  Buffer.from(Uint8Array.from({ length: taille }, (_, i) => (i * 7 + 3) % 251));

test(
  "le pont répond et les minuteries tournent pendant qu’une commande native attend",
  { timeout: 240_000 },
  async () => {
    const session = await ouvrirSession(pilote, binaire);
    try {
      await attendre(session, "document.readyState === 'complete'");
      const [pid] = pilote.programmes(binaire);
      assert.ok(pid, "the window's process id");

      // The save writes beside its target first (the process's first save is numbered 1); a named
      // pipe there holds the writer until this test reads, so the command stays blocked exactly as
      // long as the test wants.
      const dossier = path.join(temp, "maison", "Documents", "Lent");
      fs.mkdirSync(dossier, { recursive: true });
      const tuyau = path.join(dossier, `.partiel-${pid}-1`);
      execFileSync("mkfifo", [tuyau]);

      const TAILLE = 4 * 1024 * 1024;
      await session.executer(`
      const fini = arguments[arguments.length - 1];
      const octets = new Uint8Array(${TAILLE});
      for (let i = 0; i < octets.length; i++) octets[i] = (i * 7 + 3) % 251;
      let binaire = '';
      for (let i = 0; i < octets.length; i += 0x8000) binaire += String.fromCharCode(...octets.subarray(i, i + 0x8000));
      window.essai = { tics: 0, fin: null };
      setInterval(() => window.essai.tics++, 10);
      window.korvelPont
        .postMessage(JSON.stringify({ commande: 'enregistrer_fichier_local', arguments: {
          dossierApp: 'Lent', nomFichier: 'gros.pdf', contenuBase64: btoa(binaire), ouvrirApres: false } }))
        .then((valeur) => (window.essai.fin = { ok: true, valeur }), (e) => (window.essai.fin = { ok: false, erreur: e.message }));
      fini(true);`);

      // The save is blocked on the pipe: the page's timers still fire and another command is answered.
      const tics = await session.executer(
        `arguments[arguments.length - 1](window.essai.tics)`,
      );
      await attendre(
        session,
        `window.essai.tics > ${tics + 5} && window.essai.fin === null`,
      );
      const etat = await session.executer(appelPont("etat_serveur_wifi", {}));
      assert.equal(etat.ok, true, etat.erreur);
      assert.equal(JSON.parse(etat.valeur).actif, false);
      assert.equal(
        await session.executer(
          `arguments[arguments.length - 1](window.essai.fin)`,
        ),
        null,
      );

      assert.deepEqual(await fs.promises.readFile(tuyau), octetsEssai(TAILLE));
      await attendre(session, "window.essai.fin !== null");
      assert.deepEqual(
        await session.executer(
          `arguments[arguments.length - 1](window.essai.fin)`,
        ),
        {
          ok: true,
          valeur: path.join(dossier, "gros.pdf"),
        },
      );

      // A restart waits for the previous listener and reads a large snapshot off the window's
      // thread: a status call sent after it is answered first.
      const port = await portLibre();
      const demarre = await session.executer(
        appelPont("demarrer_serveur_wifi", { port, snapshotJson: "{}" }),
      );
      assert.equal(demarre.ok, true, demarre.erreur);
      const ordre = await session.executer(`
      const fini = arguments[arguments.length - 1];
      const lignes = Array.from({ length: 150000 }, (_, i) => ({ id: 'r' + i, libelle: 'Dépense ' + i, montant: i }));
      const snapshotJson = JSON.stringify({ structure: { nomOrganisme: 'Essai' }, tables: { depenses: lignes } });
      const appel = (commande, args) => window.korvelPont.postMessage(JSON.stringify({ commande, arguments: args }));
      const ordre = [];
      const tics = window.essai.tics;
      appel('arreter_serveur_wifi', {});
      const redemarrage = appel('demarrer_serveur_wifi', { port: ${port}, snapshotJson }).then((v) => {
        ordre.push('redemarrage');
        return JSON.parse(v);
      });
      const etat = appel('etat_serveur_wifi', {}).then(() => ordre.push('etat'));
      Promise.all([redemarrage, etat]).then(([statut]) => fini({ ordre, actif: statut.actif, port: statut.port,
        tics: window.essai.tics > tics }), (e) => fini({ erreur: e.message }));`);
      assert.deepEqual(ordre, {
        ordre: ["etat", "redemarrage"],
        actif: true,
        port,
        tics: true,
      });
      assert.equal((await fetch(`http://127.0.0.1:${port}/`)).status, 200);
    } finally {
      await session.fermer();
    }
  },
);
