// Generated from commun/description/commandes.json by `npm run generer`: edit the description, not this file.
export interface CommandesNatives {
  enregistrer_fichier_local: {
    arguments: { dossierApp: string; nomFichier: string; contenuBase64: string; ouvrirApres: boolean };
    resultat: string;
  };
  ouvrir_url_externe: {
    arguments: { url: string };
    resultat: void;
  };
  demarrer_serveur_wifi: {
    arguments: { port: number; snapshotJson: string };
    /** A JSON text. */
    resultat: string;
  };
  arreter_serveur_wifi: {
    arguments: Record<string, never>;
    resultat: void;
  };
  etat_serveur_wifi: {
    arguments: Record<string, never>;
    /** A JSON text. */
    resultat: string;
  };
  maj_snapshot_wifi: {
    arguments: { snapshotJson: string };
    /** A JSON text. */
    resultat: string;
  };
  tirer_mutations_wifi: {
    arguments: Record<string, never>;
    /** A JSON text. */
    resultat: string;
  };
  confirmer_mutations_wifi: {
    arguments: { accuseJson: string };
    /** A JSON text. */
    resultat: string;
  };
  revoquer_session_wifi: {
    arguments: { token: string };
    resultat: void;
  };
}

export const NOMS_COMMANDES_NATIVES = [
  'enregistrer_fichier_local',
  'ouvrir_url_externe',
  'demarrer_serveur_wifi',
  'arreter_serveur_wifi',
  'etat_serveur_wifi',
  'maj_snapshot_wifi',
  'tirer_mutations_wifi',
  'confirmer_mutations_wifi',
  'revoquer_session_wifi',
] as const;
