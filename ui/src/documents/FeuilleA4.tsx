import type { StyleEffectif } from './alignement';
import { PADDING_CSS, type AlignH, type Densite } from './alignement';
import type { DescriptionDocument } from './description';
import { imageAffichable } from './images';
import { motOrientation, motOrientationLong } from './orientation';

interface ProprietesFeuille {
  description: DescriptionDocument;
  /** Indexes into description.lignes shown on this page. */
  debut: number;
  fin: number;
  page: number;
  total: number;
}

function styleCellule(style: StyleEffectif | undefined, h: AlignH, densite: Densite) {
  return {
    textAlign: style?.h ?? h,
    verticalAlign: style?.v ?? 'middle',
    padding: PADDING_CSS[style?.pad ?? densite],
  };
}

/** One A4 page of a document, drawn in HTML at true proportions (96 px per inch). */
export function FeuilleA4({ description: d, debut, fin, page, total }: ProprietesFeuille) {
  const s = d.structure;
  const paysage = d.orientation === 'landscape';
  const derniere = page === total;
  const densite = d.densiteTableau ?? 'normal';
  const colonne = (i: number): AlignH => d.alignements?.[i] ?? 'left';
  const estFiche = d.typeDocument === 'fiche';
  const signature = s.apposerSignature && imageAffichable(s.signatureDataUrl) ? s.signatureDataUrl : undefined;
  const cachet = s.apposerCachet && imageAffichable(s.cachetDataUrl) ? s.cachetDataUrl : undefined;
  const nom = [s.signataireTitre, s.signataireNom].filter((t) => (t ?? '').trim() !== '').join(' ');
  const meta = [
    s.mentionsDroite,
    d.reference ? `Réf. : ${d.reference}` : '',
    `Date : ${d.dateDocument}`,
    `Format : A4 ${motOrientation(d.orientation)}`,
  ].filter((t) => t !== '');
  return (
    <div class="feuille-contenu">
      <div>
        <div class="feuille-bande" />
        <div class="feuille-entete">
          <div>
            <div class="feuille-org">{s.nomOrganisme}</div>
            {s.niveaux.map((n, i) => (
              <div key={i} class="feuille-niveau">
                {n}
              </div>
            ))}
          </div>
          <div class="feuille-logo">
            {s.afficherLogo && imageAffichable(s.logoDataUrl) && <img src={s.logoDataUrl} alt="Logo" />}
          </div>
          <div class="feuille-meta">{meta.join('\n')}</div>
        </div>
        <h2 class="feuille-titre" style={{ fontSize: paysage ? '15.5px' : '15px' }}>
          {d.titre}
        </h2>
        <p class="feuille-sous-titre">
          Format {motOrientationLong(d.orientation)} ({paysage ? '297 × 210 mm' : '210 × 297 mm'})
          {d.entetes.length > 0 ? ` · ${d.entetes.length} colonnes` : ''}
        </p>
        {d.entetes.length > 0 && (
          <table
            class={`feuille-table${estFiche ? ' feuille-table-fiche' : ''}`}
            style={{ fontSize: paysage ? '12px' : '12.5px' }}
          >
            {d.largeursColonnes && d.largeursColonnes.length === d.entetes.length && (
              <colgroup>
                {d.largeursColonnes.map((l, i) => (
                  <col key={i} style={{ width: l }} />
                ))}
              </colgroup>
            )}
            <thead>
              <tr>
                {d.entetes.map((t, i) => (
                  <th key={i} scope="col" style={styleCellule(d.alignementsEntetes?.[i], colonne(i), densite)}>
                    {t}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {d.lignes.slice(debut, fin).map((ligne, k) => (
                <tr key={debut + k}>
                  {ligne.map((t, i) => (
                    <td
                      key={i}
                      class={estFiche && i % 2 === 0 ? 'feuille-libelle' : undefined}
                      style={styleCellule(d.alignementsCellules?.[debut + k]?.[i], colonne(i), densite)}
                    >
                      {t}
                    </td>
                  ))}
                </tr>
              ))}
              {derniere && d.ligneResume && (
                <tr class="feuille-resume">
                  <td colSpan={d.entetes.length} style={{ textAlign: 'right', whiteSpace: 'pre-line' }}>
                    {d.ligneResume}
                  </td>
                </tr>
              )}
              {derniere && d.ligneTotaux && (
                <tr class="feuille-totaux">
                  {d.ligneTotaux.map((t, i) => (
                    <td
                      key={i}
                      style={styleCellule(undefined, d.alignements?.[i] ?? (i === 0 ? 'left' : 'right'), densite)}
                    >
                      {t}
                    </td>
                  ))}
                </tr>
              )}
            </tbody>
          </table>
        )}
        {derniere && d.signable && (
          <div class="feuille-signature">
            <div class="feuille-fait">
              Fait à {s.villeSignature.trim() === '' ? '________' : s.villeSignature}, le {d.dateDocument}
            </div>
            <div class="feuille-fonction">{s.signataireFonction.trim() || 'Le Responsable'}</div>
            {signature || cachet ? (
              <>
                <div class="feuille-visuels">
                  {signature && <img class="feuille-img-signature" src={signature} alt="Signature" />}
                  {cachet && <img class="feuille-img-cachet" src={cachet} alt="Cachet" />}
                </div>
                <div class="feuille-importee">Signature importée</div>
              </>
            ) : (
              <div class="feuille-espace">Signature et cachet</div>
            )}
            {nom !== '' && <div class="feuille-nom">{nom}</div>}
          </div>
        )}
      </div>
      <div class="feuille-pied">
        <span>{s.nomOrganisme}</span>
        <b>
          A4 {motOrientation(d.orientation)} · Page {page} / {total}
        </b>
      </div>
    </div>
  );
}
