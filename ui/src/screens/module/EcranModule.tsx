// The module screen: one generic screen for every module of the catalogue, with its three views
// (list, record form, record sheet), its dialogs and its message box. It reports its view and
// unsaved input to the frame and takes the frame's Back action first.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import {
  basculerSelection,
  basculerSelectionTout,
  basculerTri,
  calculerChamps,
  chargerFiches,
  creerFiches,
  enregistrerFiche,
  fichesAffichees,
  memoriserEtatListe,
  moduleParId,
  rappelerEtatListe,
  retirerDeSelection,
  supprimerFiches,
  validerFiche,
  valeursParDefaut,
  type DefinitionModule,
  type EtatListe,
  type Fiche,
  type Valeurs,
} from '../../core';
import { OutilsCsv } from '../../documents/csv/OutilsCsv';
import { partagerRecapitulatif } from '../../documents/partage/recapitulatif';
import { useCadre } from '../contexte';
import { useModeFormation } from '../modeFormation';
import type { VueModule } from '../navigation';
import { stockageLocal } from '../../platform/stockage';
import { cleBrouillon, effacerBrouillon, ecrireBrouillon, lireBrouillon } from './brouillon';
import { DialogueConfirmation, DialogueQuitterSaisie } from './Dialogues';
import { FicheDetail } from './FicheDetail';
import { FormulaireFiche, type EtatFormulaire } from './FormulaireFiche';
import { ListeModule } from './ListeModule';
import { FeuilleActions } from './TablesModule';
import { OutilsModule } from './OutilsModule';
import { useDocumentsModule } from '../../documents/useDocumentsModule';
import {
  MESSAGES_ROLE,
  MESSAGE_CREE,
  MESSAGE_MODIFIE,
  libelleSelection,
  referenceFiche,
  texteCompte,
  texteSuppression,
} from '../../presentation';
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

interface Suppression {
  ids: string[];
  libelle: string;
}

