import { describe, expect, it } from 'vitest';
import type { ChangementHote, ResultatMutation, SourceHote } from '../../../access/reseau';
import { catalogueModules, type DefinitionModule, type Fiche, MESSAGE_ECHEANCE_DEJA_SAISIE } from '../../../core';
import { MESSAGE_VERSEMENT_REFUSE_HOTE, MESSAGE_VERSEMENT_TRANSMIS, versementsHote } from './versementsHote';

const dettes = catalogueModules[4] as DefinitionModule;
const credits = catalogueModules[3] as DefinitionModule;

const creance = (verse: number): Fiche =>
  ({
    id: 'd1',
    op_uuid: 'op-d1',
    version_enregistrement: verse > 0 ? 2 : 1,
    cree_le: '',
    modifie_le: '',
    est_exemple: false,
    numero_dossier: 'DOS-7',
    type_mouvement: 'Entrée — Créance (On me doit)',
    nom_tiers: 'Cousin Jules',
    montant_attendu: 50000,
    montant_verse: verse,
  }) as Fiche;

/** The host's copy as the device client holds it; `publier` is a refresh that brought `tables`. */
class HoteEssai implements SourceHote {
  tables: Record<string, Fiche[]> = { [dettes.table]: [creance(0)], versements: [] };
  envois: ChangementHote[] = [];
  reponse: ResultatMutation = { ok: true };
  private readonly ecouteurs = new Set<(t?: ReadonlySet<string>) => void>();
  fiches(table: string) {
    return this.tables[table] ?? [];
  }
  async envoyerMutation(c: ChangementHote) {
    this.envois.push(c);
    return this.reponse;
  }
  abonnerDonnees(e: (t?: ReadonlySet<string>) => void) {
    this.ecouteurs.add(e);
    return () => void this.ecouteurs.delete(e);
  }
  publier(tables: Record<string, Fiche[]>) {
    this.tables = { ...this.tables, ...tables };
    for (const e of [...this.ecouteurs]) e(new Set(Object.keys(tables)));
  }
}

const demande = (montant: number) => ({
  table: dettes.table,
  fiche_id: 'd1',
  montant,
  date: '02/01/2027',
  canal: 'Espèces',
  inscrireBudget: true,
});

describe("a payment on a joined device's sheet", () => {
  it('is refused at once above what is left, nothing sent', async () => {
    const hote = new HoteEssai();
    const r = await versementsHote(hote, dettes).verser(demande(50001));
    expect(r).toEqual({ ok: false, message: 'Le versement dépasse le reste dû (50 000 FCFA).' });
    expect(hote.envois).toEqual([]);
  });

  it("is sent as a change of its own, listed as waiting, then told as the owner's row came back", async () => {
    const hote = new HoteEssai();
    const source = versementsHote(hote, dettes);
    const r = await source.verser(demande(20000));
    expect(r).toMatchObject({ ok: true, message: MESSAGE_VERSEMENT_TRANSMIS, fiche: { montant_verse: 0 } });
    expect(hote.envois).toEqual([
      {
        type: 'upsert',
        table: 'versements',
        record: expect.objectContaining({ table: dettes.table, fiche_id: 'd1', montant: 20000, inscrire_budget: true }),
      },
    ]);
    const id = (hote.envois[0] as { record: Fiche }).record.id;
    // The host's copy with the request waiting, then with the owner's row and the raised record.
    const demandee = { ...(hote.envois[0] as { record: Fiche }).record, version_enregistrement: 1 };
    hote.publier({ versements: [demandee] });
    expect((await source.lire('d1')).map((v) => v.id)).toEqual([id]);
    const appliquee = { ...demandee, saisi_par: 'awa', version_fiche: 2, entree_budget_id: 'b1' };
    hote.publier({
      versements: [appliquee as Fiche],
      [dettes.table]: [creance(20000)],
      budget_depenses_perso: [{ id: 'b1' } as Fiche],
    });
    const fin = r.ok ? await r.suite : null;
    expect(fin).toMatchObject({
      ok: true,
      versement: { id, saisi_par: 'awa' },
      fiche: { montant_verse: 20000 },
      entreeBudget: { id: 'b1' },
    });
  });

  it.each([
    ['what is left fell meanwhile', creance(45000), 'Le versement dépasse le reste dû (5 000 FCFA).'],
    ['the owner gives no reason the device can see', creance(0), MESSAGE_VERSEMENT_REFUSE_HOTE],
  ])('says so when the owner refused it: %s', async (_cas, apres, message) => {
    const hote = new HoteEssai();
    const r = await versementsHote(hote, dettes).verser(demande(20000));
    hote.publier({ versements: [(hote.envois[0] as { record: Fiche }).record] });
    hote.publier({ versements: [], [dettes.table]: [apres] });
    expect(r.ok ? await r.suite : null).toEqual({ ok: false, message });
  });

  it("says the host's refusal, or that the payment waits on the device while the host is out of reach", async () => {
    const hote = new HoteEssai();
    hote.reponse = { ok: false, message: 'Rôle Lecteur : accès strictement en lecture seule.' };
    expect(await versementsHote(hote, dettes, 10).verser(demande(100))).toEqual({
      ok: false,
      message: 'Rôle Lecteur : accès strictement en lecture seule.',
    });
    hote.reponse = { ok: true, horsLigne: true, message: 'Hors ligne : opération mise en brouillon local.' };
    const r = await versementsHote(hote, dettes, 10).verser(demande(100));
    expect(r).toMatchObject({ ok: true, message: 'Hors ligne : opération mise en brouillon local.' });
    // Nothing came back in time: nothing more is told.
    expect(r.ok ? await r.suite : undefined).toBeNull();
  });

  it("names the due date a credit's instalment pays; one entered on the computer is refused, then or at once", async () => {
    const credit = (echeance: string) =>
      ({ ...creance(0), id: 'c1', date_prochaine: echeance, quantite: 10, prix_unitaire: 45000 }) as Fiche;
    const hote = new HoteEssai();
    hote.tables = { [credits.table]: [credit('10/04/2027')], versements: [] };
    const source = versementsHote(hote, credits);
    const mensualite = { ...demande(45000), table: credits.table, fiche_id: 'c1', echeance: '10/04/2027' };
    const r = await source.verser(mensualite);
    expect(hote.envois).toEqual([
      expect.objectContaining({ record: expect.objectContaining({ fiche_id: 'c1', echeance: '10/04/2027' }) }),
    ]);
    // The owner refused it: the host's copy shows the due date the computer's own entry moved.
    hote.publier({ versements: [(hote.envois[0] as { record: Fiche }).record] });
    hote.publier({ versements: [], [credits.table]: [credit('10/05/2027')] });
    expect(r.ok ? await r.suite : null).toEqual({ ok: false, message: MESSAGE_ECHEANCE_DEJA_SAISIE });
    expect(await source.verser(mensualite)).toEqual({ ok: false, message: MESSAGE_ECHEANCE_DEJA_SAISIE });
    expect(hote.envois).toHaveLength(1);
  });
});
