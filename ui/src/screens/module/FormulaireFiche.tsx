// The record form: one editor per field, laid out in rows by expected width, with computed
// fields shown as they change and the messages of the last save attempt under their fields.
import { useMemo, useRef } from 'preact/hooks';
import {
  CLE_RECURRENCE_JOUR,
  afficherNombreSaisi,
  estChampMontant,
  formaterMontant,
  lireNombreSaisi,
  texteValeur,
  type DefinitionChamp,
  type DefinitionModule,
} from '../../core';
import { disposerFormulaire, estCleTelephone, presentationChamp, type PresentationChamp } from '../../presentation';
import type { EtatFormulaire } from './etatModule';
import { BlocRecurrence } from './BlocRecurrence';
import { SaisieDate } from './SaisieDate';

interface Props {
  module: DefinitionModule;
  devise: string;
  formulaire: EtatFormulaire;
  telephone: boolean;
  /** Offered on a new record outside training mode. */
  entrainement: (() => void) | null;
  changerValeur(cle: string, valeur: unknown): void;
  enregistrer(): void;
  annuler(): void;
}

export function FormulaireFiche({
  module,
  devise,
  formulaire,
  telephone,
  entrainement,
  changerValeur,
  enregistrer,
  annuler,
}: Props) {
  const disposition = useMemo(() => disposerFormulaire(module.champs, devise), [module, devise]);
  const presentations = useMemo(() => module.champs.map((c) => presentationChamp(c, devise)), [module, devise]);
  const edition = formulaire.editionId !== null;

  return (
    <form
      class="korvel-formulaire"
      data-testid={`formulaire-${module.id}`}
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        enregistrer();
      }}
    >
      <div class="korvel-formulaire-tete">
        <h3>{`${edition ? 'Modifier' : 'Enregistrer'} — ${module.objetCentral}`}</h3>
        {entrainement && (
          <button
            type="button"
            class="korvel-bouton-secondaire korvel-bouton-petit"
            data-testid="btn-entrainement"
            onClick={entrainement}
          >
            S'entraîner sur ce formulaire
          </button>
        )}
      </div>
      <div class="korvel-formulaire-champs">
        {module.champs.map((champ, i) => {
          const place = disposition[i];
          const pres = presentations[i];
          if (!place || !pres) return null;
          return (
            <div
              key={champ.cle}
              class="korvel-champ"
              style={{ '--pct': `${place.pourcentage}%`, '--span': place.pourcentage }}
              data-cle={champ.cle}
              data-profil-largeur={place.profil}
              data-ratio-pct={place.pourcentage}
              data-ligne-form={place.ligneIndex}
              data-mob-col={place.colonneMobile}
            >
              <div class="korvel-champ-libelle">
                <label for={`champ-${champ.cle}`} title={pres.tooltip}>
                  {pres.label}
                  {champ.obligatoire && <span class="korvel-obligatoire"> *</span>}
                </label>
                <span class="korvel-aide-marque" title={pres.hint} aria-label={pres.hint}>
                  ?
                </span>
              </div>
              <div class="korvel-champ-corps">
                <Editeur
                  champ={champ}
                  pres={pres}
                  valeur={formulaire.valeurs[champ.cle]}
                  devise={devise}
                  erreur={formulaire.erreurs[champ.cle]}
                  aide={telephone ? undefined : pres.hint}
                  changer={(v) => changerValeur(champ.cle, v)}
                />
                {!telephone && champ.type !== 'date' && <p class="korvel-champ-aide">{pres.hint}</p>}
                {champ.type !== 'date' && formulaire.erreurs[champ.cle] && (
                  <p class="korvel-champ-erreur" data-testid={`erreur-${champ.cle}`}>
                    {formulaire.erreurs[champ.cle]}
                  </p>
                )}
              </div>
            </div>
          );
        })}
      </div>
      <BlocRecurrence
        module={module}
        valeurs={formulaire.valeurs}
        erreur={formulaire.erreurs[CLE_RECURRENCE_JOUR]}
        changer={changerValeur}
      />
      <div class="korvel-formulaire-actions">
        <button type="button" class="korvel-bouton-secondaire" onClick={annuler}>
          Annuler
        </button>
        <button type="submit" class="korvel-bouton-principal" data-testid="bouton-enregistrer">
          {edition ? 'Mettre à jour' : 'Enregistrer'}
        </button>
      </div>
    </form>
  );
}

