// The module screen: one generic screen for every module of the catalogue, with its three views
// (list, record form, record sheet), its dialogs and its message box. Its state is the pure
// reducer of etatModule.ts; each user action is a file under actions/; its records come through
// the record source of source.ts, loaded by useLectureModule. It reports its view and unsaved
// input to the frame and takes the frame's Back action first (useCadreModule).
import { useMemo, useRef, useState } from 'preact/hooks';
import {
  basculerSelection,
  basculerSelectionTout,
  basculerTri,
  libelleMois,
  moduleParId,
  moisDePeriode,
  type DefinitionModule,
  type Fiche,
  PERIODE_TOUS,
} from '../../core';
import { libelleSelection, referenceFiche, texteCompte } from '../../presentation';
import { stockageLocal } from '../../platform/stockage';
import { useOutilsCsv } from '../../documents/csv/OutilsCsv';
import { partagerRecapitulatif } from '../../documents/partage/recapitulatif';
import { useCadre } from '../contexte';
import { useModeFormation } from '../modeFormation';
import type { ContexteAction } from './actions/contexte';
import { modifierFiche, nouvelleFiche, ouvrirFiche } from './actions/ouvrir';
import type { ContexteOutil } from './actions/outils';
import { quitterFormulaire, revenirListe } from './actions/quitter';
import { changerValeur } from './actions/saisir';
import { enregistrer } from './actions/enregistrer';
import { confirmerSuppression, demanderSuppression } from './actions/supprimer';
import { confirmerVersement, demanderVersement, fermerVersement } from './actions/verser';
import { DialogueVersement } from './DialogueVersement';
import { HistoriqueVersements } from './HistoriqueVersements';
import { unSeulAppui } from './actions/unSeulAppui';
import { BarreOutils } from './BarreOutils';
import { nouvelleMemoireLargeurs } from './largeursTable';
import { cleBrouillon } from './brouillon';
import { DialogueConfirmation, DialogueQuitterSaisie } from './Dialogues';
import { etatModuleInitial, transitionModule, type EtatModule, type EvenementModule } from './etatModule';
import { FicheDetail } from './FicheDetail';
import { FormulaireFiche } from './FormulaireFiche';
import { ListeModule } from './ListeModule';
import { FeuilleActions } from './FeuilleActions';
import { OutilsModule } from './OutilsModule';
import { TeteModule } from './TeteModule';
import { sourceDuModule } from './source';
import { useCadreModule } from './useCadreModule';
import { useLectureModule } from './useLectureModule';
import { useListeModule } from './useListeModule';
import { useDocumentsModule } from '../../documents/useDocumentsModule';
import { useDemandeAccueil } from './demandes';
import { FiltrePeriode } from './FiltrePeriode';
import { useCollerSms } from './CollerSms';
import './module.css';

/** The month a period filter stands for today, as statements name it; undefined for all records. */
function libellePeriode(periode: string): string | undefined {
  const mois = moisDePeriode(periode, new Date());
  return mois === null ? undefined : libelleMois(mois);
}

export function EcranModule() {
  const { navigation } = useCadre();
  const modeFormation = useModeFormation().actif;
  const module = moduleParId(navigation.moduleId);
  if (!module) return null;
  // A new module or a switch of training mode starts the screen afresh (remembered list state aside).
  return <EcranModuleOuvert key={`${module.id}|${modeFormation}`} module={module} />;
}

