// Period filter of a dated list: all, this month, last month, or one month that holds records.
import { useMemo } from 'preact/hooks';
import {
  type Fiche,
  libelleMois,
  moisPresents,
  PERIODE_MOIS_COURANT,
  PERIODE_MOIS_DERNIER,
  PERIODE_TOUS,
  type Periode,
} from '../../core';
import './filtrePeriode.css';

interface Props {
  moduleId: string;
  fiches: readonly Fiche[];
  cleDate: string;
  periode: Periode;
  changer(periode: Periode): void;
}

export function FiltrePeriode({ moduleId, fiches, cleDate, periode, changer }: Props) {
  const mois = useMemo(() => moisPresents(fiches, cleDate), [fiches, cleDate]);
  const fixes = [PERIODE_TOUS, PERIODE_MOIS_COURANT, PERIODE_MOIS_DERNIER];
  // A month chosen from the home chart may hold no record: it is still offered while chosen.
  const choix = fixes.includes(periode) || mois.includes(periode) ? mois : [periode, ...mois];
  return (
    <select
      class="korvel-filtre korvel-filtre-periode"
      data-testid={`periode-${moduleId}`}
      aria-label="Filtrer par période"
      value={periode}
      onChange={(e) => changer((e.currentTarget as HTMLSelectElement).value)}
    >
      <option value={PERIODE_TOUS}>Tous</option>
      <option value={PERIODE_MOIS_COURANT}>Ce mois-ci</option>
      <option value={PERIODE_MOIS_DERNIER}>Mois dernier</option>
      {choix.length > 0 && (
        <optgroup label="Choisir un mois">
          {choix.map((m) => (
            <option key={m} value={m}>
              {libelleMois(m)}
            </option>
          ))}
        </optgroup>
      )}
    </select>
  );
}
