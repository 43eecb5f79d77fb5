// The form that creates a collaborator's account and its first invitation. Its fields are its
// own; the screen runs the creation and calls `effacer` once the account exists.

import { useState } from 'preact/hooks';
import type { SaisieCollaborateur } from '../../access/equipe/equipe';
import { paysParCode } from '../../access/structure';
import { BoutonOccupe } from '../../widgets/BoutonOccupe';
import { ChampSecret } from '../../widgets/ChampSecret';

const OPTIONS_ROLE: readonly [string, string][] = [
  ['gestionnaire', 'Gestionnaire (écriture + suppression + audit)'],
  ['operateur', 'Opérateur (saisie, sans suppression)'],
  ['lecteur', 'Lecteur (consultation seule)'],
];

export interface PropsFormulaireCollaborateur {
  paysCode: string;
  occupe: boolean;
  /** The network name the invitation message gives; the invitation block reads it too. */
  nomWifi: string;
  changerNomWifi(nom: string): void;
  creer(saisie: SaisieCollaborateur, effacer: () => void): void;
}

export function FormulaireCollaborateur(props: PropsFormulaireCollaborateur) {
  const [nom, setNom] = useState('');
  const [identifiant, setIdentifiant] = useState('');
  const [motDePasse, setMotDePasse] = useState('');
  const [pin, setPin] = useState('');
  const [role, setRole] = useState('operateur');
  const [telephone, setTelephone] = useState(() => `${paysParCode(props.paysCode).indicatif} `);

  const envoyer = (e: Event) => {
    e.preventDefault();
    props.creer({ nomComplet: nom, identifiant, motDePasse, pin, role, telephone }, () => {
      setNom('');
      setIdentifiant('');
      setMotDePasse('');
      setPin('');
    });
  };

  return (
    <section class="korvel-carte" aria-labelledby="titre-creer-collab">
      <h2 id="titre-creer-collab" class="korvel-sous-titre">
        Créer un collaborateur &amp; générer son invitation (15 min)
      </h2>
      <form class="korvel-champs korvel-equipe-formulaire" onSubmit={envoyer} noValidate>
        <label>
          <span>Nom complet *</span>
          <input
            type="text"
            data-testid="collab-nom"
            autocomplete="off"
            value={nom}
            onInput={(e) => setNom(e.currentTarget.value)}
          />
        </label>
        <label>
          <span>Identifiant *</span>
          <input
            type="text"
            data-testid="collab-id"
            autocomplete="off"
            autocapitalize="none"
            spellcheck={false}
            value={identifiant}
            onInput={(e) => setIdentifiant(e.currentTarget.value)}
          />
        </label>
        <label>
          <span>Mot de passe *</span>
          <ChampSecret
            genre="phrase"
            testid="collab-mdp"
            autocomplete="new-password"
            placeholder="6 caractères min."
            valeur={motDePasse}
            changer={setMotDePasse}
          />
        </label>
        <label>
          <span>PIN (6 chiffres) *</span>
          <ChampSecret genre="pin" testid="collab-pin" autocomplete="off" valeur={pin} changer={setPin} />
        </label>
        <label class="korvel-equipe-role">
          <span>Rôle</span>
          <select data-testid="collab-role" value={role} onChange={(e) => setRole(e.currentTarget.value)}>
            {OPTIONS_ROLE.map(([valeur, libelle]) => (
              <option key={valeur} value={valeur}>
                {libelle}
              </option>
            ))}
          </select>
        </label>
        <label>
          <span>N° WhatsApp</span>
          <input type="tel" autocomplete="off" value={telephone} onInput={(e) => setTelephone(e.currentTarget.value)} />
        </label>
        <label>
          <span>Nom Wi-Fi</span>
          <input
            type="text"
            autocomplete="off"
            value={props.nomWifi}
            onInput={(e) => props.changerNomWifi(e.currentTarget.value)}
          />
        </label>
        <div class="korvel-rangee-boutons korvel-equipe-envoi">
          <BoutonOccupe classe="korvel-bouton korvel-bouton-principal" testid="btn-creer-collab" occupe={props.occupe}>
            Créer collaborateur &amp; invitation 15 min
          </BoutonOccupe>
        </div>
      </form>
    </section>
  );
}
