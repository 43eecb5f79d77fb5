// The five modules as data. Every screen, document and exchange works from these definitions
// alone; changing a module means changing this file only.
import {
  aujourdhui,
  chaqueFiche,
  estEntree,
  montantActif,
  produitPositif,
  reference,
  resteSurMontant,
  resteSurProduit,
  siStatut,
  soldeActif,
  somme,
} from './formules';
import type { DefinitionChamp, DefinitionModule, DefinitionVersement, SensBudget } from './types';

const montantTotal = produitPositif('quantite', 'prix_unitaire');
const resteAPayer = resteSurProduit('quantite', 'prix_unitaire', 'montant_verse');
const nonEntree = (f: Parameters<typeof estEntree>[0]) => !estEntree(f);

function texte(cle: string, libelle: string, obligatoire: boolean, court: boolean): DefinitionChamp {
  return { cle, libelle, type: 'texte', obligatoire, court };
}
function observations(libelle: string): DefinitionChamp {
  return { cle: 'observations', libelle, type: 'textarea', obligatoire: false, court: false };
}
function choix(cle: string, libelle: string, options: string[]): DefinitionChamp {
  return { cle, libelle, type: 'select', obligatoire: true, court: true, options };
}
function statut(options: string[]): DefinitionChamp {
  return { cle: 'statut', libelle: 'Statut', type: 'statut', obligatoire: true, court: true, options };
}
function nombre(cle: string, libelle: string, type: 'montant' | 'entier'): DefinitionChamp {
  return { cle, libelle, type, obligatoire: true, court: true };
}
function calcule(cle: string, libelle: string, formule: DefinitionChamp['calcule']): DefinitionChamp {
  return { cle, libelle, type: 'calcule', obligatoire: false, court: true, calcule: formule };
}
function numero(cle: string, libelle: string, prefixe: string): DefinitionChamp {
  return { cle, libelle, type: 'texte', obligatoire: true, court: true, auto: reference(prefixe) };
}
function dateAuto(cle: string, libelle: string): DefinitionChamp {
  return { cle, libelle, type: 'date', obligatoire: true, court: true, auto: aujourdhui };
}
function documentA4(id: string, nom: string) {
  return [{ id, nom, format: 'A4', signable: true }] as const;
}

// A claim repaid comes in; a debt repaid, a deposit and an instalment go out.
const sortie = (): SensBudget => 'Sortie';
const selonNature = (f: Parameters<typeof estEntree>[0]): SensBudget => (estEntree(f) ? 'Entrée' : 'Sortie');

function versement(
  champReference: string,
  champNom: string,
  categorieBudget: string,
  regles: Partial<Pick<DefinitionVersement, 'plafonne' | 'statutPartiel' | 'statutSolde' | 'sensBudget'>> = {},
): DefinitionVersement {
  return {
    champVerse: 'montant_verse',
    champReste: 'reste_a_payer',
    plafonne: false,
    sensBudget: sortie,
    champReference,
    champNom,
    categorieBudget,
    ...regles,
  };
}

function figer<T>(valeur: T): T {
  if (valeur && typeof valeur === 'object' && !Object.isFrozen(valeur)) {
    Object.freeze(valeur);
    for (const v of Object.values(valeur)) figer(v);
  }
  return valeur;
}

