// Form layout: each field gets a width profile from its key, type and label, fields are packed
// into rows of at most 100 weight points, and the phone layout pairs short fields two by two.
import type { DefinitionChamp } from '../core';
import { presentationChamp } from './champ';

export type ProfilLargeur = 'pleine_largeur' | 'compact' | 'modere' | 'genereux' | 'etendu';

export interface DispositionChamp {
  cle: string;
  profil: ProfilLargeur;
  poidsBase: number;
  pourcentage: number;
  ligneIndex: number;
  /** Phone layout: half a line shared with its neighbour, or the whole line. */
  colonneMobile: 'half' | 'full';
}

export const POIDS_PROFIL: Record<ProfilLargeur, number> = {
  pleine_largeur: 100,
  compact: 10,
  modere: 20,
  genereux: 30,
  etendu: 40,
};

const TEXTE_LONG =
  /observations?|commentaires?|remarques?|notes?_?long|description_?long|protocole|programme_?detail|consignes|bibliographie/;
const PETIT_NOMBRE = new RegExp(
  '^(age|coefficient|coef|credits?|credits?_ects|credits?_valides|seuil|seuil_alerte|seuil_mini|(nb|nombre)_[a-z0-9_]+|' +
    'quantite|quantite_stock|qte|effectif|effectif_presents|nouveaux_visiteurs|taille_foyer|duree|duree_jours|' +
    'duree_minutes|heures|heures_prevues|temps_compose|note|note_obtenue|note_visee|taux|pourcent|pourcentage|rang|' +
    'etage|places|chambres|pax|score|code_postal|cp)$',
);
const MESURES = [
  'kilometr',
  'compteur',
  'annee',
  'surface',
  'superficie',
  'montant',
  'prix',
  'cout',
  'valeur',
  'budget',
  'solde',
  'reste',
  'verse',
  'attendu',
  'salaire',
  'loyer',
  'taxe',
];
const PERSONNES = [
  'nom_complet',
  'nom_prenom',
  'client_nom',
  'patient_nom',
  'conducteur_nom',
  'nom_patient',
  'nom_client',
  'nom_fidele',
  'nom_organisme',
  'nom_structure',
  'signataire_nom',
  'chauffeur',
  'beneficiaire',
  'employe',
  'salarie',
  'fidele',
  'responsable',
  'prescripteur',
  'enseignant',
  'designation',
  'intitule',
  'libelle',
  'motif',
  'sujet',
  'theme',
  'objet',
  'formation',
  'matiere',
  'medicament',
  'article',
  'prestation',
  'evenement',
  'email',
  'courriel',
];
const LIEUX = [
  'adresse',
  'rue',
  'avenue',
  'boulevard',
  'voie',
  'lieu',
  'emplacement',
  'etablissement',
  'universite',
  'centre',
  'organisme',
  'prestataire',
  'fournisseur',
  'grossiste',
  'bailleur',
  'compagnie',
  'hotel',
  'destination',
  'consulat',
  'departement',
  'ministere',
  'classe_therapeutique',
  'categorie',
  'rubrique',
  'poste',
  'volet',
  'bloc',
  'service',
  'guichet',
  'chapitre',
  'procedure',
  'itineraire',
  'trajet',
  'bien',
  'logement',
  'immeuble',
  'fonction',
  'signataire_fonction',
  'mutuelle',
  'entite',
];
const VALEURS_COURTES = [
  'ville',
  'commune',
  'localite',
  'quartier',
  'cellule',
  'pays',
  'zone',
  'telephone',
  'tel',
  'whatsapp',
  'date',
  'statut',
  'etat',
  'mode_',
  'sens',
  'type_',
  'session',
  'serie',
  'niveau',
  'salle',
  'amphi',
  'rayon',
  'creneau',
  'plaque',
  'immatriculation',
  'lot',
  'code',
  'ref',
  'reference',
  'numero',
  'num',
  'matricule',
  'civilite',
  'sexe',
  'genre',
  'pin',
  'identifiant',
  'kilometr',
  'surface',
  'superficie',
];
const REFERENCE = /^(code|ref|reference|numero|num|matricule)(_|$)/;

const contient = (cle: string, fragments: readonly string[]) => fragments.some((f) => cle.includes(f));
const sansAccents = (t: string) =>
  t
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();
const motEntier = (libelle: string, mots: readonly string[]) =>
  sansAccents(libelle)
    .split(/[^a-z0-9]+/)
    .some((m) => mots.includes(m));

