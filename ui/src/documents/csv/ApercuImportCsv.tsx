// What a checked CSV file would add, before anything is saved: the lines to add (the first ones
// shown as the list would show them), the lines refused with their reasons and the lines whose
// reference is stored already. The user confirms or cancels.
import { useState } from 'preact/hooks';
import { formaterMontant, texteValeur, type DefinitionModule, type Valeurs } from '../../core';
import { colonnesCompactes } from '../../presentation';
import { Dialogue } from '../../widgets/Dialogue';
import type { ApercuImport } from './importerCsv';

/** Lines listed by name in each part; the rest are counted. */
export const LIGNES_MONTREES = 20;
const LIGNES_A_AJOUTER_MONTREES = 5;

export interface PropsApercuImportCsv {
  module: DefinitionModule;
  nomFichier: string;
  apercu: ApercuImport;
  devise: string;
  annuler(): void;
  confirmer(avecDejaEnregistrees: boolean): void;
}

// Names from the file are shown short: a hostile file may hold anything.
const court = (texte: string, n = 40) => (texte.length > n ? `${texte.slice(0, n - 1)}…` : texte);
const COLONNES_IGNOREES_MONTREES = 10;

function reste(total: number, montrees: number, quoi: string) {
  return total > montrees ? (
    <li class="korvel-apercu-csv-reste">
      … et {total - montrees} autre(s) {quoi}.
    </li>
  ) : null;
}

export function ApercuImportCsv({ module, nomFichier, apercu, devise, annuler, confirmer }: PropsApercuImportCsv) {
  const [avecDeja, setAvecDeja] = useState(false);
  const { aAjouter, refusees, dejaEnregistrees } = apercu;
  const nombre = aAjouter.length + (avecDeja ? dejaEnregistrees.length : 0);
  const colonnes = colonnesCompactes(module);
  const cellule = (v: Valeurs, cle: string, estMontant: boolean) =>
    estMontant ? formaterMontant(v[cle] ?? 0, devise) : texteValeur(v[cle]);
  const titre = "Aperçu de l'import CSV";
  return (
    <Dialogue
      testid={`apercu-import-csv-${module.id}`}
      nom={titre}
      fermer={annuler}
      classe="korvel-dialogue korvel-apercu-csv"
      decritPar="apercu-csv-resume"
    >
      <h2>{titre}</h2>
      <p id="apercu-csv-resume" class="korvel-apercu-csv-resume">
        Fichier « {court(nomFichier, 80)} » : {aAjouter.length} ligne(s) à ajouter, {refusees.length} ligne(s)
        refusée(s), {dejaEnregistrees.length} ligne(s) déjà enregistrée(s). Rien n'est enregistré avant votre
        confirmation.
      </p>
      {apercu.encodage === 'windows-1252' && (
        <p class="korvel-apercu-csv-note" data-testid="apercu-csv-encodage">
          Ce fichier n'est pas en UTF-8 : il a été lu en Windows-1252 (l'encodage d'un tableur sous Windows). Vérifiez
          les accents ci-dessous.
        </p>
      )}
      {apercu.colonnesIgnorees.length > 0 && (
        <p class="korvel-apercu-csv-note" data-testid="apercu-csv-colonnes-ignorees">
          Colonne(s) ignorée(s) :{' '}
          {apercu.colonnesIgnorees
            .slice(0, COLONNES_IGNOREES_MONTREES)
            .map((c) => `« ${court(c)} »`)
            .join(', ')}
          {apercu.colonnesIgnorees.length > COLONNES_IGNOREES_MONTREES &&
            ` et ${apercu.colonnesIgnorees.length - COLONNES_IGNOREES_MONTREES} autre(s)`}
          .
        </p>
      )}

      <div class="korvel-apercu-csv-corps">
        <section data-testid="apercu-csv-a-ajouter" aria-label="Lignes à ajouter">
          <h3>À ajouter : {aAjouter.length} ligne(s)</h3>
          {aAjouter.length > 0 && (
            <table class="korvel-apercu-csv-table">
              <thead>
                <tr>
                  <th scope="col">Ligne</th>
                  {colonnes.map((c) => (
                    <th key={c.cle} scope="col" class={c.estMontant ? 'korvel-apercu-csv-montant' : undefined}>
                      {c.libelleCourt}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {aAjouter.slice(0, LIGNES_A_AJOUTER_MONTREES).map((l) => (
                  <tr key={l.ligne}>
                    <td>{l.ligne}</td>
                    {colonnes.map((c) => (
                      <td key={c.cle} class={c.estMontant ? 'korvel-apercu-csv-montant' : undefined}>
                        {cellule(l.valeurs, c.cle, c.estMontant)}
                      </td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          {aAjouter.length > LIGNES_A_AJOUTER_MONTREES && (
            <p class="korvel-apercu-csv-reste">… et {aAjouter.length - LIGNES_A_AJOUTER_MONTREES} autre(s) ligne(s).</p>
          )}
        </section>

        {refusees.length > 0 && (
          <section data-testid="apercu-csv-refusees" aria-label="Lignes refusées">
            <h3>Refusées : {refusees.length} ligne(s)</h3>
            <ul>
              {refusees.slice(0, LIGNES_MONTREES).map((l) => (
                <li key={l.ligne}>
                  <strong>Ligne {l.ligne}</strong> — {l.raisons.join(' ')}
                </li>
              ))}
              {reste(refusees.length, LIGNES_MONTREES, 'ligne(s) refusée(s)')}
            </ul>
          </section>
        )}

        {dejaEnregistrees.length > 0 && (
          <section data-testid="apercu-csv-deja-enregistrees" aria-label="Lignes déjà enregistrées">
            <h3>Déjà enregistrées : {dejaEnregistrees.length} ligne(s)</h3>
            <ul>
              {dejaEnregistrees.slice(0, LIGNES_MONTREES).map((l) => (
                <li key={l.ligne}>
                  <strong>Ligne {l.ligne}</strong> — référence « {court(l.reference)} »{' '}
                  {l.dansLeFichier ? 'déjà présente plus haut dans le fichier.' : 'déjà enregistrée.'}
                </li>
              ))}
              {reste(dejaEnregistrees.length, LIGNES_MONTREES, 'ligne(s) déjà enregistrée(s)')}
            </ul>
            <label class="korvel-apercu-csv-choix">
              <input
                type="checkbox"
                data-testid="apercu-csv-avec-deja-enregistrees"
                checked={avecDeja}
                onChange={(e) => setAvecDeja(e.currentTarget.checked)}
              />
              Les ajouter aussi, en nouvelles fiches
            </label>
          </section>
        )}
      </div>

      <div class="korvel-dialogue-actions">
        <button type="button" class="korvel-bouton-secondaire" data-testid="annuler-import-csv" onClick={annuler}>
          Annuler
        </button>
        <button
          type="button"
          class="korvel-bouton-principal"
          data-testid="confirmer-import-csv"
          disabled={nombre === 0}
          onClick={() => confirmer(avecDeja)}
        >
          Importer {nombre} ligne(s)
        </button>
      </div>
    </Dialogue>
  );
}