const module1: DefinitionModule = {
  id: 'module1',
  nom: 'Budget quotidien, revenus irréguliers, dépenses foyer, tontines et obligations sociales',
  nomCourt: 'Budget & Dépenses',
  icone: 'billet',
  table: 'budget_depenses_perso',
  objetCentral: 'Opération budget',
  champs: [
    numero('numero_mvt', 'N° opération', 'CAI'),
    dateAuto('date_operation', 'Date'),
    choix('type_mouvement', 'Sens', ['Entrée', 'Sortie']),
    choix('categorie', 'Catégorie', [
      'Revenu / Salaire / Activité',
      'Alimentation & Marché',
      'Loyer / Eau / Électricité',
      'Transport & Téléphone',
      'Tontine & Cotisation',
      'Obligations sociales / Entraide',
      'Santé / Scolarité / Divers',
    ]),
    texte('libelle_operation', 'Motif / Description', true, false),
    nombre('montant_mvt', 'Montant', 'montant'),
    choix('mode_paiement', 'Canal', [
      'Espèces',
      'MTN Mobile Money',
      'Airtel Money',
      'Orange Money',
      'Wave',
      'Compte bancaire',
    ]),
    statut(['Validée', 'Charge fixe', 'Imprévu', 'À maîtriser']),
    observations('Notes de suivi quotidien, récurrence mensuelle et arbitrage budgétaire'),
  ],
  colonnes: ['numero_mvt', 'date_operation', 'type_mouvement', 'categorie', 'libelle_operation', 'montant_mvt'],
  triDefaut: { colonne: 'date_operation', sens: 'desc' },
  indicateurs: [
    { libelle: 'Total entrées', estMontant: true, ...somme(montantActif('montant_mvt', estEntree)) },
    { libelle: 'Total sorties', estMontant: true, ...somme(montantActif('montant_mvt', nonEntree)) },
    { libelle: 'Solde net', estMontant: true, ...somme(soldeActif('montant_mvt')) },
    { libelle: 'Budget & Dépenses (Validée)', ...somme(siStatut('Validée')) },
  ],
  documents: documentA4('releve-budget-mensuel-a4', 'Relevé officiel du budget personnel et dépenses du foyer A4'),
  parametres: [],
  repetitionMensuelle: { champDate: 'date_operation' },
  ligneTelephone: { description: 'libelle_operation', sens: 'type_mouvement' },
  captureSms: {
    date: 'date_operation',
    sens: 'type_mouvement',
    montant: 'montant_mvt',
    canal: 'mode_paiement',
    motif: 'libelle_operation',
    categorie: 'categorie',
    notes: 'observations',
    categories: {
      entree: 'Revenu / Salaire / Activité',
      sortie: 'Santé / Scolarité / Divers',
      frais: 'Transport & Téléphone',
    },
  },
  exemples: [
    {
      numero_mvt: 'BUD-PCL-001',
      date_operation: '28/11/2026',
      type_mouvement: 'Entrée',
      categorie: 'Revenu / Salaire / Activité',
      libelle_operation: 'Salaire mensuel & prime activité complémentaire',
      montant_mvt: 185000,
      mode_paiement: 'MTN Mobile Money',
      statut: 'Validée',
      observations:
        'Revenu principal du mois ; ventilation immédiate : 55 % foyer, 20 % épargne/tontine, 15 % projets, 10 % imprévus.',
    },
    {
      numero_mvt: 'BUD-PCL-002',
      date_operation: '29/11/2026',
      type_mouvement: 'Sortie',
      categorie: 'Loyer / Eau / Électricité',
      libelle_operation: 'Loyer mensuel maison & recharge compteur électricité',
      montant_mvt: 60000,
      mode_paiement: 'Espèces',
      statut: 'Charge fixe',
      observations: 'Charge fixe prioritaire payée en début de mois sans retard.',
    },
    {
      numero_mvt: 'BUD-PCL-003',
      date_operation: '29/11/2026',
      type_mouvement: 'Sortie',
      categorie: 'Tontine & Cotisation',
      libelle_operation: 'Cotisation mensuelle tontine quartier & contribution baptême',
      montant_mvt: 35000,
      mode_paiement: 'Airtel Money',
      statut: 'Validée',
      observations: '25 000 FCFA tontine rotative (tour prévu mars 2027) + 10 000 FCFA obligation familiale.',
    },
    {
      numero_mvt: 'BUD-PCL-004',
      date_operation: '30/11/2026',
      type_mouvement: 'Sortie',
      categorie: 'Alimentation & Marché',
      libelle_operation: 'Provisions marché de la semaine & transport quotidien',
      montant_mvt: 18500,
      mode_paiement: 'Espèces',
      statut: 'À maîtriser',
      observations: "Suivi quotidien simple permettant d'éviter les petites sorties invisibles de fin de semaine.",
    },
  ],
};

