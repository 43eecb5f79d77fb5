// Date entry: a masked JJ/MM/AAAA box that checks as the user types, with a calendar popover
// for picking by month and decade, and the platform's own picker behind "Système".
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import {
  dateDuJour,
  isoVersAffichage,
  masquerDateSaisie,
  segmentDate,
  verifierDate,
  verifierDateSaisie,
  MESSAGE_DATE_OBLIGATOIRE,
  NOMS_MOIS,
} from '../../core';
import { Dialogue } from '../../widgets/Dialogue';
import { Icone } from '../Icone';
import { useCadre } from '../contexte';
import { ANNEE_MAX, ANNEE_MIN, JOURS_SEMAINE, dateChoisie, grilleMois, jourDans, moisAffiche } from './calendrier';

interface Props {
  cle: string;
  libelle: string;
  valeur: string;
  obligatoire: boolean;
  /** The form's message from the last save attempt, shown when the control has none of its own. */
  erreurFormulaire?: string;
  /** Hint drawn between the box and its message, where every other field has it. */
  aide?: string;
  /** The box's id and test id, when not `champ-<cle>` (a dialog's own date). */
  idSaisie?: string;
  changer(valeur: string): void;
}

const DELAI_DOUBLE_TOUCHE_MS = 320;
const ANNEES = Array.from({ length: ANNEE_MAX - ANNEE_MIN + 1 }, (_, i) => ANNEE_MIN + i);

function messageApresSortie(valeur: string, obligatoire: boolean): string {
  if (valeur.trim() === '') return obligatoire ? MESSAGE_DATE_OBLIGATOIRE : '';
  const v = verifierDate(valeur);
  return v.valide ? '' : v.message;
}

