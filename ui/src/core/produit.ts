// The product's name, version and publisher addresses, shared with the native build.
import description from '../../../commun/description/produit.json';

export const PRODUIT: Readonly<typeof description> = description;
export const NOM_PRODUIT = description.nom;
