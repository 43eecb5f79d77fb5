// What both list tables share: their props, the row gestures, the check boxes and the blank
// space standing for rows that are not drawn.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { DefinitionModule, EtatListe, Fiche } from '../../core';
import type { AlignementTable } from '../../documents/useDocumentsModule';
import type { MemoireLargeurs } from './largeursTable';

export interface PropsTable {
  module: DefinitionModule;
  affichees: readonly Fiche[];
  /** Every loaded record: the columns are sized for all of them. */
  chargees: readonly Fiche[];
  /** What the column sizing already measured while this module is open. */
  memoireLargeurs?: MemoireLargeurs;
  etat: EtatListe;
  selection: ReadonlySet<string>;
  devise: string;
  peutEcrire: boolean;
  trier(cle: string): void;
  basculer(id: string): void;
  toutBasculer(): void;
  ouvrir(fiche: Fiche): void;
  modifier(fiche: Fiche): void;
  alignement?: AlignementTable;
  /** Only the newest records are drawn yet: whole-list actions and totals wait for the rest. */
  partiel?: boolean;
}

export function CaseTout({
  selection,
  affichees,
  toutBasculer,
  partiel,
}: Pick<PropsTable, 'selection' | 'affichees' | 'toutBasculer' | 'partiel'>) {
  return (
    <th class="korvel-cellule-case">
      <input
        type="checkbox"
        aria-label="Tout sélectionner"
        data-testid="tout-selectionner"
        checked={affichees.length > 0 && selection.size === affichees.length}
        disabled={partiel}
        onChange={toutBasculer}
      />
    </th>
  );
}

/** Blank space standing for the rows that are not drawn. */
export function Espace({ hauteur }: { hauteur: number }) {
  return hauteur > 0 ? <tr class="korvel-espace" style={{ height: `${hauteur}px` }} aria-hidden="true" /> : null;
}

export function CaseLigne({
  fiche,
  nom,
  selectionnee,
  gestes,
  lignes = 1,
}: {
  fiche: Fiche;
  nom: string;
  selectionnee: boolean;
  gestes: Gestes;
  /** Table rows the record takes (a compact row with its description line under it). */
  lignes?: number;
}) {
  return (
    <td class="korvel-cellule-case" rowSpan={lignes > 1 ? lignes : undefined}>
      <input
        type="checkbox"
        aria-label={`Sélectionner ${nom || fiche.id}`}
        checked={selectionnee}
        onChange={() => gestes.basculer(fiche.id)}
      />
    </td>
  );
}

/**
 * What a row may do, through one object that lives as long as its table and always calls the
 * latest props: rows then keep equal props from one drawing to the next, and a row whose record
 * and selection did not change is not drawn again (a keystroke that keeps the same first rows
 * draws none).
 */
export interface Gestes {
  ouvrir(fiche: Fiche): void;
  modifier(fiche: Fiche): void;
  basculer(id: string): void;
  actions(fiche: Fiche): void;
  /** The kind of pointer of the last press on a cell: a touch opens the sheet at once. */
  pointeur: string;
  /** A mouse press waits for a possible second one (alignment) before it opens the sheet. */
  ouvertureDifferee: number | undefined;
}

export function useGestes(props: PropsTable & { actions?(fiche: Fiche): void }): Gestes {
  const courantes = useRef(props);
  courantes.current = props;
  const [gestes] = useState<Gestes>(() => ({
    ouvrir: (f) => courantes.current.ouvrir(f),
    modifier: (f) => courantes.current.modifier(f),
    basculer: (id) => courantes.current.basculer(id),
    actions: (f) => courantes.current.actions?.(f),
    pointeur: '',
    ouvertureDifferee: undefined,
  }));
  useEffect(() => () => window.clearTimeout(gestes.ouvertureDifferee), []);
  return gestes;
}
