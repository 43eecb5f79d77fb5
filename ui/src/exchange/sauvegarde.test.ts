// Backups are checked against Node's own OpenSSL-backed crypto (pbkdf2Sync, createDecipheriv),
// an implementation independent of the Web Crypto calls the program makes.
import { createCipheriv, createDecipheriv, pbkdf2Sync, randomBytes } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { type EntreeJournal, type Magasin, type Portee, catalogueModules, schemaBase } from '../core';
import { magasinEssai } from '../core/magasin/magasinEssai';
import { base64ParOctets, octetsVersBase64 } from './fichiers';
import {
  MESSAGE_DECHIFFREMENT,
  MESSAGE_PAS_DU_JSON,
  MESSAGE_PAS_UNE_SAUVEGARDE,
  MESSAGE_PHRASE_SAUVEGARDE_COURTE,
  chiffrerSauvegarde,
  dateExport,
  octetsFichierSauvegarde,
  messageRemplacement,
  messageRestauration,
  ouvrirSauvegarde,
  preparerSauvegarde,
  restaurerBase,
  restaurerDepuisFichier,
  restaurerSauvegardeOuverte,
  type EnveloppeOctets,
  type EnveloppeSauvegarde,
} from './sauvegarde';

const ENVELOPPE = { version: 1, algorithme: 'AES-256-GCM', kdf: 'PBKDF2-SHA-256', iterations: 600000 };

const [B, E, O, C, D] = catalogueModules.map((m) => m.table) as [string, string, string, string, string];
const PHRASE = 'tontine été 2026';
const fiche = (id: string, extra: object = {}) => ({
  id,
  op_uuid: `op-${id}`,
  version_enregistrement: 2,
  cree_le: '2026-11-28T09:14:05.123Z',
  modifie_le: '2026-11-29T10:00:00.000Z',
  est_exemple: false,
  libelle: `Fiche ${id}`,
  montant: 185000,
  ...extra,
});

const versement = (id: string, table: string, ficheId: string, extra: object = {}) => ({
  id,
  table,
  fiche_id: ficheId,
  date: '02/01/2027',
  montant: 25000,
  canal: 'Espèces',
  saisi_par: 'ana',
  entree_budget_id: '',
  op_uuid: `op-${id}`,
  cree_le: '2027-01-02T08:00:00.000Z',
  version_fiche: 3,
  ...extra,
});

async function magasinRempli(): Promise<Magasin> {
  const m = await magasinEssai();
  await m.mettreLot(B, [fiche('b2'), fiche('b1', { est_exemple: true })]);
  await m.mettre(E, fiche('e1', { est_formation: true }));
  await m.mettre(D, fiche('d1'));
  await m.mettreLot('versements', [versement('v-d1', D, 'd1'), versement('v-e1', E, 'e1')]);
  await m.mettre('comptes', { id: 'c1', identifiant: 'ana', role: 'proprietaire' });
  await m.mettre('parametres', { cle: 'structure', valeur: { nomOrganisme: 'Avant' } });
  await m.mettre('meta', { cle: 'tombstones_sync', valeur: [{ table: C, id: 'x', deleted_at: '', deleted_by: '' }] });
  return m;
}

/** Every table of the store, to compare before and after. */
async function instantane(m: Magasin): Promise<Record<string, unknown[]>> {
  const tout: Record<string, unknown[]> = {};
  for (const t of schemaBase) tout[t.nom] = await m.lireTout(t.nom);
  return tout;
}

function dechiffrerAvecNode(texte: string, phrase: string): string {
  const env = JSON.parse(texte) as EnveloppeSauvegarde;
  const cle = pbkdf2Sync(phrase, Buffer.from(env.sel), env.iterations, 32, 'sha256');
  const donnees = Buffer.from(env.donnees);
  const d = createDecipheriv('aes-256-gcm', cle, Buffer.from(env.iv));
  d.setAuthTag(donnees.subarray(-16));
  return Buffer.concat([d.update(donnees.subarray(0, -16)), d.final()]).toString('utf8');
}

