// The list tools "Importer CSV" and "CSV" of a module screen, with the import's progress line and
// the preview of a checked file. The screen places the tools in its tools row and the preview
// outside it, so that a closed phone menu does not hide the dialog.
import type { JSX } from 'preact';
import { useRef, useState } from 'preact/hooks';
import type { DefinitionModule, Valeurs } from '../../core';
import { ApercuImportCsv } from './ApercuImportCsv';
import { exporterCsv } from './ecrireCsv';
import {
  enregistrerImportCsv,
  MESSAGE_IMPORT_ANNULE,
  MESSAGE_IMPORT_ILLISIBLE,
  messageErreurLecture,
  preparerImportCsv,
  type ApercuImport,
  type ProgressionImport,
} from './importerCsv';
import { LIMITE_OCTETS_CSV } from './lireCsv';
import './csv.css';

export interface PropsOutilsCsv {
  module: DefinitionModule;
  /** The records as the list shows them (search, filter and sort applied). */
  affichees: readonly Valeurs[];
  peutEcrire: boolean;
  /** The module's records as loaded, for the references already stored. */
  enregistrees: readonly Valeurs[];
  devise: string;
  /** The screen's save path for new records: how many were kept; throws when the store fails. */
  sauver(lot: Valeurs[]): Promise<number>;
  /** Reloads the list and tells the frame that data changed. */
  apresImport(): Promise<void>;
  afficherMessage(message: string): void;
}

interface ApercuOuvert {
  nomFichier: string;
  apercu: ApercuImport;
}

export interface OutilsCsvModule {
  /** The two buttons, the hidden file chooser and the progress line, for the tools row. */
  outils: JSX.Element;
  /** The preview dialog while a checked file waits for the user's choice. */
  dialogue: JSX.Element | null;
  apercuOuvert: boolean;
  annulerApercu(): void;
}

export function useOutilsCsv(props: PropsOutilsCsv): OutilsCsvModule {
  const { module, affichees, peutEcrire } = props;
  const champ = useRef<HTMLInputElement>(null);
  const [progression, setProgression] = useState<ProgressionImport | null>(null);
  const [ouvert, setOuvert] = useState<ApercuOuvert | null>(null);

  async function lire(fichier: File) {
    // A file far above the limit is refused before it is read into memory.
    if (fichier.size > LIMITE_OCTETS_CSV) {
      props.afficherMessage(messageErreurLecture({ type: 'taille', octets: fichier.size }));
      return;
    }
    setProgression({ faites: 0, total: 0 });
    try {
      let octets: Uint8Array;
      try {
        octets = new Uint8Array(await fichier.arrayBuffer());
      } catch {
        props.afficherMessage(MESSAGE_IMPORT_ILLISIBLE);
        return;
      }
      const p = preparerImportCsv({ module, octets, peutEcrire, enregistrees: props.enregistrees });
      if (!p.ok) props.afficherMessage(p.message);
      else setOuvert({ nomFichier: fichier.name, apercu: p.apercu });
    } finally {
      setProgression(null);
    }
  }

  async function enregistrer(apercu: ApercuImport, avecDejaEnregistrees: boolean) {
    setOuvert(null);
    setProgression({ faites: 0, total: 0 });
    try {
      const r = await enregistrerImportCsv(apercu, {
        sauver: props.sauver,
        progression: setProgression,
        avecDejaEnregistrees,
      });
      if (r.importees > 0) await props.apresImport().catch(() => undefined);
      props.afficherMessage(r.message);
    } finally {
      setProgression(null);
    }
  }

  const annulerApercu = () => {
    setOuvert(null);
    props.afficherMessage(MESSAGE_IMPORT_ANNULE);
  };

  const dialogue = ouvert && (
    <ApercuImportCsv
      module={module}
      nomFichier={ouvert.nomFichier}
      apercu={ouvert.apercu}
      devise={props.devise}
      annuler={annulerApercu}
      confirmer={(avec) => void enregistrer(ouvert.apercu, avec)}
    />
  );

  const outils = (
    <>
      {peutEcrire && (
        <>
          <input
            ref={champ}
            type="file"
            accept=".csv,text/csv"
            class="korvel-fichier-cache"
            tabIndex={-1}
            aria-hidden="true"
            data-testid={`fichier-csv-${module.id}`}
            onChange={(e) => {
              const fichier = e.currentTarget.files?.[0];
              // Cleared at once, so the same file can be chosen again.
              e.currentTarget.value = '';
              if (fichier) void lire(fichier);
            }}
          />
          <button
            type="button"
            class="korvel-bouton-secondaire"
            data-testid={`csv-import-${module.id}`}
            disabled={progression !== null || ouvert !== null}
            onClick={() => champ.current?.click()}
          >
            Importer CSV
          </button>
        </>
      )}
      <button
        type="button"
        class="korvel-bouton-secondaire"
        data-testid={`csv-export-${module.id}`}
        disabled={affichees.length === 0}
        onClick={async () => {
          const r = await exporterCsv(module, affichees);
          if (r) props.afficherMessage(r.message);
        }}
      >
        CSV
      </button>
      {progression && (
        <div class="korvel-progression-csv" role="status" data-testid={`progression-import-${module.id}`}>
          <span>
            {progression.total === 0
              ? 'Lecture du fichier CSV…'
              : `Import CSV : ${progression.faites} / ${progression.total} ligne(s)…`}
          </span>
          <progress max={progression.total || 1} value={progression.faites} aria-label="Progression de l'import CSV" />
        </div>
      )}
    </>
  );
  return { outils, dialogue, apercuOuvert: ouvert !== null, annulerApercu };
}
