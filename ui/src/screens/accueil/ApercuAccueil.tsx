// The home's three answers: the month's budget, what is due soon, how far the goals are. Shown
// to every role; quick add only to roles that may write.
import { useMemo, useState } from 'preact/hooks';
import {
  avecBudget,
  budgetDe,
  budgetsDesParametres,
  messageRappel,
  slugCategorie,
  type CleMois,
  type Echeance,
  type Proposition,
} from '../../core';
import { ouvrirWhatsApp } from '../../documents/partage/ouvrirWhatsApp';
import { useCompteurs } from '../compteurs';
import { useCadre } from '../contexte';
import { useModeFormation } from '../modeFormation';
import { demanderAuModule, preparerPeriode } from '../module/demandes';
import {
  ignorerProposition,
  saisiePossible,
  saisirProposition,
  type ContextePropositions,
  type IssueProposition,
} from './actionsPropositions';
import { DialogueBudget } from './DialogueBudget';
import { PanneauEcheances } from './PanneauEcheances';
import { PanneauMois } from './PanneauMois';
import { PanneauObjectifs, type GroupeObjectifs } from './PanneauObjectifs';
import { PanneauRecurrences, type ActionsPropositions } from './PanneauRecurrences';
import { sourceApercu, useApercu } from './useApercu';
import './accueil.css';

/** Quick add's category while none was used yet for that direction. */
const CATEGORIE_ENTREE = 'Revenu / Salaire / Activité';
const CATEGORIE_SORTIE = 'Alimentation & Marché';

/** One proposal of one month: a rule or a credit, at its due date. */
const cleProposition = (p: Proposition) => `${p.moduleId}-${p.id}-${p.date}`;

