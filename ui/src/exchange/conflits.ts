// The queue of records changed on two devices, fed by package imports, by the network
// device's version conflicts and by the owner's pull cycle, and the settling of one item. The
// queue lives in memory: "Reporter" drops its items. A package item comes back only with the
// package; a network item's own side is kept in storage (the owner's store, the device's
// browser storage) and offered again at the next start.
import {
  ACTIONS_JOURNAL,
  TABLE_JOURNAL,
  TABLE_META,
  dateDuJour,
  fusionnerTombstonesDans,
  journaliser,
  lireConflitsGardes,
  maintenantIso,
  moduleParTable,
  nouvelUuid,
  oublierConflitGardeDans,
  retirerTombstoneDans,
  texteValeur,
  type Fiche,
  type Magasin,
  type Tombstone,
} from '../core';
import { versionDe, type ConflitSync, type SourceConflit } from './paquet';

type Abonne = () => void;

/** Ordered, in-memory; the dialog always shows the first item. */
export class FileConflits {
  private items: readonly ConflitSync[] = [];
  private readonly abonnes = new Set<Abonne>();
  private readonly auditeurs = new Set<(message: string) => void>();

  /** A settlement's message, for the team screen's message line. */
  annoncer(message: string): void {
    for (const a of this.auditeurs) a(message);
  }

  ecouterAnnonces(auditeur: (message: string) => void): () => void {
    this.auditeurs.add(auditeur);
    return () => this.auditeurs.delete(auditeur);
  }

  lire(): readonly ConflitSync[] {
    return this.items;
  }

  ajouter(nouveaux: readonly ConflitSync[]): void {
    if (nouveaux.length === 0) return;
    this.changer([...this.items, ...nouveaux]);
  }

  /**
   * Network items of the owner's: one per record. A newer one takes the place of the item of its
   * record (the dialog then shows the record as it now stands), others go at the end.
   */
  garder(nouveaux: readonly ConflitSync[]): void {
    if (nouveaux.length === 0) return;
    const items = [...this.items];
    for (const n of nouveaux) {
      const i = items.findIndex((c) => c.source === n.source && c.table === n.table && c.id === n.id);
      if (i < 0) items.push(n);
      else items[i] = n;
    }
    this.changer(items);
  }

  /** Removes the first item, if it is still `item` (a second press must not drop the next one). */
  retirerPremier(item: ConflitSync): void {
    if (this.items[0] === item) this.changer(this.items.slice(1));
  }

  vider(): void {
    if (this.items.length > 0) this.changer([]);
  }

  abonner(abonne: Abonne): () => void {
    this.abonnes.add(abonne);
    return () => this.abonnes.delete(abonne);
  }

  private changer(items: readonly ConflitSync[]): void {
    this.items = items;
    for (const a of this.abonnes) a();
  }
}

/** The application's one queue. */
export const fileConflits = new FileConflits();

/** The owner's network conflicts kept in the store, offered again (the frame opens: start, unlock). */
export async function proposerConflitsGardes(m: Magasin, file: FileConflits = fileConflits): Promise<number> {
  const gardes = await lireConflitsGardes(m);
  file.garder(gardes.map((c): ConflitSync => ({ ...c, source: 'wifi' })));
  return gardes.length;
}

/**
 * Settles an item that came from elsewhere than a package (the network device's client keeps or
 * drops its pending change); answers the message to show.
 */
export type Resolveur = (item: ConflitSync, choix: ChoixConflit) => Promise<string>;

const resolveurs = new Map<SourceConflit, Resolveur>();

export function enregistrerResolveur(source: Exclude<SourceConflit, 'paquet'>, resolveur: Resolveur): () => void {
  resolveurs.set(source, resolveur);
  return () => {
    if (resolveurs.get(source) === resolveur) resolveurs.delete(source);
  };
}

export function resolveurDe(source: SourceConflit): Resolveur | undefined {
  return resolveurs.get(source);
}

export type ChoixConflit = 'local' | 'distant';

export interface ResolutionConflit {
  /** The record as now stored; null when the other side's deletion was applied. */
  fiche: Fiche | null;
  message: string;
}

/**
 * Settles an item on this device: the chosen side, at one version above both, with a new
 * operation id, put in place of the record, and one journal entry, in one transaction. The
 * raised version makes the settled record win on the other device at the next exchange. A
 * network item's kept version goes in the same transaction.
 */
export async function resoudreConflit(
  m: Magasin,
  item: ConflitSync,
  choix: ChoixConflit,
  utilisateur: string,
): Promise<ResolutionConflit> {
  if (item.suppression && choix === 'distant') return appliquerSuppression(m, item, item.suppression, utilisateur);
  const version = Math.max(versionDe(item.local), versionDe(item.distant)) + 1;
  const choisie = choix === 'local' ? item.local : item.distant;
  const fiche: Fiche = {
    ...choisie,
    version_enregistrement: version,
    op_uuid: nouvelUuid(),
    modifie_le: maintenantIso(),
  };
  await m.transaction([item.table, TABLE_META, TABLE_JOURNAL], async (p) => {
    await p.mettre(item.table, fiche);
    // A deletion refused here: the record is back, its tombstone must not travel with it.
    if (item.suppression) await retirerTombstoneDans(p, item.table, item.id);
    if (item.source === 'wifi') await oublierConflitGardeDans(p, item);
    await journaliser(p, {
      utilisateur,
      action: choix === 'local' ? ACTIONS_JOURNAL.conflitResoluLocal : ACTIONS_JOURNAL.conflitResoluDistant,
      cible: `${item.table}:${item.id}`,
      details: `version=${version}`,
    });
  });
  return { fiche, message: messageResolution(item.id, choix) };
}

