import { describe, expect, it } from 'vitest';
import {
  type EntreeJournal,
  type Fiche,
  type Magasin,
  type Portee,
  catalogueModules,
  enregistrerFiche,
  lireTombstones,
  schemaBase,
  supprimerFiches,
} from '../core';
import { magasinEssai } from '../core/magasin/magasinEssai';
import { FileConflits, lignesComparaison, resoudreConflit, titreConflits } from './conflits';
import {
  MESSAGE_PAQUET_INVALIDE,
  construirePaquet,
  fusionnerTable,
  importerPaquet,
  lirePaquet,
  messageImportPaquet,
  nomFichierPaquet,
  textePaquet,
  type ConflitSync,
} from './paquet';

const [B, E, , , D] = catalogueModules.map((m) => m.table) as [string, string, string, string, string];

const fiche = (id: string, version: number, extra: object = {}): Fiche => ({
  id,
  op_uuid: `op-${id}-${version}`,
  version_enregistrement: version,
  cree_le: '2026-11-28T09:14:05.123Z',
  modifie_le: `2026-11-28T10:00:0${version}.000Z`,
  est_exemple: false,
  libelle_operation: `Fiche ${id}`,
  montant_mvt: 1000,
  ...extra,
});

async function instantane(m: Magasin): Promise<Record<string, unknown[]>> {
  const tout: Record<string, unknown[]> = {};
  for (const t of schemaBase) tout[t.nom] = await m.lireTout(t.nom);
  return tout;
}

/** Exports `de` and imports the package into `vers`, through the file text. */
async function echanger(de: Magasin, vers: Magasin, utilisateur = 'ana') {
  const texte = textePaquet(await construirePaquet(de, 'PCL-0A1B2C3D', new Date().toISOString()));
  return importerPaquet(vers, lirePaquet(texte), utilisateur);
}

const journal = async (m: Magasin) =>
  (await m.lireTout<EntreeJournal>('journal'))
    .sort((a, b) => a.sequence - b.sequence)
    .map((e) => `${e.action} ${e.cible} ${e.details}`);

describe('fusionnerTable', () => {
  const locale = fiche('r', 3);
  it.each([
    ['unknown id is added', fiche('nouveau', 1), 'ajoutes'],
    ['higher version replaces', fiche('r', 4, { montant_mvt: 5 }), 'remplaces'],
    ['equal version, same content but op_uuid and modifie_le', { ...locale, op_uuid: 'x', modifie_le: 'y' }, null],
    ['equal version, one value differs', { ...locale, montant_mvt: 2000 }, 'conflits'],
    ['equal version, one more field', { ...locale, note: 'ajout' }, 'conflits'],
    ['lower version is ignored even when different', fiche('r', 2, { montant_mvt: 9 }), null],
  ])('%s', (_cas, recue, liste) => {
    const r = fusionnerTable([locale, fiche('autre', 1)], [recue], B);
    const attendu = { ajoutes: [], remplaces: [], conflits: [] } as Record<string, unknown[]>;
    if (liste === 'conflits')
      attendu.conflits = [{ table: B, id: 'r', local: locale, distant: recue, source: 'paquet' }];
    else if (liste) attendu[liste] = [recue];
    expect(r).toEqual(attendu);
  });

  it('counts a missing version as 1', () => {
    const sansVersion = { ...fiche('r', 1), version_enregistrement: undefined } as unknown as Fiche;
    expect(fusionnerTable([sansVersion], [fiche('r', 2)], B).remplaces).toHaveLength(1);
    expect(fusionnerTable([fiche('r', 2)], [sansVersion], B)).toEqual({ ajoutes: [], remplaces: [], conflits: [] });
  });
});

