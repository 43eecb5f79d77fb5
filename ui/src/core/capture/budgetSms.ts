// Read Mobile Money operations as new records of a module that names its capture fields: one
// record per operation, its fees as a record of their own, the operator's transaction id kept
// in the notes so that the same message pasted again is known.
import { validerFiche, valeursParDefaut } from '../champs';
import { formaterMontant } from '../nombres';
import type { CaptureSms, DefinitionModule, Valeurs } from '../types';
import { texteValeur } from '../valeurs';
import type { NatureSms, OperationSms } from './smsMobileMoney';

export interface AjoutSms {
  /** The new records, in the order of the operations. */
  lot: Valeurs[];
  ajoutees: number;
  /** Already stored, or twice in the same paste. */
  presentes: number;
  /** Read, but refused by the module's own checks. */
  refusees: number;
}

const MOTIFS: Readonly<Record<NatureSms, [avecTiers: string, sansTiers: string]>> = {
  recu: ['Reçu de', 'Argent reçu'],
  depot: ['Dépôt chez', "Dépôt d'espèces"],
  envoye: ['Envoi à', "Envoi d'argent"],
  paiement: ['Paiement à', 'Paiement marchand'],
  retrait: ['Retrait chez', "Retrait d'espèces"],
};

export function motifSms(op: OperationSms): string {
  const [avec, sans] = MOTIFS[op.nature];
  return op.tiers ? `${avec} ${op.tiers}` : sans;
}

const MOT = /[A-Za-z0-9][A-Za-z0-9._\-/]*[A-Za-z0-9]/g;

/** Every word of the stored notes that could be a transaction id, in capitals. */
export function transactionsConnues(fiches: readonly Valeurs[], cleNotes: string): Set<string> {
  const connues = new Set<string>();
  for (const f of fiches) for (const m of texteValeur(f[cleNotes]).matchAll(MOT)) connues.add(m[0].toUpperCase());
  return connues;
}

function notePrincipale(op: OperationSms): string {
  const quand = op.heure ? `${op.date} à ${op.heure}` : op.date;
  const frais = op.frais > 0 ? ` — frais de ${formaterMontant(op.frais)} en opération séparée` : '';
  return `SMS ${op.canal} du ${quand} — ID transaction : ${op.transaction}${frais}`;
}

function valeursSms(
  module: DefinitionModule,
  c: CaptureSms,
  instant: Date,
  champs: {
    sens: string;
    montant: number;
    canal: string;
    motif: string;
    categorie: string;
    notes: string;
    date: string;
  },
): Valeurs {
  return {
    ...valeursParDefaut(module, {}, instant),
    [c.date]: champs.date,
    [c.sens]: champs.sens,
    [c.montant]: champs.montant,
    [c.canal]: champs.canal,
    [c.motif]: champs.motif,
    [c.categorie]: champs.categorie,
    [c.notes]: champs.notes,
  };
}

/**
 * The records to add for `operations`, given the module's stored records. Each new record takes
 * its reference one millisecond after the previous one, so a batch never repeats one.
 */
export function preparerAjoutSms(
  module: DefinitionModule,
  operations: readonly OperationSms[],
  stockees: readonly Valeurs[],
  maintenant: Date,
): AjoutSms {
  const c = module.captureSms;
  if (!c) return { lot: [], ajoutees: 0, presentes: 0, refusees: operations.length };
  const connues = transactionsConnues(stockees, c.notes);
  const lot: Valeurs[] = [];
  let ajoutees = 0;
  let presentes = 0;
  let refusees = 0;
  let t = maintenant.getTime();
  for (const op of operations) {
    const cle = op.transaction.toUpperCase();
    if (connues.has(cle)) {
      presentes++;
      continue;
    }
    const motif = motifSms(op);
    const fiches = [
      valeursSms(module, c, new Date(t++), {
        date: op.date,
        sens: op.sens,
        montant: op.montant,
        canal: op.canal,
        motif,
        categorie: op.sens === 'Entrée' ? c.categories.entree : c.categories.sortie,
        notes: notePrincipale(op),
      }),
    ];
    if (op.frais > 0) {
      fiches.push(
        valeursSms(module, c, new Date(t++), {
          date: op.date,
          sens: 'Sortie',
          montant: op.frais,
          canal: op.canal,
          motif: `Frais ${op.canal} — ${motif}`,
          categorie: c.categories.frais,
          notes: `Frais de l'opération ${op.canal} — ID transaction : ${op.transaction}`,
        }),
      );
    }
    // A channel or category the module does not offer, or any other refusal, keeps the operation out whole.
    const canalOffert = module.champs.find((ch) => ch.cle === c.canal)?.options?.includes(op.canal) ?? false;
    if (!canalOffert || fiches.some((f) => Object.keys(validerFiche(module, f)).length > 0)) {
      refusees++;
      continue;
    }
    // Known only once kept: a refused message pasted twice is refused twice, not "already there".
    connues.add(cle);
    lot.push(...fiches);
    ajoutees++;
  }
  return { lot, ajoutees, presentes, refusees };
}

export function messageAjoutSms(ajoutees: number, presentes: number, nonReconnus: number): string {
  return `${ajoutees} opération(s) ajoutée(s), ${presentes} déjà présente(s), ${nonReconnus} message(s) non reconnu(s).`;
}