function chiffrerAvecNode(contenu: object, phrase: string, iterations?: number): string {
  const sel = randomBytes(16);
  const iv = randomBytes(12);
  const cle = pbkdf2Sync(phrase, sel, iterations ?? 600000, 32, 'sha256');
  const c = createCipheriv('aes-256-gcm', cle, iv);
  const chiffre = Buffer.concat([c.update(JSON.stringify(contenu), 'utf8'), c.final(), c.getAuthTag()]);
  const env: Record<string, unknown> = { version: 1, algorithme: 'AES-256-GCM', kdf: 'PBKDF2-SHA-256' };
  if (iterations !== undefined) env.iterations = iterations;
  Object.assign(env, { sel: [...sel], iv: [...iv], donnees: [...chiffre] });
  return JSON.stringify(env, null, 2);
}

describe('export', () => {
  it("gives a file that Node's crypto decrypts to the content, keys in the file's order", async () => {
    const m = await magasinRempli();
    const structure = { nomOrganisme: 'Famille Mabiala', devise: 'FCFA' };
    const instant = Date.UTC(2025, 11, 12, 19, 56, 42, 123);
    const { nomFichier, octets } = await preparerSauvegarde(m, structure, PHRASE, instant);
    const texte = new TextDecoder().decode(octets);

    expect(nomFichier).toBe('pcl-sauvegarde-1765569402123.korvel.json');
    const env = JSON.parse(texte) as EnveloppeSauvegarde;
    expect(texte).toBe(JSON.stringify(env, null, 2));
    expect(texte).toMatch(/^\{\n {2}"version": 1,\n {2}"algorithme": "AES-256-GCM",\n {2}"kdf": "PBKDF2-SHA-256",\n/);
    expect(texte).toContain('"iterations": 600000,\n  "sel": [\n    ');
    expect(texte.endsWith('\n  ]\n}')).toBe(true);
    expect(Object.keys(env)).toEqual(['version', 'algorithme', 'kdf', 'iterations', 'sel', 'iv', 'donnees']);
    expect([env.sel.length, env.iv.length]).toEqual([16, 12]);

    const clair = dechiffrerAvecNode(texte, PHRASE);
    const attendu = {
      application: 'com.korvel.pecule',
      exporte_le: '2025-12-12T19:56:42.123Z',
      structure,
      [B]: [fiche('b1', { est_exemple: true }), fiche('b2')],
      [E]: [fiche('e1', { est_formation: true })],
      [O]: [],
      [C]: [],
      [D]: [fiche('d1')],
      versements: [versement('v-d1', D, 'd1'), versement('v-e1', E, 'e1')],
    };
    // Compact JSON, keys in the same order: the bytes are exactly the serialised object.
    expect(clair).toBe(JSON.stringify(attendu));
  });

  it('draws a fresh salt and nonce every time and refuses a short passphrase', async () => {
    const a = await chiffrerSauvegarde({ x: 1 }, PHRASE);
    const b = await chiffrerSauvegarde({ x: 1 }, PHRASE);
    expect(a.sel).not.toEqual(b.sel);
    expect(a.iv).not.toEqual(b.iv);
    expect(a.donnees).not.toEqual(b.donnees);
    await expect(chiffrerSauvegarde({}, '12345')).rejects.toThrow(MESSAGE_PHRASE_SAUVEGARDE_COURTE);
  });
});

describe('file bytes', () => {
  it("Base64 agrees with Node's for every padding case and a large buffer", () => {
    const grand = randomBytes(100_001);
    for (const o of [0, 1, 2, 3, 4, 5].map((n) => grand.subarray(0, n)).concat([grand])) {
      expect(octetsVersBase64(o)).toBe(Buffer.from(o).toString('base64'));
      expect(base64ParOctets(o)).toBe(Buffer.from(o).toString('base64'));
    }
  });

  it('are the two-space JSON of the envelope for every byte value, from byte arrays and plain lists alike', () => {
    const tous = Uint8Array.from({ length: 256 }, (_, i) => i);
    const cas: [string, EnveloppeOctets][] = [
      [
        'octets',
        { ...ENVELOPPE, sel: tous.subarray(250), iv: tous.subarray(0, 1), donnees: Uint8Array.from(tous).reverse() },
      ],
      ['listes', { ...ENVELOPPE, sel: [7], iv: [], donnees: [0, 9, 10, 99, 100, 255, 0] }],
    ];
    for (const [nom, e] of cas) {
      const texte = new TextDecoder().decode(octetsFichierSauvegarde(e));
      const liste = (a: ArrayLike<number>) => Array.from(a);
      const attendu = JSON.stringify({ ...e, sel: liste(e.sel), iv: liste(e.iv), donnees: liste(e.donnees) }, null, 2);
      expect(texte, nom).toBe(attendu);
    }
  });

  it('refuses a plain list holding something other than a byte', () => {
    for (const mauvais of [256, -1, 1.5, Number.NaN])
      expect(() => octetsFichierSauvegarde({ ...ENVELOPPE, sel: [], iv: [], donnees: [1, mauvais] })).toThrow(
        'Octet invalide dans donnees.',
      );
  });
});

describe('restore', () => {
  it("restores a file made by Node's crypto without iterations, leaving absent tables, accounts and tombstones", async () => {
    const m = await magasinRempli();
    const journalAvant = await m.lireTout<EntreeJournal>('journal');
    const avant = await instantane(m);
    const contenu = {
      application: 'autre.application',
      exporte_le: '2026-01-01T00:00:00.000Z',
      structure: { nomOrganisme: 'Restaurée', logoDataUrl: 'data:image/png;base64,AA==' },
      [B]: [fiche('n1', { note: 'reçu' })],
      [E]: [],
      [O]: [fiche('o1'), fiche('o2', { est_formation: true })],
      [C]: 'pas une liste',
    };
    const r = await restaurerDepuisFichier(m, chiffrerAvecNode(contenu, PHRASE), PHRASE, 'ana');

    expect(r).toEqual({ tablesRestaurees: 3, lignesRestaurees: 3, structure: contenu.structure });
    expect(messageRestauration(r)).toBe('Sauvegarde restaurée : 3 module(s), 3 fiche(s).');
    const apres = await instantane(m);
    expect(apres[B]).toEqual(contenu[B]);
    expect(apres[E]).toEqual([]);
    expect(apres[O]).toEqual(contenu[O]);
    for (const t of [C, D, 'comptes', 'meta', 'formation']) expect(apres[t]).toEqual(avant[t]);
    // A file made before payments were kept: those against the records it replaced go with them.
    expect(apres.versements).toEqual([versement('v-d1', D, 'd1')]);
    expect(apres.parametres).toEqual([{ cle: 'structure', valeur: contenu.structure }]);
    const nouvelles = (apres.journal as EntreeJournal[]).filter((e) => !journalAvant.some((a) => a.id === e.id));
    expect(nouvelles.map((e) => [e.utilisateur, e.action, e.cible, e.details])).toEqual([
      ['ana', 'RESTAURATION_SAUVEGARDE', 'base_locale', 'tables=3;lignes=3'],
    ]);
  });

  it('round-trips its own export, example and training records included', async () => {
    const m = await magasinRempli();
    const texte = new TextDecoder().decode((await preparerSauvegarde(m, { nomOrganisme: 'X' }, PHRASE)).octets);
    const avant = await instantane(m);
    await m.mettre(B, fiche('apres-export'));
    await m.supprimer(D, 'd1');
    await m.supprimer('versements', 'v-e1');
    await m.mettre('versements', versement('v-apres', D, 'd1'));
    const r = await restaurerDepuisFichier(m, texte, PHRASE, 'ana');
    expect(r.lignesRestaurees).toBe(4);
    const apres = await instantane(m);
    for (const module of catalogueModules) expect(apres[module.table]).toEqual(avant[module.table]);
    expect(apres.versements).toEqual(avant.versements);
  });

  // Each case must fail with its message and leave every table as it was.
  const valide = chiffrerAvecNode({ [B]: [fiche('z')] }, PHRASE, 1000);
  const altere = (() => {
    const env = JSON.parse(valide) as EnveloppeSauvegarde;
    env.donnees[3] = (env.donnees[3]! + 1) % 256;
    return JSON.stringify(env, null, 2);
  })();
  it.each([
    ['a wrong passphrase', valide, 'autre phrase', MESSAGE_DECHIFFREMENT],
    ['one changed number of donnees', altere, PHRASE, MESSAGE_DECHIFFREMENT],
    ['a truncated file', valide.slice(0, valide.length / 2), PHRASE, MESSAGE_PAS_DU_JSON],
    ['a text file', 'Bonjour', PHRASE, MESSAGE_PAS_DU_JSON],
    ["another application's JSON", '{"version_format":1,"tables":{}}', PHRASE, MESSAGE_PAS_UNE_SAUVEGARDE],
    [
      'a salt of the wrong length',
      valide.replace('"sel": [\n    ', '"sel": [\n    7,\n    '),
      PHRASE,
      MESSAGE_PAS_UNE_SAUVEGARDE,
    ],
    [
      'a byte out of range',
      valide.replace('"iv": [\n    ', '"iv": [\n    300,\n    '),
      PHRASE,
      MESSAGE_PAS_UNE_SAUVEGARDE,
    ],
    [
      'an absurd round count',
      valide.replace('"iterations": 1000', '"iterations": 1e12'),
      PHRASE,
      MESSAGE_PAS_UNE_SAUVEGARDE,
    ],
    [
      'a record without id',
      chiffrerAvecNode({ [B]: [fiche('ok'), { libelle: 'sans id' }] }, PHRASE, 1000),
      PHRASE,
      "Sauvegarde invalide : une fiche sans identifiant valable (fiche n° 2 de la table budget_depenses_perso). Rien n'a été modifié.",
    ],
    [
      'a record holding a nested value',
      chiffrerAvecNode({ [B]: [fiche('ok'), fiche('x', { detail: { a: [1] } })] }, PHRASE, 1000),
      PHRASE,
      "Sauvegarde invalide : une fiche contient une valeur imbriquée (fiche n° 2 de la table budget_depenses_perso). Rien n'a été modifié.",
    ],
    [
      'a record holding a lone surrogate',
      chiffrerAvecNode({ [B]: [fiche('ok', { libelle: 'Tontine \ud83d' })] }, PHRASE, 1000),
      PHRASE,
      "Sauvegarde invalide : un texte contient un caractère invalide (substitut UTF-16 isolé). Rien n'a été modifié.",
    ],
    [
      'settings holding a lone surrogate',
      chiffrerAvecNode({ structure: { nomOrganisme: '\udc00Famille' }, [B]: [] }, PHRASE, 1000),
      PHRASE,
      "Sauvegarde invalide : un texte contient un caractère invalide (substitut UTF-16 isolé). Rien n'a été modifié.",
    ],
    [
      'settings nested deeper than the server reads',
      chiffrerAvecNode(
        { structure: { niveaux: JSON.parse('['.repeat(300) + ']'.repeat(300)) }, [B]: [] },
        PHRASE,
        1000,
      ),
      PHRASE,
      "Sauvegarde invalide : le contenu est imbriqué sur plus de 256 niveaux. Rien n'a été modifié.",
    ],
    [
      'a payment without its record',
      chiffrerAvecNode({ [B]: [], versements: [versement('v1', D, 'd1'), versement('v2', D, '')] }, PHRASE, 1000),
      PHRASE,
      "Sauvegarde invalide : un versement ne nomme pas sa fiche (versement n° 2). Rien n'a été modifié.",
    ],
    [
      'a payment of a text amount',
      chiffrerAvecNode({ versements: [versement('v1', D, 'd1', { montant: '25000' })] }, PHRASE, 1000),
      PHRASE,
      "Sauvegarde invalide : un versement n'a pas de montant positif (versement n° 1). Rien n'a été modifié.",
    ],
    [
      'a payment holding a nested value',
      chiffrerAvecNode({ versements: [versement('v1', D, 'd1', { canal: ['Espèces'] })] }, PHRASE, 1000),
      PHRASE,
      "Sauvegarde invalide : un versement contient une valeur imbriquée (versement n° 1). Rien n'a été modifié.",
    ],
    [
      'a payment id twice',
      chiffrerAvecNode({ versements: [versement('v1', D, 'd1'), versement('v1', E, 'e1')] }, PHRASE, 1000),
      PHRASE,
      "Sauvegarde invalide : l'identifiant v1 figure deux fois dans versements. Rien n'a été modifié.",
    ],
    [
      'a plaintext that is a list',
      chiffrerAvecNode([1, 2], PHRASE, 1000),
      PHRASE,
      "Sauvegarde invalide : le contenu déchiffré n'est pas un objet. Rien n'a été modifié.",
    ],
  ])('refuses %s and changes nothing', async (_cas, texte, phrase, message) => {
    const m = await magasinRempli();
    const avant = await instantane(m);
    await expect(ouvrirSauvegarde(m, texte, phrase)).rejects.toThrow(message);
    await expect(restaurerDepuisFichier(m, texte, phrase, 'ana')).rejects.toThrow(message);
    expect(await instantane(m)).toEqual(avant);
  });

  it('says what it would replace before writing anything, then writes only when asked', async () => {
    const m = await magasinRempli();
    const avant = await instantane(m);
    const contenu = {
      exporte_le: '2026-12-01T12:00:00.000Z',
      [B]: [fiche('n1'), fiche('n2'), fiche('n3', { est_formation: true })],
      [D]: [],
    };
    const ouverte = await ouvrirSauvegarde(m, chiffrerAvecNode(contenu, PHRASE, 1000), PHRASE);
    // Here: two budget records and one debt record (training records aside, as on the home screen).
    expect(messageRemplacement(ouverte)).toBe(
      '3 fiche(s) actuelles seront remplacées par les 2 de la sauvegarde du 01/12/2026.',
    );
    expect(await instantane(m)).toEqual(avant);
    const r = await restaurerSauvegardeOuverte(m, ouverte, 'ana');
    expect(r).toMatchObject({ tablesRestaurees: 2, lignesRestaurees: 3 });
    expect((await m.lireTout<{ id: string }>(B)).map((f) => f.id)).toEqual(['n1', 'n2', 'n3']);
    expect(await m.lireTout(D)).toEqual([]);
    expect(messageRemplacement({ ...ouverte, dateSauvegarde: dateExport('pas une date') })).toBe(
      '3 fiche(s) actuelles seront remplacées par les 2 de la sauvegarde (date inconnue).',
    );
  });

  it('leaves every table and the settings as they were when a write fails midway', async () => {
    const m = await magasinRempli();
    const avant = await instantane(m);
    // The third table's bulk write fails, after two tables were already emptied and refilled.
    let lots = 0;
    const panne: Magasin = {
      ...m,
      transaction: (tables, travail) =>
        m.transaction(tables, (p) =>
          travail({
            ...p,
            lire: p.lire.bind(p),
            mettre: p.mettre.bind(p),
            ajouter: p.ajouter.bind(p),
            vider: p.vider.bind(p),
            dernierSelonIndex: p.dernierSelonIndex.bind(p),
            mettreLot: async (table, valeurs) => {
              if (++lots === 3) throw new Error('quota dépassé');
              return p.mettreLot(table, valeurs);
            },
          } as Portee),
        ),
    };
    const contenu = { structure: { nomOrganisme: 'Jamais' }, [B]: [fiche('n1')], [E]: [], [O]: [fiche('o1')], [D]: [] };
    await expect(restaurerBase(panne, contenu, 'ana')).rejects.toThrow(
      "La restauration a échoué dans le stockage local (quota dépassé). Rien n'a été modifié.",
    );
    expect(lots).toBe(3);
    expect(await instantane(m)).toEqual(avant);
  });
});
