// The record sheet's payments, newest first, read again whenever a write touches them.
import { useEffect, useState } from 'preact/hooks';
import { estVersementApplique, formaterMontant, type DefinitionModule, type Versement } from '../../core';
import type { SourceVersements } from './source';

interface Props {
  module: DefinitionModule;
  ficheId: string;
  /** The record's version: a new one may come with a payment made elsewhere. */
  version: unknown;
  devise: string;
  source: SourceVersements;
}

export function HistoriqueVersements({ module, ficheId, version, devise, source }: Props) {
  const [liste, setListe] = useState<readonly Versement[] | null>(null);

  useEffect(() => {
    let actif = true;
    const lire = () =>
      void source.lire(ficheId).then(
        (l) => actif && setListe(l),
        () => actif && setListe([]),
      );
    lire();
    const arreter = source.suivre(lire);
    return () => {
      actif = false;
      arreter();
    };
  }, [source, ficheId, version]);

  return (
    <section
      class="korvel-historique-versements"
      data-testid={`historique-versements-${module.id}`}
      aria-labelledby={`titre-historique-${module.id}`}
      aria-busy={liste === null}
    >
      <h4 id={`titre-historique-${module.id}`}>Versements</h4>
      {liste !== null && liste.length === 0 && <p class="korvel-historique-vide">Aucun versement enregistré.</p>}
      {liste !== null && liste.length > 0 && (
        <table class="korvel-historique-table">
          <thead>
            <tr>
              <th scope="col">Date</th>
              <th scope="col" class="montant">
                Montant
              </th>
              <th scope="col">Canal</th>
              <th scope="col">Saisi par</th>
            </tr>
          </thead>
          <tbody>
            {liste.map((v) => (
              <tr key={v.id} data-testid="versement-ligne">
                <td>{v.date}</td>
                <td class="montant">{formaterMontant(v.montant, devise)}</td>
                <td>{v.canal}</td>
                {/* Sent from a joined device, not yet applied by the owner. */}
                {estVersementApplique(v) ? (
                  <td>{v.saisi_par}</td>
                ) : (
                  <td class="korvel-versement-attente">En attente de l'appareil maître</td>
                )}
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
