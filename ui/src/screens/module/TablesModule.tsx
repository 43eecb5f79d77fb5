// The two list tables. Both draw only the rows near the visible part of the window; the
// selection, the header box and the totals work on every shown record.
import { memoise } from '../memoise';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import {
  calculerTotaux,
  champParCle,
  formaterMontant,
  texteValeur,
  type DefinitionModule,
  type EtatListe,
  type Fiche,
} from '../../core';
import {
  celluleADroite,
  colonnesCompactes,
  type ColonneCompacte,
  colonnesCompletes,
  enteteCompacte,
  enteteComplete,
  referenceFiche,
  texteCellule,
} from '../../presentation';
import { ID_ENTETE, PADDING_CSS, styleEffectif, type StyleEffectif } from '../../documents/alignement';
import type { AlignementTable } from '../../documents/useDocumentsModule';
import { BadgeStatut } from './BadgeStatut';
import { IconeCrayon } from './Icones';
import { useLargeursColonnes, type MemoireLargeurs } from './largeursTable';
import { useLignesVisibles } from './useLignesVisibles';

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

function styleAlignement(s: StyleEffectif) {
  return { textAlign: s.h, verticalAlign: s.v, padding: PADDING_CSS[s.pad] };
}

const RANGEMENT_FLEX = { left: 'flex-start', center: 'center', right: 'flex-end' } as const;

/** A header's sort button fills its cell, so the cell's padding and alignment are drawn inside it. */
function styleBoutonEntete(s: StyleEffectif) {
  return { textAlign: s.h, justifyContent: RANGEMENT_FLEX[s.h], padding: PADDING_CSS[s.pad] };
}

// Time for a second press to make a double click (alignment) before a single one opens the sheet.
const DELAI_DOUBLE_CLIC_MS = 300;

