import { describe, expect, it } from 'vitest';
import { IDBFactory } from 'fake-indexeddb';
import type { Compte } from '../../access/comptes';
import { ecrireInvitations, lireInvitations, nouvelleInvitation } from '../../access/equipe/invitations';
import {
  type EntreeJournal,
  type Fiche,
  type Magasin,
  TABLE_COMPTES,
  TABLE_JOURNAL,
  TABLE_META,
  enregistrerFiche,
  lireTombstones,
  ouvrirMagasin,
  PREFIXE_CONFLIT_GARDE,
} from '../../core';
import '../../core/magasin/magasinEssai';
import { type ChoixConflit, FileConflits, proposerConflitsGardes, resoudreConflit } from '../conflits';
import type { ConflitSync } from '../paquet';
import { restaurerBase } from '../sauvegarde';
import { CycleWifi, type PontTirage } from './cycle';
import { construireInstantane } from './instantane';

const BUDGET = 'budget_depenses_perso';

/** The server's side of the pull as the native commands give it: changes stay until confirmed. */
class ServeurEssai implements PontTirage {
  en_attente: Record<string, unknown>[] = [];
  comptes_maj: unknown = null;
  invitations_maj: unknown = null;
  tirages = 0;
  confirmations: unknown[] = [];
  /** Each push the cycle asked for: whether the pull had changed the server's copy. */
  poussees: boolean[] = [];
  /** Set to make the next confirmation fail as a closed window would leave it: never arriving. */
  perdreConfirmation = false;
  private liberer: (() => void) | null = null;
  bloquerTirage = false;

  async tirer(): Promise<string> {
    this.tirages++;
    if (this.bloquerTirage) await new Promise<void>((r) => (this.liberer = r));
    return JSON.stringify({
      mutations: this.en_attente,
      comptes_maj: this.comptes_maj,
      invitations_maj: this.invitations_maj,
      sessions: [],
      revision: 7,
      accuse: { comptes: this.comptes_maj ? 'c-digest' : null, invitations: this.invitations_maj ? 'i-digest' : null },
    });
  }
  liberer_tirage() {
    this.bloquerTirage = false;
    this.liberer?.();
  }
  async confirmer(texte: string): Promise<string> {
    if (this.perdreConfirmation) throw new Error('fenêtre fermée');
    const accuse = JSON.parse(texte) as { op_uuids: string[]; comptes?: string; invitations?: string };
    this.confirmations.push(accuse);
    this.en_attente = this.en_attente.filter((m) => !accuse.op_uuids.includes(m.op_uuid as string));
    if (accuse.comptes === 'c-digest') this.comptes_maj = null;
    if (accuse.invitations === 'i-digest') this.invitations_maj = null;
    return JSON.stringify({ ok: true, restantes: this.en_attente.length, revision: 8 });
  }
}

const upsert = (op: string, id: string, libelle: string, table = BUDGET) => ({
  op_uuid: op,
  type: 'upsert',
  table,
  utilisateur: 'awa',
  record: { id, libelle, montant: 1500, version_enregistrement: 3 },
});
const suppression = (op: string, id: string) => ({
  op_uuid: op,
  type: 'delete',
  table: BUDGET,
  utilisateur: 'ben',
  id,
});

/** One "installation": the same database reopened by each new window. */
function installation() {
  const fabrique = new IDBFactory();
  return () => ouvrirMagasin({ fabrique });
}

function cycle(m: Magasin, serveur: ServeurEssai, refus: string[] = []) {
  return new CycleWifi(m, serveur, {
    pousser: async (modifie) => void serveur.poussees.push(modifie),
    surRefus: (r) => refus.push(r),
  });
}

async function journal(m: Magasin): Promise<EntreeJournal[]> {
  return m.lireTout<EntreeJournal>(TABLE_JOURNAL);
}

/** Stored records and journal entries naming each id: "exactly once" is one entry per change. */
async function etat(m: Magasin) {
  const fiches = await m.lireTout<Fiche>(BUDGET);
  const entrees = (await journal(m)).map((e) => `${e.action} ${e.cible} ${e.utilisateur}`).sort();
  return { fiches: fiches.map((f) => [f.id, f.libelle, f.version_enregistrement]), entrees };
}

