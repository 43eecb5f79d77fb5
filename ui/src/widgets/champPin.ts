// PIN boxes keep digits only, at most six, whatever is typed or pasted. The caret stays after
// the digits that were before it, so an edit in the middle does not jump to the end.

/** Digits only, at most six: what the PIN fields keep of anything typed or pasted. */
export function nettoyerPin(saisie: string): string {
  return saisie.replace(/\D/g, '').slice(0, 6);
}

export function nettoyerChampPin(champ: HTMLInputElement): string {
  const saisie = champ.value;
  const propre = nettoyerPin(saisie);
  if (propre !== saisie) {
    const curseur = nettoyerPin(saisie.slice(0, champ.selectionStart ?? saisie.length)).length;
    champ.value = propre;
    champ.setSelectionRange(curseur, curseur);
  }
  return propre;
}
