// The record sheet: one stored record in full, with its version, status and actions.
import type { ComponentChildren } from 'preact';
import { useMemo } from 'preact/hooks';
import { estChampMontant, formaterMontant, texteValeur, type DefinitionModule, type Fiche } from '../../core';
import { BadgeStatut } from './BadgeStatut';
import { IconeCrayon, IconePoubelle } from './Icones';
import { presentationChamp, titreFiche } from '../../presentation';

interface Props {
  module: DefinitionModule;
  fiche: Fiche;
  devise: string;
  peutEcrire: boolean;
  peutSupprimer: boolean;
  supprimer(): void;
  modifier(): void;
  /** Shares the record summary on WhatsApp; offered to every role. */
  partager(): void;
  actionsDocuments?: ComponentChildren;
  /** "+ Versement", offered where the module takes payments and the role may write. */
  verser?(): void;
  /** The record's payments, under its fields. */
  historique?: ComponentChildren;
}

/** Values longer than this take both columns of the phone grid. */
const LONGUEUR_DEUX_COLONNES = 26;

export function FicheDetail({
  module,
  fiche,
  devise,
  peutEcrire,
  peutSupprimer,
  supprimer,
  modifier,
  partager,
  actionsDocuments,
  verser,
  historique,
}: Props) {
  const statut = texteValeur(fiche.statut);
  const lignes = useMemo(
    () =>
      module.champs.map((champ) => {
        const brut = fiche[champ.cle];
        const montant = estChampMontant(champ.cle, champ.type);
        const texte = montant ? formaterMontant(brut ?? 0, devise) : texteValeur(brut).trim();
        return { champ, texte: texte === '' ? '—' : texte, label: presentationChamp(champ, devise).label };
      }),
    [module, fiche, devise],
  );

  return (
    <article class="korvel-fiche" data-testid={`fiche-${module.id}`}>
      <header class="korvel-fiche-tete">
        <div>
          <h3>{titreFiche(module, fiche)}</h3>
          <p class="korvel-fiche-version">{`Version ${texteValeur(fiche.version_enregistrement)}`}</p>
        </div>
        <BadgeStatut valeur={statut} />
      </header>
      <dl class="korvel-fiche-grille">
        {lignes.map(({ champ, texte, label }) => (
          <div
            key={champ.cle}
            class={`korvel-fiche-champ${champ.type === 'textarea' || texte.length > LONGUEUR_DEUX_COLONNES ? ' large' : ''}`}
            data-cle={champ.cle}
          >
            <dt>{label}</dt>
            <dd>{champ.type === 'statut' && texte !== '—' ? <BadgeStatut valeur={texte} /> : texte}</dd>
          </div>
        ))}
      </dl>
      {historique}
      <div class="korvel-fiche-actions non-imprimable">
        {peutSupprimer && (
          <button
            type="button"
            class="korvel-bouton-danger"
            data-testid={`supprimer-fiche-${module.id}`}
            onClick={supprimer}
          >
            <IconePoubelle />
            Supprimer
          </button>
        )}
        {peutEcrire && (
          <button
            type="button"
            class="korvel-bouton-principal"
            data-testid={`modifier-fiche-${module.id}`}
            onClick={modifier}
          >
            <IconeCrayon />
            Modifier
          </button>
        )}
        {peutEcrire && verser && (
          <button
            type="button"
            class="korvel-bouton-principal"
            data-testid={`btn-versement-${module.id}`}
            onClick={verser}
          >
            + Versement
          </button>
        )}
        <button
          type="button"
          class="korvel-bouton-secondaire"
          data-testid={`whatsapp-fiche-${module.id}`}
          onClick={partager}
        >
          WhatsApp
        </button>
        {actionsDocuments}
      </div>
    </article>
  );
}