/** A store whose write transactions over a module table fail from the `n`-th on, like a disk filling up. */
function panneALaTransaction(m: Magasin, n: number): Magasin {
  let compte = 0;
  return {
    ...m,
    lire: m.lire.bind(m),
    lireTout: m.lireTout.bind(m),
    transaction: (tables, travail) => {
      if (tables.some((t) => t.endsWith('_perso')) && ++compte >= n)
        return Promise.reject(new Error('QuotaExceededError'));
      return m.transaction(tables, travail);
    },
  } as Magasin;
}

describe('owner pull cycle', () => {
  it('applies creations, updates and deletions with their journal entries, then confirms and pushes', async () => {
    const m = await installation()();
    await enregistrerFiche(m, BUDGET, { id: 'x', libelle: 'Ancien' }, 'proprio');
    const serveur = new ServeurEssai();
    serveur.en_attente = [upsert('o1', 'a', 'Pain'), upsert('o2', 'x', 'Loyer'), suppression('o3', 'a')];
    const bilan = await cycle(m, serveur).tirerEtAppliquer();
    expect(bilan).toEqual({ appliquees: 3, deja: 0, refusees: 0, confirmees: 3, conflits: 0 });
    expect(await etat(m)).toEqual({
      fiches: [['x', 'Loyer', 2]],
      entrees: [
        `CREATION ${BUDGET}:a awa`,
        `CREATION ${BUDGET}:x proprio`,
        `MODIFICATION ${BUDGET}:x awa`,
        `SUPPRESSION_GROUPEE ${BUDGET} ben`,
      ],
    });
    expect((await lireTombstones(m)).map((t) => [t.id, t.deleted_by])).toEqual([['a', 'ben']]);
    expect(serveur.en_attente).toEqual([]);
    expect(serveur.poussees).toEqual([true]);
    // Confirmed: the marks are gone, the next cycle has nothing to do.
    expect((await m.lireTout<{ cle: string }>(TABLE_META)).filter((l) => l.cle.startsWith('op_distante:'))).toEqual([]);
    expect(await cycle(m, serveur).tirerEtAppliquer()).toEqual({
      appliquees: 0,
      deja: 0,
      refusees: 0,
      confirmees: 0,
      conflits: 0,
    });
    // An empty pull left the server's copy as it was.
    expect(serveur.poussees).toEqual([true, false]);
  });

  it('does not start a cycle while the previous one runs', async () => {
    const m = await installation()();
    const serveur = new ServeurEssai();
    serveur.en_attente = [upsert('o1', 'a', 'Pain')];
    serveur.bloquerTirage = true;
    const c = cycle(m, serveur);
    const premier = c.tirerEtAppliquer();
    expect(await c.tirerEtAppliquer()).toBeNull();
    serveur.liberer_tirage();
    expect((await premier)?.appliquees).toBe(1);
    expect(serveur.tirages).toBe(1);
    expect((await etat(m)).entrees).toEqual([`CREATION ${BUDGET}:a awa`]);
  });

  it('a window closed between applying and confirming: the next window stores each change once', async () => {
    const ouvrir = installation();
    const serveur = new ServeurEssai();
    // Two changes to the same record: replaying the first must not bring its old value back.
    serveur.en_attente = [upsert('o1', 'a', 'Pain'), upsert('o2', 'a', 'Pain complet'), suppression('o3', 'z')];
    serveur.perdreConfirmation = true;
    const premiere = await ouvrir();
    await expect(cycle(premiere, serveur).tirerEtAppliquer()).rejects.toThrow('fenêtre fermée');
    premiere.fermer();
    expect(serveur.en_attente).toHaveLength(3);

    serveur.perdreConfirmation = false;
    const seconde = await ouvrir();
    const bilan = await cycle(seconde, serveur).tirerEtAppliquer();
    expect(bilan).toEqual({ appliquees: 0, deja: 3, refusees: 0, confirmees: 3, conflits: 0 });
    expect(await etat(seconde)).toEqual({
      fiches: [['a', 'Pain complet', 2]],
      entrees: [`CREATION ${BUDGET}:a awa`, `MODIFICATION ${BUDGET}:a awa`, `SUPPRESSION_GROUPEE ${BUDGET} ben`],
    });
    expect(serveur.en_attente).toEqual([]);
  });

  it('a store failure halfway: the applied part is confirmed, the rest comes back and is stored once', async () => {
    const ouvrir = installation();
    const serveur = new ServeurEssai();
    // Two runs: o1 on its own table, then o2 and o3 together.
    serveur.en_attente = [
      upsert('o1', 'a', 'Un', 'epargne_reserves_perso'),
      upsert('o2', 'b', 'Deux'),
      upsert('o3', 'c', 'Trois'),
    ];
    const m = await ouvrir();
    await expect(cycle(panneALaTransaction(m, 2), serveur).tirerEtAppliquer()).rejects.toThrow('QuotaExceededError');
    expect(serveur.en_attente.map((c) => c.op_uuid)).toEqual(['o2', 'o3']);
    expect(serveur.poussees).toEqual([true]); // the cycle still pushes what it has
    m.fermer();

    const apres = await ouvrir();
    expect((await cycle(apres, serveur).tirerEtAppliquer())?.appliquees).toBe(2);
    expect(await etat(apres)).toEqual({
      fiches: [
        ['b', 'Deux', 1],
        ['c', 'Trois', 1],
      ],
      entrees: [`CREATION ${BUDGET}:b awa`, `CREATION ${BUDGET}:c awa`, 'CREATION epargne_reserves_perso:a awa'],
    });
    expect((await apres.lireTout<Fiche>('epargne_reserves_perso')).map((f) => f.id)).toEqual(['a']);
  });

  it('skips a bad change on its own, reports it once in the journal, and keeps the rest of the batch', async () => {
    const m = await installation()();
    const serveur = new ServeurEssai();
    const imbrique = upsert('o3', 'n', 'x');
    (imbrique.record as Record<string, unknown>).details = { profond: true };
    const enorme = upsert('o4', 'g', 'x'.repeat(40000));
    serveur.en_attente = [
      upsert('o1', 'a', 'Pain'),
      { ...upsert('o2', 'k', 'Clé'), table: TABLE_COMPTES },
      imbrique,
      enorme,
      { ...suppression('o5', 'a'), type: 'vider' },
      upsert('o6', 'b', 'Lait'),
    ];
    const refus: string[] = [];
    expect(await cycle(m, serveur, refus).tirerEtAppliquer()).toEqual({
      appliquees: 2,
      deja: 0,
      refusees: 4,
      confirmees: 6,
      conflits: 0,
    });
    expect(refus).toEqual([
      'Modification Wi-Fi refusée : table « comptes » hors des cinq modules.',
      "Modification Wi-Fi refusée : le champ « details » n'est pas une valeur simple.",
      'Modification Wi-Fi refusée : le champ « libelle » est trop long.',
      'Modification Wi-Fi refusée : type inconnu.',
    ]);
    expect((await m.lireTout<Compte>(TABLE_COMPTES)).length).toBe(0);
    expect((await etat(m)).fiches.map((f) => f[0])).toEqual(['a', 'b']);
    const refusees = (await journal(m)).filter((e) => e.action === 'MODIFICATION_WIFI_REFUSEE');
    expect(refusees.map((e) => e.cible).sort()).toEqual([`${BUDGET}:a`, `${BUDGET}:g`, `${BUDGET}:n`, 'comptes:k']);
  });

  it("offers the owner a conflict when a device saved over a copy older than the owner's own edit", async () => {
    // The server numbers a device's save one above the copy it was made on.
    for (const [cas, versionRecue, conflit] of [
      ['made on the copy the owner still has', 3, false],
      ['made on the copy before the owner edited', 2, true],
    ] as const) {
      const m = await installation()();
      await enregistrerFiche(m, BUDGET, { id: 'x', libelle: 'Pain' }, 'maman');
      await enregistrerFiche(m, BUDGET, { id: 'x', libelle: 'Pain du matin' }, 'maman'); // version 2
      const serveur = new ServeurEssai();
      const recu = upsert('o1', 'x', 'Pain de mie');
      recu.record.version_enregistrement = versionRecue;
      serveur.en_attente = [recu];
      const conflits: ConflitSync[] = [];
      const c = new CycleWifi(m, serveur, { pousser: async () => undefined, surConflit: (i) => conflits.push(i) });
      expect((await c.tirerEtAppliquer())?.conflits, cas).toBe(conflit ? 1 : 0);
      // The device's save is kept either way (it was told "ok"); the owner's edit is offered back.
      expect((await etat(m)).fiches, cas).toEqual([['x', 'Pain de mie', 3]]);
      expect(
        conflits.map((i) => [i.source, i.local.libelle, i.distant.libelle]),
        cas,
      ).toEqual(conflit ? [['wifi', 'Pain du matin', 'Pain de mie']] : []);
    }
  });

  it('stores the first-access secrets and invitation statuses, keeping what the owner changed since', async () => {
    const m = await installation()();
    const proprio = {
      id: 'p',
      identifiant: 'maman',
      nom_complet: 'Maman',
      role: 'proprietaire',
      actif: true,
      sel_hex: 's0',
      pin_hash_hex: 'h0',
    };
    const omar = { ...proprio, id: 'o', identifiant: 'omar', role: 'operateur', premier_acces: true, actif: false };
    await m.transaction([TABLE_COMPTES], (p) => p.mettreLot(TABLE_COMPTES, [proprio, omar]));
    const inv = nouvelleInvitation(omar as unknown as Compte, 'http://h');
    const nouvelle = nouvelleInvitation(omar as unknown as Compte, 'http://h');
    await m.transaction([TABLE_META], (p) => ecrireInvitations(p, [nouvelle, inv]));
    const serveur = new ServeurEssai();
    // The server's copy predates the deactivation and the new invitation.
    serveur.comptes_maj = [
      { ...omar, actif: true, role: 'gestionnaire', premier_acces: false, sel_hex: 's1', pin_hash_hex: 'h1' },
      { id: 'intrus', identifiant: 'intrus', role: 'proprietaire', actif: true },
    ];
    serveur.invitations_maj = [{ ...inv, statut: 'consommee' }];
    await cycle(m, serveur).tirerEtAppliquer();
    const comptes = await m.lireTout<Compte>(TABLE_COMPTES);
    expect(comptes.map((c) => [c.id, c.role, c.actif, c.premier_acces, c.sel_hex, c.pin_hash_hex])).toEqual([
      ['o', 'operateur', false, false, 's1', 'h1'],
      ['p', 'proprietaire', true, undefined, 's0', 'h0'],
    ]);
    expect((await lireInvitations(m)).map((i) => [i.code, i.statut])).toEqual([
      [nouvelle.code, 'active'],
      [inv.code, 'consommee'],
    ]);
    expect(serveur.confirmations).toEqual([{ op_uuids: [], comptes: 'c-digest', invitations: 'i-digest' }]);
  });
});