interface PropsEditeur {
  champ: DefinitionChamp;
  pres: PresentationChamp;
  valeur: unknown;
  devise: string;
  erreur: string | undefined;
  /** The hint under the box; only the date control draws it itself. */
  aide: string | undefined;
  changer(valeur: unknown): void;
}

function Editeur({ champ, pres, valeur, devise, erreur, aide, changer }: PropsEditeur) {
  const id = `champ-${champ.cle}`;
  const commun = { id, 'data-testid': id, 'aria-invalid': erreur ? true : undefined };
  const texte = texteValeur(valeur);
  switch (champ.type) {
    case 'select':
    case 'statut':
      return (
        // The chosen option is drawn over the box on up to two lines: a narrow column would
        // otherwise cut it ("Bien durable (3–1").
        <div class="korvel-choix">
          <select {...commun} value={texte} onChange={(e) => changer((e.currentTarget as HTMLSelectElement).value)}>
            <option value="">Sélectionner...</option>
            {(champ.options ?? []).map((o) => (
              <option key={o} value={o}>
                {o}
              </option>
            ))}
          </select>
          <span class="korvel-choix-texte" aria-hidden="true">
            {texte || 'Sélectionner...'}
          </span>
        </div>
      );
    case 'textarea':
      return (
        <textarea
          {...commun}
          placeholder={pres.placeholder}
          value={texte}
          onInput={(e) => changer((e.currentTarget as HTMLTextAreaElement).value)}
        />
      );
    case 'calcule':
      return (
        <input
          {...commun}
          class="korvel-champ-calcule"
          type="text"
          readOnly
          tabIndex={-1}
          value={
            typeof valeur === 'number'
              ? estChampMontant(champ.cle, champ.type)
                ? formaterMontant(valeur, devise)
                : String(valeur)
              : texte
          }
        />
      );
    case 'date':
      return (
        <SaisieDate
          cle={champ.cle}
          libelle={champ.libelle}
          valeur={texte}
          obligatoire={champ.obligatoire === true}
          erreurFormulaire={erreur}
          aide={aide}
          changer={changer}
        />
      );
    case 'montant':
    case 'entier':
      return <ChampNombre commun={commun} placeholder={pres.placeholder} valeur={valeur} changer={changer} />;
    default:
      return estCleTelephone(champ.cle) ? (
        <input
          {...commun}
          type="tel"
          placeholder={pres.placeholder}
          value={texte}
          onInput={(e) => changer(e.currentTarget.value)}
        />
      ) : (
        <input
          {...commun}
          type="text"
          placeholder={pres.placeholder}
          value={texte}
          onInput={(e) => changer(e.currentTarget.value)}
        />
      );
  }
}

/**
 * Digits only: the box stores the parsed number and shows digit groups once left. The switch
 * between raw digits and groups is made on the element itself, without a render, so the
 * selection the browser makes on entering the box survives and typing replaces the amount.
 */
export function ChampNombre(props: {
  commun: Record<string, unknown>;
  placeholder: string;
  valeur: unknown;
  changer(v: unknown): void;
}) {
  const boite = useRef<HTMLInputElement>(null);
  const focalise =
    typeof document !== 'undefined' && boite.current !== null && document.activeElement === boite.current;
  return (
    <input
      {...props.commun}
      ref={boite}
      type="text"
      inputMode="numeric"
      placeholder={props.placeholder}
      value={afficherNombreSaisi(props.valeur, focalise)}
      onFocus={(e) => {
        // Replacing the text drops the selection: select the digits, as entering by Tab does.
        const champ = e.currentTarget as HTMLInputElement;
        const brut = afficherNombreSaisi(props.valeur, true);
        if (champ.value !== brut) {
          champ.value = brut;
          champ.select();
        }
      }}
      onBlur={(e) => {
        (e.currentTarget as HTMLInputElement).value = afficherNombreSaisi(props.valeur, false);
      }}
      onInput={(e) => {
        const champ = e.currentTarget as HTMLInputElement;
        const nombre = lireNombreSaisi(champ.value);
        const affiche = afficherNombreSaisi(nombre, true);
        if (champ.value !== affiche) champ.value = affiche;
        props.changer(nombre);
      }}
    />
  );
}