export function SaisieDate({ cle, libelle, valeur, obligatoire, erreurFormulaire, aide, idSaisie, changer }: Props) {
  const { intercepterRetour } = useCadre();
  const [message, setMessage] = useState('');
  const [ouvert, setOuvert] = useState(false);
  const [vue, setVue] = useState(() => moisAffiche('', false, new Date()));
  const racine = useRef<HTMLDivElement>(null);
  const boite = useRef<HTMLInputElement>(null);
  const systeme = useRef<HTMLInputElement>(null);
  const derniereTouche = useRef(0);

  const fermer = () => setOuvert(false);

  // While open, the calendar takes Back first and closes on a press anywhere else, from the
  // frame it first shows in (a layout effect: an effect would only listen after that paint).
  useLayoutEffect(() => {
    if (!ouvert) return undefined;
    const dehors = (e: PointerEvent) => {
      if (racine.current && !racine.current.contains(e.target as Node)) setOuvert(false);
    };
    document.addEventListener('pointerdown', dehors);
    const retirer = intercepterRetour('calendrier', () => {
      setOuvert(false);
      return true;
    });
    return () => {
      document.removeEventListener('pointerdown', dehors);
      retirer();
    };
  }, [ouvert]);

  const saisir = (e: Event) => {
    const champ = e.currentTarget as HTMLInputElement;
    const masque = masquerDateSaisie(champ.value);
    if (champ.value !== masque) champ.value = masque;
    changer(masque);
    const v = verifierDateSaisie(masque, obligatoire);
    setMessage(v.valide ? '' : v.message);
  };

  const choisirSegment = () => {
    const champ = boite.current;
    if (!champ) return;
    const { debut, fin } = segmentDate(champ.selectionStart ?? 0);
    // After the browser's own word selection of the double click.
    window.setTimeout(() => champ.setSelectionRange(debut, Math.min(fin, champ.value.length)), 0);
  };

  const toucher = () => {
    const maintenant = Date.now();
    if (maintenant - derniereTouche.current <= DELAI_DOUBLE_TOUCHE_MS) choisirSegment();
    derniereTouche.current = maintenant;
  };

  const basculer = () => {
    if (!ouvert) setVue(moisAffiche(valeur, verifierDate(valeur).valide, new Date()));
    setOuvert(!ouvert);
  };

  const fixer = (texte: string) => {
    changer(texte);
    setMessage(messageApresSortie(texte, obligatoire));
    setOuvert(false);
  };

  const ouvrirSysteme = () => {
    const champ = systeme.current;
    if (!champ) return;
    // One calendar at a time: the platform's picker replaces ours.
    setOuvert(false);
    try {
      champ.showPicker();
    } catch {
      champ.click();
    }
  };

  const { blancs, jours } = grilleMois(vue.annee, vue.mois);
  const actif = verifierDate(valeur).valide ? jourDans(valeur, vue.annee, vue.mois) : 0;
  const affiche = message || erreurFormulaire || '';

  return (
    <div class="korvel-saisie-date" ref={racine}>
      <div class="korvel-saisie-date-ligne">
        <input
          ref={boite}
          id={idSaisie ?? `champ-${cle}`}
          data-testid={idSaisie ?? `champ-${cle}`}
          type="text"
          inputMode="numeric"
          maxLength={10}
          placeholder="JJ/MM/AAAA"
          autocomplete="off"
          value={valeur}
          aria-invalid={affiche !== ''}
          aria-describedby={affiche ? `erreur-date-${cle}` : undefined}
          onInput={saisir}
          onBlur={() => setMessage(messageApresSortie(valeur, obligatoire))}
          onDblClick={choisirSegment}
          onTouchEnd={toucher}
        />
        <button
          type="button"
          class="korvel-bouton-calendrier"
          data-testid={`calendrier-${cle}`}
          title="Choisir dans le calendrier (sélection directe année / décennie)"
          aria-label={`Ouvrir le calendrier pour ${libelle}`}
          aria-expanded={ouvert}
          onClick={basculer}
        >
          <Icone nom="calendrier" taille={18} />
        </button>
        <input
          ref={systeme}
          class="korvel-date-systeme"
          type="date"
          tabIndex={-1}
          aria-hidden="true"
          data-testid={`datepicker-${cle}`}
          onChange={(e) => {
            const iso = (e.currentTarget as HTMLInputElement).value;
            if (iso) fixer(isoVersAffichage(iso));
          }}
        />
      </div>
      {aide && <p class="korvel-champ-aide">{aide}</p>}
      {affiche && (
        <p class="korvel-champ-erreur" id={`erreur-date-${cle}`} data-testid={`erreur-date-${cle}`}>
          {affiche}
        </p>
      )}
      {ouvert && (
        // A popover: no veil, the focus stays where it was, and Escape closes it alone.
        <Dialogue
          voile={null}
          focus={false}
          classe="korvel-calendrier"
          nom={`Calendrier ${libelle}`}
          testid={`calendrier-popover-${cle}`}
          fermer={fermer}
        >
          <div class="korvel-calendrier-tete">
            <button
              type="button"
              title="Reculer de 10 ans"
              data-testid={`cal-decennie-moins-${cle}`}
              onClick={() => setVue((v) => ({ ...v, annee: Math.max(ANNEE_MIN, v.annee - 10) }))}
            >
              -10a
            </button>
            <select
              aria-label="Mois"
              data-testid={`cal-mois-${cle}`}
              value={String(vue.mois)}
              onChange={(e) => setVue((v) => ({ ...v, mois: Number((e.currentTarget as HTMLSelectElement).value) }))}
            >
              {NOMS_MOIS.map((m, i) => (
                <option key={m} value={String(i + 1)}>
                  {m}
                </option>
              ))}
            </select>
            <select
              aria-label="Année"
              data-testid={`cal-annee-${cle}`}
              value={String(vue.annee)}
              onChange={(e) => setVue((v) => ({ ...v, annee: Number((e.currentTarget as HTMLSelectElement).value) }))}
            >
              {ANNEES.map((a) => (
                <option key={a} value={String(a)}>
                  {a}
                </option>
              ))}
            </select>
            <button
              type="button"
              title="Avancer de 10 ans"
              data-testid={`cal-decennie-plus-${cle}`}
              onClick={() => setVue((v) => ({ ...v, annee: Math.min(ANNEE_MAX, v.annee + 10) }))}
            >
              +10a
            </button>
          </div>
          <div class="korvel-calendrier-grille">
            {JOURS_SEMAINE.map((j) => (
              <span key={j} class="korvel-calendrier-jour-semaine">
                {j}
              </span>
            ))}
            {Array.from({ length: blancs }, (_, i) => (
              <span key={`b${i}`} aria-hidden="true" />
            ))}
            {Array.from({ length: jours }, (_, i) => i + 1).map((j) => (
              <button
                type="button"
                key={j}
                class={j === actif ? 'actif' : ''}
                aria-pressed={j === actif}
                onClick={() => fixer(dateChoisie(vue.annee, vue.mois, j))}
              >
                {j}
              </button>
            ))}
          </div>
          <div class="korvel-calendrier-pied">
            <button
              type="button"
              onClick={() => {
                changer(dateDuJour());
                setMessage('');
                fermer();
              }}
            >
              Aujourd'hui
            </button>
            <button type="button" title="Sélecteur système" onClick={ouvrirSysteme}>
              Système
            </button>
            <button type="button" onClick={fermer}>
              Fermer
            </button>
          </div>
        </Dialogue>
      )}
    </div>
  );
}