/**
 * A store that does each write at once but reports its commit a moment later, as a strict commit
 * waits for the disk; `enCours` counts the writes done whose commit is not reported yet, `rendues`
 * lists the tables of those reported.
 */
function commitsLents(m: Magasin) {
  const etat = { enCours: 0, rendues: new Set<string>() };
  const magasin = new Proxy(m, {
    get(cible, cle) {
      if (cle === 'transaction')
        return async (tables: readonly string[], travail: Parameters<Magasin['transaction']>[1]) => {
          const r = await cible.transaction(tables, travail);
          etat.enCours++;
          await new Promise((ok) => setTimeout(ok, 15));
          etat.enCours--;
          for (const t of tables) etat.rendues.add(t);
          return r;
        };
      const v: unknown = Reflect.get(cible, cle);
      return typeof v === 'function' ? (v as (...a: unknown[]) => unknown).bind(cible) : v;
    },
  });
  return { magasin, etat };
}

describe('owner pull cycle and the commit', () => {
  const omar = { id: 'o', identifiant: 'omar', role: 'operateur', actif: true, premier_acces: true, sel_hex: 's0' };
  it.each([
    ['a run of changes to one table', [upsert('o1', 'a', 'Pain'), upsert('o2', 'b', 'Lait')], ['o1', 'o2'], BUDGET],
    ['one change', [suppression('o3', 'a')], ['o3'], BUDGET],
    ['a change its checks refuse', [{ ...upsert('o4', 'k', 'Clé'), table: TABLE_COMPTES }], ['o4'], TABLE_JOURNAL],
    ['a device account update alone', [], [], TABLE_COMPTES],
  ])('confirms %s only once the store reported its commit', async (_cas, mutations, ops, table) => {
    const m = await installation()();
    await m.mettre(TABLE_COMPTES, omar);
    const { magasin, etat } = commitsLents(m);
    const serveur = new ServeurEssai();
    serveur.en_attente = mutations;
    serveur.comptes_maj = [{ ...omar, premier_acces: false, sel_hex: 's1' }];
    const aLaConfirmation: { enCours: number; rendues: boolean }[] = [];
    const confirmer = serveur.confirmer.bind(serveur);
    serveur.confirmer = (texte) => {
      const rendues = etat.rendues.has(table) && etat.rendues.has(TABLE_COMPTES);
      aLaConfirmation.push({ enCours: etat.enCours, rendues });
      return confirmer(texte);
    };
    await cycle(magasin, serveur).tirerEtAppliquer();
    expect(serveur.confirmations).toEqual([{ op_uuids: ops, comptes: 'c-digest' }]);
    expect(aLaConfirmation).toEqual([{ enCours: 0, rendues: true }]);
  });
});