const module2: DefinitionModule = {
  id: 'module2',
  nom: 'Épargne personnelle progressive, réserves de précaution et cagnottes multi-canaux',
  nomCourt: 'Épargne & Réserves',
  icone: 'banque',
  table: 'epargne_reserves_perso',
  objetCentral: 'Réserve épargne',
  champs: [
    numero('code_cagnotte', 'N° réserve', 'EPA'),
    dateAuto('date_maj', 'Date MAJ'),
    texte('intitule_reserve', 'Nom réserve / cagnotte', true, false),
    choix('canal_epargne', 'Canal épargne', [
      'Mobile Money dédié',
      'Caisse villageoise / Tontine',
      'Espèces coffret maison',
      'Compte épargne / IMF',
    ]),
    choix('type_reserve', 'Vocation', [
      'Épargne de précaution',
      'Fonds urgences santé',
      'Réserve projet perso',
      'Fonds rentrée scolaire',
    ]),
    nombre('quantite', 'Nb mois cible', 'entier'),
    nombre('prix_unitaire', 'Effort / mois', 'montant'),
    calcule('montant_total', 'Objectif cible', montantTotal),
    nombre('montant_verse', 'Déjà épargné', 'montant'),
    calcule('reste_a_payer', 'Reste cible', resteAPayer),
    statut(['En cours', 'Régulière', 'Palier 50 %+', 'Objectif atteint']),
    observations("Règle d'alimentation automatique, lieu exact de conservation et conditions de retrait d'urgence"),
  ],
  colonnes: ['code_cagnotte', 'date_maj', 'intitule_reserve', 'canal_epargne', 'montant_total', 'montant_verse'],
  triDefaut: { colonne: 'date_maj', sens: 'desc' },
  indicateurs: [
    { libelle: 'Total objectif cible', estMontant: true, ...somme(montantActif('montant_total')) },
    { libelle: 'Reste à recouvrer', estMontant: true, ...somme(montantActif('reste_a_payer')) },
    { libelle: 'Épargne & Réserves (En cours)', ...somme(siStatut('En cours')) },
    { libelle: 'Total épargne & réserves', ...somme(chaqueFiche) },
  ],
  documents: documentA4('bilan-epargne-reserves-a4', "Situation consolidée de l'épargne personnelle multi-canaux A4"),
  parametres: [],
  versement: versement('code_cagnotte', 'intitule_reserve', 'Tontine & Cotisation', {
    statutSolde: 'Objectif atteint',
  }),
  ligneTelephone: { description: 'intitule_reserve' },
  exemples: [
    {
      code_cagnotte: 'EPG-PCL-001',
      date_maj: '29/11/2026',
      intitule_reserve: 'Matelas de sécurité foyer (3 mois de charges)',
      canal_epargne: 'Mobile Money dédié',
      type_reserve: 'Épargne de précaution',
      quantite: 12,
      prix_unitaire: 25000,
      montant_verse: 175000,
      statut: 'Palier 50 %+',
      observations:
        'Compte Mobile Money secondaire bloqué sans carte ; 25 000 FCFA virés dès chaque rentrée mensuelle.',
    },
    {
      code_cagnotte: 'EPG-PCL-002',
      date_maj: '27/11/2026',
      intitule_reserve: 'Caisse de secours santé & imprévus rapides',
      canal_epargne: 'Espèces coffret maison',
      type_reserve: 'Fonds urgences santé',
      quantite: 6,
      prix_unitaire: 15000,
      montant_verse: 65000,
      statut: 'Régulière',
      observations:
        'Liquidité immédiate en espèces à domicile réservée strictement aux urgences médicales ou coupures.',
    },
    {
      code_cagnotte: 'EPG-PCL-003',
      date_maj: '25/11/2026',
      intitule_reserve: 'Cagnotte rentrée scolaire & fournitures',
      canal_epargne: 'Caisse villageoise / Tontine',
      type_reserve: 'Fonds rentrée scolaire',
      quantite: 10,
      prix_unitaire: 20000,
      montant_verse: 100000,
      statut: 'Palier 50 %+',
      observations: "Évite de s'endetter chaque septembre ; retrait programmé fin août.",
    },
  ],
};

