// The full table (wide screens): columns sized to their contents, alignment per cell, and only
// the rows near the visible part of the window drawn.
import { memoise } from '../memoise';
import { useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { champParCle, texteValeur, type DefinitionModule, type Fiche } from '../../core';
import { celluleADroite, colonnesCompletes, enteteComplete, texteCellule } from '../../presentation';
import { ID_ENTETE, PADDING_CSS, styleEffectif, type StyleEffectif } from '../../documents/alignement';
import type { AlignementTable } from '../../documents/useDocumentsModule';
import { BadgeStatut } from './BadgeStatut';
import { IconeCrayon } from './Icones';
import { useLargeursColonnes } from './largeursTable';
import { CaseLigne, CaseTout, Espace, useGestes, type Gestes, type PropsTable } from './lignesTable';
import { useLignesVisibles } from './useLignesVisibles';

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
