export interface ResultatEnregistrement {
  ok: boolean;
  chemin?: string;
  message: string;
}

export interface ResultatWhatsApp {
  ok: true;
  url: string;
  message: string;
}

export function texteErreur(erreur: unknown): string {
  if (erreur instanceof Error) return erreur.message;
  return String(erreur);
}
