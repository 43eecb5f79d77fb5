import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { Dialogue, type Voile } from '../widgets/Dialogue';
import type { DescriptionDocument } from './description';
import { FeuilleA4 } from './FeuilleA4';
import { imprimer } from './impression';
import {
  erreurExport,
  erreurImpression,
  MESSAGE_PARTAGE_IMPOSSIBLE,
  messageExport,
  messageImpression,
  STATUT_PARTAGE,
  statutEnregistrement,
  statutImpression,
} from './messages';
import { memoriserOrientation, motOrientation, type Orientation } from './orientation';
import { enregistrerFichier } from './partage/enregistrerFichier';
import { exporterPdf, nomFichierPdf, rendrePdf } from './pdf';
import {
  decouperPages,
  lignesParPage,
  pourcentageZoom,
  tailleFeuille,
  zoomAjuste,
  zoomPas,
  zoomPincement,
  type ModeAjustement,
} from './visualiseur';
import './visualiseur.css';

export interface ProprietesVisualiseur {
  moduleId: string;
  type: 'liste' | 'fiche';
  orientationInitiale: Orientation;
  /** Builds the description afresh in the given orientation (columns, widths and sizes follow). */
  construire: (o: Orientation) => DescriptionDocument;
  /**
   * The module screen's latest message, shown when the viewer has no status of its own once the
   * message changed or one of the viewer's actions ran: one set before it opened stays behind.
   */
  messageModule?: string | null;
  onMessage: (message: string) => void;
  onFermer: () => void;
  /** Told after the viewer stored a new orientation for the document's kind. */
  onOrientation?: (o: Orientation) => void;
  /** One-record documents are shared as a text summary by the module screen. */
  partagerFiche?: () => void;
}

// A click on the dark surround closes the viewer, as its two buttons do.
const VOILE_VISUALISEUR: Voile = { classe: 'visualiseur-voile', fermerAu: 'clic' };

