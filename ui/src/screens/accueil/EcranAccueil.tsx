import { useState } from 'preact/hooks';
import { libelleRole } from '../../access/roles';
import { paysParCode } from '../../access/structure';
import { catalogueModules, genererExemples } from '../../core';
import { BoutonOccupe } from '../../widgets/BoutonOccupe';
import { Icone } from '../Icone';
import { useCompteurs } from '../compteurs';
import { useCadre } from '../contexte';
import { useTache } from '../tache';
import { ApercuAccueil } from './ApercuAccueil';
import '../ecrans.css';

export function EcranAccueil() {
  const cadre = useCadre();
  const { compte, structure, droits, appareilRejoint, largeur, magasin } = cadre;
  const compteurs = useCompteurs();
  const [erreur, setErreur] = useState('');
  const [enCours, lancer] = useTache(setErreur);
  const telephone = largeur === 'telephone';
  const total = catalogueModules.reduce((s, m) => s + (compteurs[m.id] ?? 0), 0);
  const pays = paysParCode(structure.paysCode).nom;
  const role = libelleRole(compte.role);
  const exemplesPossibles = total === 0 && !appareilRejoint && droits.peutEcrire && magasin !== null;
  // The guide button appears with the help screen itself.
  const guide = cadre.ecranOffert('aide');

  const chargerExemples = () =>
    lancer(async () => {
      if (!magasin) return;
      setErreur('');
      await genererExemples(magasin, compte.identifiant);
      await cadre.rafraichirCompteurs();
    });

  return (
    <section class="korvel-ecran korvel-accueil" data-testid="accueil">
      <div class="korvel-accueil-tete">
        <div>
          <h2 class="korvel-titre-ecran">Tableau de bord — {structure.nomOrganisme}</h2>
          {telephone ? (
            <div class="korvel-puces">
              <span class="korvel-puce" data-testid="puce-pays">{`${pays} · ${structure.devise}`}</span>
              <span class="korvel-puce" data-testid="puce-session">{`${compte.nom_complet} (${role})`}</span>
            </div>
          ) : (
            <p class="korvel-ligne-session" data-testid="ligne-session">
              {`${pays} · ${structure.devise} · Session : `}
              <strong>{compte.nom_complet}</strong>
              {` (${role})`}
            </p>
          )}
        </div>
        {(exemplesPossibles || guide) && (
          <div class="korvel-accueil-actions">
            {exemplesPossibles && (
              <BoutonOccupe
                classe="korvel-bouton korvel-bouton-principal"
                testid="charger-exemples-accueil"
                occupe={enCours}
                onClick={chargerExemples}
              >
                <Icone nom="exemples" taille={18} />
                Charger des exemples (5 modules)
              </BoutonOccupe>
            )}
            {guide && (
              <button
                type="button"
                class="korvel-bouton korvel-bouton-secondaire"
                onClick={() => cadre.allerEcran('aide')}
              >
                <Icone nom="aide" taille={18} />
                Guide interactif
              </button>
            )}
          </div>
        )}
      </div>
      {erreur && (
        <p class="korvel-alerte" role="alert">
          {erreur}
        </p>
      )}

      <div class="korvel-cartes-kpi">
        <div class="korvel-kpi">
          <span class="korvel-kpi-libelle">Total enregistrements</span>
          <strong data-testid="kpi-total-fiches">{total}</strong>
        </div>
        <div class="korvel-kpi">
          <span class="korvel-kpi-libelle">Modules intégrés</span>
          <strong>{catalogueModules.length}</strong>
        </div>
        {appareilRejoint ? (
          <div class="korvel-kpi">
            <span class="korvel-kpi-libelle">Mode collaborateur</span>
            <strong class="korvel-kpi-texte">{cadre.enLigne ? 'Wi-Fi synchronisé' : 'Hors ligne'}</strong>
          </div>
        ) : (
          <div class="korvel-kpi">
            <span class="korvel-kpi-libelle">ID court appareil</span>
            <strong class="korvel-kpi-texte korvel-mono" data-testid="kpi-id-appareil">
              {cadre.identifiantAppareil}
            </strong>
          </div>
        )}
      </div>

      <ApercuAccueil />

      <h3 class="korvel-sous-titre">Accès rapide aux cinq modules</h3>
      <div class="korvel-acces-rapide">
        {catalogueModules.map((m) => (
          <button
            type="button"
            key={m.id}
            class="korvel-tuile-module"
            data-testid={`acces-rapide-${m.id}`}
            title={m.nom}
            onClick={() => cadre.ouvrirModule(m.id)}
          >
            <span class="korvel-tuile-icone">
              <Icone nom={m.icone} taille={22} />
            </span>
            <span class="korvel-tuile-nom">{telephone ? m.nomCourt : m.nom}</span>
            <span class="korvel-badge" data-testid={`compteur-${m.id}`}>
              {compteurs[m.id] ?? 0}
            </span>
          </button>
        ))}
      </div>
    </section>
  );
}
