// Payments against a record (a repaid claim, a savings deposit, a credit instalment): the record's
// paid amount rises, its status moves on, a household budget entry is written if asked, and the
// payment is kept in its own table. What a payment raises and sets is the module definition's
// `versement`, never the screens'.
import { calculerChamps } from './calcul';
import { catalogueModules } from './catalogue';
import { messageNegatif, messageObligatoire } from './champs';
import { nouvelUuid } from './crypto';
import { cleTriDate, verifierDate } from './dates';
import { ficheSuivante } from './fiches';
import { maintenantIso } from './horloge';
import { ACTIONS_JOURNAL, type DemandeJournal, journaliserLot } from './journal';
import type { Magasin, Portee } from './magasin/magasin';
import { TABLE_JOURNAL, TABLE_META, TABLE_VERSEMENTS } from './magasin/schema';
import { moduleParTable } from './modules';
import { formaterMontant } from './nombres';
import type { DefinitionModule, DefinitionVersement, Fiche, SensBudget, Valeurs } from './types';
import { nombreOuZero, texteValeur } from './valeurs';

export interface Versement {
  id: string;
  table: string;
  fiche_id: string;
  /** JJ/MM/AAAA, as the form's dates. */
  date: string;
  montant: number;
  canal: string;
  saisi_par: string;
  /** The household budget entry written with it, or "" when none was. */
  entree_budget_id: string;
  op_uuid: string;
  cree_le: string;
  /** The record's version once the payment counted: orders payments of one record entered in the same millisecond. */
  version_fiche: number;
  /** A credit's instalment: the due date it paid (JJ/MM/AAAA). */
  echeance?: string;
  est_formation?: boolean;
}

export interface DemandeVersement {
  table: string;
  fiche_id: string;
  /** As typed or received: checked here. */
  montant: unknown;
  date: string;
  canal: string;
  inscrireBudget: boolean;
  /** Given by a device that queued the payment, so that receiving it again writes nothing. */
  id?: string;
  op_uuid?: string;
  /** A credit's instalment: the due date it pays, moved on with it (see mensualites.ts). */
  echeance?: string;
}

export interface ContexteVersement {
  utilisateur: string;
  formation?: boolean;
}

export type ResultatVersement =
  | {
      ok: true;
      versement: Versement;
      fiche: Fiche;
      entreeBudget: Fiche | null;
      /** The same payment was already stored: nothing was written. */
      deja: boolean;
      /**
       * Replaces the usual text, where the payment is not counted yet (sent to the host of a
       * joined device, or queued while it is out of reach): `fiche` is then the record as it was.
       */
      message?: string;
      /** With `message`: the payment's outcome once known (null when it is not known in time). */
      suite?: Promise<ResultatVersement | null>;
    }
  | { ok: false; message: string };

export const LIBELLE_MONTANT_VERSEMENT = 'Montant';
export const MESSAGE_VERSEMENT_FICHE_ABSENTE = "Cette fiche n'existe plus : le versement n'a pas été enregistré.";
export const MESSAGE_VERSEMENT_MODULE = 'Ce module ne prend pas de versement.';
export const MESSAGE_VERSEMENT_CANAL = 'Choisissez un canal de la liste.';
export const MESSAGE_VERSEMENT_TROP_GRAND = 'Le montant est trop grand.';

// Well above any household figure, and exact in a double.
const MONTANT_MAXIMUM = 1e12;

/**
 * A payment row the owner's store wrote (a device's request, as the host keeps it until the owner
 * has applied it, names nobody who entered it).
 */
export function estVersementApplique(v: Partial<Versement>): boolean {
  return typeof v.saisi_par === 'string' && v.saisi_par !== '';
}

export function messageDepassement(reste: number): string {
  return `Le versement dépasse le reste dû (${formaterMontant(reste)}).`;
}

const budget = catalogueModules[0] as DefinitionModule;

/** The household budget's channels, offered for a payment. */
export function canauxVersement(): readonly string[] {
  return budget.champs.find((c) => c.cle === 'mode_paiement')?.options ?? [];
}

export function regleVersement(table: string): { module: DefinitionModule; regle: DefinitionVersement } | undefined {
  const module = moduleParTable(table);
  return module?.versement ? { module, regle: module.versement } : undefined;
}

/** What is left on the record, as its computed field says. */
export function resteDu(module: DefinitionModule, regle: DefinitionVersement, fiche: Valeurs): number {
  return nombreOuZero(calculerChamps(module, fiche)[regle.champReste]);
}

