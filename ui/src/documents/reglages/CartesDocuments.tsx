// The settings cards that shape every document: organisation identity, logo / signature / stamp
// images and the remembered page orientations. Identity edits stay in a draft until a save, also
// while the user is on other screens; each save (submit, image import, a ticked box) writes the
// whole draft, unsent edits included.
import { useRef, useState } from 'preact/hooks';
import { libelleOptionPays, PAYS_DEVISES, type Structure } from '../../access/structure';
import {
  lireOrientations,
  memoriserOrientation,
  motOrientation,
  reinitialiserOrientations,
  type MemoireOrientation,
  type Orientation,
  type TypeDocument,
} from '../orientation';
import { imageAffichable } from '../images';
import { SelecteurOrientation } from '../SelecteurOrientation';
import { brouillonEnregistre, reprendreBrouillon, retenirEdition } from './brouillonStructure';
import { lireImage, TYPES_IMAGES_ACCEPTES } from './imageImportee';
import {
  avecPays,
  MESSAGE_RETOUR_MANUSCRIT,
  MESSAGE_STRUCTURE_ENREGISTREE,
  MESSAGE_VISUEL_IMPORTE,
} from './structureDocuments';
import './reglages.css';

export interface PropsCartesDocuments {
  structure: Structure;
  /** Saves the record; resolves false when it was not stored (the caller has shown why). */
  enregistrer(structure: Structure, message: string): Promise<boolean>;
  afficherMessage(message: string): void;
  /** Told of every edit, saved or not (a backup carries the settings as they stand on screen). */
  surModification?(brouillon: Structure): void;
}

export function CartesDocuments({ structure, enregistrer, afficherMessage, surModification }: PropsCartesDocuments) {
  // Edits left unsaved on an earlier visit are still there.
  const [brouillon, setBrouillon] = useState<Structure>(() => reprendreBrouillon(structure));
  const courant = useRef(brouillon);
  // Saves run one after the other, so the journal and the stored row end in the order of the clicks.
  const file = useRef<Promise<unknown>>(Promise.resolve());

  function modifier(partiel: Partial<Structure>) {
    retenirEdition(partiel);
    courant.current = { ...courant.current, ...partiel };
    setBrouillon(courant.current);
    surModification?.(courant.current);
  }

  function sauver(partiel: Partial<Structure>, message: string): Promise<boolean> {
    modifier(partiel);
    const suite = file.current.then(async () => {
      const enregistre = courant.current;
      const ok = await enregistrer(enregistre, message);
      if (ok) brouillonEnregistre(enregistre);
      return ok;
    });
    file.current = suite.catch(() => false);
    return suite;
  }

  return (
    <>
      <CarteIdentite
        brouillon={brouillon}
        modifier={modifier}
        sauver={() => sauver({}, MESSAGE_STRUCTURE_ENREGISTREE)}
      />
      <CarteVisuels brouillon={brouillon} sauver={sauver} afficherMessage={afficherMessage} />
      <CarteOrientation afficherMessage={afficherMessage} />
    </>
  );
}

interface PropsIdentite {
  brouillon: Structure;
  modifier(partiel: Partial<Structure>): void;
  sauver(): void;
}

function CarteIdentite({ brouillon, modifier, sauver }: PropsIdentite) {
  const texte = (cle: keyof Structure, libelle: string, testid: string, obligatoire = false) => (
    <label>
      <span>
        {libelle}
        {obligatoire && ' *'}
      </span>
      <input
        type="text"
        data-testid={testid}
        value={String(brouillon[cle] ?? '')}
        onInput={(e) => modifier({ [cle]: e.currentTarget.value })}
      />
    </label>
  );
  return (
    <section id="param-identite" class="korvel-carte" aria-labelledby="titre-param-identite">
      <h3 id="titre-param-identite" class="korvel-sous-titre">
        Identité de votre entreprise et documents A4
      </h3>
      <form
        class="korvel-champs korvel-grille-reglages"
        data-testid="param-identite"
        onSubmit={(e) => {
          e.preventDefault();
          sauver();
        }}
      >
        {texte('nomOrganisme', 'Entreprise', 'param-nom-org', true)}
        <label>
          <span>Pays & devise</span>
          <select
            data-testid="param-pays"
            value={PAYS_DEVISES.some((p) => p.code === brouillon.paysCode) ? brouillon.paysCode : 'CG'}
            onChange={(e) => modifier(avecPays(brouillon, e.currentTarget.value))}
          >
            {PAYS_DEVISES.map((p) => (
              <option key={p.code} value={p.code}>
                {libelleOptionPays(p)}
              </option>
            ))}
          </select>
        </label>
        {texte('villeSignature', 'Ville signature', 'param-ville')}
        {texte('signataireFonction', 'Fonction', 'param-fonction')}
        {texte('signataireNom', 'Signataire', 'param-signataire')}
        <label class="korvel-champ-large">
          <span>Mentions en-tête A4</span>
          <textarea
            data-testid="param-mentions"
            rows={3}
            value={brouillon.mentionsDroite}
            onInput={(e) => modifier({ mentionsDroite: e.currentTarget.value })}
          />
        </label>
        <div class="korvel-rangee-boutons korvel-champ-large">
          <button type="submit" class="korvel-bouton korvel-bouton-principal" data-testid="btn-sauver-structure">
            Enregistrer l'identité
          </button>
        </div>
      </form>
    </section>
  );
}