function EcranModuleOuvert({ module }: { module: DefinitionModule }) {
  const cadre = useCadre();
  const formation = useModeFormation();
  const { droits, compte, structure } = cadre;
  const modeFormation = formation.actif;
  const source = useMemo(
    () =>
      sourceDuModule({
        module,
        formation: modeFormation,
        utilisateur: compte.identifiant,
        magasin: cadre.magasin,
        appareilRejoint: cadre.appareilRejoint,
      }),
    [cadre.magasin, cadre.appareilRejoint, compte.identifiant],
  );
  const devise = structure.devise || 'FCFA';
  const telephone = cadre.largeur === 'telephone';
  const compact = cadre.profil === 'compact';

  // A module opened again draws the newest records its last opening read in its first drawing,
  // when no write has touched the table since; its own read follows as usual.
  const [connues] = useState(() => source.connues());
  // Actions read the latest state even when they send several events before a render.
  const [etatModule, setEtatModule] = useState<EtatModule>(() =>
    connues ? transitionModule(etatModuleInitial(), { type: 'premieres-lues', fiches: connues }) : etatModuleInitial(),
  );
  const etatRef = useRef(etatModule);
  const envoyer = (ev: EvenementModule) => {
    etatRef.current = transitionModule(etatRef.current, ev);
    setEtatModule(etatRef.current);
  };
  const afficherMessage = (texte: string) => envoyer({ type: 'message', texte });
  const { fiches, selection, vue, ficheOuverte, formulaire, suppression, feuille, versement, message } = etatModule;
  // The payment button shows only where a payment can be kept.
  const versements = module.versement ? source.versements : undefined;
  // The newest records are drawn while the rest of the table is read.
  const partiel = etatModule.chargement === 'partiel';

  const { etat, etatListeRef, changerEtat, defilement, charges, cleDate, periode, changerPeriode, affichees } =
    useListeModule(module, fiches);
  const [memoireLargeurs] = useState(nouvelleMemoireLargeurs);
  const docs = useDocumentsModule({
    module,
    structure,
    affichees,
    compact,
    message,
    afficherMessage,
    partagerFiche,
    periode: libellePeriode(periode),
  });

  /** The record summary on WhatsApp, from the record sheet or a one-record viewer; every role may. */
  function partagerFiche(fiche: Fiche) {
    void partagerRecapitulatif(module, fiche, structure).then((r) => afficherMessage(r.message));
  }

  const lecture = useLectureModule({
    source,
    module,
    formation: modeFormation,
    connues,
    fiches: () => etatRef.current.fiches,
    envoyer,
    tri: () => ({ colonne: etatListeRef.current.triColonne, sens: etatListeRef.current.triSens }),
    memoireLargeurs,
    cleDate,
  });

  const cadreRef = useRef(cadre);
  cadreRef.current = cadre;

  const ctx: ContexteAction = {
    module,
    source,
    utilisateur: compte.identifiant,
    droits,
    modeFormation,
    stockage: stockageLocal(),
    brouillon: cleBrouillon(module.id, modeFormation),
    etat: () => etatRef.current,
    envoyer,
    relire: lecture.relire,
    // The counts follow in the background: a save or deletion is done once written and shown,
    // and its one-press guard must not hold the next press while a large table is counted.
    rafraichirCompteurs: () => {
      void cadreRef.current.rafraichirCompteurs().catch(() => undefined);
      return Promise.resolve();
    },
    defilement,
  };
  useDemandeAccueil(ctx, fiches);
  const sms = useCollerSms(ctx, devise);

  // One press at a time: a second "Enregistrer" or "Confirmer" while the first runs is ignored.
  const [enregistrerUneFois] = useState(() => unSeulAppui((c: ContexteAction) => enregistrer(c), false));
  const [confirmerUneFois] = useState(() => unSeulAppui((c: ContexteAction) => confirmerSuppression(c), false));

  const csv = useOutilsCsv({
    module,
    affichees,
    enregistrees: charges,
    devise,
    peutEcrire: droits.peutEcrire,
    sauver: source.importer,
    apresImport: () => cadre.rafraichirCompteurs(),
    afficherMessage,
  });

  // Back closes the CSV preview (cancelling the import) or the viewer before anything else.
  useCadreModule({
    ctx,
    apercu: {
      ouvert: docs.apercuOuvert || csv.apercuOuvert,
      fermer: csv.apercuOuvert ? csv.annulerApercu : docs.fermerApercu,
    },
    adopter: (r) => {
      etatRef.current = r;
      setEtatModule(r);
    },
  });

  const outils: ContexteOutil = {
    module,
    droits,
    structure,
    source,
    utilisateur: compte.identifiant,
    nomProprietaire: compte.role === 'proprietaire' ? compte.nom_complet : '',
    appareilRejoint: cadre.appareilRejoint,
    affichees,
    fiche: vue === 'fiche' ? ficheOuverte : null,
    signaler: (texte) => envoyer({ type: 'message', texte }),
    // A source that updates the list in place leaves nothing more to read here.
    recharger: async () => {
      if (!source.enPlace) await lecture.recharger();
    },
  };

  const fermerVue = () => (vue === 'formulaire' ? quitterFormulaire(ctx, false) : revenirListe(ctx));

  return (
    <section
      class="korvel-ecran korvel-module"
      data-testid={`module-${module.id}`}
      data-vue={vue}
      data-recherche={etat.recherche}
      aria-busy={fiches === null || partiel}
    >
      <TeteModule
        module={module}
        vue={vue}
        telephone={telephone}
        edition={Boolean(formulaire?.editionId)}
        compte={fiches === null ? '' : partiel ? 'Chargement de la liste…' : texteCompte(affichees, !droits.peutEcrire)}
        fermerVue={fermerVue}
      />

      {vue === 'liste' && (
        <OutilsModule telephone={telephone} attente={partiel}>
          {csv.outils}
          {sms.bouton}
          {docs.outilsListe}
        </OutilsModule>
      )}

      {message && (
        <div class="korvel-message-module" data-testid="message-info-module" role="status">
          <span>{message}</span>
          <button
            type="button"
            class="korvel-bouton-ligne"
            aria-label="Fermer le message"
            onClick={() => envoyer({ type: 'message', texte: '' })}
          >
            Fermer
          </button>
        </div>
      )}

      {vue === 'liste' && (
        <ListeModule
          module={module}
          affichees={affichees}
          etat={etat}
          selection={selection}
          devise={devise}
          peutEcrire={droits.peutEcrire}
          peutSupprimer={droits.peutSupprimer}
          charge={fiches !== null}
          partiel={partiel}
          compact={compact}
          nombreChargees={charges.length}
          chargees={charges}
          memoireLargeurs={memoireLargeurs}
          changerEtat={changerEtat}
          filtrePeriode={
            cleDate && (
              <FiltrePeriode
                moduleId={module.id}
                fiches={charges}
                cleDate={cleDate}
                periode={periode}
                changer={changerPeriode}
              />
            )
          }
          effacerPeriode={cleDate ? () => changerPeriode(PERIODE_TOUS) : undefined}
          ajouter={() => nouvelleFiche(ctx)}
          supprimerSelection={() => demanderSuppression(ctx, [...selection], libelleSelection(selection.size))}
          trier={(cle) => {
            if (!partiel) changerEtat(basculerTri(etat, cle));
          }}
          basculer={(id) => envoyer({ type: 'selection', selection: basculerSelection(etatRef.current.selection, id) })}
          toutBasculer={() => {
            // Over the whole list only: "all" of a partial list would leave records out.
            if (etatRef.current.chargement === 'partiel') return;
            envoyer({ type: 'selection', selection: basculerSelectionTout(etatRef.current.selection, affichees) });
          }}
          ouvrir={(fiche) => ouvrirFiche(ctx, fiche)}
          modifier={(fiche) => modifierFiche(ctx, fiche)}
          outils={<BarreOutils place="liste" contexte={outils} />}
          actions={(fiche) =>
            envoyer({ type: 'feuille', fiche: etatRef.current.feuille?.id === fiche.id ? null : fiche })
          }
          alignement={docs.alignement}
          barreAlignement={docs.barreAlignement}
          exporterSelection={() => docs.exporterSelection(affichees.filter((f) => selection.has(f.id)))}
        />
      )}

      {vue === 'formulaire' && formulaire && (
        <FormulaireFiche
          module={module}
          devise={devise}
          formulaire={formulaire}
          telephone={telephone}
          entrainement={formulaire.editionId === null && !modeFormation ? () => formation.demarrer() : null}
          changerValeur={(cle, valeur) => changerValeur(ctx, cle, valeur)}
          enregistrer={() => void enregistrerUneFois(ctx)}
          annuler={() => quitterFormulaire(ctx, false)}
        />
      )}

      {vue === 'fiche' && ficheOuverte && (
        <FicheDetail
          module={module}
          fiche={ficheOuverte}
          devise={devise}
          peutEcrire={droits.peutEcrire}
          peutSupprimer={droits.peutSupprimer}
          supprimer={() => demanderSuppression(ctx, [ficheOuverte.id], `cette fiche (${module.objetCentral})`)}
          modifier={() => modifierFiche(ctx, ficheOuverte)}
          partager={() => partagerFiche(ficheOuverte)}
          actionsDocuments={docs.actionsFiche(ficheOuverte)}
          verser={versements ? () => demanderVersement(ctx, ficheOuverte) : undefined}
          historique={
            versements && (
              <HistoriqueVersements
                module={module}
                ficheId={ficheOuverte.id}
                version={ficheOuverte.version_enregistrement}
                devise={devise}
                source={versements}
              />
            )
          }
        />
      )}
      {vue === 'fiche' && ficheOuverte && <BarreOutils place="fiche" contexte={outils} />}

      {feuille && (
        <FeuilleActions
          module={module}
          fiche={feuille}
          peutEcrire={droits.peutEcrire}
          peutSupprimer={droits.peutSupprimer}
          fermer={() => envoyer({ type: 'feuille', fiche: null })}
          ouvrir={() => ouvrirFiche(ctx, feuille)}
          modifier={() => modifierFiche(ctx, feuille)}
          supprimer={() => demanderSuppression(ctx, [feuille.id], referenceFiche(feuille))}
          consulter={() => docs.consulterFiche(feuille)}
          imprimer={() => docs.imprimerFiche(feuille)}
          verser={versements ? () => demanderVersement(ctx, feuille) : undefined}
        />
      )}

      {versement && (
        <DialogueVersement
          module={module}
          fiche={versement}
          devise={devise}
          fermer={() => fermerVersement(ctx)}
          confirmer={(d) => confirmerVersement(ctx, d)}
        />
      )}

      {docs.visualiseur}
      {csv.dialogue}
      {sms.dialogue}

      {suppression && (
        <DialogueConfirmation
          libelle={suppression.libelle}
          occupe={suppression.enCours}
          annuler={() => envoyer({ type: 'suppression-annulee' })}
          confirmer={() => void confirmerUneFois(ctx)}
        />
      )}

      {formulaire?.dialogueQuitter && (
        <DialogueQuitterSaisie
          continuer={() => envoyer({ type: 'dialogue-quitter', ouvert: false })}
          abandonner={() => quitterFormulaire(ctx, true)}
          enregistrer={() => void enregistrerUneFois(ctx)}
        />
      )}
    </section>
  );
}