const module3: DefinitionModule = {
  id: 'module3',
  nom: "Planification d'achats de biens durables et objectifs financiers de vie (3 à 10 ans)",
  nomCourt: 'Biens & Projets',
  icone: 'inventaire',
  table: 'biens_objectifs_perso',
  objetCentral: 'Bien ou objectif',
  champs: [
    numero('code_projet', 'N° projet', 'BIE'),
    dateAuto('date_echeance', 'Échéance'),
    texte('intitule_projet', 'Bien durable / Objectif', true, false),
    choix('horizon_projet', 'Horizon', ['Bien durable (3–18 mois)', 'Moyen terme (2–4 ans)', 'Long terme (5–10 ans)']),
    choix('mode_financement', 'Financement', [
      'Épargne ciblée 100 %',
      'Apport + Crédit conso',
      'Tontine + Épargne',
      'Plan investissement 3–10 ans',
    ]),
    nombre('quantite', 'Nb mois plan', 'entier'),
    nombre('prix_unitaire', 'Épargne / mois', 'montant'),
    calcule('montant_total', 'Budget cible', montantTotal),
    nombre('montant_verse', 'Apport réuni', 'montant'),
    calcule('reste_a_payer', 'Reste financer', resteAPayer),
    statut(['Planifié', 'En épargne', 'Prêt achat', 'Réalisé']),
    observations(
      'Caractéristiques du bien (moto, solaire, frigo, PC) ou étapes clés du projet de vie (terrain, études, retraite)',
    ),
  ],
  colonnes: ['code_projet', 'date_echeance', 'intitule_projet', 'horizon_projet', 'montant_total', 'montant_verse'],
  triDefaut: { colonne: 'date_echeance', sens: 'asc' },
  indicateurs: [
    { libelle: 'Total budget cible', estMontant: true, ...somme(montantActif('montant_total')) },
    { libelle: 'Reste à recouvrer', estMontant: true, ...somme(montantActif('reste_a_payer')) },
    { libelle: 'Biens & Projets (Planifié)', ...somme(siStatut('Planifié')) },
    { libelle: 'Total biens & projets', ...somme(chaqueFiche) },
  ],
  documents: documentA4(
    'plan-financement-projets-a4',
    'Plan personnel de financement biens durables et objectifs 3–10 ans A4',
  ),
  parametres: [],
  versement: versement('code_projet', 'intitule_projet', 'Santé / Scolarité / Divers'),
  ligneTelephone: { description: 'intitule_projet' },
  exemples: [
    {
      code_projet: 'PRJ-PCL-001',
      date_echeance: '30/06/2027',
      intitule_projet: 'Kit panneaux solaires 1 kVA + Batterie Lithium maison',
      horizon_projet: 'Bien durable (3–18 mois)',
      mode_financement: 'Épargne ciblée 100 %',
      quantite: 12,
      prix_unitaire: 40000,
      montant_verse: 240000,
      statut: 'En épargne',
      observations:
        "Fin des coupures d'électricité à domicile ; devis fournisseur validé à 480 000 FCFA pose comprise.",
    },
    {
      code_projet: 'PRJ-PCL-002',
      date_echeance: '31/03/2027',
      intitule_projet: 'Ordinateur portable professionnel + Moto utilitaire',
      horizon_projet: 'Bien durable (3–18 mois)',
      mode_financement: 'Apport + Crédit conso',
      quantite: 10,
      prix_unitaire: 65000,
      montant_verse: 350000,
      statut: 'En épargne',
      observations: 'Apport personnel déjà réuni à 54 % afin de limiter le recours au crédit et réduire les intérêts.',
    },
    {
      code_projet: 'PRJ-PCL-003',
      date_echeance: '30/11/2031',
      intitule_projet: 'Fonds terrain familial & études supérieures enfants (5 ans)',
      horizon_projet: 'Long terme (5–10 ans)',
      mode_financement: 'Plan investissement 3–10 ans',
      quantite: 60,
      prix_unitaire: 75000,
      montant_verse: 900000,
      statut: 'En épargne',
      observations:
        'Objectif long terme 4 500 000 FCFA structuré sur 60 mensualités régulières et révisé chaque trimestre.',
    },
  ],
};

