// "Répéter chaque mois" under a budget entry's fields: the entry becomes a rule the home proposes
// once a month, on the day chosen here (the entry's own day to start with).
import {
  CLE_RECURRENCE_JOUR,
  jourParDefaut,
  jourRecurrence,
  lireNombreSaisi,
  texteValeur,
  type DefinitionModule,
  type Valeurs,
} from '../../core';
import { useState } from 'preact/hooks';
import './recurrence.css';

interface Props {
  module: DefinitionModule;
  valeurs: Valeurs;
  erreur: string | undefined;
  changer(cle: string, valeur: unknown): void;
}

export function BlocRecurrence({ module, valeurs, erreur, changer }: Props) {
  const repetition = module.repetitionMensuelle;
  const brut = valeurs[CLE_RECURRENCE_JOUR];
  // Emptying the day to type another must not untick the box: it is ticked while a day is there
  // or the day's box has the focus, and an empty day left behind goes back to the default. Only
  // the focus is kept here, so the next record's form starts from its own values.
  const [saisie, setSaisie] = useState(false);
  if (!repetition) return null;
  const jourDefaut = () => jourParDefaut(valeurs[repetition.champDate]);
  const active = saisie || texteValeur(brut).trim() !== '';
  return (
    <div class="korvel-recurrence" data-testid="bloc-recurrence" role="group" aria-label="Répétition mensuelle">
      <label class="korvel-recurrence-case">
        <input
          type="checkbox"
          id="recurrence-active"
          data-testid="recurrence-active"
          checked={active}
          onChange={(e) => changer(CLE_RECURRENCE_JOUR, e.currentTarget.checked ? jourDefaut() : '')}
        />
        Répéter chaque mois
      </label>
      {active && (
        <div class="korvel-recurrence-jour">
          <label for="recurrence-jour">Jour du mois</label>
          <input
            id="recurrence-jour"
            data-testid="recurrence-jour"
            type="text"
            inputMode="numeric"
            maxLength={2}
            aria-invalid={erreur ? true : undefined}
            aria-describedby="aide-recurrence-jour"
            value={texteValeur(brut)}
            onInput={(e) => changer(CLE_RECURRENCE_JOUR, lireNombreSaisi(e.currentTarget.value))}
            onFocus={() => setSaisie(true)}
            onBlur={() => {
              setSaisie(false);
              if (texteValeur(brut).trim() === '') changer(CLE_RECURRENCE_JOUR, jourDefaut());
            }}
          />
          <p class="korvel-champ-aide" id="aide-recurrence-jour">
            {(jourRecurrence(brut) ?? 0) >= 29
              ? 'Un mois plus court le propose à son dernier jour.'
              : "Proposé à l'accueil chaque mois à partir de ce jour."}
          </p>
          {erreur && (
            <p class="korvel-champ-erreur" data-testid="erreur-recurrence_jour">
              {erreur}
            </p>
          )}
        </div>
      )}
    </div>
  );
}
