// What another screen (the home) asks of the module screen it opens: a new record with some
// values set, or one record's sheet. Held until that module's screen takes it on mounting; the
// module screen owns this inbox, so its callers depend on it and never the other way round.
import { useEffect, useRef } from 'preact/hooks';
import {
  calculerChamps,
  type Fiche,
  type Valeurs,
  memoriserEtatListe,
  rappelerEtatListe,
  FILTRE_TOUS,
  memoriserPeriode,
  type Periode,
} from '../../core';
import type { ContexteAction } from './actions/contexte';
import { nouvelleFiche, ouvrirFiche } from './actions/ouvrir';
import { demanderVersement } from './actions/verser';

export type DemandeModule =
  | { type: 'nouvelle'; valeurs: Valeurs; focus: string }
  | { type: 'fiche'; id: string }
  /** The record's sheet with its payment dialog open. */
  | { type: 'versement'; id: string };

let enAttente: { moduleId: string; demande: DemandeModule } | null = null;

export function demanderAuModule(moduleId: string, demande: DemandeModule): void {
  enAttente = { moduleId, demande };
}

export function prendreDemande(moduleId: string): DemandeModule | null {
  if (enAttente?.moduleId !== moduleId) return null;
  const { demande } = enAttente;
  enAttente = null;
  return demande;
}

/** The list opens on that period with no search or status filter left over to hide its records. */
export function preparerPeriode(moduleId: string, periode: Periode): void {
  memoriserEtatListe(moduleId, {
    ...rappelerEtatListe(moduleId),
    recherche: '',
    filtreStatut: FILTRE_TOUS,
    scrollY: 0,
  });
  memoriserPeriode(moduleId, periode);
}

/**
 * Run by the module screen: carries out the home's request once, a new record at once, a record
 * sheet once the records are read (or a message when the record is gone).
 */
export function useDemandeAccueil(ctx: ContexteAction, fiches: readonly Fiche[] | null): void {
  const demande = useRef<DemandeModule | null | undefined>(undefined);
  if (demande.current === undefined) demande.current = prendreDemande(ctx.module.id);
  useEffect(() => {
    const d = demande.current;
    if (!d) return;
    if (d.type === 'nouvelle') {
      demande.current = null;
      nouvelleFiche(ctx);
      const formulaire = ctx.etat().formulaire;
      if (!formulaire) return; // refused for the role: its message shows
      const valeurs = calculerChamps(ctx.module, { ...formulaire.valeurs, ...d.valeurs });
      ctx.envoyer({ type: 'formulaire-ouvert', formulaire: { ...formulaire, valeurs } });
      requestAnimationFrame(() => document.getElementById(`champ-${d.focus}`)?.focus());
      return;
    }
    if (fiches === null) return;
    demande.current = null;
    const fiche = fiches.find((f) => f.id === d.id);
    if (fiche) {
      ouvrirFiche(ctx, fiche);
      if (d.type === 'versement') demanderVersement(ctx, fiche);
    } else ctx.envoyer({ type: 'message', texte: "Cette fiche n'existe plus." });
  }, [fiches]);
}