function EcranModuleOuvert({ module }: { module: DefinitionModule }) {
  const cadre = useCadre();
  const { droits, magasin, compte, structure } = cadre;
  const formation = useModeFormation();
  const modeFormation = formation.actif;
  const devise = structure.devise || 'FCFA';
  const telephone = cadre.largeur === 'telephone';
  const compact = cadre.profil === 'compact';

  const [fiches, setFiches] = useState<readonly Fiche[] | null>(null);
  const [etat, setEtat] = useState<EtatListe>(() => ({ ...rappelerEtatListe(module.id), scrollY: 0 }));
  const [selection, setSelection] = useState<ReadonlySet<string>>(new Set());
  const [vue, setVue] = useState<VueModule>('liste');
  const [ficheOuverte, setFicheOuverte] = useState<Fiche | null>(null);
  const [message, setMessage] = useState('');
  const [suppression, setSuppression] = useState<Suppression | null>(null);
  const [suppressionEnCours, setSuppressionEnCours] = useState(false);
  const [feuille, setFeuille] = useState<Fiche | null>(null);
  const [formulaire, setFormulaire] = useState<EtatFormulaire | null>(null);

  const charges = fiches ?? AUCUNE;
  const affichees = useMemo(() => fichesAffichees(charges, etat, module), [charges, etat, module]);
  const docs = useDocumentsModule({
    module,
    structure,
    affichees,
    compact,
    message,
    afficherMessage: setMessage,
    partagerFiche,
  });

  /** The record summary on WhatsApp, from the record sheet or a one-record viewer; every role may. */
  function partagerFiche(fiche: Fiche) {
    void partagerRecapitulatif(module, fiche, structure).then((r) => setMessage(r.message));
  }

  const lire = () => (magasin ? chargerFiches(magasin, module, modeFormation) : Promise.resolve(AUCUNE));
  async function recharger() {
    setFiches(await lire());
  }

  // The first read starts with the first render rather than after it is painted.
  const [premiereLecture] = useState(() => {
    const lecture = lire();
    lecture.catch(() => undefined); // handled below, once the screen is mounted
    return lecture;
  });
  useEffect(() => {
    premiereLecture.then(setFiches, (e: unknown) => {
      setFiches(AUCUNE);
      setMessage(e instanceof Error ? e.message : String(e));
    });
  }, []);

  // The frame decides the bottom bar and its unsaved-input guard from these two reports.
  const cadreRef = useRef(cadre);
  cadreRef.current = cadre;
  const modifie = formulaire?.modifie ?? false;
  useEffect(() => cadreRef.current.signalerVueModule(vue), [vue]);
  useEffect(() => cadreRef.current.signalerFormulaireModifie(modifie), [modifie]);

  // Choosing this same module again in a menu sets the frame's view back to the list: follow it.
  const vueCadre = cadre.navigation.vueModule;
  const vueCadrePrecedente = useRef(vueCadre);
  useEffect(() => {
    const avant = vueCadrePrecedente.current;
    vueCadrePrecedente.current = vueCadre;
    if (avant !== 'liste' && vueCadre === 'liste' && vue !== 'liste') revenirListe();
  }, [vueCadre]);

  const brouillon = cleBrouillon(module.id, modeFormation);

  function changerEtat(partiel: Partial<EtatListe>) {
    setEtat((avant) => {
      const suivant = { ...avant, ...partiel };
      memoriserEtatListe(module.id, suivant);
      return suivant;
    });
  }

  /** Remembers where the list stood, so that coming back from a record lands there again. */
  function memoriserPosition() {
    changerEtat({ scrollY: window.scrollY });
  }

  function revenirListe() {
    setVue('liste');
    setFormulaire(null);
    const y = etat.scrollY;
    window.requestAnimationFrame(() => window.scrollTo({ top: y, behavior: 'instant' }));
  }

  function ouvrirFiche(fiche: Fiche) {
    memoriserPosition();
    setFicheOuverte(fiche);
    setVue('fiche');
    window.scrollTo({ top: 0, behavior: 'instant' });
  }

  function nouvelleFiche() {
    if (!droits.peutEcrire) {
      setMessage(MESSAGES_ROLE.creation);
      return;
    }
    memoriserPosition();
    const valeurs = valeursParDefaut(module, lireBrouillon(stockageLocal(), brouillon));
    setFormulaire({ valeurs, editionId: null, versionBase: 1, erreurs: {}, modifie: false, dialogueQuitter: false });
    setVue('formulaire');
    window.scrollTo({ top: 0, behavior: 'instant' });
  }

  function modifierFiche(fiche: Fiche) {
    if (!droits.peutEcrire) {
      setMessage(MESSAGES_ROLE.modification);
      return;
    }
    memoriserPosition();
    const valeurs: Valeurs = { id: fiche.id };
    for (const champ of module.champs) valeurs[champ.cle] = fiche[champ.cle] ?? '';
    const version = Number(fiche.version_enregistrement);
    setFormulaire({
      valeurs,
      editionId: fiche.id,
      versionBase: Number.isFinite(version) && version >= 1 ? version : 1,
      erreurs: {},
      modifie: false,
      dialogueQuitter: false,
    });
    setVue('formulaire');
    window.scrollTo({ top: 0, behavior: 'instant' });
  }

  function changerValeur(cle: string, valeur: unknown) {
    setFormulaire((f) => {
      if (!f) return f;
      const valeurs = calculerChamps(module, { ...f.valeurs, [cle]: valeur });
      if (f.editionId === null) ecrireBrouillon(stockageLocal(), brouillon, valeurs);
      return { ...f, valeurs, modifie: true };
    });
  }

  // A second press of "Enregistrer" while the first save runs would store a second new record.
  const enregistrementEnCours = useRef(false);
  async function enregistrerFormulaire(): Promise<boolean> {
    if (enregistrementEnCours.current) return false;
    enregistrementEnCours.current = true;
    try {
      return await enregistrerUneFois();
    } finally {
      enregistrementEnCours.current = false;
    }
  }

  async function enregistrerUneFois(): Promise<boolean> {
    const f = formulaire;
    if (!f) return false;
    if (!droits.peutEcrire) {
      setMessage(MESSAGES_ROLE.enregistrement);
      return false;
    }
    const erreurs = validerFiche(module, f.valeurs);
    if (Object.keys(erreurs).length > 0) {
      setFormulaire({ ...f, erreurs, dialogueQuitter: false });
      return false;
    }
    if (!magasin) {
      setMessage('Enregistrement non appliqué.');
      setFormulaire({ ...f, dialogueQuitter: false });
      return false;
    }
    const aEnregistrer: Valeurs = { ...calculerChamps(module, f.valeurs), est_exemple: false };
    if (f.editionId !== null) aEnregistrer.id = f.editionId;
    else delete aEnregistrer.id;
    let enregistree: Fiche;
    try {
      enregistree = await enregistrerFiche(magasin, module.table, aEnregistrer, compte.identifiant, modeFormation);
    } catch (e) {
      // The store refused: the form stays open with every value.
      setMessage(`Enregistrement non appliqué : ${e instanceof Error ? e.message : String(e)}`);
      setFormulaire({ ...f, dialogueQuitter: false });
      return false;
    }
    if (f.editionId === null) effacerBrouillon(stockageLocal(), brouillon);
    // The list comes back already holding the saved record.
    await recharger().catch(() => undefined);
    setMessage(f.editionId === null ? MESSAGE_CREE : MESSAGE_MODIFIE);
    setFicheOuverte(enregistree);
    revenirListe();
    await cadre.rafraichirCompteurs();
    return true;
  }

  /** The save path of imported lines: new records with their journal entries, one transaction a batch. */
  async function sauverImportees(lot: Valeurs[]): Promise<number> {
    if (!magasin) return 0;
    return (await creerFiches(magasin, module.table, lot, compte.identifiant, modeFormation)).length;
  }

  function quitterFormulaire(force: boolean) {
    if (formulaire?.modifie && !force) {
      setFormulaire({ ...formulaire, dialogueQuitter: true });
      return;
    }
    revenirListe();
  }

  function demanderSuppression(ids: string[], libelle: string) {
    if (!droits.peutSupprimer) {
      setMessage(MESSAGES_ROLE.suppression);
      return;
    }
    setSuppression({ ids, libelle });
  }

  // Same for a second press of "Confirmer la suppression": one batch, one journal entry.
  const suppressionLancee = useRef(false);
  async function confirmerSuppression() {
    if (!suppression || suppressionLancee.current) return;
    if (!magasin) {
      setSuppression(null);
      return;
    }
    suppressionLancee.current = true;
    setSuppressionEnCours(true);
    try {
      const n = await supprimerFiches(magasin, module.table, suppression.ids, compte.identifiant);
      await recharger().catch(() => undefined);
      setSelection((s) => retirerDeSelection(s, suppression.ids));
      if (vue === 'fiche' && ficheOuverte && suppression.ids.includes(ficheOuverte.id)) revenirListe();
      setMessage(texteSuppression(n));
      await cadre.rafraichirCompteurs();
    } catch (e) {
      setMessage(e instanceof Error ? e.message : String(e));
    } finally {
      suppressionLancee.current = false;
      setSuppression(null);
      setSuppressionEnCours(false);
    }
  }

  // Back: the screen's dialogs first, then the way back to the list.
  const retourRef = useRef<() => boolean>(() => false);
  retourRef.current = () => {
    if (formulaire?.dialogueQuitter) {
      setFormulaire({ ...formulaire, dialogueQuitter: false });
      return true;
    }
    if (suppression) {
      setSuppression(null);
      return true;
    }
    if (docs.apercuOuvert) {
      docs.fermerApercu();
      return true;
    }
    if (feuille) {
      setFeuille(null);
      return true;
    }
    if (vue === 'formulaire') {
      quitterFormulaire(false);
      return true;
    }
    if (vue === 'fiche') {
      revenirListe();
      return true;
    }
    return false;
  };
  useEffect(() => cadreRef.current.intercepterRetour('module', () => retourRef.current()), []);

  // Escape closes this screen's dialogs, as Back does (not the form or sheet themselves).
  const dialogueOuvert = suppression !== null || feuille !== null || formulaire?.dialogueQuitter === true;
  useEffect(() => {
    if (!dialogueOuvert) return undefined;
    const echap = (e: KeyboardEvent) => {
      if (e.key === 'Escape') retourRef.current();
    };
    window.addEventListener('keydown', echap);
    return () => window.removeEventListener('keydown', echap);
  }, [dialogueOuvert]);

  const titreVue =
    vue === 'fiche'
      ? `Fiche · ${module.objetCentral}`
      : formulaire?.editionId
        ? `Modifier · ${module.objetCentral}`
        : `Nouveau · ${module.objetCentral}`;
  const fermerVue = () => (vue === 'formulaire' ? quitterFormulaire(false) : revenirListe());

  return (
    <section
      class="korvel-ecran korvel-module"
      data-testid={`module-${module.id}`}
      data-vue={vue}
      data-recherche={etat.recherche}
      aria-busy={fiches === null}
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
              {fiches === null ? '' : texteCompte(affichees, !droits.peutEcrire)}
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
        <OutilsModule telephone={telephone}>
          <OutilsCsv
            module={module}
            affichees={affichees}
            peutEcrire={droits.peutEcrire}
            sauver={sauverImportees}
            apresImport={async () => {
              await recharger();
              await cadre.rafraichirCompteurs();
            }}
            afficherMessage={setMessage}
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
            onClick={() => setMessage('')}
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
          compact={compact}
          nombreChargees={charges.length}
          changerEtat={changerEtat}
          ajouter={nouvelleFiche}
          supprimerSelection={() => demanderSuppression([...selection], libelleSelection(selection.size))}
          trier={(cle) => changerEtat(basculerTri(etat, cle))}
          basculer={(id) => setSelection((s) => basculerSelection(s, id))}
          toutBasculer={() => setSelection((s) => basculerSelectionTout(s, affichees))}
          ouvrir={ouvrirFiche}
          modifier={modifierFiche}
          actions={(fiche) => setFeuille((f) => (f?.id === fiche.id ? null : fiche))}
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
          changerValeur={changerValeur}
          enregistrer={() => void enregistrerFormulaire()}
          annuler={() => quitterFormulaire(false)}
        />
      )}

      {vue === 'fiche' && ficheOuverte && (
        <FicheDetail
          module={module}
          fiche={ficheOuverte}
          devise={devise}
          peutEcrire={droits.peutEcrire}
          peutSupprimer={droits.peutSupprimer}
          supprimer={() => demanderSuppression([ficheOuverte.id], `cette fiche (${module.objetCentral})`)}
          modifier={() => modifierFiche(ficheOuverte)}
          partager={() => partagerFiche(ficheOuverte)}
          actionsDocuments={docs.actionsFiche(ficheOuverte)}
        />
      )}

      {feuille && (
        <FeuilleActions
          module={module}
          fiche={feuille}
          peutEcrire={droits.peutEcrire}
          peutSupprimer={droits.peutSupprimer}
          fermer={() => setFeuille(null)}
          ouvrir={() => ouvrirFiche(feuille)}
          modifier={() => modifierFiche(feuille)}
          supprimer={() => demanderSuppression([feuille.id], referenceFiche(feuille))}
          consulter={() => docs.consulterFiche(feuille)}
          imprimer={() => docs.imprimerFiche(feuille)}
        />
      )}

      {docs.visualiseur}

      {suppression && (
        <DialogueConfirmation
          libelle={suppression.libelle}
          occupe={suppressionEnCours}
          annuler={() => setSuppression(null)}
          confirmer={() => void confirmerSuppression()}
        />
      )}

      {formulaire?.dialogueQuitter && (
        <DialogueQuitterSaisie
          continuer={() => setFormulaire({ ...formulaire, dialogueQuitter: false })}
          abandonner={() => quitterFormulaire(true)}
          enregistrer={() => void enregistrerFormulaire()}
        />
      )}
    </section>
  );
}
