// Document tools of a module screen: orientations, the cell alignment model and toolbar, the A4
// viewer, PDF exports, blank forms and printing. The screen places the pieces; every result comes
// back through its message box.

import { useCallback, useMemo, useState } from 'preact/hooks';
import type { Structure } from '../access/structure';
import { champParCle, type DefinitionModule, type Fiche } from '../core';
import {
  appliquerChoix,
  ID_ENTETE,
  memoriserReglages,
  nombreReglagesPerso,
  reglagesDuModule,
  reinitialiserReglages,
  type Portee,
  type ReglagesAlignement,
  type StyleCellule,
} from './alignement';
import { BarreAlignement, libelleCibleAlignement, type CibleAlignement } from './BarreAlignement';
import { construireDescription, titreEtat, titreSelection, titreVierge } from './description';
import { imprimer } from './impression';
import { erreurExport, erreurImpression, messageExport, messageImpression, messageVierge } from './messages';
import { memoriserOrientation, orientationDuType, type Orientation, type TypeDocument } from './orientation';
import { exporterPdf, nomFichierPdf, nomFichierVierge } from './pdf';
import { SelecteurOrientation } from './SelecteurOrientation';
import { VisualiseurA4 } from './VisualiseurA4';
import './documents.css';

export interface EntreeDocuments {
  module: DefinitionModule;
  structure: Structure;
  affichees: readonly Fiche[];
  compact: boolean;
  message: string;
  afficherMessage(texte: string): void;
  /** The record summary shared from a one-record viewer (WhatsApp). */
  partagerFiche?: (fiche: Fiche) => void;
  /** The month the list is filtered on ("Mars 2027"), named on its statements. */
  periode?: string;
}

interface Apercu {
  type: 'liste' | 'fiche';
  fiches: readonly Fiche[];
  titre: string;
  orientation: Orientation;
}

export interface AlignementTable {
  reglages: ReglagesAlignement;
  actif: boolean;
  cible: CibleAlignement | null;
  /** A click in alignment mode, or a double click at any time (which turns the mode on). */
  cibler(idFiche: string, cle: string): void;
}

