// Entries and outflows of the last months as paired bars, in inline SVG. Each month is one
// button (pointer and keyboard) whose accessible name carries its figures.
import { formaterMontant, libelleMois, libelleMoisCourt, type CleMois, type MoisBudget } from '../../core';

interface Props {
  serie: readonly MoisBudget[];
  devise: string;
  ouvrirMois(mois: CleMois): void;
}

const L = 360;
const H = 170;
const HAUT = 14; // room for the scale's label
const BAS = 22; // room for the month names
const ZONE = H - HAUT - BAS;

/** 185 000 → "185 k", 1 250 000 → "1,3 M": the scale's only label. */
function abrege(n: number): string {
  if (n >= 1_000_000) return `${(n / 1_000_000).toLocaleString('fr-FR', { maximumFractionDigits: 1 })} M`;
  if (n >= 1_000) return `${Math.round(n / 1_000)} k`;
  return String(n);
}

export function GraphiqueMois({ serie, devise, ouvrirMois }: Props) {
  const max = Math.max(1, ...serie.flatMap((m) => [m.entrees, m.sorties]));
  const pas = L / serie.length;
  const barre = Math.min(22, pas * 0.32);
  const hauteur = (v: number) => (v <= 0 ? 0 : Math.max(2, (v / max) * ZONE));
  return (
    <svg
      class="korvel-graphique"
      viewBox={`0 0 ${L} ${H}`}
      role="group"
      aria-label="Entrées et sorties des six derniers mois"
      data-testid="graphique-mois"
    >
      <line class="korvel-graphique-grille" x1={0} x2={L} y1={HAUT} y2={HAUT} />
      <text class="korvel-graphique-echelle" x={2} y={HAUT - 4} aria-hidden="true">
        {abrege(max === 1 ? 0 : max)}
      </text>
      <line class="korvel-graphique-axe" x1={0} x2={L} y1={H - BAS} y2={H - BAS} />
      {/* Month names stand outside the buttons, whose names already say the month in full. */}
      {serie.map((m, i) => (
        <text
          key={m.mois}
          class="korvel-graphique-mois-nom"
          x={i * pas + pas / 2}
          y={H - 6}
          text-anchor="middle"
          aria-hidden="true"
        >
          {libelleMoisCourt(m.mois)}
        </text>
      ))}
      {serie.map((m, i) => {
        const x = i * pas + pas / 2;
        const he = hauteur(m.entrees);
        const hs = hauteur(m.sorties);
        const nom = `${libelleMois(m.mois)} : entrées ${formaterMontant(m.entrees, devise)}, sorties ${formaterMontant(m.sorties, devise)}. Ouvrir les opérations du mois`;
        return (
          <g
            key={m.mois}
            class="korvel-graphique-mois"
            role="button"
            // Lower case: SVG attributes keep their case, and only "tabindex" makes the group focusable.
            tabindex={0}
            aria-label={nom}
            data-testid={`mois-${m.mois}`}
            onClick={() => ouvrirMois(m.mois)}
            onKeyDown={(e) => {
              if (e.key === 'Enter' || e.key === ' ') {
                e.preventDefault();
                ouvrirMois(m.mois);
              }
            }}
          >
            <title>{nom}</title>
            <rect class="korvel-graphique-cible" x={i * pas + 2} y={0} width={pas - 4} height={H} rx={6} />
            <rect
              class="korvel-barre-entree"
              data-testid={`barre-entrees-${m.mois}`}
              data-valeur={m.entrees}
              x={x - barre - 1}
              y={H - BAS - he}
              width={barre}
              height={he}
              rx={3}
            />
            <rect
              class="korvel-barre-sortie"
              data-testid={`barre-sorties-${m.mois}`}
              data-valeur={m.sorties}
              x={x + 1}
              y={H - BAS - hs}
              width={barre}
              height={hs}
              rx={3}
            />
          </g>
        );
      })}
    </svg>
  );
}