describe('export and import', () => {
  it('re-importing its own package gives 0 / 0 / 0 / 0; training records stay home, examples travel', async () => {
    const m = await magasinEssai();
    await m.mettreLot(B, [fiche('b1', 1), fiche('ex-module1-1', 1, { est_exemple: true })]);
    await m.mettre(E, fiche('f1', 1, { est_formation: true }));
    await supprimerFiches(m, D, ['d-parti'], 'ana');
    const instant = Date.UTC(2026, 0, 2, 3, 4, 5, 6);
    const paquet = await construirePaquet(m, 'PCL-0A1B2C3D', new Date(instant).toISOString());

    expect(nomFichierPaquet(instant)).toBe('sync-pcl-1767323045006.json');
    expect(Object.keys(paquet)).toEqual([
      'version_format',
      'appareil_emetteur',
      'genere_le',
      'tables',
      'tombstones',
      'versements',
    ]);
    expect(Object.keys(paquet.tables)).toEqual(catalogueModules.map((mod) => mod.table));
    expect(paquet.tables[B]!.map((f) => f.id)).toEqual(['b1', 'ex-module1-1']);
    expect(paquet.tables[E]).toEqual([]);
    expect(paquet.tombstones.map((t) => t.id)).toEqual(['d-parti']);
    expect(textePaquet(paquet)).toMatch(/^\{\n {2}"version_format": 1,\n {2}"appareil_emetteur": "PCL-0A1B2C3D",\n/);

    const avant = await instantane(m);
    const r = await importerPaquet(m, lirePaquet(textePaquet(paquet)), 'ana');
    expect(messageImportPaquet(r)).toBe(
      'Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.',
    );
    expect(await instantane(m)).toEqual(avant);
  });

  it('carries payments once: a known id stays as it is, training payments stay home', async () => {
    const versement = (id: string, montant: number, extra: object = {}) => ({
      id,
      table: D,
      fiche_id: 'd1',
      date: '02/01/2027',
      montant,
      canal: 'Espèces',
      saisi_par: 'awa',
      entree_budget_id: '',
      op_uuid: `op-${id}`,
      cree_le: '2027-01-02T08:00:00.000Z',
      version_fiche: 2,
      ...extra,
    });
    const a = await magasinEssai();
    const b = await magasinEssai();
    await a.mettre(D, fiche('d1', 3, { montant_verse: 35000 }));
    await a.mettreLot('versements', [
      versement('v1', 25000),
      versement('v2', 10000),
      versement('v-formation', 500, { est_formation: true }),
    ]);
    await b.mettre('versements', versement('v1', 99, { canal: 'Wave' }));

    const r = await echanger(a, b);
    expect(messageImportPaquet(r)).toBe(
      'Synchronisation : 1 ajouté(s), 0 mis à jour, 0 supprimé(s), 1 versement(s) ajouté(s), 0 conflit(s) à arbitrer.',
    );
    expect(await b.lireTout('versements')).toEqual([versement('v1', 99, { canal: 'Wave' }), versement('v2', 10000)]);
    const avant = await instantane(b);
    expect((await echanger(a, b)).versements).toBe(0);
    expect(await instantane(b)).toEqual(avant);
  });

  it('applies tombstones first, merges unknown tables without applying them, then adds and replaces', async () => {
    const a = await magasinEssai();
    const b = await magasinEssai();
    await b.mettreLot(B, [fiche('gardee', 1), fiche('changee', 1), fiche('supprimee', 1)]);
    await a.mettreLot(B, [fiche('changee', 2, { montant_mvt: 7 }), fiche('nouvelle', 1)]);
    await a.mettre('meta', {
      cle: 'tombstones_sync',
      valeur: [
        { table: B, id: 'supprimee', deleted_at: '2026-11-30T00:00:00.000Z', deleted_by: 'awa' },
        { table: 'comptes', id: 'c1', deleted_at: '2026-11-30T00:00:00.000Z', deleted_by: 'awa' },
      ],
    });
    await b.mettre('comptes', { id: 'c1', identifiant: 'ana', role: 'proprietaire' });

    const r = await echanger(a, b);
    expect([r.ajoutes, r.remplaces, r.supprimes, r.conflits.length]).toEqual([1, 1, 1, 0]);
    expect((await b.lireTout<Fiche>(B)).map((f) => [f.id, f.version_enregistrement, f.montant_mvt])).toEqual([
      ['changee', 2, 7],
      ['gardee', 1, 1000],
      ['nouvelle', 1, 1000],
    ]);
    expect(await b.lireTout('comptes')).toHaveLength(1);
    expect((await lireTombstones(b)).map((t) => `${t.table}|${t.id}`)).toEqual([`${B}|supprimee`, 'comptes|c1']);
    expect(await journal(b)).toEqual(['SYNC_TOMBSTONES sync_locale nb=1']);
  });

  it('settles an equal-version conflict locally, and the next package makes the other side replace', async () => {
    const a = await magasinEssai();
    const b = await magasinEssai();
    await enregistrerFiche(a, B, { id: 'r1', libelle_operation: 'Loyer', montant_mvt: 50000 }, 'ana');
    await echanger(a, b);
    // Each side edits the record once: both reach version 2 with different content.
    await enregistrerFiche(a, B, { id: 'r1', montant_mvt: 55000 }, 'ana');
    await enregistrerFiche(b, B, { id: 'r1', montant_mvt: 60000 }, 'awa');

    const r = await echanger(a, b, 'awa');
    expect(r.conflits).toHaveLength(1);
    const conflit = r.conflits[0]!;
    expect([conflit.local.montant_mvt, conflit.distant.montant_mvt]).toEqual([60000, 55000]);
    expect((await b.lire<Fiche>(B, 'r1'))?.montant_mvt).toBe(60000);

    const { fiche: reglee, message } = await resoudreConflit(b, conflit, 'local', 'awa');
    expect(message).toBe('Conflit résolu sur r1 (version locale conservée).');
    expect(reglee).toMatchObject({ montant_mvt: 60000, version_enregistrement: 3, cree_le: conflit.local.cree_le });
    expect(reglee?.op_uuid).not.toBe(conflit.local.op_uuid);
    expect(await b.lire(B, 'r1')).toEqual(reglee);
    expect((await journal(b)).at(-1)).toBe(`CONFLIT_RESOLU_LOCAL ${B}:r1 version=3`);

    const retour = await echanger(b, a);
    expect([retour.ajoutes, retour.remplaces, retour.conflits.length]).toEqual([0, 1, 0]);
    expect(await a.lire(B, 'r1')).toEqual(reglee);
  });

  it('takes the distant version at one above both, whatever the two versions', async () => {
    const m = await magasinEssai();
    const item: ConflitSync = {
      table: D,
      id: 'abcdefghijklmnop',
      local: fiche('abcdefghijklmnop', 4),
      distant: fiche('abcdefghijklmnop', 6, { montant_mvt: 1 }),
      source: 'paquet',
    };
    const r = await resoudreConflit(m, item, 'distant', 'ana');
    expect(r.message).toBe('Conflit résolu sur abcdefghij (version distante appliquée).');
    expect(await m.lire(D, item.id)).toMatchObject({ montant_mvt: 1, version_enregistrement: 7 });
    expect(await journal(m)).toEqual([`CONFLIT_RESOLU_DISTANT ${D}:abcdefghijklmnop version=7`]);
  });
});

describe('a deletion there, an edit here afterwards', () => {
  const SUPPRIME_LE = '2026-11-28T10:00:01.500Z';
  // fiche('r', 2) is edited at 10:00:02, after the deletion; fiche('r', 1) at 10:00:01, before it.
  async function deuxCotes() {
    const a = await magasinEssai();
    const b = await magasinEssai();
    await a.mettre('meta', {
      cle: 'tombstones_sync',
      valeur: ['r', 'avant'].map((id) => ({ table: B, id, deleted_at: SUPPRIME_LE, deleted_by: 'awa' })),
    });
    await b.mettreLot(B, [fiche('r', 2, { montant_mvt: 7500, est_exemple: true }), fiche('avant', 1)]);
    return { a, b };
  }

  it('keeps the record, offers it as a conflict and counts it; the older edit is deleted as before', async () => {
    const { a, b } = await deuxCotes();
    const r = await echanger(a, b, 'ana');
    expect(messageImportPaquet(r)).toBe(
      'Synchronisation : 0 ajouté(s), 0 mis à jour, 1 supprimé(s), 1 conflit(s) à arbitrer, ' +
        "dont 1 suppression(s) d'une fiche modifiée ici.",
    );
    expect(r.conflits).toEqual([
      {
        table: B,
        id: 'r',
        local: fiche('r', 2, { montant_mvt: 7500, est_exemple: true }),
        distant: expect.objectContaining({ id: 'r' }),
        source: 'paquet',
        suppression: { table: B, id: 'r', deleted_at: SUPPRIME_LE, deleted_by: 'awa' },
      },
    ]);
    expect((await b.lireTout<Fiche>(B)).map((f) => f.id)).toEqual(['r']);
    expect((await lireTombstones(b)).map((t) => t.id)).toEqual(['avant']);
    // The kept record's own fields show against an empty other side, and nothing else.
    expect(lignesComparaison(r.conflits[0]!).map((l) => [l.cle, l.local, l.distant, l.differente])).toEqual([
      ['libelle_operation', 'Fiche r', '—', true],
      ['montant_mvt', '7500', '—', true],
    ]);
  });

  it('taking the other side deletes it with its tombstone; keeping it raises it above the deletion', async () => {
    const { a, b } = await deuxCotes();
    const [item] = (await echanger(a, b)).conflits;
    const supprime = await resoudreConflit(b, item!, 'distant', 'ana');
    expect(supprime).toEqual({ fiche: null, message: 'Conflit résolu sur r (suppression appliquée).' });
    expect(await b.lire(B, 'r')).toBeUndefined();
    expect((await lireTombstones(b)).map((t) => [t.id, t.deleted_at])).toEqual([
      ['avant', SUPPRIME_LE],
      ['r', SUPPRIME_LE],
    ]);
    expect((await journal(b)).at(-1)).toBe(`CONFLIT_RESOLU_DISTANT ${B}:r suppression`);

    const autre = await deuxCotes();
    const [item2] = (await echanger(autre.a, autre.b)).conflits;
    const garde = await resoudreConflit(autre.b, item2!, 'local', 'ana');
    expect(garde.fiche).toMatchObject({ id: 'r', montant_mvt: 7500, version_enregistrement: 3 });
    expect((await journal(autre.b)).at(-1)).toBe(`CONFLIT_RESOLU_LOCAL ${B}:r version=3`);
    // The other side gets it back from the next package and drops its tombstone, which the kept
    // record outlives: the next exchange asks nothing again.
    const retour = await echanger(autre.b, autre.a);
    expect([retour.ajoutes, retour.conflits.length]).toEqual([1, 0]);
    expect(await autre.a.lire(B, 'r')).toEqual(garde.fiche);
    expect((await lireTombstones(autre.a)).map((t) => t.id)).toEqual(['avant']);
    expect((await echanger(autre.a, autre.b)).conflits).toEqual([]);
  });

  it('a package that carries the record beside its tombstone merges it as a record, not a deletion', async () => {
    const { b } = await deuxCotes();
    const texte = JSON.stringify({
      tables: { [B]: [fiche('r', 3, { montant_mvt: 1 })] },
      tombstones: [{ table: B, id: 'r', deleted_at: SUPPRIME_LE, deleted_by: 'awa' }],
    });
    const r = await importerPaquet(b, lirePaquet(texte), 'ana');
    expect([r.remplaces, r.supprimes, r.conflits.length, r.suppressionsContestees]).toEqual([1, 0, 0, 0]);
    expect(await b.lire(B, 'r')).toEqual(fiche('r', 3, { montant_mvt: 1 }));
  });
});

describe('hostile packages', () => {
  const autorise = JSON.stringify({ tables: { [B]: [fiche('ok', 1)] } });
  it.each([
    ['not JSON', '{"tables": {', MESSAGE_PAQUET_INVALIDE],
    ['a list', '[]', MESSAGE_PAQUET_INVALIDE],
    ['null', 'null', MESSAGE_PAQUET_INVALIDE],
    [
      'a lone surrogate in a record',
      JSON.stringify({ tables: { [B]: [fiche('ok', 1, { libelle_operation: 'Loyer \ud800' })] } }),
      "Fichier de synchronisation invalide. Un texte contient un caractère invalide (substitut UTF-16 isolé). Rien n'a été modifié.",
    ],
    [
      'a lone low surrogate in a field name',
      JSON.stringify({ tables: { [B]: [fiche('ok', 1, { ['note\udc00']: 'x' })] } }),
      "Fichier de synchronisation invalide. Un texte contient un caractère invalide (substitut UTF-16 isolé). Rien n'a été modifié.",
    ],
    [
      'a lone surrogate in a tombstone',
      JSON.stringify({ tombstones: [{ table: B, id: 'x\udbff', deleted_at: '', deleted_by: '' }] }),
      "Fichier de synchronisation invalide. Un texte contient un caractère invalide (substitut UTF-16 isolé). Rien n'a été modifié.",
    ],
    [
      'nesting deeper than the server reads, even under an ignored key',
      `{"tables":{},"extra":${'['.repeat(300)}${']'.repeat(300)}}`,
      "Fichier de synchronisation invalide. Le contenu est imbriqué sur plus de 256 niveaux. Rien n'a été modifié.",
    ],
    [
      'a nested value in a record',
      JSON.stringify({ tables: { [B]: [fiche('ok', 1), fiche('x', 1, { role: { admin: true } })] } }),
      "Fichier de synchronisation invalide. Une fiche contient une valeur imbriquée (fiche n° 2 de budget_depenses_perso). Rien n'a été modifié.",
    ],
    [
      'a record without id',
      JSON.stringify({ tables: { [B]: [{ libelle_operation: 'x' }] } }),
      "Fichier de synchronisation invalide. Une fiche sans identifiant valable (fiche n° 1 de budget_depenses_perso). Rien n'a été modifié.",
    ],
    [
      'a text version',
      JSON.stringify({ tables: { [B]: [fiche('x', 1, { version_enregistrement: '99' })] } }),
      "Fichier de synchronisation invalide. Une version d'enregistrement n'est pas un entier positif (fiche n° 1 de budget_depenses_perso). Rien n'a été modifié.",
    ],
    [
      'a repeated id',
      JSON.stringify({ tables: { [B]: [fiche('x', 1), fiche('x', 2)] } }),
      "Fichier de synchronisation invalide. La table budget_depenses_perso répète un identifiant. Rien n'a été modifié.",
    ],
    [
      'tombstones after a valid table that are not a list',
      JSON.stringify({ tables: { [B]: [fiche('ok', 1)] }, tombstones: { table: B } }),
      "Fichier de synchronisation invalide. La liste des suppressions est mal formée. Rien n'a été modifié.",
    ],
    [
      'a payment with a text amount',
      JSON.stringify({ versements: [{ id: 'v1', table: D, fiche_id: 'd1', montant: '5000' }] }),
      "Fichier de synchronisation invalide. Un versement n'a pas de montant positif (versement n° 1). Rien n'a été modifié.",
    ],
    [
      'a payment holding a nested value',
      JSON.stringify({ versements: [{ id: 'v1', table: D, fiche_id: 'd1', montant: 5, detail: { a: 1 } }] }),
      "Fichier de synchronisation invalide. Un versement contient une valeur imbriquée (versement n° 1). Rien n'a été modifié.",
    ],
    [
      'a payment id twice',
      JSON.stringify({
        versements: [
          { id: 'v1', table: D, fiche_id: 'd1', montant: 5 },
          { id: 'v1', table: D, fiche_id: 'd2', montant: 6 },
        ],
      }),
      "Fichier de synchronisation invalide. La table versements répète un identifiant. Rien n'a été modifié.",
    ],
    [
      'a tombstone without its id',
      JSON.stringify({ tombstones: [{ table: B, id: 'ok' }, { table: B }] }),
      "Fichier de synchronisation invalide. Une suppression reçue ne nomme pas sa table et sa fiche. Rien n'a été modifié.",
    ],
  ])('refuses %s before writing anything', async (_cas, texte, message) => {
    expect(() => lirePaquet(autorise)).not.toThrow();
    let refus: unknown;
    try {
      lirePaquet(texte);
    } catch (e) {
      refus = e;
    }
    expect(refus).toBeInstanceOf(Error);
    expect((refus as Error).message).toBe(message);
  });

  it('accepts what only looks odd: a surrogate pair, and a value as deep as the server reads', () => {
    const profond = (n: number) => `${'['.repeat(n)}${']'.repeat(n)}`;
    // Root object (1) and the extra key's lists (255): 256 levels in all.
    expect(() => lirePaquet(`{"extra":${profond(255)}}`)).not.toThrow();
    expect(() => lirePaquet(`{"extra":${profond(256)}}`)).toThrow('256 niveaux');
    const paire = JSON.stringify({ tables: { [B]: [fiche('ok', 1, { libelle_operation: 'Épargne 💰 \\ud800' })] } });
    expect(lirePaquet(paire).tables[0]?.fiches[0]?.libelle_operation).toBe('Épargne 💰 \\ud800');
  });

  it('reaches neither accounts, journal nor settings, and drops training records', async () => {
    const m = await magasinEssai();
    await m.mettre('comptes', { id: 'c1', identifiant: 'ana', role: 'proprietaire' });
    await m.mettre('parametres', { cle: 'structure', valeur: { nomOrganisme: 'Famille' } });
    const avant = await instantane(m);
    const texte = JSON.stringify({
      tables: {
        comptes: [{ id: 'c2', identifiant: 'intrus', role: 'proprietaire' }],
        parametres: [{ id: 'structure', cle: 'structure', valeur: 'x' }],
        journal: [{ id: 'j', action: 'FAUX' }],
        [B]: [fiche('r', 1, { champ_inconnu: 'gardé' }), fiche('f', 1, { est_formation: true })],
      },
      comptes: [{ id: 'c3' }],
    });
    const r = await importerPaquet(m, lirePaquet(texte), 'ana');
    expect([r.ajoutes, r.remplaces, r.supprimes]).toEqual([1, 0, 0]);
    const apres = await instantane(m);
    for (const t of ['comptes', 'parametres', 'journal', 'meta', 'formation']) expect(apres[t]).toEqual(avant[t]);
    expect(apres[B]).toEqual([fiche('r', 1, { champ_inconnu: 'gardé' })]);
  });

  it('treats JSON without tables and tombstones (a backup file) as an empty package', async () => {
    const m = await magasinEssai();
    const r = await importerPaquet(m, lirePaquet('{"version":1,"sel":[1],"donnees":[2]}'), 'ana');
    expect(messageImportPaquet(r)).toBe(
      'Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.',
    );
  });

  it('keeps the tombstone list at 2000 and changes nothing when a write fails midway', async () => {
    const m = await magasinEssai();
    await m.mettreLot(B, [fiche('a', 1), fiche('b', 1)]);
    await m.mettre('meta', {
      cle: 'tombstones_sync',
      valeur: Array.from({ length: 2000 }, (_, i) => ({ table: E, id: `v${i}`, deleted_at: '', deleted_by: '' })),
    });
    const avant = await instantane(m);
    const texte = JSON.stringify({
      tables: { [B]: [fiche('n', 1)], [D]: [fiche('d', 1)] },
      tombstones: [{ table: B, id: 'a', deleted_at: '', deleted_by: 'x' }],
    });
    let lots = 0;
    const panne: Magasin = {
      ...m,
      transaction: (tables, travail) =>
        m.transaction(tables, (p) =>
          travail({
            lire: p.lire.bind(p),
            mettre: p.mettre.bind(p),
            ajouter: p.ajouter.bind(p),
            supprimer: p.supprimer.bind(p),
            lireTout: p.lireTout.bind(p),
            dernierSelonIndex: p.dernierSelonIndex.bind(p),
            mettreLot: async (table, valeurs) => {
              // The second table's first write fails, after the tombstone and the first table.
              if (++lots === 3) throw new Error('disque plein');
              return p.mettreLot(table, valeurs);
            },
          } as Portee),
        ),
    };
    await expect(importerPaquet(panne, lirePaquet(texte), 'ana')).rejects.toThrow('disque plein');
    expect(await instantane(m)).toEqual(avant);

    const r = await importerPaquet(m, lirePaquet(texte), 'ana');
    expect([r.ajoutes, r.supprimes]).toEqual([2, 1]);
    const liste = await lireTombstones(m);
    expect(liste).toHaveLength(2000);
    expect(liste.at(-1)).toMatchObject({ table: B, id: 'a' });
  });
});

describe('conflict queue and comparison', () => {
  const item = (id: string): ConflitSync => ({
    table: B,
    id,
    local: fiche(id, 2, { note_libre: null }),
    distant: fiche(id, 2, { montant_mvt: 2500, autre: 'seulement distant' }),
    source: 'paquet',
  });

  it('keeps order, drops only the item settled, and a second press drops nothing more', () => {
    const file = new FileConflits();
    let avis = 0;
    file.abonner(() => avis++);
    const [x, y, z] = [item('x'), item('y'), item('z')];
    file.ajouter([x, y]);
    file.ajouter([z]);
    file.retirerPremier(x);
    file.retirerPremier(x);
    expect(file.lire()).toEqual([y, z]);
    file.vider();
    expect(file.lire()).toEqual([]);
    expect(avis).toBe(4);
    expect([titreConflits(1), titreConflits(3)]).toEqual([
      'Conflit de synchronisation (1 restant)',
      'Conflit de synchronisation (3 restants)',
    ]);
  });

  it('lists local fields then distant-only ones, with labels, dashes and differences', () => {
    const lignes = lignesComparaison(item('x'));
    expect(lignes.map((l) => [l.libelle, l.local, l.distant, l.differente])).toEqual([
      ['Motif / Description', 'Fiche x', 'Fiche x', false],
      ['Montant', '1000', '2500', true],
      ['note_libre', '—', '—', false],
      ['autre', '—', 'seulement distant', true],
    ]);
  });
});