/** Width profile by the first rule that applies. */
export function profilLargeur(champ: DefinitionChamp): ProfilLargeur {
  const cle = champ.cle.toLowerCase();
  const libelle = sansAccents(champ.libelle);
  if (champ.type === 'textarea' || TEXTE_LONG.test(cle)) return 'pleine_largeur';
  if (PETIT_NOMBRE.test(cle) || motEntier(champ.libelle, ['age'])) return 'compact';
  if (champ.type === 'entier' && !contient(cle, MESURES)) return 'compact';
  if (['date', 'montant', 'calcule', 'statut'].includes(champ.type)) return 'modere';
  if (REFERENCE.test(cle)) return 'modere';
  if (champ.type === 'select') {
    const longue = (champ.options ?? []).some((o) => o.length > 24);
    return longue || contient(cle, LIEUX) ? 'genereux' : 'modere';
  }
  if (contient(cle, PERSONNES) || libelle.includes('nom complet')) return 'etendu';
  if (contient(cle, LIEUX) || motEntier(champ.libelle, ['adresse'])) return 'genereux';
  if (contient(cle, VALEURS_COURTES) || motEntier(champ.libelle, ['ville', 'commune', 'localite', 'telephone']))
    return 'modere';
  if (champ.court === true) return 'modere';
  return 'genereux';
}

interface Element {
  champ: DefinitionChamp;
  poids: number;
}

const poidsLigne = (ligne: readonly Element[]) => ligne.reduce((s, e) => s + e.poids, 0);
const estPleineLargeur = (ligne: readonly Element[]) => ligne.some((e) => e.poids === 100);

function empaqueter(elements: readonly Element[]): Element[][] {
  const lignes: Element[][] = [];
  let courante: Element[] = [];
  const fermer = () => {
    if (courante.length > 0) lignes.push(courante);
    courante = [];
  };
  for (const e of elements) {
    if (e.poids === 100) {
      fermer();
      lignes.push([e]);
      continue;
    }
    if (poidsLigne(courante) + e.poids > 100 || courante.length >= 4) fermer();
    courante.push(e);
  }
  fermer();

  // A lone small field would leave a mostly empty row: lift it into the row above, or bring
  // the last field of that row down beside it.
  for (let i = 1; i < lignes.length;) {
    const ligne = lignes[i] ?? [];
    const precedente = lignes[i - 1] ?? [];
    const seul = ligne[0];
    if (ligne.length === 1 && seul && seul.poids <= 30 && !estPleineLargeur(precedente)) {
      if (precedente.length < 4 && poidsLigne(precedente) + seul.poids <= 115) {
        precedente.push(seul);
        lignes.splice(i, 1);
        continue;
      }
      if (precedente.length >= 2) {
        const descendu = precedente.pop();
        if (descendu) ligne.unshift(descendu);
      }
    }
    i++;
  }
  return lignes;
}

/** Shares of the row width, never below 10, summing to 100. */
export function pourcentages(poids: readonly number[]): number[] {
  if (poids.length === 1) return [100];
  const somme = poids.reduce((s, p) => s + p, 0);
  if (somme === 100) return [...poids];
  const exacts = poids.map((p) => (p * 100) / somme);
  const parts = exacts.map((x) => Math.max(10, Math.floor(x)));
  let ecart = 100 - parts.reduce((s, p) => s + p, 0);
  if (ecart > 0) {
    const ordre = poids
      .map((p, i) => ({ i, reste: (exacts[i] ?? 0) - Math.floor(exacts[i] ?? 0), p }))
      .sort((a, b) => b.reste - a.reste || b.p - a.p || a.i - b.i);
    for (let k = 0; ecart > 0; k++, ecart--) {
      const cible = ordre[k % ordre.length];
      if (cible) parts[cible.i] = (parts[cible.i] ?? 0) + 1;
    }
  }
  while (ecart < 0) {
    let max = -1;
    parts.forEach((v, i) => {
      if (v > 10 && (max < 0 || v > (parts[max] ?? 0))) max = i;
    });
    if (max < 0) break;
    parts[max] = (parts[max] ?? 0) - 1;
    ecart++;
  }
  return parts;
}

/** Layout of the module's fields, in `champs` order. */
export function disposerFormulaire(champs: readonly DefinitionChamp[], devise: string): DispositionChamp[] {
  const profils = champs.map(profilLargeur);
  const lignes = empaqueter(champs.map((champ, i) => ({ champ, poids: POIDS_PROFIL[profils[i] ?? 'genereux'] })));
  const parCle = new Map<string, { pourcentage: number; ligneIndex: number }>();
  lignes.forEach((ligne, ligneIndex) => {
    const parts = pourcentages(ligne.map((e) => e.poids));
    ligne.forEach((e, k) => parCle.set(e.champ.cle, { pourcentage: parts[k] ?? 100, ligneIndex }));
  });

  const demi = champs.map((c) => presentationChamp(c, devise).compatibleDemiColonne);
  const colonnes: Array<'half' | 'full'> = [];
  for (let i = 0; i < champs.length;) {
    if (demi[i] && demi[i + 1]) {
      colonnes.push('half', 'half');
      i += 2;
    } else {
      colonnes.push('full');
      i += 1;
    }
  }

  return champs.map((champ, i) => {
    const profil = profils[i] ?? 'genereux';
    const place = parCle.get(champ.cle) ?? { pourcentage: 100, ligneIndex: 0 };
    return { cle: champ.cle, profil, poidsBase: POIDS_PROFIL[profil], ...place, colonneMobile: colonnes[i] ?? 'full' };
  });
}
