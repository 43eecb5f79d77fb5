// Settings screen. Only its display section lives here for now: form field sizes and example
// records. The identity, visuals, orientation and backup cards join it with their own work.

import { useState } from 'preact/hooks';
import { effacerExemples, genererExemples } from '../core';
import { Icone } from './Icone';
import { useCadre } from './contexte';
import { BORNES_ECART, BORNES_HAUTEUR, preferencesParDefaut } from './preferences';
import './ecrans.css';

export function EcranParametres() {
  const cadre = useCadre();
  const { preferences, profil, magasin, compte } = cadre;
  const [message, setMessage] = useState('');
  const [enCours, setEnCours] = useState(false);
  const compact = profil === 'compact';
  const unite = compact ? 'dp' : 'px';

  async function exemples(generer: boolean) {
    if (!magasin || enCours) return;
    setEnCours(true);
    try {
      if (generer) {
        const n = await genererExemples(magasin, compte.identifiant);
        setMessage(`${n} exemples créés.`);
      } else {
        const n = await effacerExemples(magasin, compte.identifiant);
        setMessage(`${n} exemples supprimés (vos fiches réelles sont préservées).`);
      }
      await cadre.rafraichirCompteurs();
    } catch (e) {
      setMessage(e instanceof Error ? e.message : String(e));
    } finally {
      setEnCours(false);
    }
  }

  const defaut = preferencesParDefaut(profil);

  return (
    <section class="korvel-ecran" data-testid="ecran-parametres">
      {message && (
        <div class="korvel-message" role="status" data-testid="message-parametres">
          <span>{message}</span>
          <button type="button" class="korvel-bouton korvel-bouton-secondaire" onClick={() => setMessage('')}>
            Fermer
          </button>
        </div>
      )}

      <section id="param-affichage" class="korvel-carte" data-testid="param-affichage">
        <h3 class="korvel-sous-titre">Affichage des formulaires, sauvegardes chiffrées et exemples</h3>
        <div class="korvel-reglages">
          <label class="korvel-curseur">
            <span>{`Hauteur (${preferences.hauteurChampPx} ${unite})`}</span>
            <input
              type="range"
              data-testid="slider-hauteur-champs"
              min={BORNES_HAUTEUR.min}
              max={BORNES_HAUTEUR.max}
              step={1}
              value={preferences.hauteurChampPx}
              onInput={(e) => cadre.changerPreferences(Number(e.currentTarget.value), preferences.espacementLibellePx)}
            />
          </label>
          <label class="korvel-curseur">
            <span>{`Écart libellé (${preferences.espacementLibellePx} ${unite})`}</span>
            <input
              type="range"
              data-testid="slider-espacement-libelle"
              min={BORNES_ECART.min}
              max={BORNES_ECART.max}
              step={1}
              value={preferences.espacementLibellePx}
              onInput={(e) => cadre.changerPreferences(preferences.hauteurChampPx, Number(e.currentTarget.value))}
            />
          </label>
        </div>

        <div class="korvel-apercu" data-testid="apercu-reglages-form">
          <p class="korvel-apercu-titre">Aperçu immédiat (mémorisé pour votre compte)</p>
          <label class="korvel-champ-apercu">
            <span>Exemple de libellé</span>
            <input
              type="text"
              readOnly
              value={
                compact
                  ? 'Saisie 40 dp / 2 dp — compacte et confortable'
                  : 'Saisie confortable 16 px — hauteur et espacement appliqués'
              }
            />
          </label>
        </div>

        <div class="korvel-rangee-boutons">
          <button
            type="button"
            class="korvel-bouton korvel-bouton-secondaire"
            data-testid="btn-reset-reglages-form"
            onClick={() => cadre.changerPreferences(defaut.hauteurChampPx, defaut.espacementLibellePx)}
          >
            {compact ? 'Rétablir par défaut (40 dp / 2 dp)' : 'Rétablir les valeurs par défaut'}
          </button>
          <button
            type="button"
            class="korvel-bouton korvel-bouton-secondaire"
            data-testid="btn-generer-exemples"
            disabled={enCours}
            onClick={() => exemples(true)}
          >
            <Icone nom="exemples" taille={18} />
            Générer des exemples
          </button>
          <button
            type="button"
            class="korvel-bouton korvel-bouton-danger"
            data-testid="btn-effacer-exemples"
            disabled={enCours}
            onClick={() => exemples(false)}
          >
            Effacer les exemples
          </button>
        </div>
      </section>
    </section>
  );
}