function CaseTout({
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
function Espace({ hauteur }: { hauteur: number }) {
  return hauteur > 0 ? <tr class="korvel-espace" style={{ height: `${hauteur}px` }} aria-hidden="true" /> : null;
}

function CaseLigne({
  fiche,
  nom,
  selectionnee,
  gestes,
}: {
  fiche: Fiche;
  nom: string;
  selectionnee: boolean;
  gestes: Gestes;
}) {
  return (
    <td class="korvel-cellule-case">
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
interface Gestes {
  ouvrir(fiche: Fiche): void;
  modifier(fiche: Fiche): void;
  basculer(id: string): void;
  actions(fiche: Fiche): void;
  /** The kind of pointer of the last press on a cell: a touch opens the sheet at once. */
  pointeur: string;
  /** A mouse press waits for a possible second one (alignment) before it opens the sheet. */
  ouvertureDifferee: number | undefined;
}

function useGestes(props: PropsTable & { actions?(fiche: Fiche): void }): Gestes {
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

// The table's frame had this width when last measured. A table drawn again (another module, back
// from a record) starts from it, so its first layout already has its column widths and is not
// done a second time once the width is read; the resize observer's first report confirms it
// after that layout instead of forcing one while the table is drawn.
let largeurConnue = 0;

/** The inner width of the element, followed through resizes. */
function useLargeurCadre() {
  const cadre = useRef<HTMLDivElement>(null);
  const [largeur, setLargeur] = useState(largeurConnue);
  useLayoutEffect(() => {
    const el = cadre.current;
    if (!el) return undefined;
    const mesurer = () => {
      largeurConnue = el.clientWidth;
      setLargeur(largeurConnue);
    };
    if (typeof ResizeObserver === 'undefined') {
      mesurer();
      return undefined;
    }
    // Its first report comes with the layout of the first frame, before that frame is painted:
    // measuring here would force a layout of the half-drawn page in the middle of the drawing.
    const obs = new ResizeObserver(mesurer);
    obs.observe(el);
    return () => obs.disconnect();
  }, []);
  return { cadre, largeur };
}

// Check box and action columns, as module.css sizes them.
const LARGEUR_CASE = 44;
const largeurActions = (peutEcrire: boolean) => (peutEcrire ? 132 : 90);

interface PropsLigneComplete {
  fiche: Fiche;
  selectionnee: boolean;
  module: DefinitionModule;
  cles: readonly string[];
  devise: string;
  peutEcrire: boolean;
  al: AlignementTable | undefined;
  gestes: Gestes;
}

/** One row of the full table, drawn again only when one of its props changes. */
const LigneComplete = memoise(function LigneComplete({
  fiche,
  selectionnee,
  module,
  cles,
  devise,
  peutEcrire,
  al,
  gestes,
}: PropsLigneComplete) {
  const premiere = cles[0] ? texteValeur(fiche[cles[0]]) : '';
  return (
    <tr data-ligne data-id={fiche.id} class={selectionnee ? 'selectionnee' : ''}>
      <CaseLigne fiche={fiche} nom={premiere} selectionnee={selectionnee} gestes={gestes} />
      {cles.map((cle, i) => {
        const champ = champParCle(module, cle);
        const texte = texteCellule(module, cle, fiche, devise);
        if (al) {
          const st = styleEffectif(al.reglages, fiche.id, cle, champ?.type ?? 'texte');
          const active = al.actif && al.cible?.idFiche === fiche.id && al.cible.cle === cle;
          // A press on a cell opens the sheet, where a cut value reads whole (touch users have no
          // tooltip). A mouse press waits for a possible second one: a double click targets alignment.
          return (
            <td
              key={cle}
              class={active ? 'cell-align-active' : 'korvel-cellule-ouvrable'}
              title={texte}
              style={styleAlignement(st)}
              data-cell-key={`${fiche.id}::${cle}`}
              data-align-h={st.h}
              data-align-v={st.v}
              data-align-pad={st.pad}
              onPointerDown={(e) => (gestes.pointeur = e.pointerType)}
              onClick={(e) => {
                window.clearTimeout(gestes.ouvertureDifferee);
                if (al.actif) al.cibler(fiche.id, cle);
                else if (gestes.pointeur === 'touch') gestes.ouvrir(fiche);
                else if (e.detail <= 1)
                  gestes.ouvertureDifferee = window.setTimeout(() => gestes.ouvrir(fiche), DELAI_DOUBLE_CLIC_MS);
              }}
              onDblClick={() => al.cibler(fiche.id, cle)}
            >
              {i === 0 && fiche.est_exemple === true && <span class="korvel-badge-exemple">EXEMPLE</span>}
              {champ?.type === 'statut' ? <BadgeStatut valeur={texte} /> : texte}
            </td>
          );
        }
        return (
          // A press on a cell opens the sheet, where a cut value reads whole on touch too.
          <td
            key={cle}
            class={`korvel-cellule-ouvrable${celluleADroite(module, cle) ? ' droite' : ''}`}
            title={texte}
            onClick={() => gestes.ouvrir(fiche)}
          >
            {i === 0 && fiche.est_exemple === true && <span class="korvel-badge-exemple">EXEMPLE</span>}
            {champ?.type === 'statut' ? <BadgeStatut valeur={texte} /> : texte}
          </td>
        );
      })}
      <td class="korvel-cellule-actions">
        <button type="button" class="korvel-bouton-ligne" onClick={() => gestes.ouvrir(fiche)}>
          Ouvrir
        </button>
        {peutEcrire && (
          <button
            type="button"
            class="korvel-bouton-ligne icone"
            data-testid={`modifier-ligne-${module.id}`}
            aria-label="Modifier"
            title="Modifier"
            onClick={() => gestes.modifier(fiche)}
          >
            <IconeCrayon />
          </button>
        )}
      </td>
    </tr>
  );
});

export function TableComplete(props: PropsTable) {
  const { module, affichees, etat, selection, devise } = props;
  const cles = useMemo(() => colonnesCompletes(module), [module]);
  const { corps, fenetrage } = useLignesVisibles(affichees.length, 45, 'complete', etat.scrollY);
  const { cadre, largeur } = useLargeurCadre();
  const autour = LARGEUR_CASE + largeurActions(props.peutEcrire);
  const reparti = useLargeursColonnes(module, cles, props.chargees, devise, largeur - autour, props.memoireLargeurs);
  // Sideways scrolling only when needed: a scrolling frame would stop the header from sticking.
  const defilant = reparti !== null && reparti.total > largeur - autour;
  const al = props.alignement;
  const gestes = useGestes(props);

  return (
    <div ref={cadre} class={`korvel-table-cadre${defilant ? ' defilant' : ''}`}>
      <table
        class={`korvel-table korvel-table-complete${al?.actif ? ' mode-alignement' : ''}`}
        data-testid={`liste-${module.id}`}
        style={defilant && reparti ? { minWidth: `${reparti.total + autour}px` } : undefined}
      >
        <colgroup>
          <col class="korvel-col-case" />
          {cles.map((cle, i) => {
            const l = reparti?.largeurs[i];
            return <col key={cle} style={l ? { width: `${l}px` } : undefined} />;
          })}
          <col class={props.peutEcrire ? 'korvel-col-actions' : 'korvel-col-actions etroite'} />
        </colgroup>
        <thead>
          <tr>
            <CaseTout {...props} />
            {cles.map((cle) => {
              const champ = champParCle(module, cle);
              const style = al ? styleEffectif(al.reglages, ID_ENTETE, cle, champ?.type ?? 'texte') : undefined;
              const active = al?.actif && al.cible?.idFiche === ID_ENTETE && al.cible.cle === cle;
              return (
                <th
                  key={cle}
                  scope="col"
                  class={active ? 'cell-align-active' : undefined}
                  data-col-key={cle}
                  style={style ? { textAlign: style.h, verticalAlign: style.v } : undefined}
                  title={
                    al?.actif ? 'Cliquer pour aligner cette colonne' : 'Cliquer pour trier (double-clic pour aligner)'
                  }
                  aria-sort={
                    etat.triColonne === cle ? (etat.triSens === 'asc' ? 'ascending' : 'descending') : undefined
                  }
                  onDblClick={al ? () => al.cibler(ID_ENTETE, cle) : undefined}
                >
                  <button
                    type="button"
                    class="korvel-entete-tri"
                    style={style ? styleBoutonEntete(style) : undefined}
                    disabled={props.partiel && !al?.actif}
                    onClick={() => (al?.actif ? al.cibler(ID_ENTETE, cle) : props.trier(cle))}
                  >
                    {enteteComplete(champ?.libelle ?? cle, cle, etat)}
                  </button>
                </th>
              );
            })}
            <th scope="col">Actions</th>
          </tr>
        </thead>
        <tbody ref={corps}>
          <Espace hauteur={fenetrage.avant} />
          {affichees.slice(fenetrage.debut, fenetrage.fin).map((fiche) => (
            <LigneComplete
              key={fiche.id}
              fiche={fiche}
              selectionnee={selection.has(fiche.id)}
              module={module}
              cles={cles}
              devise={devise}
              peutEcrire={props.peutEcrire}
              al={al}
              gestes={gestes}
            />
          ))}
          <Espace hauteur={fenetrage.apres} />
        </tbody>
      </table>
    </div>
  );
}

/** One row of the compact table, drawn again only when one of its props changes. */
const LigneCompacte = memoise(function LigneCompacte({
  fiche,
  selectionnee,
  module,
  colonnes,
  devise,
  gestes,
}: {
  fiche: Fiche;
  selectionnee: boolean;
  module: DefinitionModule;
  colonnes: readonly ColonneCompacte[];
  devise: string;
  gestes: Gestes;
}) {
  const reference = referenceFiche(fiche);
  return (
    <tr data-ligne data-id={fiche.id} class={selectionnee ? 'selectionnee' : ''}>
      <CaseLigne
        fiche={fiche}
        nom={texteValeur(fiche[colonnes[0]?.cle ?? 'id'])}
        selectionnee={selectionnee}
        gestes={gestes}
      />
      {colonnes.map((c, i) => {
        const texte = c.estMontant ? formaterMontant(fiche[c.cle] ?? 0, devise) : texteValeur(fiche[c.cle]);
        return (
          <td key={c.cle} class={`a-${c.align}`} title={texte} onClick={() => gestes.ouvrir(fiche)}>
            {i === 0 && fiche.est_exemple === true && <span class="korvel-badge-exemple petit">EX</span>}
            {c.type === 'statut' ? <BadgeStatut valeur={texte} petit /> : texte}
          </td>
        );
      })}
      <td class="korvel-cellule-menu">
        <button
          type="button"
          class="korvel-bouton-ligne icone"
          data-testid={`btn-actions-ligne-${module.id}`}
          aria-label={`Actions pour ${reference}`}
          onClick={() => gestes.actions(fiche)}
        >
          ⋮
        </button>
      </td>
    </tr>
  );
});

export function TableCompacte(props: PropsTable & { actions(fiche: Fiche): void }) {
  const { module, affichees, etat, selection, devise } = props;
  const colonnes = useMemo(() => colonnesCompactes(module), [module]);
  const totaux = useMemo(
    () =>
      calculerTotaux(
        affichees,
        colonnes.filter((c) => c.estMontant).map((c) => c.cle),
      ),
    [affichees, colonnes],
  );
  const { corps, fenetrage } = useLignesVisibles(affichees.length, 45, 'compacte', etat.scrollY);
  const gestes = useGestes(props);

  return (
    <div class="korvel-table-cadre">
      <table class="korvel-table korvel-table-compacte" data-testid={`liste-${module.id}`}>
        <colgroup>
          <col class="korvel-col-case" />
          {colonnes.map((c) => (
            <col key={c.cle} class={c.estMontant ? 'korvel-col-montant' : c.type === 'date' ? 'korvel-col-date' : ''} />
          ))}
          <col class="korvel-col-menu" />
        </colgroup>
        <thead>
          <tr>
            <CaseTout {...props} />
            {colonnes.map((c) => (
              <th key={c.cle} scope="col" class={`a-${c.align}`}>
                <button
                  type="button"
                  class="korvel-entete-tri"
                  disabled={props.partiel}
                  onClick={() => props.trier(c.cle)}
                >
                  {enteteCompacte(c.libelleCourt, c.cle, etat)}
                </button>
              </th>
            ))}
            <th scope="col" aria-label="Actions">
              ⋮
            </th>
          </tr>
        </thead>
        <tbody ref={corps}>
          <Espace hauteur={fenetrage.avant} />
          {affichees.slice(fenetrage.debut, fenetrage.fin).map((fiche) => (
            <LigneCompacte
              key={fiche.id}
              fiche={fiche}
              selectionnee={selection.has(fiche.id)}
              module={module}
              colonnes={colonnes}
              devise={devise}
              gestes={gestes}
            />
          ))}
          <Espace hauteur={fenetrage.apres} />
        </tbody>
        {totaux && !props.partiel && (
          <tfoot>
            <tr data-testid={`ligne-totaux-${module.id}`}>
              <td />
              {colonnes.map((c, i) => (
                <td key={c.cle} class={`a-${c.align}`}>
                  {i === 0 ? totaux.libelle : c.estMontant ? formaterMontant(totaux.sommes[c.cle] ?? 0, devise) : ''}
                </td>
              ))}
              <td />
            </tr>
          </tfoot>
        )}
      </table>
    </div>
  );
}

interface PropsFeuille {
  module: DefinitionModule;
  fiche: Fiche;
  peutEcrire: boolean;
  peutSupprimer: boolean;
  fermer(): void;
  ouvrir(): void;
  modifier(): void;
  supprimer(): void;
  consulter(): void;
  imprimer(): void;
}

/** The compact table's per-record actions, as a sheet rising from the bottom. */
export function FeuilleActions({
  module,
  fiche,
  peutEcrire,
  peutSupprimer,
  fermer,
  ouvrir,
  modifier,
  supprimer,
  consulter,
  imprimer,
}: PropsFeuille) {
  const reference = referenceFiche(fiche);
  const premiere = texteValeur(fiche[module.colonnes[0] ?? 'id']).trim();
  const puis = (action: () => void) => () => {
    fermer();
    action();
  };
  return (
    <div class="korvel-voile-feuille non-imprimable" onPointerDown={(e) => e.target === e.currentTarget && fermer()}>
      <div
        class="korvel-feuille"
        role="dialog"
        aria-modal="true"
        aria-label={`Actions — ${reference}`}
        data-testid={`menu-actions-ligne-${module.id}`}
      >
        <div class="korvel-feuille-barre">
          <button type="button" class="korvel-bouton-ligne" data-testid="btn-retour-actions-ligne" onClick={fermer}>
            Retour
          </button>
          <div class="korvel-feuille-titres">
            <strong class="korvel-feuille-titre" data-testid="titre-actions-ligne">
              {reference}
            </strong>
            {/* The reference is an id for most modules: the number the user knows goes under it. */}
            {premiere !== '' && premiere !== reference && (
              <span class="korvel-feuille-sous-titre" data-testid="sous-titre-actions-ligne">
                {premiere} · {module.objetCentral}
              </span>
            )}
          </div>
          <button type="button" class="korvel-bouton-ligne" data-testid="btn-fermer-actions-ligne" onClick={fermer}>
            Fermer
          </button>
        </div>
        <button
          type="button"
          class="korvel-feuille-action"
          data-testid={`action-ouvrir-${module.id}`}
          onClick={puis(ouvrir)}
        >
          Ouvrir la fiche détaillée
        </button>
        {peutEcrire && (
          <button
            type="button"
            class="korvel-feuille-action"
            data-testid={`modifier-ligne-${module.id}`}
            onClick={puis(modifier)}
          >
            Modifier l'enregistrement
          </button>
        )}
        <button
          type="button"
          class="korvel-feuille-action"
          data-testid={`action-pdf-ligne-${module.id}`}
          onClick={puis(consulter)}
        >
          Consulter / PDF A4 interne
        </button>
        <button
          type="button"
          class="korvel-feuille-action"
          data-testid={`action-imprimer-ligne-${module.id}`}
          onClick={puis(imprimer)}
        >
          Imprimer A4
        </button>
        {peutSupprimer && (
          <button
            type="button"
            class="korvel-feuille-action danger"
            data-testid={`action-supprimer-${module.id}`}
            onClick={puis(supprimer)}
          >
            Supprimer
          </button>
        )}
      </div>
    </div>
  );
}