export function useDocumentsModule(e: EntreeDocuments) {
  const { module, structure, affichees } = e;
  const [orientationListe, setOrientationListe] = useState(() => orientationDuType('liste'));
  const [orientationFiche, setOrientationFiche] = useState(() => orientationDuType('fiche'));
  const [listeChangee, setListeChangee] = useState(false);
  const [reglages, setReglages] = useState(() => reglagesDuModule(module.id));
  const [alignActif, setAlignActif] = useState(false);
  const [cible, setCible] = useState<CibleAlignement | null>(null);
  const [portee, setPortee] = useState<Portee>('cellule');
  const [apercu, setApercu] = useState<Apercu | null>(null);

  const choisirOrientation = (type: TypeDocument, o: Orientation) => {
    memoriserOrientation(type, o);
    if (type === 'liste') {
      setOrientationListe(o);
      setListeChangee(true);
    } else if (type === 'fiche') setOrientationFiche(o);
  };

  const decrire = useCallback(
    (type: TypeDocument, fiches: readonly Fiche[], titre: string, orientation: Orientation) =>
      construireDescription({
        module,
        fiches,
        titre,
        orientation,
        type,
        structure,
        reglages,
        ...(type === 'liste' && e.periode ? { periode: e.periode } : {}),
      }),
    [module, structure, reglages, e.periode],
  );
  const construireApercu = useMemo(
    () => (apercu ? (o: Orientation) => decrire(apercu.type, apercu.fiches, apercu.titre, o) : undefined),
    [apercu, decrire],
  );

  async function exporter(type: 'liste' | 'fiche', fiches: readonly Fiche[], titre: string, o: Orientation) {
    try {
      const r = await exporterPdf(decrire(type, fiches, titre, o), nomFichierPdf(module.id, o));
      e.afficherMessage(messageExport(r, o));
    } catch (err) {
      e.afficherMessage(erreurExport(err));
    }
  }

  async function imprimerFiche(fiche: Fiche) {
    const o = orientationFiche;
    try {
      const r = await imprimer(decrire('fiche', [fiche], module.objetCentral, o));
      e.afficherMessage(messageImpression(r, o));
    } catch (err) {
      e.afficherMessage(erreurImpression(err));
    }
  }

  async function ficheVierge() {
    const o = listeChangee ? orientationListe : orientationDuType('vierge');
    try {
      const r = await exporterPdf(decrire('vierge', [], titreVierge(module), o), nomFichierVierge(module.id, o));
      e.afficherMessage(messageVierge(r, o));
    } catch {
      e.afficherMessage(messageVierge(undefined, o));
    }
  }

  const ouvrirApercuListe = () =>
    setApercu({ type: 'liste', fiches: affichees, titre: titreEtat(module), orientation: orientationListe });
  const ouvrirApercuFiche = (fiche: Fiche) =>
    setApercu({ type: 'fiche', fiches: [fiche], titre: module.objetCentral, orientation: orientationFiche });

  // Alignment model.
  const changerReglages = (r: ReglagesAlignement) => setReglages(memoriserReglages(module.id, r));
  const cibler = (idFiche: string, cle: string) => {
    setCible({ idFiche, cle });
    setPortee(idFiche === ID_ENTETE ? 'colonne' : 'cellule');
    setAlignActif(true);
  };
  const basculerAlignement = () => {
    if (!alignActif && !cible && affichees.length > 0 && module.colonnes[0]) {
      setCible({ idFiche: affichees[0]!.id, cle: module.colonnes[0] });
      setPortee('cellule');
    }
    setAlignActif(!alignActif);
  };
  const position = cible ? affichees.findIndex((f) => f.id === cible.idFiche) : -1;
  const cibleValide = cible && (cible.idFiche === ID_ENTETE || position >= 0) ? cible : null;
  const champCible = cibleValide ? champParCle(module, cibleValide.cle) : undefined;
  const alignement: AlignementTable = useMemo(
    () => ({ reglages, actif: alignActif, cible: cibleValide, cibler }),
    [reglages, alignActif, cibleValide?.idFiche, cibleValide?.cle],
  );
  const nbPerso = nombreReglagesPerso(reglages);

  const outilsListe = (
    <>
      <SelecteurOrientation
        compact
        type="liste"
        prefixe="orientation-liste"
        valeur={orientationListe}
        onChoix={(o) => choisirOrientation('liste', o)}
      />
      <button
        type="button"
        class={alignActif ? 'korvel-bouton-principal' : 'korvel-bouton-secondaire'}
        data-testid={`alignement-cellules-${module.id}`}
        aria-pressed={alignActif}
        title="Ajuster l'alignement horizontal, vertical et les marges de chaque cellule du tableau"
        onClick={basculerAlignement}
      >
        {nbPerso > 0 ? `Alignement (${nbPerso})` : 'Alignement'}
      </button>
      <button
        type="button"
        class="korvel-bouton-secondaire"
        data-testid={`apercu-${module.id}`}
        disabled={affichees.length === 0}
        onClick={ouvrirApercuListe}
      >
        Aperçu
      </button>
      <button
        type="button"
        class="korvel-bouton-secondaire"
        data-testid={`fiche-vierge-${module.id}`}
        onClick={() => void ficheVierge()}
      >
        Fiche vierge
      </button>
    </>
  );

  const barreAlignement =
    alignActif && affichees.length > 0 ? (
      <BarreAlignement
        reglages={reglages}
        cible={cibleValide}
        libelleCible={libelleCibleAlignement(cibleValide, position, champCible?.libelle ?? cibleValide?.cle ?? '')}
        typeColonne={champCible?.type ?? 'texte'}
        portee={portee}
        choisirPortee={setPortee}
        appliquer={(choix: StyleCellule) => changerReglages(appliquerChoix(reglages, cibleValide, portee, choix))}
        reinitialiser={() => setReglages(reinitialiserReglages(module.id))}
      />
    ) : null;

  const exporterSelection = (fiches: readonly Fiche[]) =>
    void exporter('liste', fiches, titreSelection(module), orientationListe);

  const actionsFiche = (fiche: Fiche) => (
    <div class="korvel-actions-documents">
      <SelecteurOrientation
        compact
        type="fiche"
        prefixe="orientation-fiche"
        valeur={orientationFiche}
        onChoix={(o) => choisirOrientation('fiche', o)}
      />
      <button type="button" class="korvel-bouton-secondaire" onClick={() => ouvrirApercuFiche(fiche)}>
        Aperçu
      </button>
      <button
        type="button"
        class="korvel-bouton-secondaire"
        data-testid={`imprimer-${module.id}`}
        onClick={() => void imprimerFiche(fiche)}
      >
        Imprimer
      </button>
      <button
        type="button"
        class="korvel-bouton-principal"
        data-testid={`pdf-${module.id}`}
        onClick={() =>
          e.compact ? ouvrirApercuFiche(fiche) : void exporter('fiche', [fiche], module.objetCentral, orientationFiche)
        }
      >
        {e.compact ? 'PDF interne' : 'Exporter PDF'}
      </button>
    </div>
  );

  const visualiseur = apercu ? (
    <VisualiseurA4
      key={`${apercu.type}|${apercu.titre}`}
      moduleId={module.id}
      type={apercu.type}
      orientationInitiale={apercu.orientation}
      construire={construireApercu!}
      messageModule={e.message}
      onMessage={e.afficherMessage}
      onOrientation={(o) => choisirOrientation(apercu.type, o)}
      onFermer={() => setApercu(null)}
      partagerFiche={apercu.type === 'fiche' && e.partagerFiche ? () => e.partagerFiche!(apercu.fiches[0]!) : undefined}
    />
  ) : null;

  return {
    outilsListe,
    barreAlignement,
    alignement,
    actionsFiche,
    exporterSelection,
    consulterFiche: ouvrirApercuFiche,
    imprimerFiche: (fiche: Fiche) => void imprimerFiche(fiche),
    visualiseur,
    apercuOuvert: apercu !== null,
    fermerApercu: () => setApercu(null),
  };
}