/** The other side's deletion, accepted: the record goes and its tombstone joins the list. */
async function appliquerSuppression(
  m: Magasin,
  item: ConflitSync,
  tombstone: Tombstone,
  utilisateur: string,
): Promise<ResolutionConflit> {
  await m.transaction([item.table, TABLE_META, TABLE_JOURNAL], async (p) => {
    await p.supprimer(item.table, item.id);
    await fusionnerTombstonesDans(p, [tombstone]);
    if (item.source === 'wifi') await oublierConflitGardeDans(p, item);
    await journaliser(p, {
      utilisateur,
      action: ACTIONS_JOURNAL.conflitResoluDistant,
      cible: `${item.table}:${item.id}`,
      details: 'suppression',
    });
  });
  return { fiche: null, message: `Conflit résolu sur ${item.id.slice(0, 10)} (suppression appliquée).` };
}

export function messageResolution(id: string, choix: ChoixConflit): string {
  const quoi = choix === 'local' ? 'version locale conservée' : 'version distante appliquée';
  return `Conflit résolu sur ${id.slice(0, 10)} (${quoi}).`;
}

/** Fields left out of the comparison table, but for those below when the two sides differ on them. */
export const CHAMPS_TECHNIQUES: ReadonlySet<string> = new Set([
  'id',
  'op_uuid',
  'cree_le',
  'modifie_le',
  'version_enregistrement',
  'est_exemple',
  'est_formation',
]);

/**
 * Technical fields that say what the record is: a side that made it an example (left out of the
 * figures, deleted by "Effacer les exemples") or a training record must not pass unseen.
 */
const CHAMPS_DE_NATURE: Readonly<Record<string, { libelle: string; texte(v: unknown): string | null }>> = {
  est_exemple: { libelle: "Fiche d'exemple", texte: (v) => (v === true ? 'Oui' : 'Non') },
  est_formation: { libelle: 'Fiche de formation', texte: (v) => (v === true ? 'Oui' : 'Non') },
  // Compared only when both sides have one: a record from elsewhere may come without it.
  cree_le: { libelle: 'Créée le', texte: (v) => (typeof v === 'string' && v !== '' ? v : null) },
};

export interface LigneComparaison {
  cle: string;
  libelle: string;
  local: string;
  distant: string;
  differente: boolean;
}

function texteCellule(v: unknown): string {
  if (v === undefined || v === null) return '—';
  if (typeof v === 'object') return JSON.stringify(v);
  return texteValeur(v);
}

/** Rows of the dialog: local fields in stored order, then fields found only on the other side. */
export function lignesComparaison(item: ConflitSync): LigneComparaison[] {
  const module = moduleParTable(item.table);
  const cles = [...Object.keys(item.local)];
  for (const cle of Object.keys(item.distant)) if (!(cle in item.local)) cles.push(cle);
  const lignes: LigneComparaison[] = [];
  for (const cle of cles) {
    const nature = CHAMPS_DE_NATURE[cle];
    if (nature) {
      const local = nature.texte(item.local[cle]);
      const distant = nature.texte(item.distant[cle]);
      if (local !== null && distant !== null && local !== distant)
        lignes.push({ cle, libelle: nature.libelle, local, distant, differente: true });
      continue;
    }
    if (CHAMPS_TECHNIQUES.has(cle)) continue;
    const local = texteCellule(item.local[cle]);
    const distant = texteCellule(item.distant[cle]);
    const libelle = module?.champs.find((c) => c.cle === cle)?.libelle ?? cle;
    lignes.push({ cle, libelle, local, distant, differente: local !== distant });
  }
  return lignes;
}

/** For a deletion met by a later edit here: what happened on each side and what each choice does. */
export function texteSuppression(item: ConflitSync): string | null {
  const t = item.suppression;
  if (!t) return null;
  const ms = typeof t.deleted_at === 'string' ? Date.parse(t.deleted_at) : NaN;
  const quand = Number.isFinite(ms) ? ` le ${dateDuJour(new Date(ms))}` : '';
  const qui = typeof t.deleted_by === 'string' && t.deleted_by !== '' ? ` par ${t.deleted_by.slice(0, 60)}` : '';
  return (
    `Supprimée sur l'autre appareil${quand}${qui}, puis modifiée ici : « Prendre la version distante » ` +
    'la supprime ici aussi, « Garder ma version locale » la conserve.'
  );
}

export function titreConflits(n: number): string {
  return `Conflit de synchronisation (${n} restant${n > 1 ? 's' : ''})`;
}

export function nomModuleDeTable(table: string): string {
  return moduleParTable(table)?.nom ?? table;
}

export function badgeSource(source: SourceConflit): string {
  return source === 'wifi' ? 'Conflit Wi-Fi (HTTP 409)' : 'Conflit paquet local (.json)';
}
