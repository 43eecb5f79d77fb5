// The compact table (narrow screens): a few short columns, a menu per row and the totals of the
// amounts under them; only the rows near the visible part of the window are drawn.
import { memoise } from '../memoise';
import { useMemo } from 'preact/hooks';
import { calculerTotaux, estEntree, formaterMontant, texteValeur, type DefinitionModule, type Fiche } from '../../core';
import { colonnesCompactes, enteteCompacte, referenceFiche, type ColonneCompacte } from '../../presentation';
import { BadgeStatut } from './BadgeStatut';
import { SensMontant } from './SensMontant';
import { CaseLigne, CaseTout, Espace, useGestes, type Gestes, type PropsTable } from './lignesTable';
import { useLignesVisibles } from './useLignesVisibles';
import './lignesCompactes.css';

/** One row of the compact table, drawn again only when one of its props changes. */
const LigneCompacte = memoise(function LigneCompacte({
  fiche,
  selectionnee,
  module,
  colonnes,
  devise,
  gestes,
}: {
  fiche: Fiche;
  selectionnee: boolean;
  module: DefinitionModule;
  colonnes: readonly ColonneCompacte[];
  devise: string;
  gestes: Gestes;
}) {
  const reference = referenceFiche(fiche);
  // The catalogue names the line under the cells and the field that gives amounts their direction.
  const ligne = module.ligneTelephone;
  const entree = ligne?.sens === undefined ? null : estEntree({ type_mouvement: fiche[ligne.sens] });
  const description = ligne ? texteValeur(fiche[ligne.description]) : '';
  const lignes = ligne ? 2 : 1;
  const classe = selectionnee ? 'selectionnee' : '';
  const donnees = (
    <tr data-ligne data-id={fiche.id} class={ligne ? `${classe} korvel-ligne-decrite`.trim() : classe}>
      <CaseLigne
        fiche={fiche}
        nom={texteValeur(fiche[colonnes[0]?.cle ?? 'id'])}
        selectionnee={selectionnee}
        gestes={gestes}
        lignes={lignes}
      />
      {colonnes.map((c, i) => {
        const texte = c.estMontant ? formaterMontant(fiche[c.cle] ?? 0, devise) : texteValeur(fiche[c.cle]);
        const sens = c.estMontant && entree !== null;
        return (
          <td
            key={c.cle}
            class={`a-${c.align}${sens ? (entree ? ' korvel-montant-entree' : ' korvel-montant-sortie') : ''}`}
            title={texte}
            onClick={() => gestes.ouvrir(fiche)}
          >
            {i === 0 && fiche.est_exemple === true && <span class="korvel-badge-exemple petit">EX</span>}
            {sens && <SensMontant entree={entree} />}
            {c.type === 'statut' ? <BadgeStatut valeur={texte} petit /> : texte}
          </td>
        );
      })}
      <td class="korvel-cellule-menu" rowSpan={ligne ? 2 : undefined}>
        <button
          type="button"
          class="korvel-bouton-ligne icone"
          data-testid={`btn-actions-ligne-${module.id}`}
          aria-label={`Actions pour ${reference}`}
          onClick={() => gestes.actions(fiche)}
        >
          ⋮
        </button>
      </td>
    </tr>
  );
  if (!ligne) return donnees;
  return (
    <>
      {donnees}
      <tr data-suite-ligne class={`korvel-ligne-description ${classe}`.trim()}>
        <td
          colSpan={colonnes.length}
          class="korvel-description-ligne"
          title={description}
          data-testid={`description-ligne-${module.id}`}
          onClick={() => gestes.ouvrir(fiche)}
        >
          {description}
        </td>
      </tr>
    </>
  );
});

export function TableCompacte(props: PropsTable & { actions(fiche: Fiche): void }) {
  const { module, affichees, etat, selection, devise } = props;
  const colonnes = useMemo(() => colonnesCompactes(module), [module]);
  const totaux = useMemo(
    () =>
      calculerTotaux(
        affichees,
        colonnes.filter((c) => c.estMontant).map((c) => c.cle),
      ),
    [affichees, colonnes],
  );
  const { corps, fenetrage } = useLignesVisibles(
    affichees.length,
    module.ligneTelephone ? 58 : 45,
    'compacte',
    etat.scrollY,
  );
  const gestes = useGestes(props);

  return (
    <div class="korvel-table-cadre">
      <table class="korvel-table korvel-table-compacte" data-testid={`liste-${module.id}`}>
        <colgroup>
          <col class="korvel-col-case" />
          {colonnes.map((c) => (
            <col key={c.cle} class={c.estMontant ? 'korvel-col-montant' : c.type === 'date' ? 'korvel-col-date' : ''} />
          ))}
          <col class="korvel-col-menu" />
        </colgroup>
        <thead>
          <tr>
            <CaseTout {...props} />
            {colonnes.map((c) => (
              <th key={c.cle} scope="col" class={`a-${c.align}`}>
                <button
                  type="button"
                  class="korvel-entete-tri"
                  disabled={props.partiel}
                  onClick={() => props.trier(c.cle)}
                >
                  {enteteCompacte(c.libelleCourt, c.cle, etat)}
                </button>
              </th>
            ))}
            <th scope="col" aria-label="Actions">
              ⋮
            </th>
          </tr>
        </thead>
        <tbody ref={corps}>
          <Espace hauteur={fenetrage.avant} />
          {affichees.slice(fenetrage.debut, fenetrage.fin).map((fiche) => (
            <LigneCompacte
              key={fiche.id}
              fiche={fiche}
              selectionnee={selection.has(fiche.id)}
              module={module}
              colonnes={colonnes}
              devise={devise}
              gestes={gestes}
            />
          ))}
          <Espace hauteur={fenetrage.apres} />
        </tbody>
        {totaux && !props.partiel && (
          <tfoot>
            <tr data-testid={`ligne-totaux-${module.id}`}>
              <td />
              {colonnes.map((c, i) => (
                <td key={c.cle} class={`a-${c.align}`}>
                  {i === 0 ? totaux.libelle : c.estMontant ? formaterMontant(totaux.sommes[c.cle] ?? 0, devise) : ''}
                </td>
              ))}
              <td />
            </tr>
          </tfoot>
        )}
      </table>
    </div>
  );
}