export function VisualiseurA4(p: ProprietesVisualiseur) {
  const [orientation, setOrientation] = useState<Orientation>(p.orientationInitiale);
  const [zoom, setZoom] = useState(1);
  const [mode, setMode] = useState<ModeAjustement>('width');
  const [pleinEcran, setPleinEcran] = useState(false);
  const [page, setPage] = useState(0);
  const [statut, setStatut] = useState('');
  // The module's message as the viewer opened, and whether one of its own actions has run since.
  const [messageOuverture] = useState(p.messageModule ?? '');
  const [aAgi, setAAgi] = useState(false);
  const [hauteurFeuille, setHauteurFeuille] = useState(tailleFeuille(orientation).hauteur);
  const scene = useRef<HTMLDivElement>(null);
  const feuille = useRef<HTMLDivElement>(null);
  const fermerBouton = useRef<HTMLButtonElement>(null);
  // Bumped on close and on orientation change: a late action result then updates nothing.
  const generation = useRef(0);

  const { construire } = p;
  const description = useMemo(() => construire(orientation), [construire, orientation]);
  const pages = useMemo(
    () =>
      decouperPages(
        description.lignes.map((_, i) => i),
        orientation,
      ),
    [description, orientation],
  );
  const total = pages.length;
  const pageSure = Math.min(page, total - 1);
  const taille = tailleFeuille(orientation);

  useEffect(() => {
    setPage(0);
    setMode('width');
  }, [orientation, description.titre]);

  useEffect(
    () => () => {
      generation.current++;
    },
    [],
  );

  // Fit: recomputed on every layout change and whenever the stage is resized.
  const etat = useRef({ mode, zoom, taille });
  etat.current = { mode, zoom, taille };
  const ajuster = () => {
    const el = scene.current;
    const f = feuille.current;
    if (!el || !f) return;
    const contenu = f.offsetHeight;
    setHauteurFeuille(contenu);
    const { mode: m, zoom: z, taille: t } = etat.current;
    const suivant = zoomAjuste(m, z, {
      largeurScene: el.clientWidth,
      hauteurScene: el.clientHeight,
      largeurFeuille: t.largeur,
      hauteurNominale: t.hauteur,
      hauteurContenu: contenu,
    });
    if (suivant !== z) setZoom(suivant);
  };
  useLayoutEffect(ajuster, [mode, zoom, pageSure, orientation, pleinEcran, description]);

  // Two fingers on the stage (or a trackpad pinch, which arrives as a wheel with Ctrl) zoom the
  // sheet by hand, the point between them staying where it is; the page itself is not zoomed.
  const ancre = useRef<{ x: number; y: number; cx: number; cy: number; zoom: number } | null>(null);
  useLayoutEffect(() => {
    const el = scene.current;
    const a = ancre.current;
    if (!el || !a || a.zoom !== zoom) return;
    el.scrollLeft = a.x * zoom - a.cx;
    el.scrollTop = a.y * zoom - a.cy;
  }, [zoom]);
  useEffect(() => {
    const el = scene.current;
    if (!el) return;
    let depart: { ecart: number; zoom: number } | null = null;
    const viser = (cx: number, cy: number, suivant: number) => {
      const z = etat.current.zoom;
      ancre.current = { x: (el.scrollLeft + cx) / z, y: (el.scrollTop + cy) / z, cx, cy, zoom: suivant };
      setMode('manual');
      setZoom(suivant);
    };
    const mesure = (e: TouchEvent) => {
      const [a, b] = [e.touches[0], e.touches[1]];
      if (!a || !b) return null;
      const r = el.getBoundingClientRect();
      return {
        ecart: Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY),
        cx: (a.clientX + b.clientX) / 2 - r.left,
        cy: (a.clientY + b.clientY) / 2 - r.top,
      };
    };
    const debut = (e: TouchEvent) => {
      const m = mesure(e);
      depart = m ? { ecart: m.ecart, zoom: etat.current.zoom } : null;
    };
    const bouge = (e: TouchEvent) => {
      const m = mesure(e);
      if (!depart || !m) return;
      e.preventDefault();
      const suivant = zoomPincement(depart.zoom, depart.ecart, m.ecart);
      if (suivant !== etat.current.zoom) viser(m.cx, m.cy, suivant);
    };
    const fin = (e: TouchEvent) => {
      if (e.touches.length < 2) depart = null;
    };
    const molette = (e: WheelEvent) => {
      if (!e.ctrlKey) return;
      e.preventDefault();
      const r = el.getBoundingClientRect();
      const z = etat.current.zoom;
      const suivant = zoomPincement(z, 1, Math.exp(-e.deltaY / 300));
      if (suivant !== z) viser(e.clientX - r.left, e.clientY - r.top, suivant);
    };
    el.addEventListener('touchstart', debut, { passive: true });
    el.addEventListener('touchmove', bouge, { passive: false });
    el.addEventListener('touchend', fin);
    el.addEventListener('touchcancel', fin);
    el.addEventListener('wheel', molette, { passive: false });
    return () => {
      el.removeEventListener('touchstart', debut);
      el.removeEventListener('touchmove', bouge);
      el.removeEventListener('touchend', fin);
      el.removeEventListener('touchcancel', fin);
      el.removeEventListener('wheel', molette);
    };
  }, []);
  useEffect(() => {
    const el = scene.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const obs = new ResizeObserver(() => ajuster());
    obs.observe(el);
    return () => obs.disconnect();
  }, []);

  const changerOrientation = (o: Orientation) => {
    if (o === orientation) return;
    generation.current++;
    setStatut('');
    memoriserOrientation(p.type, o);
    setOrientation(o);
    p.onOrientation?.(o);
  };

  const lancer = async (texteStatut: string, action: () => Promise<string>) => {
    const g = generation.current;
    setAAgi(true);
    setStatut(texteStatut);
    const message = await action();
    if (g !== generation.current) return;
    setStatut('');
    p.onMessage(message);
  };

  const imprimerDoc = () =>
    lancer(statutImpression(orientation), async () => {
      try {
        return messageImpression(await imprimer(description), orientation);
      } catch (e) {
        return erreurImpression(e);
      }
    });

  const exporter = (ouvrir: boolean) =>
    lancer(statutEnregistrement(orientation), async () => {
      try {
        return messageExport(
          await exporterPdf(description, nomFichierPdf(p.moduleId, orientation), ouvrir),
          orientation,
        );
      } catch (e) {
        return erreurExport(e);
      }
    });

  const partager = () => {
    if (p.type === 'fiche' && p.partagerFiche) {
      setAAgi(true);
      p.partagerFiche();
      return;
    }
    void lancer(STATUT_PARTAGE, async () => {
      try {
        const r = await enregistrerFichier(
          `${p.moduleId}-${orientation}.pdf`,
          'application/pdf',
          await rendrePdf(description),
        );
        return r.ok ? `Fichier prêt à partager : ${r.chemin ?? ''}` : r.message;
      } catch {
        return MESSAGE_PARTAGE_IMPOSSIBLE;
      }
    });
  };

  const lignes = pages[pageSure] ?? [];
  const debut = pageSure * lignesParPage(orientation);
  const messageModule = p.messageModule ?? '';
  const ligneStatut = statut || (aAgi || messageModule !== messageOuverture ? messageModule : '');
  const classeMode = (m: ModeAjustement) => `doc-btn${mode === m ? ' actif' : ''}`;

  return (
    <Dialogue
      voile={VOILE_VISUALISEUR}
      classe={`visualiseur-a4${pleinEcran ? ' plein-ecran' : ''}`}
      nom={`Visualiseur PDF A4 : ${description.titre}`}
      testid="visualiseur-a4-interne"
      donnees={{ 'data-pdf-source': 'a4-proportionnel' }}
      fermer={p.onFermer}
      focus={() => fermerBouton.current}
    >
      <div class="barre-doc" data-testid="barre-doc-superieure">
        <button
          type="button"
          class="doc-btn"
          data-testid="doc-btn-retour"
          aria-label="Retour à l'écran précédent"
          onClick={p.onFermer}
        >
          Retour
        </button>
        <h2 class="doc-titre" title={description.titre}>
          {description.titre}
        </h2>
        <button
          ref={fermerBouton}
          type="button"
          class="doc-btn"
          data-testid="fermer-apercu"
          aria-label="Fermer le visualiseur documentaire"
          onClick={p.onFermer}
        >
          Fermer
        </button>
      </div>
      <div class="barre-doc barre-doc-zoom" data-testid="barre-doc-zoom">
        <div class="doc-groupe" role="group" aria-label="Orientation A4">
          {(['portrait', 'landscape'] as const).map((o) => (
            <button
              key={o}
              type="button"
              class={`doc-btn${orientation === o ? ' actif' : ''}`}
              aria-pressed={orientation === o}
              data-testid={`orientation-apercu-${o}`}
              onClick={() => changerOrientation(o)}
            >
              {motOrientation(o)}
            </button>
          ))}
        </div>
        <div class="doc-groupe" role="group" aria-label="Zoom">
          <button
            type="button"
            class="doc-btn"
            data-testid="doc-zoom-moins"
            aria-label="Zoom arrière"
            onClick={() => {
              setMode('manual');
              setZoom((z) => zoomPas(z, -1));
            }}
          >
            −
          </button>
          <span class="doc-zoom-pct" data-testid="doc-zoom-pct">
            {pourcentageZoom(zoom)}
          </span>
          <button
            type="button"
            class="doc-btn"
            data-testid="doc-zoom-plus"
            aria-label="Zoom avant"
            onClick={() => {
              setMode('manual');
              setZoom((z) => zoomPas(z, 1));
            }}
          >
            +
          </button>
          <button
            type="button"
            class={classeMode('width')}
            aria-pressed={mode === 'width'}
            data-testid="doc-zoom-fit"
            title="Ajuster à la largeur"
            onClick={() => setMode('width')}
          >
            Largeur
          </button>
          <button
            type="button"
            class={classeMode('page')}
            aria-pressed={mode === 'page'}
            data-testid="doc-zoom-page"
            title="Ajuster à la page entière"
            onClick={() => setMode('page')}
          >
            Page
          </button>
          <button
            type="button"
            class={`doc-btn${pleinEcran ? ' actif' : ''}`}
            aria-pressed={pleinEcran}
            data-testid="doc-plein-ecran"
            onClick={() => setPleinEcran((v) => !v)}
          >
            {pleinEcran ? 'Réduire' : 'Plein écran'}
          </button>
        </div>
        <div class="doc-groupe" role="group" aria-label="Pages">
          <button
            type="button"
            class="doc-btn"
            data-testid="doc-page-prec"
            disabled={pageSure === 0}
            onClick={() => setPage(pageSure - 1)}
          >
            Préc.
          </button>
          <span data-testid="doc-page-ind">
            Page {pageSure + 1} / {total}
          </span>
          <button
            type="button"
            class="doc-btn"
            data-testid="doc-page-suiv"
            disabled={pageSure >= total - 1}
            onClick={() => setPage(pageSure + 1)}
          >
            Suiv.
          </button>
        </div>
      </div>
      <div class="doc-scene" ref={scene} tabIndex={0} role="region" aria-label="Page A4 du document">
        <div
          class="doc-cadre"
          style={{
            width: `${Math.ceil(taille.largeur * zoom)}px`,
            height: `${Math.ceil(Math.max(taille.hauteur, hauteurFeuille) * zoom)}px`,
          }}
        >
          <div
            ref={feuille}
            class="apercu-feuille"
            data-testid="apercu-feuille-a4"
            data-orientation={orientation}
            style={{
              width: `${taille.largeur}px`,
              minHeight: `${taille.hauteur}px`,
              transform: `scale(${zoom})`,
            }}
          >
            <FeuilleA4
              description={description}
              debut={debut}
              fin={debut + lignes.length}
              page={pageSure + 1}
              total={total}
            />
          </div>
        </div>
      </div>
      <div class="barre-doc barre-doc-inferieure" data-testid="barre-doc-inferieure">
        <p class="doc-statut" role="status" aria-live="polite">
          {ligneStatut}
        </p>
        <div class="doc-actions">
          <button type="button" class="doc-btn" data-testid="apercu-imprimer" onClick={() => void imprimerDoc()}>
            Imprimer
          </button>
          <button
            type="button"
            class="doc-btn doc-btn-principal"
            data-testid="apercu-telecharger-pdf"
            onClick={() => void exporter(false)}
          >
            Enregistrer PDF
          </button>
          <button type="button" class="doc-btn" data-testid="apercu-partager" onClick={partager}>
            Partager
          </button>
          <button
            type="button"
            class="doc-btn"
            data-testid="apercu-ouvrir-externe"
            title="Ouvrir dans une application PDF externe (facultatif)"
            onClick={() => void exporter(true)}
          >
            Externe
          </button>
        </div>
      </div>
    </Dialogue>
  );
}
