// Shapes shared by the catalogue, the store and the list logic. Keys are the stored property
// names, so they stay French snake case.

export type TypeChamp = 'texte' | 'textarea' | 'select' | 'statut' | 'date' | 'montant' | 'entier' | 'calcule';

export type SensTri = 'asc' | 'desc';

/** Values of a record being edited, imported or received: any named values. */
export type Valeurs = Record<string, unknown>;

/** Fields every stored module record carries besides its module's own fields. */
export interface ChampsCommuns {
  id: string;
  op_uuid: string;
  version_enregistrement: number;
  cree_le: string;
  modifie_le: string;
  est_exemple: boolean;
  /** Absent on records that came from elsewhere; read as false. */
  est_formation?: boolean;
}

export type Fiche = ChampsCommuns & Valeurs;

/** Produces the default of a new record's field; receives the instant so callers agree on "now". */
export type Generateur = (maintenant: Date) => string;

/** Computes a `calcule` field from the other fields of the same record. */
export type Formule = (valeurs: Valeurs) => number;

export interface DefinitionChamp {
  readonly cle: string;
  readonly libelle: string;
  readonly type: TypeChamp;
  readonly obligatoire?: boolean;
  readonly court?: boolean;
  readonly options?: readonly string[];
  readonly auto?: Generateur;
  readonly calcule?: Formule;
}

export interface DefinitionIndicateur {
  readonly libelle: string;
  readonly estMontant?: boolean;
  /** The indicator's value over a list of records: the sum of `parFiche` over them. */
  readonly formule: (fiches: readonly Valeurs[]) => number;
  /** One record's share of the value, so that a list can keep it per record. */
  readonly parFiche: (fiche: Valeurs) => number;
}

export interface DefinitionDocument {
  readonly id: string;
  readonly nom: string;
  readonly format: 'A4';
  readonly signable: true;
}

/** The line a phone row shows under its cells: a field's text, and the field whose value gives the amount's direction. */
export interface LigneTelephone {
  readonly description: string;
  readonly sens?: string;
}

/** Which fields a pasted Mobile Money message fills in a new record, and the categories it takes. */
export interface CaptureSms {
  readonly date: string;
  readonly sens: string;
  readonly montant: string;
  readonly canal: string;
  readonly motif: string;
  readonly categorie: string;
  readonly notes: string;
  readonly categories: { readonly entree: string; readonly sortie: string; readonly frais: string };
}

export interface DefinitionModule {
  readonly id: string;
  readonly nom: string;
  readonly nomCourt: string;
  readonly icone: string;
  readonly table: string;
  readonly objetCentral: string;
  readonly champs: readonly DefinitionChamp[];
  readonly colonnes: readonly string[];
  readonly triDefaut: { readonly colonne: string; readonly sens: SensTri };
  readonly indicateurs: readonly DefinitionIndicateur[];
  readonly documents: readonly DefinitionDocument[];
  readonly parametres: readonly never[];
  readonly exemples: readonly Valeurs[];
  /** Present: an entry may repeat each month, on a day that starts as that of its `champDate`. */
  readonly repetitionMensuelle?: { readonly champDate: string };
  /** Absent: the module's records take no payments. */
  readonly versement?: DefinitionVersement;
  readonly ligneTelephone?: LigneTelephone;
  /** Offered only to modules that name it. */
  readonly captureSms?: CaptureSms;
}

export type SensBudget = 'Entrée' | 'Sortie';

/** What a payment against one of the module's records raises, sets and writes to the budget. */
export interface DefinitionVersement {
  /** The amount already paid, raised by each payment. */
  readonly champVerse: string;
  /** The computed amount still left once the payment counted. */
  readonly champReste: string;
  /** A payment may not go past what is left (a debt, a credit); a savings goal may be passed. */
  readonly plafonne: boolean;
  /** Set while something is left after a payment. */
  readonly statutPartiel?: string;
  /** Set when nothing is left after a payment. */
  readonly statutSolde?: string;
  /** Direction of the household budget entry for this record. */
  readonly sensBudget: (fiche: Valeurs) => SensBudget;
  readonly categorieBudget: string;
  readonly champReference: string;
  /** The record's name or person, in the budget entry's description. */
  readonly champNom: string;
}

/** Trace of a deleted record. Tombstones received from another device keep any extra field. */
export interface Tombstone {
  table: string;
  id: string;
  deleted_at: string;
  deleted_by: string;
  [autre: string]: unknown;
}

export interface EntreeJournal {
  id: string;
  horodatage: string;
  utilisateur: string;
  action: string;
  cible: string;
  details: string;
  hash_precedent: string;
  hash_courant: string;
  /** Order of writing among entries of the same millisecond; not part of the digest. */
  sequence: number;
}

export interface ResultatVerification {
  intact: boolean;
  total: number;
  anomalieIndex?: number;
}
