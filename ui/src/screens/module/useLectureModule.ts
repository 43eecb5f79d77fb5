// The module screen's loader: the opening's read through the record source, the changes that
// land while it runs and after, and the reads a write or a tool asks for.
import { useEffect, useRef, useState } from 'preact/hooks';
import {
  appliquerChangement,
  cederAuNavigateur,
  MoisAuFil,
  type ChangementTable,
  type DefinitionModule,
  type Fiche,
} from '../../core';
import type { EvenementModule } from './etatModule';
import { mesureAuFil, type MemoireLargeurs } from './largeursTable';
import type { SourceFiches, SuiviPremiereLecture } from './source';

interface ParametresLecture {
  source: SourceFiches;
  module: DefinitionModule;
  formation: boolean;
  /** The newest records drawn from the last opening (the screen's first state holds them). */
  connues: readonly Fiche[] | null;
  /** The list the screen holds now, null until the first read ends. */
  fiches(): readonly Fiche[] | null;
  envoyer(ev: EvenementModule): void;
  tri: SuiviPremiereLecture['tri'];
  memoireLargeurs: MemoireLargeurs;
  /** The field the period filter reads, if the module has one. */
  cleDate: string | null;
}

export interface LectureModule {
  /** The records after a write: the list itself when the source updated it in place. */
  relire(): Promise<readonly Fiche[]>;
  /** Reads the whole list again. */
  recharger(): Promise<void>;
}

export function useLectureModule(p: ParametresLecture): LectureModule {
  const courants = useRef(p);
  courants.current = p;
  const { module, formation } = p;

  // Committed writes (this screen's, the settings', a package, the network host's) reach the
  // open list as changes applied in place; those that land while the first read runs wait for it.
  // The newest records drawn meanwhile show such a change at once (a written record is the newest).
  const enAttente = useRef<ChangementTable[] | null>([]);
  // Applying a change the read already saw gives the same list again.
  const avecAttente = (f: readonly Fiche[]) =>
    (enAttente.current ?? []).reduce((l, t) => appliquerChangement(l, t, module, formation), f);

  const recharger = async () => {
    const { source, envoyer } = courants.current;
    envoyer({ type: 'fiches-lues', fiches: await source.lire() });
  };

  // The first read starts with the first render rather than after it is painted, and the
  // changes are followed from the same moment.
  const [premiereLecture] = useState(() => {
    const { source, envoyer } = p;
    const arreter = source.suivre({
      changement: (t) => {
        enAttente.current?.push(t);
        const actuelles = courants.current.fiches();
        if (actuelles !== null)
          envoyer({ type: 'liste-changee', fiches: appliquerChangement(actuelles, t, module, formation) });
      },
      toutRelire: () => void recharger(),
    });
    // Column widths and the months of the period filter are worked out batch by batch.
    const largeurs = mesureAuFil(p.memoireLargeurs);
    const mois = p.cleDate ? new MoisAuFil(p.cleDate) : null;
    let parLots = false;
    const lecture = source
      .premiereLecture({
        connues: p.connues,
        premieres: (f) => {
          // Writes committed meanwhile are already on the list drawn: keep them on this one.
          if (enAttente.current !== null) envoyer({ type: 'premieres-lues', fiches: avecAttente(f) });
        },
        tri: () => courants.current.tri(),
        surLot: (lot) => {
          parLots = true;
          largeurs.lot(lot);
          mois?.ajouter(lot);
        },
      })
      .then(async (liste) => {
        if (parLots) {
          largeurs.terminer(liste);
          mois?.retenir(liste);
          // The whole list's first drawing replaces every row in view: it starts a task of its
          // own rather than adding to the read's last slice of work.
          await cederAuNavigateur();
        }
        return liste;
      });
    lecture.catch(() => undefined); // handled below, once the screen is mounted
    return { lecture, arreter };
  });

  useEffect(() => {
    const { envoyer } = courants.current;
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

  return {
    relire: () => {
      const { source, fiches } = courants.current;
      const actuelles = fiches();
      return source.enPlace && actuelles !== null ? Promise.resolve(actuelles) : source.lire();
    },
    recharger,
  };
}