/** The amount as a positive whole of FCFA, or the field's message. */
export function lireMontantVersement(brut: unknown): { ok: true; montant: number } | { ok: false; message: string } {
  const n = typeof brut === 'number' ? brut : typeof brut === 'string' && brut.trim() !== '' ? Number(brut) : NaN;
  if (!Number.isFinite(n) || n === 0) return { ok: false, message: messageObligatoire(LIBELLE_MONTANT_VERSEMENT) };
  if (n < 0) return { ok: false, message: messageNegatif(LIBELLE_MONTANT_VERSEMENT) };
  if (n > MONTANT_MAXIMUM) return { ok: false, message: MESSAGE_VERSEMENT_TROP_GRAND };
  return { ok: true, montant: n };
}

/**
 * The record after a payment of `montant` (computed fields and status following), or the refusal.
 * Pure: the store function and its tests share it.
 */
export function appliquerVersement(
  module: DefinitionModule,
  regle: DefinitionVersement,
  fiche: Valeurs,
  montant: number,
): { ok: true; valeurs: Valeurs } | { ok: false; message: string } {
  const reste = resteDu(module, regle, fiche);
  if (regle.plafonne && montant > reste) return { ok: false, message: messageDepassement(reste) };
  const valeurs = calculerChamps(module, {
    ...fiche,
    [regle.champVerse]: nombreOuZero(fiche[regle.champVerse]) + montant,
  });
  const solde = nombreOuZero(valeurs[regle.champReste]) <= 0;
  const statut = solde ? regle.statutSolde : regle.statutPartiel;
  if (statut) valeurs.statut = statut;
  return { ok: true, valeurs };
}

export function sensEntreeBudget(regle: DefinitionVersement, fiche: Valeurs): SensBudget {
  return regle.sensBudget(fiche);
}

/** The household budget entry a payment writes, before its id and marks. */
export function valeursEntreeBudget(
  regle: DefinitionVersement,
  fiche: Valeurs,
  v: { montant: number; date: string; canal: string },
  maintenant: Date = new Date(),
): Valeurs {
  const numero = budget.champs.find((c) => c.cle === 'numero_mvt')?.auto?.(maintenant) ?? '';
  return calculerChamps(budget, {
    numero_mvt: numero,
    date_operation: v.date,
    type_mouvement: sensEntreeBudget(regle, fiche),
    categorie: regle.categorieBudget,
    libelle_operation: `Versement — ${texteValeur(fiche[regle.champReference])} — ${texteValeur(fiche[regle.champNom])}`,
    montant_mvt: v.montant,
    mode_paiement: v.canal,
    statut: 'Validée',
    observations: '',
  });
}

/** Checks of the request that need no store: amount, date and channel. */
export function verifierDemande(
  demande: DemandeVersement,
): { ok: true; montant: number } | { ok: false; message: string } {
  const montant = lireMontantVersement(demande.montant);
  if (!montant.ok) return montant;
  const date = verifierDate(texteValeur(demande.date));
  if (!date.valide) return { ok: false, message: date.message };
  if (!canauxVersement().includes(demande.canal)) return { ok: false, message: MESSAGE_VERSEMENT_CANAL };
  return montant;
}

/**
 * The payment inside the caller's transaction, which covers the record's table, the budget's,
 * the payments', the journal and the meta table. Journal entries are added to `journal`.
 */