type Visuel = 'logo' | 'signature' | 'cachet';

const VISUELS: readonly {
  visuel: Visuel;
  image: 'logoDataUrl' | 'signatureDataUrl' | 'cachetDataUrl';
  drapeau: 'afficherLogo' | 'apposerSignature' | 'apposerCachet';
  bouton: string;
  caseTexte: string;
  largeurMax: number;
}[] = [
  {
    visuel: 'logo',
    image: 'logoDataUrl',
    drapeau: 'afficherLogo',
    bouton: 'Importer mon logo',
    caseTexte: ' Afficher mon logo sur les PDF',
    largeurMax: 80,
  },
  {
    visuel: 'signature',
    image: 'signatureDataUrl',
    drapeau: 'apposerSignature',
    bouton: 'Importer ma signature',
    caseTexte: ' Apposer ma signature',
    largeurMax: 80,
  },
  {
    visuel: 'cachet',
    image: 'cachetDataUrl',
    drapeau: 'apposerCachet',
    bouton: 'Importer mon cachet',
    caseTexte: ' Apposer mon cachet',
    largeurMax: 44,
  },
];

interface PropsVisuels {
  brouillon: Structure;
  sauver(partiel: Partial<Structure>, message: string): Promise<boolean>;
  afficherMessage(message: string): void;
}

function CarteVisuels({ brouillon, sauver, afficherMessage }: PropsVisuels) {
  const fichiers = useRef<Partial<Record<Visuel, HTMLInputElement | null>>>({});

  async function importer(ligne: (typeof VISUELS)[number], champ: HTMLInputElement) {
    const fichier = champ.files?.[0];
    // Cleared at once, so choosing the same file again is seen as a new choice.
    champ.value = '';
    if (!fichier) return;
    const lu = await lireImage(fichier);
    if (!lu.ok) {
      afficherMessage(lu.message);
      return;
    }
    await sauver({ [ligne.image]: lu.dataUrl, [ligne.drapeau]: true }, MESSAGE_VISUEL_IMPORTE);
  }

  return (
    <section id="param-visuels" class="korvel-carte" aria-labelledby="titre-param-visuels" data-testid="param-visuels">
      <h3 id="titre-param-visuels" class="korvel-sous-titre">
        Logo, signature et cachet client sur vos documents A4 (UNI-17)
      </h3>
      <div class="korvel-visuels">
        {VISUELS.map((ligne) => {
          // Only a picture the documents would use: one from a backup may be of any size.
          const image = brouillon[ligne.image];
          return (
            <div class="korvel-visuel" key={ligne.visuel} data-testid={`visuel-${ligne.visuel}`}>
              <input
                ref={(el) => {
                  fichiers.current[ligne.visuel] = el;
                }}
                type="file"
                accept={TYPES_IMAGES_ACCEPTES}
                class="korvel-fichier-cache"
                tabIndex={-1}
                aria-hidden="true"
                data-testid={`fichier-${ligne.visuel}`}
                onChange={(e) => void importer(ligne, e.currentTarget)}
              />
              <button
                type="button"
                class="korvel-bouton korvel-bouton-secondaire"
                data-testid={`btn-importer-${ligne.visuel}`}
                onClick={() => fichiers.current[ligne.visuel]?.click()}
              >
                {ligne.bouton}
              </button>
              <label class="korvel-case">
                <input
                  type="checkbox"
                  data-testid={`case-${ligne.visuel}`}
                  checked={brouillon[ligne.drapeau]}
                  onChange={(e) =>
                    void sauver({ [ligne.drapeau]: e.currentTarget.checked }, MESSAGE_STRUCTURE_ENREGISTREE)
                  }
                />
                {ligne.caseTexte}
              </label>
              {imageAffichable(image) && (
                <img
                  class="korvel-vignette"
                  src={image}
                  alt={`Aperçu : ${ligne.visuel}`}
                  style={{ maxWidth: `${ligne.largeurMax}px` }}
                  data-testid={`vignette-${ligne.visuel}`}
                />
              )}
            </div>
          );
        })}
      </div>
      <div class="korvel-rangee-boutons">
        <button
          type="button"
          class="korvel-bouton korvel-bouton-secondaire"
          data-testid="btn-retour-manuscrit"
          onClick={() => void sauver({ apposerSignature: false, apposerCachet: false }, MESSAGE_RETOUR_MANUSCRIT)}
        >
          Retour au manuscrit
        </button>
      </div>
    </section>
  );
}