export function ApercuAccueil() {
  const cadre = useCadre();
  const { magasin, droits, structure, compte } = cadre;
  const devise = structure.devise || 'FCFA';
  const compteurs = useCompteurs();
  const source = useMemo(() => sourceApercu(magasin), [magasin]);
  // Read again when the counts change (examples loaded, a record added or deleted). The refresh
  // that follows every arrival gives equal counts: that one does not read the tables twice.
  // A skipped month changes no count: the proposals' own actions ask for a new reading too.
  const [revision, setRevision] = useState(0);
  const signature = `${JSON.stringify(compteurs)}|${revision}`;
  const { apercu, erreur, horsFil } = useApercu(source, signature);
  const [message, setMessage] = useState('');
  const formation = useModeFormation().actif;
  const [enCours, setEnCours] = useState<string | null>(null);
  // Sent to the host and not settled yet: left off the panel, so a second tap cannot send it again.
  const [transmises, setTransmises] = useState<ReadonlySet<string>>(new Set());
  const [categorieBudget, setCategorieBudget] = useState<string | null>(null);
  const budgets = useMemo(() => budgetsDesParametres(structure), [structure]);

  if (!source) return null;
  if (!apercu) {
    return erreur ? (
      <p class="korvel-alerte" role="alert">
        {erreur}
      </p>
    ) : (
      <div class="korvel-apercu-accueil" aria-busy="true" data-testid="apercu-accueil" />
    );
  }

  const ajouter = (entree: boolean) => {
    const categorie = entree
      ? (apercu.categorieEntree ?? CATEGORIE_ENTREE)
      : (apercu.categorieSortie ?? CATEGORIE_SORTIE);
    demanderAuModule('module1', {
      type: 'nouvelle',
      valeurs: { type_mouvement: entree ? 'Entrée' : 'Sortie', categorie },
      focus: 'montant_mvt',
    });
    cadre.ouvrirModule('module1');
  };
  const ouvrirMois = (mois: CleMois) => {
    preparerPeriode('module1', mois);
    cadre.ouvrirModule('module1');
  };
  const ouvrirFiche = (moduleId: string, id: string) => {
    demanderAuModule(moduleId, { type: 'fiche', id });
    cadre.ouvrirModule(moduleId);
  };
  // The record's sheet with its payment dialog open: the amount is all there is to type.
  const verser = (e: Echeance) => {
    demanderAuModule(e.moduleId, { type: 'versement', id: e.id });
    cadre.ouvrirModule(e.moduleId);
  };
  const rappeler = (e: Echeance) =>
    void ouvrirWhatsApp(messageRappel(e, compte.nom_complet, devise), e.telephone, structure.paysCode).then((r) =>
      setMessage(r.message),
    );

  const ctxPropositions: ContextePropositions = {
    magasin,
    appareilRejoint: cadre.appareilRejoint,
    utilisateur: compte.identifiant,
    peutEcrire: droits.peutEcrire,
    devise,
  };
  const agir = (p: Proposition, action: typeof saisirProposition) => {
    if (enCours !== null) return;
    setEnCours(`${p.moduleId}-${p.id}`);
    void action(ctxPropositions, p)
      .catch((e: unknown): IssueProposition => ({ ok: false, message: e instanceof Error ? e.message : String(e) }))
      .then(function montrer(r: IssueProposition) {
        setMessage(r.message);
        if (r.ok) {
          setRevision((n) => n + 1);
          void cadre.rafraichirCompteurs();
        }
        // Sent to the host: the owner's outcome replaces the message once it is known.
        // Applied, its due date has moved on and this proposal is gone for good; refused or
        // unknown, it comes back.
        if (r.suite) {
          const cle = cleProposition(p);
          const rendre = () =>
            setTransmises((t) => {
              const reste = new Set(t);
              reste.delete(cle);
              return reste;
            });
          setTransmises((t) => new Set(t).add(cle));
          void r.suite.then((fin) => {
            if (!fin?.ok) rendre();
            if (fin) montrer(fin);
          }, rendre);
        }
      })
      .finally(() => setEnCours(null));
  };
  // Training mode writes training records only: what is entered here is real money.
  const actionsPropositions: ActionsPropositions | null =
    droits.peutEcrire && !formation
      ? {
          saisiePossible: (p) => saisiePossible(ctxPropositions, p),
          saisir: (p) => agir(p, saisirProposition),
          ignorer: (p) => agir(p, ignorerProposition),
          enCours,
        }
      : null;
  const fixerBudget = droits.peutGererParametres && magasin !== null ? setCategorieBudget : null;
  const enregistrerBudget = async (montant: number | null): Promise<string | null> => {
    if (categorieBudget === null) return null;
    const suite = avecBudget(budgets, slugCategorie(categorieBudget), montant);
    const texte = montant === null ? `Budget retiré : ${categorieBudget}.` : `Budget enregistré : ${categorieBudget}.`;
    const r = await cadre.remplacerStructure({ ...structure, budgets_categories: suite }, texte);
    if (!r.ok) return r.message;
    setCategorieBudget(null);
    setMessage(r.message);
    return null;
  };

  const groupes: GroupeObjectifs[] = [
    {
      moduleId: 'module2',
      titre: 'Épargne & Réserves',
      libelleVerse: 'Déjà épargné',
      libelleCible: 'Objectif cible',
      objectifs: apercu.epargne ?? [],
    },
    {
      moduleId: 'module3',
      titre: 'Biens & Projets',
      libelleVerse: 'Apport réuni',
      libelleCible: 'Budget cible',
      objectifs: apercu.projets ?? [],
    },
  ];

  return (
    <div
      class="korvel-apercu-accueil"
      data-testid="apercu-accueil"
      data-calcul={horsFil ? 'travailleur' : 'fenetre'}
      aria-busy={apercu.echeances === null}
    >
      {message && (
        <div class="korvel-message-module korvel-apercu-message" data-testid="message-accueil" role="status">
          <span>{message}</span>
          <button
            type="button"
            class="korvel-bouton-ligne"
            aria-label="Fermer le message"
            onClick={() => setMessage('')}
          >
            Fermer
          </button>
        </div>
      )}
      <PanneauMois
        budget={apercu.budget}
        devise={devise}
        ajouter={droits.peutEcrire ? ajouter : null}
        ouvrirMois={ouvrirMois}
        budgets={budgets}
        fixerBudget={fixerBudget}
      />
      <div class="korvel-apercu-colonne">
        {apercu.propositions && (
          <PanneauRecurrences
            propositions={apercu.propositions.filter((p) => !transmises.has(cleProposition(p)))}
            devise={devise}
            actions={actionsPropositions}
          />
        )}
        {apercu.echeances && (
          <PanneauEcheances
            echeances={apercu.echeances}
            devise={devise}
            ouvrir={(e) => ouvrirFiche(e.moduleId, e.id)}
            rappeler={rappeler}
            verser={droits.peutEcrire ? verser : null}
          />
        )}
        {apercu.epargne && <PanneauObjectifs groupes={groupes} devise={devise} ouvrir={ouvrirFiche} />}
      </div>
      {categorieBudget !== null && (
        <DialogueBudget
          categorie={categorieBudget}
          actuel={budgetDe(budgets, slugCategorie(categorieBudget))}
          devise={devise}
          fermer={() => setCategorieBudget(null)}
          enregistrer={enregistrerBudget}
        />
      )}
    </div>
  );
}
