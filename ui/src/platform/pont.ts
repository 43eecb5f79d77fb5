// The seam between the interface and the native host. Inside the desktop window the host
// injects a script message handler; in a plain browser (a phone on the Wi-Fi, the preview)
// there is none and each caller falls back on what a web page can do.

interface CanalNatif {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { invoke?: CanalNatif } };
  }
}

export type ArgumentsCommande = Record<string, string | number | boolean>;

function canalNatif(): CanalNatif | undefined {
  if (typeof window === 'undefined') return undefined;
  return window.webkit?.messageHandlers?.invoke;
}

export function pontDisponible(): boolean {
  return canalNatif() !== undefined;
}

/**
 * Calls a native command by name. Resolves with its text answer ("" when it answers nothing);
 * rejects with an Error whose message is the host's French error text.
 */
export async function invoke(nom: string, args: ArgumentsCommande = {}): Promise<string> {
  const canal = canalNatif();
  if (!canal) throw new Error('Pont natif indisponible dans ce navigateur.');
  const reponse = await canal.postMessage(JSON.stringify({ commande: nom, arguments: args }));
  return typeof reponse === 'string' ? reponse : '';
}
