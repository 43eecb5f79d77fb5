// The module screen: one generic screen for every module of the catalogue, with its three views
// (list, record form, record sheet), its dialogs and its message box. Its state is the pure
// reducer of etatModule.ts; each user action is a file under actions/. It reports its view and
// unsaved input to the frame and takes the frame's Back action first.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import {
  appliquerChangement,
  basculerSelection,
  basculerSelectionTout,
  basculerTri,
  cederAuNavigateur,
  chargerFiches,
  chargerFichesParLots,
  chargerPremieres,
  premieresConnues,
  creerFiches,
  ecouterChangements,
  fichesAffichees,
  memoriserEtatListe,
  moduleParId,
  rappelerEtatListe,
  type DefinitionModule,
  type ChangementTable,
  type EtatListe,
  type Fiche,
  type Magasin,
  type Valeurs,
  champPeriode,
  filtrerPeriode,
  MoisAuFil,
  PERIODE_TOUS,
  memoriserPeriode,
  rappelerPeriode,
} from '../../core';
import { libelleSelection, referenceFiche, texteCompte } from '../../presentation';
import { useTouches } from '../../presentation/ouverture';
import { stockageLocal } from '../../platform/stockage';
import { OutilsCsv } from '../../documents/csv/OutilsCsv';
import { partagerRecapitulatif } from '../../documents/partage/recapitulatif';
import { clientReseau } from '../../access/reseau';
import { useCadre } from '../contexte';
import { magasinAppareilOuvert, ouvrirMagasinAppareil } from '../magasinAppareil';
import { importerSurHote, lireSurHote } from './actions/enregistrerHote';
import { useModeFormation } from '../modeFormation';
import type { ContexteAction } from './actions/contexte';
import { modifierFiche, nouvelleFiche, ouvrirFiche } from './actions/ouvrir';
import type { ContexteOutil } from './actions/outils';
import { quitterFormulaire, revenirListe } from './actions/quitter';
import { changerValeur } from './actions/saisir';
import { enregistrer } from './actions/enregistrer';
import { confirmerSuppression, demanderSuppression } from './actions/supprimer';
import { unSeulAppui } from './actions/unSeulAppui';
import { BarreOutils } from './BarreOutils';
import { mesureAuFil, nouvelleMemoireLargeurs } from './largeursTable';
import { cleBrouillon } from './brouillon';
import { DialogueConfirmation, DialogueQuitterSaisie } from './Dialogues';
import {
  dialogueOuvert,
  etatModuleInitial,
  retourModule,
  transitionModule,
  type EtatModule,
  type EvenementModule,
} from './etatModule';
import { FicheDetail } from './FicheDetail';
import { FormulaireFiche } from './FormulaireFiche';
import { ListeModule } from './ListeModule';
import { FeuilleActions } from './FeuilleActions';
import { OutilsModule } from './OutilsModule';
import { useDocumentsModule } from '../../documents/useDocumentsModule';
import { useDemandeAccueil } from './demandes';
import { FiltrePeriode } from './FiltrePeriode';
import './module.css';

export function EcranModule() {
  const { navigation } = useCadre();
  const modeFormation = useModeFormation().actif;
  const module = moduleParId(navigation.moduleId);
  if (!module) return null;
  // A new module or a switch of training mode starts the screen afresh (remembered list state aside).
  return <EcranModuleOuvert key={`${module.id}|${modeFormation}`} module={module} />;
}

const AUCUNE: readonly Fiche[] = Object.freeze([]);

