import { invoke, pontDisponible } from '../../platform/pont';
import { NOM_PRODUIT } from './editeur';
import { texteErreur, type ResultatEnregistrement } from './resultat';

const DELAI_LIBERATION_MS = 1500;

/** Folder under the user's Documents that receives every file the program writes. */
export function nomDossierApplication(nomProduit: string = NOM_PRODUIT): string {
  const sansAccents = nomProduit.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
  const nom = sansAccents.replace(/[^A-Za-z0-9 _-]/g, '').trim();
  return nom === '' ? 'KORVEL' : nom;
}

/** Strict decoding: atob refuses anything outside the Base64 alphabet. */
export function base64VersOctets(contenuBase64: string): Uint8Array<ArrayBuffer> {
  const binaire = atob(contenuBase64);
  const octets = new Uint8Array(binaire.length);
  for (let i = 0; i < binaire.length; i++) octets[i] = binaire.charCodeAt(i);
  return octets;
}

export async function enregistrerFichier(
  nomFichier: string,
  typeMime: string,
  contenuBase64: string,
  ouvrirApres = false,
): Promise<ResultatEnregistrement> {
  if (pontDisponible()) {
    try {
      const chemin = await invoke('enregistrer_fichier_local', {
        dossierApp: nomDossierApplication(),
        nomFichier,
        contenuBase64,
        ouvrirApres,
      });
      return { ok: true, chemin, message: `Fichier enregistré dans : ${chemin}` };
    } catch (erreur) {
      return { ok: false, message: `Échec d'enregistrement Windows : ${texteErreur(erreur)}` };
    }
  }
  return telecharger(nomFichier, typeMime, contenuBase64);
}

function telecharger(nomFichier: string, typeMime: string, contenuBase64: string): ResultatEnregistrement {
  try {
    const blob = new Blob([base64VersOctets(contenuBase64)], { type: typeMime });
    const adresse = URL.createObjectURL(blob);
    const lien = document.createElement('a');
    lien.href = adresse;
    lien.download = nomFichier;
    lien.style.display = 'none';
    document.body.appendChild(lien);
    lien.click();
    lien.remove();
    setTimeout(() => URL.revokeObjectURL(adresse), DELAI_LIBERATION_MS);
    return { ok: true, chemin: nomFichier, message: `Fichier « ${nomFichier} » téléchargé.` };
  } catch (erreur) {
    return { ok: false, message: `Échec du téléchargement : ${texteErreur(erreur)}` };
  }
}