describe("the owner's version a device replaced unseen", () => {
  /** The owner's edit (version 2) that the devices have not received yet. */
  async function editionDuProprietaire(m: Magasin) {
    await enregistrerFiche(m, BUDGET, { id: 'x', libelle: 'Pain' }, 'maman');
    await enregistrerFiche(m, BUDGET, { id: 'x', libelle: 'Pain du matin' }, 'maman');
  }
  /** A device's save, numbered by the server one above the copy it was made on. */
  const recu = (op: string, libelle: string, version: number) => {
    const r = upsert(op, 'x', libelle);
    r.record.version_enregistrement = version;
    return r;
  };
  /** Pulls these changes into `file` as the owner's window does. */
  async function tirer(m: Magasin, file: FileConflits, ...changements: unknown[]) {
    const serveur = new ServeurEssai();
    serveur.en_attente = changements as Record<string, unknown>[];
    await new CycleWifi(m, serveur, {
      pousser: async () => undefined,
      surConflit: (i) => file.garder([i]),
    }).tirerEtAppliquer();
  }
  const cotes = (f: FileConflits) => f.lire().map((i) => [i.source, i.id, i.local.libelle, i.distant.libelle]);
  async function offertsAuDemarrage(m: Magasin) {
    const file = new FileConflits();
    await proposerConflitsGardes(m, file);
    return file;
  }

  it.each([
    ['local', 'Pain du matin'],
    ['distant', 'Pain de mie'],
  ] as [ChoixConflit, string][])(
    'outlives "Reporter" and a restart, and goes when settled (%s)',
    async (choix, attendu) => {
      const ouvrir = installation();
      const m = await ouvrir();
      await editionDuProprietaire(m);
      const file = new FileConflits();
      await tirer(m, file, recu('o1', 'Pain de mie', 2));
      expect(cotes(file)).toEqual([['wifi', 'x', 'Pain du matin', 'Pain de mie']]);
      file.vider();
      m.fermer();

      const apres = await ouvrir();
      const offerts = await offertsAuDemarrage(apres);
      expect(cotes(offerts)).toEqual([['wifi', 'x', 'Pain du matin', 'Pain de mie']]);
      const [item] = offerts.lire();
      await resoudreConflit(apres, item!, choix, 'maman');
      expect((await apres.lire<Fiche>(BUDGET, 'x'))?.libelle).toBe(attendu);
      expect(cotes(await offertsAuDemarrage(apres))).toEqual([]);
    },
  );

  /** A store whose transactions fail at the first write `echoue` picks, as a crash there would. */
  function panneALEcriture(m: Magasin, echoue: (table: string, valeur: unknown) => boolean): Magasin {
    const ecritures = new Set(['mettre', 'ajouter', 'mettreLot']);
    return new Proxy(m, {
      get(cible, cle) {
        if (cle === 'transaction')
          return (tables: string[], travail: (p: object) => Promise<unknown>) =>
            cible.transaction(tables, (p) =>
              travail(
                new Proxy(p, {
                  get(portee, nom) {
                    const f: unknown = Reflect.get(portee, nom);
                    if (typeof f !== 'function') return f;
                    return (table: string, valeur: unknown) => {
                      const valeurs = nom === 'mettreLot' ? (valeur as unknown[]) : [valeur];
                      if (ecritures.has(String(nom)) && valeurs.some((v) => echoue(table, v)))
                        return Promise.reject(new Error('écriture interrompue'));
                      return (f as (...a: unknown[]) => unknown).call(portee, table, valeur);
                    };
                  },
                }),
              ),
            );
        const v: unknown = Reflect.get(cible, cle);
        return typeof v === 'function' ? (v as (...a: unknown[]) => unknown).bind(cible) : v;
      },
    });
  }

  it.each([
    ['the journal entry', (table: string) => table === TABLE_JOURNAL],
    [
      'the kept version',
      (table: string, v: unknown) =>
        table === TABLE_META && String((v as { cle?: unknown }).cle).startsWith(PREFIXE_CONFLIT_GARDE),
    ],
  ])('is stored with the change or not at all: a failure at %s leaves both as they were', async (_cas, echoue) => {
    const m = await installation()();
    await editionDuProprietaire(m);
    const serveur = new ServeurEssai();
    serveur.en_attente = [recu('o1', 'Pain de mie', 2)];
    await expect(cycle(panneALEcriture(m, echoue), serveur).tirerEtAppliquer()).rejects.toThrow('écriture interrompue');
    expect((await m.lire<Fiche>(BUDGET, 'x'))?.libelle).toBe('Pain du matin');
    expect(cotes(await offertsAuDemarrage(m))).toEqual([]);

    await cycle(m, serveur).tirerEtAppliquer();
    expect((await m.lire<Fiche>(BUDGET, 'x'))?.libelle).toBe('Pain de mie');
    expect(cotes(await offertsAuDemarrage(m))).toEqual([['wifi', 'x', 'Pain du matin', 'Pain de mie']]);
  });

  it.each([
    ['another device saves over an old copy', [], 2, 'Pain du matin'],
    ['the first device saves again on its own copy', [], 4, 'Pain du matin'],
    ['the owner edits it, then a device saves over an old copy', ['Pain complet'], 2, 'Pain complet'],
  ] as const)(
    "one version per record, the owner's latest, against the record as it stands: %s",
    async (_cas, editions, version, garde) => {
      const m = await installation()();
      await editionDuProprietaire(m);
      const file = new FileConflits();
      await tirer(m, file, recu('o1', 'Pain de mie', 2));
      for (const libelle of editions) await enregistrerFiche(m, BUDGET, { id: 'x', libelle }, 'maman');
      await tirer(m, file, recu('o2', 'Pain au lait', version));
      expect(cotes(file)).toEqual([['wifi', 'x', garde, 'Pain au lait']]);
      expect(cotes(await offertsAuDemarrage(m))).toEqual([['wifi', 'x', garde, 'Pain au lait']]);
    },
  );

  it.each([
    ['local', 'Pain du matin', []],
    ['distant', undefined, ['x']],
  ] as [ChoixConflit, string | undefined, string[]][])(
    'a record a device deleted since is offered as a deletion (%s)',
    async (choix, attendu, tombstones) => {
      const m = await installation()();
      await editionDuProprietaire(m);
      const file = new FileConflits();
      await tirer(m, file, recu('o1', 'Pain de mie', 2));
      await tirer(m, file, suppression('o2', 'x'));
      const [item] = file.lire();
      expect(file.lire()).toHaveLength(1);
      expect([item?.local.libelle, item?.suppression?.deleted_by]).toEqual(['Pain du matin', 'ben']);
      expect(cotes(await offertsAuDemarrage(m))).toEqual([['wifi', 'x', 'Pain du matin', undefined]]);

      await resoudreConflit(m, item!, choix, 'maman');
      expect((await m.lire<Fiche>(BUDGET, 'x'))?.libelle).toBe(attendu);
      expect((await lireTombstones(m)).map((t) => t.id)).toEqual(tombstones);
      expect(cotes(await offertsAuDemarrage(m))).toEqual([]);
    },
  );

  it("stays out of the devices' snapshot, and a restore of its table drops it", async () => {
    const m = await installation()();
    await editionDuProprietaire(m);
    await tirer(m, new FileConflits(), recu('o1', 'Pain de mie', 2));
    const instantane = await construireInstantane(m);
    expect(instantane).toContain('Pain de mie');
    expect(instantane).not.toContain('Pain du matin');
    expect(cotes(await offertsAuDemarrage(m))).toHaveLength(1);

    await restaurerBase(m, { [BUDGET]: [{ id: 'y', libelle: 'Riz', version_enregistrement: 1 }] }, 'maman');
    expect(cotes(await offertsAuDemarrage(m))).toEqual([]);
  });
});