const LIGNES_ORIENTATION: readonly { type: TypeDocument; libelle: string; prefixe: string; message: string }[] = [
  {
    type: 'fiche',
    libelle: 'Fiches individuelles',
    prefixe: 'param-orientation-fiche',
    message: 'Orientation des fiches individuelles enregistrée',
  },
  {
    type: 'liste',
    libelle: 'États récapitulatifs & tableaux',
    prefixe: 'param-orientation-liste',
    message: 'Orientation des états récapitulatifs enregistrée',
  },
  {
    type: 'vierge',
    libelle: 'Fiches vierges terrain (PDF)',
    prefixe: 'param-orientation-vierge',
    message: 'Orientation des fiches vierges enregistrée',
  },
];

function CarteOrientation({ afficherMessage }: { afficherMessage(message: string): void }) {
  // Read again at every arrival on the screen: the module screen and the viewer may have changed it.
  const [memoire, setMemoire] = useState<MemoireOrientation>(() => lireOrientations());

  function choisir(ligne: (typeof LIGNES_ORIENTATION)[number], o: Orientation) {
    setMemoire(memoriserOrientation(ligne.type, o));
    afficherMessage(`${ligne.message} : ${motOrientation(o)}.`);
  }

  return (
    <section
      id="param-orientation"
      class="korvel-carte"
      data-testid="bloc-orientation-parametres"
      aria-labelledby="titre-param-orientation"
    >
      <h3 id="titre-param-orientation" class="korvel-sous-titre">
        Orientation par défaut des impressions et exports PDF
      </h3>
      <p class="korvel-texte-aide">
        Choisissez l'orientation mémorisée (Portrait ou Paysage) pour vos impressions directes et fichiers PDF. Vous
        pouvez aussi la modifier à tout moment juste avant d'imprimer ou d'exporter.
      </p>
      <div class="korvel-orientations">
        {LIGNES_ORIENTATION.map((ligne) => (
          <div class="korvel-ligne-orientation" key={ligne.type}>
            <strong>{ligne.libelle}</strong>
            <SelecteurOrientation
              type={ligne.type}
              prefixe={ligne.prefixe}
              valeur={memoire[ligne.type]}
              onChoix={(o) => choisir(ligne, o)}
            />
          </div>
        ))}
      </div>
      <div class="korvel-rangee-boutons">
        <button
          type="button"
          class="korvel-bouton korvel-bouton-secondaire"
          data-testid="btn-reset-orientation"
          onClick={() => {
            setMemoire(reinitialiserOrientations());
            afficherMessage(
              'Orientations recommandées rétablies (Portrait pour fiches, Paysage pour états et fiches vierges).',
            );
          }}
        >
          Rétablir les recommandations (Portrait / Paysage)
        </button>
      </div>
    </section>
  );
}

const ANCRES: readonly [string, string][] = [
  ['param-identite', 'Identité'],
  ['param-visuels', 'Visuels A4'],
  ['param-orientation', 'Orientation'],
  ['param-affichage', 'Affichage'],
];

/** Phone row of tabs leading to each card. */
export function AncresParametres() {
  return (
    <nav class="korvel-ancres-parametres" aria-label="Sections des paramètres" data-testid="ancres-parametres">
      {ANCRES.map(([cible, libelle]) => (
        <button
          key={cible}
          type="button"
          class="korvel-ancre"
          data-testid={`ancre-${cible}`}
          onClick={() => document.getElementById(cible)?.scrollIntoView({ behavior: 'smooth', block: 'start' })}
        >
          {libelle}
        </button>
      ))}
    </nav>
  );
}