export async function enregistrerVersementDans(
  p: Portee,
  demande: DemandeVersement,
  contexte: ContexteVersement,
  journal: DemandeJournal[],
  maintenant: string = maintenantIso(),
): Promise<ResultatVersement> {
  const trouvee = regleVersement(demande.table);
  if (!trouvee) return { ok: false, message: MESSAGE_VERSEMENT_MODULE };
  const verifiee = verifierDemande(demande);
  if (!verifiee.ok) return verifiee;
  const { module, regle } = trouvee;
  const id = demande.id || nouvelUuid();

  const deja = await p.lire<Versement>(TABLE_VERSEMENTS, id);
  const stockee = await p.lire<Fiche>(demande.table, demande.fiche_id);
  if (deja) {
    if (!stockee) return { ok: false, message: MESSAGE_VERSEMENT_FICHE_ABSENTE };
    const entree = deja.entree_budget_id ? await p.lire<Fiche>(budget.table, deja.entree_budget_id) : undefined;
    return { ok: true, versement: deja, fiche: stockee, entreeBudget: entree ?? null, deja: true };
  }
  if (!stockee) return { ok: false, message: MESSAGE_VERSEMENT_FICHE_ABSENTE };

  const suite = appliquerVersement(module, regle, stockee, verifiee.montant);
  if (!suite.ok) return suite;

  const formation = contexte.formation === true;
  const fiche = ficheSuivante(stockee, suite.valeurs, {
    id: stockee.id,
    operation: nouvelUuid(),
    maintenant,
    formation: stockee.est_formation === true || formation,
  });
  await p.mettre(demande.table, fiche);

  let entreeBudget: Fiche | null = null;
  if (demande.inscrireBudget) {
    const valeurs = valeursEntreeBudget(regle, stockee, {
      montant: verifiee.montant,
      date: demande.date,
      canal: demande.canal,
    });
    entreeBudget = ficheSuivante(undefined, valeurs, {
      id: nouvelUuid(),
      operation: nouvelUuid(),
      maintenant,
      formation: fiche.est_formation === true,
    });
    await p.mettre(budget.table, entreeBudget);
  }

  const versement: Versement = {
    id,
    table: demande.table,
    fiche_id: stockee.id,
    date: demande.date,
    montant: verifiee.montant,
    canal: demande.canal,
    saisi_par: contexte.utilisateur,
    entree_budget_id: entreeBudget?.id ?? '',
    op_uuid: demande.op_uuid || nouvelUuid(),
    cree_le: maintenant,
    version_fiche: fiche.version_enregistrement,
    ...(demande.echeance ? { echeance: demande.echeance } : {}),
    ...(fiche.est_formation ? { est_formation: true } : {}),
  };
  await p.mettre(TABLE_VERSEMENTS, versement);

  if (!fiche.est_formation) {
    journal.push({
      utilisateur: contexte.utilisateur,
      action: ACTIONS_JOURNAL.modification,
      cible: `${demande.table}:${fiche.id}`,
      details: `version=${fiche.version_enregistrement}`,
    });
    if (entreeBudget) {
      journal.push({
        utilisateur: contexte.utilisateur,
        action: ACTIONS_JOURNAL.creation,
        cible: `${budget.table}:${entreeBudget.id}`,
        details: 'version=1',
      });
    }
    journal.push({
      utilisateur: contexte.utilisateur,
      action: ACTIONS_JOURNAL.creation,
      cible: `${TABLE_VERSEMENTS}:${id}`,
      details: `montant=${verifiee.montant}`,
    });
  }
  return { ok: true, versement, fiche, entreeBudget, deja: false };
}

/** Tables a payment against a record of `table` writes. */
export function tablesVersement(table: string): string[] {
  return [table, budget.table, TABLE_VERSEMENTS, TABLE_JOURNAL, TABLE_META];
}

// Returned from inside the transaction so that a refusal aborts it: nothing is written.
class Refus extends Error {
  constructor(readonly resultat: ResultatVersement) {
    super('refus');
  }
}

/**
 * Records a payment: the record, the budget entry (when asked), the payment row and the journal
 * entries in one transaction. A refusal is returned as a value and writes nothing.
 */
export async function enregistrerVersement(
  magasin: Magasin,
  demande: DemandeVersement,
  contexte: ContexteVersement,
): Promise<ResultatVersement> {
  try {
    return await magasin.transaction(tablesVersement(demande.table), async (p) => {
      const journal: DemandeJournal[] = [];
      const resultat = await enregistrerVersementDans(p, demande, contexte, journal);
      if (!resultat.ok) throw new Refus(resultat);
      if (journal.length > 0) await journaliserLot(p, journal);
      return resultat;
    });
  } catch (e) {
    if (e instanceof Refus) return e.resultat;
    throw e;
  }
}

/** A record's payments, newest first (payment date, then entry time, then the record's version). */
export async function lireVersements(magasin: Portee, table: string, ficheId: string): Promise<Versement[]> {
  const tous = await magasin.lireTout<Versement>(TABLE_VERSEMENTS);
  return trierVersements(tous.filter((v) => v.table === table && v.fiche_id === ficheId));
}

export function trierVersements(liste: readonly Versement[]): Versement[] {
  const version = (v: Versement) => String(Math.max(0, Math.trunc(nombreOuZero(v.version_fiche)))).padStart(16, '0');
  const cle = (v: Versement) => `${cleTriDate(texteValeur(v.date))}|${texteValeur(v.cree_le)}|${version(v)}`;
  return [...liste].sort((a, b) => (cle(a) < cle(b) ? 1 : cle(a) > cle(b) ? -1 : 0));
}
