// Help topics, built from the module catalogue so that a new module or a renamed field is
// documented without editing the help. Texts are runs of plain and bold segments.

import type { DefinitionModule } from '../core';

export interface Segment {
  texte: string;
  gras?: boolean;
}
export type Texte = readonly Segment[];

export interface CarteDemarrage {
  titre: string;
  corps: Texte;
}

export interface SujetModule {
  titre: string;
  objet: Texte;
  etapes: readonly Texte[];
  bouton: string;
}

const g = (texte: string): Segment => ({ texte, gras: true });
const n = (texte: string): Segment => ({ texte });

export const CARTES_DEMARRAGE: readonly CarteDemarrage[] = [
  {
    titre: 'Travail 100 % hors ligne et données locales',
    corps: [
      n(
        "Toutes vos données sont enregistrées directement sur votre appareil. Aucune connexion Internet n'est requise pour saisir, rechercher, filtrer, imprimer ou exporter vos documents PDF et CSV.",
      ),
    ],
  },
  {
    titre: 'Sauvegardes chiffrées et sécurité',
    corps: [
      n('Dans '),
      g('Paramètres'),
      n(
        ', exportez régulièrement une sauvegarde chiffrée AES-256-GCM protégée par votre phrase secrète. Verrouillez votre session en un clic avec le bouton cadenas dans la barre supérieure.',
      ),
    ],
  },
];

/** Labels of the required fields, or of the first four fields when none is required. */
export function champsAMentionner(module: DefinitionModule): string[] {
  const obligatoires = module.champs.filter((c) => c.obligatoire === true);
  return (obligatoires.length > 0 ? obligatoires : module.champs.slice(0, 4)).map((c) => c.libelle);
}

export function sujetModule(module: DefinitionModule): SujetModule {
  return {
    titre: `Module : ${module.nom}`,
    objet: [
      n('Objet géré : '),
      g(module.objetCentral),
      n(' · Document associé : '),
      g(module.documents[0]?.nom ?? 'Document A4'),
      n('.'),
    ],
    etapes: [
      [
        n('Touchez le bouton carré '),
        g('« + »'),
        n(' en haut à droite de la liste pour ouvrir le formulaire de création.'),
      ],
      [n('Renseignez les champs obligatoires : '), g(champsAMentionner(module).join(', ')), n('.')],
      [
        n('Cliquez sur '),
        g('Ouvrir'),
        n(" sur n'importe quelle ligne pour consulter la fiche complète, modifier, partager sur WhatsApp, afficher l'"),
        g('Aperçu A4'),
        n(', '),
        g('Imprimer'),
        n(' ou '),
        g('Exporter en PDF'),
        n('.'),
      ],
      [
        n('Utilisez '),
        g('Fiche vierge'),
        n(' pour imprimer un relevé papier à remplir sur le terrain puis reporter sans doublon, ou '),
        g('CSV'),
        n(' pour exporter / importer vos tableaux.'),
      ],
    ],
    bouton: `Ouvrir ${module.nom}`,
  };
}

export function texteBrut(texte: Texte): string {
  return texte.map((s) => s.texte).join('');
}