function memesFiches(a: readonly Fiche[], b: readonly Fiche[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** Resolves once the next frame is drawn (or soon, where frames are not drawn: a hidden page). */
function apresImage(): Promise<void> {
  return new Promise((ok) => {
    const fini = () => ok();
    requestAnimationFrame(() => setTimeout(fini, 0));
    setTimeout(fini, 100);
  });
}

function EcranModuleOuvert({ module }: { module: DefinitionModule }) {
  const cadre = useCadre();
  const formation = useModeFormation();
  const { droits, compte, structure } = cadre;
  const modeFormation = formation.actif;
  // A joined device: real records on the host, training ones in the device's own store.
  const hote = cadre.appareilRejoint && !modeFormation ? clientReseau() : null;
  const rejointFormation = cadre.appareilRejoint && modeFormation;
  const magasin = rejointFormation ? magasinAppareilOuvert() : cadre.magasin;
  const devise = structure.devise || 'FCFA';
  const telephone = cadre.largeur === 'telephone';
  const compact = cadre.profil === 'compact';

  // A module opened again draws the newest records its last opening read in its first drawing,
  // when no write has touched the table since; its own read follows as usual.
  const [connues] = useState(() =>
    magasin && !rejointFormation ? premieresConnues(magasin, module, modeFormation) : null,
  );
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
  const { fiches, selection, vue, ficheOuverte, formulaire, suppression, feuille, message } = etatModule;
  // The newest records are drawn while the rest of the table is read.
  const partiel = etatModule.chargement === 'partiel';

  const [etat, setEtat] = useState<EtatListe>(() => ({ ...rappelerEtatListe(module.id), scrollY: 0 }));
  const etatListeRef = useRef(etat);
  etatListeRef.current = etat;

  const charges = fiches ?? AUCUNE;
  const [memoireLargeurs] = useState(nouvelleMemoireLargeurs);
  // A dated list may be narrowed to a month first; search, filter, sort and indicators follow.
  const cleDate = champPeriode(module.id);
  const [periode, setPeriode] = useState(() => rappelerPeriode(module.id));
  const changerPeriode = (p: string) => {
    memoriserPeriode(module.id, p);
    setPeriode(p);
  };
  const periodeChargee = useMemo(
    () => (cleDate ? filtrerPeriode(charges, cleDate, periode, new Date()) : charges),
    [charges, cleDate, periode],
  );
  // A keystroke that leaves the same records shown keeps the same list, so nothing drawn from it
  // (indicators, rows, tools) is worked out again.
  const dernieresAffichees = useRef({ source: AUCUNE, liste: AUCUNE });
  const affichees = useMemo(() => {
    const liste = fichesAffichees(periodeChargee, etat, module);
    const avant = dernieresAffichees.current;
    if (avant.source === periodeChargee && memesFiches(avant.liste, liste)) return avant.liste;
    dernieresAffichees.current = { source: periodeChargee, liste };
    return liste;
  }, [periodeChargee, etat, module]);
  const docs = useDocumentsModule({
    module,
    structure,
    affichees,
    compact,
    message,
    afficherMessage,
    partagerFiche,
  });

  /** The record summary on WhatsApp, from the record sheet or a one-record viewer; every role may. */
  function partagerFiche(fiche: Fiche) {
    void partagerRecapitulatif(module, fiche, structure).then((r) => afficherMessage(r.message));
  }

  const lire = (): Promise<readonly Fiche[]> => {
    if (rejointFormation) return ouvrirMagasinAppareil().then((m) => chargerFiches(m, module, true));
    if (magasin) return chargerFiches(magasin, module, modeFormation);
    return hote ? lireSurHote(hote, { module }) : Promise.resolve(AUCUNE);
  };
  // Committed writes (this screen's, the settings', a package, the network host's) reach the
  // open list as changes applied in place; those that land while the first read runs wait for it.
  // The newest records drawn meanwhile show such a change at once (a written record is the newest).
  const enAttente = useRef<ChangementTable[] | null>([]);
  // Applying a change the read already saw gives the same list again.
  const avecAttente = (f: readonly Fiche[]) =>
    (enAttente.current ?? []).reduce((l, t) => appliquerChangement(l, t, module, modeFormation), f);
  const suivreChangement = (t: ChangementTable) => {
    enAttente.current?.push(t);
    const actuelles = etatRef.current.fiches;
    if (actuelles !== null)
      envoyer({ type: 'liste-changee', fiches: appliquerChangement(actuelles, t, module, modeFormation) });
  };
  // The first read starts with the first render rather than after it is painted, and the
  // changes are followed from the same moment.
  // Whether committed writes reach the list (not on a joined device, whose records the host holds).
  const suivie = useRef(false);
  const [premiereLecture] = useState(() => {
    let arreter = () => undefined as void;
    const suivre = (m: Magasin) => {
      suivie.current = true;
      arreter = ecouterChangements(m, (c) => {
        const t = c.get(module.table);
        if (t) suivreChangement(t);
      });
    };
    let lecture: Promise<readonly Fiche[]>;
    if (rejointFormation) {
      // Training on a joined device writes to the device's own store, opened on first use.
      lecture = ouvrirMagasinAppareil().then((m) => {
        suivre(m);
        return chargerFiches(m, module, true);
      });
    } else if (magasin) {
      // The local store draws its newest records first, from the modification-time index, then
      // reads the whole table in batches once they are painted, handling input in between.
      const local = magasin;
      suivre(local);
      // Column widths and the months of the period filter are worked out batch by batch.
      const largeurs = mesureAuFil(memoireLargeurs);
      const mois = cleDate ? new MoisAuFil(cleDate) : null;
      let premieres: readonly Fiche[] = connues ?? AUCUNE;
      lecture = chargerPremieres(local, module, modeFormation)
        .then(
          (f) => {
            // The same records as those drawn from the last opening leave the list as it is.
            if (f && f !== premieres && enAttente.current !== null) {
              premieres = f;
              // Writes committed meanwhile are already on the list drawn: keep them on this one.
              envoyer({ type: 'premieres-lues', fiches: avecAttente(f) });
            }
            return apresImage();
          },
          () => undefined, // the full read reports the failure
        )
        .then(() =>
          chargerFichesParLots(local, module, modeFormation, {
            ceder: cederAuNavigateur,
            connues: premieres,
            // The sort in force when the read ends is prepared with the rest.
            tri: () => ({ colonne: etatListeRef.current.triColonne, sens: etatListeRef.current.triSens }),
            surLot: (lot) => {
              largeurs.lot(lot);
              mois?.ajouter(lot);
            },
          }),
        )
        .then(async (liste) => {
          largeurs.terminer(liste);
          mois?.retenir(liste);
          // The whole list's first drawing replaces every row in view: it starts a task of its own
          // rather than adding to the read's last slice of work.
          await cederAuNavigateur();
          return liste;
        });
    } else {
      // A joined device keeps its one read of the host's records.
      lecture = lire();
    }
    lecture.catch(() => undefined); // handled below, once the screen is mounted
    return { lecture, arreter: () => arreter() };
  });
  useEffect(() => {
    premiereLecture.lecture.then(
      (f) => {
        const fiches = avecAttente(f);
        enAttente.current = null;
        envoyer({ type: 'fiches-lues', fiches });
      },
      (e: unknown) => {
        enAttente.current = null;
        envoyer({ type: 'lecture-echouee', message: e instanceof Error ? e.message : String(e) });
      },
    );
    return premiereLecture.arreter;
  }, []);

  // The frame decides the bottom bar and its unsaved-input guard from these two reports.
  const cadreRef = useRef(cadre);
  cadreRef.current = cadre;
  const modifie = formulaire?.modifie ?? false;
  useEffect(() => cadreRef.current.signalerVueModule(vue), [vue]);
  useEffect(() => cadreRef.current.signalerFormulaireModifie(modifie), [modifie]);

  function changerEtat(partiel: Partial<EtatListe>) {
    setEtat((avant) => {
      const suivant = { ...avant, ...partiel };
      memoriserEtatListe(module.id, suivant);
      return suivant;
    });
  }

  const ctx: ContexteAction = {
    module,
    magasin,
    hote,
    utilisateur: compte.identifiant,
    droits,
    modeFormation,
    stockage: stockageLocal(),
    brouillon: cleBrouillon(module.id, modeFormation),
    etat: () => etatRef.current,
    envoyer,
    // The list already holds what was just written: the change was applied when it committed
    // (to the newest records too, while the rest of the table is still being read).
    relire: () => {
      const actuelles = etatRef.current.fiches;
      return suivie.current && actuelles !== null ? Promise.resolve(actuelles) : lire();
    },
    // The counts follow in the background: a save or deletion is done once written and shown,
    // and its one-press guard must not hold the next press while a large table is counted.
    rafraichirCompteurs: () => {
      void cadreRef.current.rafraichirCompteurs().catch(() => undefined);
      return Promise.resolve();
    },
    defilement: {
      // Remembers where the list stood, so that coming back from a record lands there again.
      memoriserPosition: () => changerEtat({ scrollY: window.scrollY }),
      hautDePage: () => window.scrollTo({ top: 0, behavior: 'instant' }),
      restaurerPosition: () => {
        const y = etatListeRef.current.scrollY;
        window.requestAnimationFrame(() => window.scrollTo({ top: y, behavior: 'instant' }));
      },
    },
  };
  const ctxRef = useRef(ctx);
  ctxRef.current = ctx;
  useDemandeAccueil(ctx, fiches);

  // One press at a time: a second "Enregistrer" or "Confirmer" while the first runs is ignored.
  const [enregistrerUneFois] = useState(() => unSeulAppui((c: ContexteAction) => enregistrer(c), false));
  const [confirmerUneFois] = useState(() => unSeulAppui((c: ContexteAction) => confirmerSuppression(c), undefined));

  // Choosing this same module again in a menu sets the frame's view back to the list: follow it.
  const vueCadre = cadre.navigation.vueModule;
  const vueCadrePrecedente = useRef(vueCadre);
  useEffect(() => {
    const avant = vueCadrePrecedente.current;
    vueCadrePrecedente.current = vueCadre;
    if (avant !== 'liste' && vueCadre === 'liste' && vue !== 'liste') revenirListe(ctx);
  }, [vueCadre]);

  async function recharger() {
    envoyer({ type: 'fiches-lues', fiches: await lire() });
  }

  // The host's data changes under a joined device (refresh, replayed queue, settled conflict).
  useEffect(() => hote?.abonnerDonnees(() => void recharger()), [hote]);

  /** The save path of imported lines: new records with their journal entries, one transaction a batch. */
  async function sauverImportees(lot: Valeurs[]): Promise<number> {
    if (!magasin) return hote ? importerSurHote(hote, module.table, lot) : 0;
    return (await creerFiches(magasin, module.table, lot, compte.identifiant, modeFormation)).length;
  }

  // Back: the screen's dialogs first, then the way back to the list.
  const retourPropre = useRef<() => boolean>(() => false);
  retourPropre.current = () => {
    if (docs.apercuOuvert) {
      docs.fermerApercu();
      return true;
    }
    const c = ctxRef.current;
    const r = retourModule(c.etat());
    if (!r.pris) return false;
    if (r.quitterFormulaire) quitterFormulaire(c, false);
    else if (r.versListe) revenirListe(c);
    else {
      etatRef.current = r.etat;
      setEtatModule(r.etat);
    }
    return true;
  };
  useEffect(() => cadreRef.current.intercepterRetour('module', () => retourPropre.current()), []);

  // Escape closes this screen's dialogs, as Back does (not the form or sheet themselves).
  useTouches(dialogueOuvert(etatModule), (e) => {
    if (e.key === 'Escape') retourPropre.current();
  });

  const outils: ContexteOutil = {
    module,
    droits,
    structure,
    magasin,
    utilisateur: compte.identifiant,
    appareilRejoint: cadre.appareilRejoint,
    affichees,
    fiche: vue === 'fiche' ? ficheOuverte : null,
    signaler: (texte) => envoyer({ type: 'message', texte }),
    // With a store the list follows its writes; without one there is nothing more to read here.
    recharger: async () => {
      if (!magasin) envoyer({ type: 'fiches-lues', fiches: await lire() });
    },
  };

  const titreVue =
    vue === 'fiche'
      ? `Fiche · ${module.objetCentral}`
      : formulaire?.editionId
        ? `Modifier · ${module.objetCentral}`
        : `Nouveau · ${module.objetCentral}`;
  const fermerVue = () => (vue === 'formulaire' ? quitterFormulaire(ctx, false) : revenirListe(ctx));

  return (
    <section
      class="korvel-ecran korvel-module"
      data-testid={`module-${module.id}`}
      data-vue={vue}
      data-recherche={etat.recherche}
      aria-busy={fiches === null || partiel}
    >
      {vue !== 'liste' && telephone && (
        <div class="korvel-barre-contexte-module non-imprimable" data-testid="barre-contextuelle-module">
          <button type="button" class="korvel-bouton-ligne" data-testid="btn-retour-vue-module" onClick={fermerVue}>
            ‹ Retour
          </button>
          <strong>{titreVue}</strong>
          <button type="button" class="korvel-bouton-ligne" data-testid="btn-fermer-vue-module" onClick={fermerVue}>
            {vue === 'formulaire' ? 'Annuler' : 'Fermer'}
          </button>
        </div>
      )}

      <header class={`korvel-module-tete${vue !== 'liste' && telephone ? ' korvel-cache' : ''}`}>
        <div class="korvel-module-titres">
          <h2 class="korvel-titre-ecran">{module.nom}</h2>
          {vue === 'liste' && (
            <p class="korvel-module-compte" data-testid={`compte-${module.id}`}>
              {fiches === null ? '' : partiel ? 'Chargement de la liste…' : texteCompte(affichees, !droits.peutEcrire)}
            </p>
          )}
        </div>
        {vue !== 'liste' && !telephone && (
          <button
            type="button"
            class="korvel-bouton-secondaire non-imprimable"
            data-testid="btn-retour-liste"
            onClick={fermerVue}
          >
            ‹ Retour à la liste
          </button>
        )}
      </header>

      {vue === 'liste' && (
        <OutilsModule telephone={telephone} attente={partiel}>
          <OutilsCsv
            module={module}
            affichees={affichees}
            peutEcrire={droits.peutEcrire}
            sauver={sauverImportees}
            apresImport={() => cadre.rafraichirCompteurs()}
            afficherMessage={afficherMessage}
          />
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
        />
      )}

      {docs.visualiseur}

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
