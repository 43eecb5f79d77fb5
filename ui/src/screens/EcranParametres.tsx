// Settings screen: the document cards (identity, visuals, orientation), then form field sizes and
// example records. Owner only, and never on a device joined over the Wi-Fi.

import { useRef, useState } from 'preact/hooks';
import type { Structure } from '../access/structure';
import { effacerExemples, genererExemples } from '../core';
import { oublierBrouillon, reprendreBrouillon } from '../documents/reglages/brouillonStructure';
import { AncresParametres, CartesDocuments } from '../documents/reglages/CartesDocuments';
import { BoutonsSauvegarde } from '../exchange/DialogueSauvegarde';
import { ouvrirSauvegarde, preparerSauvegarde, restaurerSauvegardeOuverte } from '../exchange/sauvegarde';
import { Icone } from './Icone';
import { useCadre } from './contexte';
import { BORNES_ECART, BORNES_HAUTEUR, preferencesParDefaut } from './preferences';
import { useTache } from './tache';
import './ecrans.css';

interface PropsCurseur {
  testid: string;
  libelle: string;
  bornes: { min: number; max: number };
  valeur: number;
  changer(valeur: number): void;
}

function Curseur({ testid, libelle, bornes, valeur, changer }: PropsCurseur) {
  return (
    <label class="korvel-curseur">
      <span>{libelle}</span>
      <input
        type="range"
        data-testid={testid}
        min={bornes.min}
        max={bornes.max}
        step={1}
        value={valeur}
        onInput={(e) => changer(Number(e.currentTarget.value))}
      />
    </label>
  );
}

export function EcranParametres() {
  const cadre = useCadre();
  const { preferences, profil, magasin, compte } = cadre;
  const [message, setMessage] = useState('');
  const [enCours, lancer] = useTache(setMessage);
  const compact = profil === 'compact';
  const unite = compact ? 'dp' : 'px';
  const defaut = preferencesParDefaut(profil);
  const { hauteurChampPx: hauteur, espacementLibellePx: ecart } = preferences;
  // The settings as shown, unsaved edits included: what a backup carries.
  const brouillon = useRef<Structure | null>(null);
  // A restore brings new settings: the cards start again from them.
  const [restaurations, setRestaurations] = useState(0);

  async function enregistrerStructure(structure: Structure, texte: string): Promise<boolean> {
    const r = await cadre.remplacerStructure(structure, texte);
    setMessage(r.message);
    return r.ok;
  }

  const exemples = (generer: boolean) =>
    lancer(async () => {
      if (!magasin) return;
      if (generer) {
        const n = await genererExemples(magasin, compte.identifiant);
        setMessage(`${n} exemples créés.`);
      } else {
        const n = await effacerExemples(magasin, compte.identifiant);
        setMessage(`${n} exemples supprimés (vos fiches réelles sont préservées).`);
      }
      await cadre.rafraichirCompteurs();
    });

  return (
    <section class="korvel-ecran" data-testid="ecran-parametres">
      {cadre.largeur === 'telephone' && <AncresParametres />}
      {message && (
        <div class="korvel-message korvel-message-collant" role="status" data-testid="message-parametres">
          <span>{message}</span>
          <button type="button" class="korvel-bouton korvel-bouton-secondaire" onClick={() => setMessage('')}>
            Fermer
          </button>
        </div>
      )}

      <CartesDocuments
        key={restaurations}
        structure={cadre.structure}
        enregistrer={enregistrerStructure}
        afficherMessage={setMessage}
        surModification={(s) => (brouillon.current = s)}
      />

      <section id="param-affichage" class="korvel-carte" data-testid="param-affichage">
        <h3 class="korvel-sous-titre">Affichage des formulaires, sauvegardes chiffrées et exemples</h3>
        <div class="korvel-reglages">
          <Curseur
            testid="slider-hauteur-champs"
            libelle={`Hauteur (${hauteur} ${unite})`}
            bornes={BORNES_HAUTEUR}
            valeur={hauteur}
            changer={(v) => cadre.changerPreferences(v, ecart)}
          />
          <Curseur
            testid="slider-espacement-libelle"
            libelle={`Écart libellé (${ecart} ${unite})`}
            bornes={BORNES_ECART}
            valeur={ecart}
            changer={(v) => cadre.changerPreferences(hauteur, v)}
          />
        </div>

        <div class="korvel-apercu" data-testid="apercu-reglages-form">
          <p class="korvel-apercu-titre">Aperçu immédiat (mémorisé pour votre compte)</p>
          <div class="korvel-champs">
            <label>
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
          {magasin && (
            <BoutonsSauvegarde
              desactive={enCours}
              preparer={(phrase) =>
                preparerSauvegarde(magasin, brouillon.current ?? reprendreBrouillon(cadre.structure), phrase)
              }
              ouvrir={(texte, phrase) => ouvrirSauvegarde(magasin, texte, phrase)}
              restaurer={async (ouverte) => {
                const r = await restaurerSauvegardeOuverte(magasin, ouverte, compte.identifiant);
                if (r.structure) {
                  brouillon.current = null;
                  oublierBrouillon();
                  cadre.adopterStructure(r.structure);
                  setRestaurations((n) => n + 1);
                }
                await cadre.rafraichirCompteurs();
                return r;
              }}
              signaler={setMessage}
              intercepterRetour={(fermer) => cadre.intercepterRetour('sauvegarde', fermer)}
            />
          )}
        </div>
      </section>
    </section>
  );
}
