// The home's three answers: the month's budget, what is due soon, how far the goals are. Shown
// to every role; quick add only to roles that may write.
import { useMemo, useState } from 'preact/hooks';
import { messageRappel, type CleMois, type Echeance } from '../../core';
import { ouvrirWhatsApp } from '../../documents/partage/ouvrirWhatsApp';
import { useCompteurs } from '../compteurs';
import { useCadre } from '../contexte';
import { demanderAuModule, preparerPeriode } from '../module/demandes';
import { PanneauEcheances } from './PanneauEcheances';
import { PanneauMois } from './PanneauMois';
import { PanneauObjectifs, type GroupeObjectifs } from './PanneauObjectifs';
import { sourceApercu, useApercu } from './useApercu';
import './accueil.css';

/** Quick add's category while none was used yet for that direction. */
const CATEGORIE_ENTREE = 'Revenu / Salaire / Activité';
const CATEGORIE_SORTIE = 'Alimentation & Marché';

export function ApercuAccueil() {
  const cadre = useCadre();
  const { magasin, droits, structure, compte } = cadre;
  const devise = structure.devise || 'FCFA';
  const compteurs = useCompteurs();
  const source = useMemo(() => sourceApercu(magasin), [magasin]);
  // Read again when the counts change (examples loaded, a record added or deleted). The refresh
  // that follows every arrival gives equal counts: that one does not read the tables twice.
  const signature = JSON.stringify(compteurs);
  const { apercu, erreur, horsFil } = useApercu(source, signature);
  const [message, setMessage] = useState('');

  if (!source) return null;
  if (!apercu) {
    return erreur ? (
      <p class="korvel-alerte" role="alert">
        {erreur}
      </p>
    ) : (
      <div class="korvel-apercu-accueil" aria-busy="true" data-testid="apercu-accueil" />
    );
  }

  const ajouter = (entree: boolean) => {
    const categorie = entree
      ? (apercu.categorieEntree ?? CATEGORIE_ENTREE)
      : (apercu.categorieSortie ?? CATEGORIE_SORTIE);
    demanderAuModule('module1', {
      type: 'nouvelle',
      valeurs: { type_mouvement: entree ? 'Entrée' : 'Sortie', categorie },
      focus: 'montant_mvt',
    });
    cadre.ouvrirModule('module1');
  };
  const ouvrirMois = (mois: CleMois) => {
    preparerPeriode('module1', mois);
    cadre.ouvrirModule('module1');
  };
  const ouvrirFiche = (moduleId: string, id: string) => {
    demanderAuModule(moduleId, { type: 'fiche', id });
    cadre.ouvrirModule(moduleId);
  };
  // The record's sheet with its payment dialog open: the amount is all there is to type.
  const verser = (e: Echeance) => {
    demanderAuModule(e.moduleId, { type: 'versement', id: e.id });
    cadre.ouvrirModule(e.moduleId);
  };
  const rappeler = (e: Echeance) =>
    void ouvrirWhatsApp(messageRappel(e, compte.nom_complet, devise), e.telephone, structure.paysCode).then((r) =>
      setMessage(r.message),
    );

  const groupes: GroupeObjectifs[] = [
    {
      moduleId: 'module2',
      titre: 'Épargne & Réserves',
      libelleVerse: 'Déjà épargné',
      libelleCible: 'Objectif cible',
      objectifs: apercu.epargne ?? [],
    },
    {
      moduleId: 'module3',
      titre: 'Biens & Projets',
      libelleVerse: 'Apport réuni',
      libelleCible: 'Budget cible',
      objectifs: apercu.projets ?? [],
    },
  ];

  return (
    <div
      class="korvel-apercu-accueil"
      data-testid="apercu-accueil"
      data-calcul={horsFil ? 'travailleur' : 'fenetre'}
      aria-busy={apercu.echeances === null}
    >
      {message && (
        <div class="korvel-message-module korvel-apercu-message" data-testid="message-accueil" role="status">
          <span>{message}</span>
          <button
            type="button"
            class="korvel-bouton-ligne"
            aria-label="Fermer le message"
            onClick={() => setMessage('')}
          >
            Fermer
          </button>
        </div>
      )}
      <PanneauMois
        budget={apercu.budget}
        devise={devise}
        ajouter={droits.peutEcrire ? ajouter : null}
        ouvrirMois={ouvrirMois}
      />
      <div class="korvel-apercu-colonne">
        {apercu.echeances && (
          <PanneauEcheances
            echeances={apercu.echeances}
            devise={devise}
            ouvrir={(e) => ouvrirFiche(e.moduleId, e.id)}
            rappeler={rappeler}
            verser={droits.peutEcrire ? verser : null}
          />
        )}
        {apercu.epargne && <PanneauObjectifs groupes={groupes} devise={devise} ouvrir={ouvrirFiche} />}
      </div>
    </div>
  );
}