const module4: DefinitionModule = {
  id: 'module4',
  nom: "Crédits personnels, échéanciers de remboursement et suivi d'extinction de dette",
  nomCourt: 'Crédits & Échéances',
  icone: 'calendrier',
  table: 'credits_remboursements_perso',
  objetCentral: 'Crédit personnel',
  champs: [
    numero('numero_credit', 'N° crédit', 'CRE'),
    dateAuto('date_prochaine', 'Proch. échéance'),
    texte('organisme_preteur', 'Prêteur / Organisme', true, false),
    choix('type_credit', 'Type crédit', [
      'Microfinance / IMF',
      'Banque',
      'Crédit fournisseur / Équip.',
      'Prêt familial structuré',
    ]),
    nombre('quantite', 'Nb mensualités', 'entier'),
    nombre('prix_unitaire', 'Mensualité', 'montant'),
    calcule('montant_total', 'Total à remb.', montantTotal),
    nombre('montant_verse', 'Déjà payé', 'montant'),
    calcule('reste_a_payer', 'Reste dû', resteAPayer),
    statut(['À jour', 'Échéance proche', 'En retard', 'Soldé']),
    observations("Taux d'intérêt, références des reçus de remboursement et stratégie de remboursement anticipé"),
  ],
  colonnes: ['numero_credit', 'date_prochaine', 'organisme_preteur', 'type_credit', 'montant_total', 'reste_a_payer'],
  triDefaut: { colonne: 'date_prochaine', sens: 'asc' },
  indicateurs: [
    { libelle: 'Total total à remb.', estMontant: true, ...somme(montantActif('montant_total')) },
    { libelle: 'Reste à recouvrer', estMontant: true, ...somme(montantActif('reste_a_payer')) },
    { libelle: 'Crédits & Échéances (À jour)', ...somme(siStatut('À jour')) },
    { libelle: 'Total crédits & échéances', ...somme(chaqueFiche) },
  ],
  documents: documentA4(
    'echeancier-credits-perso-a4',
    "Tableau d'amortissement et suivi officiel des crédits personnels A4",
  ),
  parametres: [],
  versement: versement('numero_credit', 'organisme_preteur', 'Santé / Scolarité / Divers', {
    plafonne: true,
    statutSolde: 'Soldé',
  }),
  ligneTelephone: { description: 'organisme_preteur' },
  exemples: [
    {
      numero_credit: 'CRD-PCL-001',
      date_prochaine: '05/12/2026',
      organisme_preteur: 'MUCODEC — Agence Centre-Ville',
      type_credit: 'Microfinance / IMF',
      quantite: 12,
      prix_unitaire: 45000,
      montant_verse: 270000,
      statut: 'À jour',
      observations: '6 mensualités sur 12 déjà honorées à bonne date ; aucune pénalité de retard.',
    },
    {
      numero_credit: 'CRD-PCL-002',
      date_prochaine: '10/12/2026',
      organisme_preteur: 'Établissements Kongo Électro (Réfrigérateur)',
      type_credit: 'Crédit fournisseur / Équip.',
      quantite: 6,
      prix_unitaire: 35000,
      montant_verse: 140000,
      statut: 'Échéance proche',
      observations: 'Reste 2 mensualités de 35 000 FCFA pour solder totalement le réfrigérateur familial.',
    },
    {
      numero_credit: 'CRD-PCL-003',
      date_prochaine: '20/12/2026',
      organisme_preteur: 'Prêt familial structuré (Grand frère Gaston)',
      type_credit: 'Prêt familial structuré',
      quantite: 5,
      prix_unitaire: 30000,
      montant_verse: 90000,
      statut: 'À jour',
      observations: 'Remboursement sans intérêt tracé par reçu Mobile Money pour préserver la confiance familiale.',
    },
  ],
};

