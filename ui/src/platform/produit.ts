// The product's name, version and publisher addresses: one description read by this build and
// the native one.
import description from '../../../commun/description/produit.json';

export const PRODUIT: Readonly<typeof description> = description;
export const NOM_PRODUIT = description.nom;
