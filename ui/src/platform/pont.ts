// The seam between the interface and the native host. Inside the desktop window the host
// gives the top page, and only it, `window.korvelPont`; in a plain browser (a phone on the
// Wi-Fi, the preview) or in a frame there is none and each caller falls back on what a web page
// can do.

import type { CommandesNatives } from './commandesNatives';

interface CanalNatif {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    korvelPont?: CanalNatif;
  }
}

export type NomCommande = keyof CommandesNatives;
export type ArgumentsCommande<N extends NomCommande> = CommandesNatives[N]['arguments'];
export type ResultatCommande<N extends NomCommande> = CommandesNatives[N]['resultat'];
// Commands without arguments may be called without the object.
type ArgumentsInvoke<N extends NomCommande> =
  Record<string, never> extends ArgumentsCommande<N> ? [args?: ArgumentsCommande<N>] : [args: ArgumentsCommande<N>];

function canalNatif(): CanalNatif | undefined {
  if (typeof window === 'undefined') return undefined;
  return window.korvelPont;
}

export function pontDisponible(): boolean {
  return canalNatif() !== undefined;
}

/**
 * Calls a native command by name. Resolves with its text answer ("" when it answers nothing);
 * rejects with an Error whose message is the host's French error text.
 */
export async function invoke<N extends NomCommande>(
  nom: N,
  ...[args]: ArgumentsInvoke<N>
): Promise<ResultatCommande<N>> {
  const canal = canalNatif();
  if (!canal) throw new Error('Pont natif indisponible dans ce navigateur.');
  const reponse = await canal.postMessage(JSON.stringify({ commande: nom, arguments: args ?? {} }));
  return (typeof reponse === 'string' ? reponse : '') as ResultatCommande<N>;
}
