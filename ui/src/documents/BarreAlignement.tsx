import './documents.css';
import './visualiseur.css';
import {
  ALIGNEMENTS_H,
  ALIGNEMENTS_V,
  DENSITES,
  ID_ENTETE,
  styleEffectif,
  type AlignH,
  type AlignV,
  type Densite,
  type Portee,
  type ReglagesAlignement,
  type StyleCellule,
} from './alignement';

export interface CibleAlignement {
  idFiche: string;
  cle: string;
}

const MOTS_H: Record<AlignH, string> = { left: 'Gauche', center: 'Centré', right: 'Droite' };
const MOTS_V: Record<AlignV, string> = { top: 'Haut', middle: 'Milieu', bottom: 'Bas' };
const MOTS_PAD: Record<Densite, string> = { compact: 'Compact', normal: 'Normal', confort: 'Confort' };

interface Props {
  reglages: ReglagesAlignement;
  cible: CibleAlignement | null;
  /** Target label, already resolved against the rows shown. */
  libelleCible: string;
  typeColonne: string;
  portee: Portee;
  choisirPortee(p: Portee): void;
  appliquer(choix: StyleCellule): void;
  reinitialiser(): void;
}

export function libelleCibleAlignement(
  cible: CibleAlignement | null,
  position: number,
  libelleColonne: string,
): string {
  if (!cible || (cible.idFiche !== ID_ENTETE && position < 0)) return 'Cliquez sur une cellule du tableau';
  return cible.idFiche === ID_ENTETE ? `En-tête · ${libelleColonne}` : `Ligne ${position + 1} · ${libelleColonne}`;
}

export function BarreAlignement(p: Props) {
  const effectif = p.cible
    ? styleEffectif(p.reglages, p.cible.idFiche, p.cible.cle, p.typeColonne)
    : { h: 'left', v: 'middle', pad: p.reglages.densiteGlobale };
  const bouton = (id: string, texte: string, actif: boolean, action: () => void, desactive = false) => (
    <button
      key={id}
      type="button"
      class={`doc-btn${actif ? ' actif' : ''}`}
      aria-pressed={actif}
      data-testid={id}
      disabled={desactive}
      onClick={action}
    >
      {texte}
    </button>
  );
  return (
    <div
      class="korvel-barre-alignement"
      role="toolbar"
      aria-label="Alignement et espacement des cellules du tableau"
      data-testid="barre-alignement-cellules"
    >
      <span class="korvel-align-cible" data-testid="align-cible-label">
        {p.libelleCible}
      </span>
      <div class="doc-groupe" role="group" aria-label="Portée">
        {bouton('align-portee-cellule', 'Cellule', p.portee === 'cellule', () => p.choisirPortee('cellule'))}
        {bouton('align-portee-colonne', 'Colonne', p.portee === 'colonne', () => p.choisirPortee('colonne'))}
      </div>
      <div class="doc-groupe" role="group" aria-label="Horizontal">
        {ALIGNEMENTS_H.map((h) =>
          bouton(`align-h-${h}`, MOTS_H[h], effectif.h === h, () => p.appliquer({ h }), !p.cible),
        )}
      </div>
      <div class="doc-groupe" role="group" aria-label="Vertical">
        {ALIGNEMENTS_V.map((v) =>
          bouton(`align-v-${v}`, MOTS_V[v], effectif.v === v, () => p.appliquer({ v }), !p.cible),
        )}
      </div>
      <div class="doc-groupe" role="group" aria-label="Marges">
        {DENSITES.map((d) => bouton(`align-pad-${d}`, MOTS_PAD[d], effectif.pad === d, () => p.appliquer({ pad: d })))}
      </div>
      {bouton('align-reset', 'Réinitialiser', false, p.reinitialiser)}
    </div>
  );
}