const module5: DefinitionModule = {
  id: 'module5',
  nom: 'Suivi rigoureux des dettes contractées et des créances dues (proches et clients)',
  nomCourt: 'Dettes & Créances',
  icone: 'balance',
  table: 'dettes_creances_perso',
  objetCentral: 'Dette ou créance',
  champs: [
    numero('numero_dossier', 'N° dossier', 'DOS'),
    dateAuto('date_promise', 'Date promise'),
    choix('type_mouvement', 'Nature', ['Entrée — Créance (On me doit)', 'Sortie — Dette (Je dois)']),
    texte('nom_tiers', 'Personne / Tiers', true, false),
    texte('telephone', 'Téléphone', true, true),
    nombre('montant_attendu', 'Montant initial', 'montant'),
    nombre('montant_verse', 'Déjà réglé', 'montant'),
    calcule('reste_a_payer', 'Reste dû', resteSurMontant('montant_attendu', 'montant_verse')),
    statut(['En cours', 'Partiel', 'Échu — Relancer', 'Soldé']),
    observations("Motif du prêt ou vente à crédit, témoins éventuels, dates d'acomptes et historique de relance"),
  ],
  colonnes: ['numero_dossier', 'date_promise', 'type_mouvement', 'nom_tiers', 'montant_attendu', 'reste_a_payer'],
  triDefaut: { colonne: 'date_promise', sens: 'asc' },
  indicateurs: [
    { libelle: 'Total entrées', estMontant: true, ...somme(montantActif('montant_verse', estEntree)) },
    { libelle: 'Total sorties', estMontant: true, ...somme(montantActif('montant_verse', nonEntree)) },
    { libelle: 'Solde net', estMontant: true, ...somme(soldeActif('montant_verse')) },
    { libelle: 'Dettes & Créances (En cours)', ...somme(siStatut('En cours')) },
  ],
  documents: documentA4(
    'repertoire-dettes-creances-a4',
    'État officiel des dettes contractées et créances à recouvrer A4',
  ),
  parametres: [],
  versement: versement('numero_dossier', 'nom_tiers', 'Obligations sociales / Entraide', {
    plafonne: true,
    statutPartiel: 'Partiel',
    statutSolde: 'Soldé',
    sensBudget: selonNature,
  }),
  ligneTelephone: { description: 'nom_tiers' },
  exemples: [
    {
      numero_dossier: 'CRE-PCL-001',
      date_promise: '05/12/2026',
      type_mouvement: 'Entrée — Créance (On me doit)',
      nom_tiers: 'Roger Mabiala (Collègue bureau)',
      telephone: '+242 06 000 00 01',
      montant_attendu: 50000,
      montant_verse: 20000,
      statut: 'Partiel',
      observations:
        'Dépannage urgence santé prêté le 10/11/2026 ; premier acompte de 20 000 FCFA reçu, solde 30 000 FCFA promis le 05/12.',
    },
    {
      numero_dossier: 'CRE-PCL-002',
      date_promise: '25/11/2026',
      type_mouvement: 'Entrée — Créance (On me doit)',
      nom_tiers: 'Maman Odile (Cliente marché)',
      telephone: '+242 05 000 00 02',
      montant_attendu: 35000,
      montant_verse: 10000,
      statut: 'Échu — Relancer',
      observations: 'Relance courtoise programmée par WhatsApp pour encaisser les 25 000 FCFA restants.',
    },
    {
      numero_dossier: 'DET-PCL-003',
      date_promise: '15/12/2026',
      type_mouvement: 'Sortie — Dette (Je dois)',
      nom_tiers: 'Boutique Grossiste Ouenze (Avance stock)',
      telephone: '+242 06 000 00 03',
      montant_attendu: 40000,
      montant_verse: 15000,
      statut: 'En cours',
      observations: "Reliquat 25 000 FCFA à solder impérativement dès l'encaissement du 15 décembre.",
    },
  ],
};

/** The ordered catalogue: menus, schema, example generation and exchanges follow this order. */
export const catalogueModules: readonly DefinitionModule[] = figer([module1, module2, module3, module4, module5]);
