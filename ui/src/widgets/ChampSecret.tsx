// The PIN and password boxes of the owner set-up, the lock screen, the team screen, the join
// screen and the backup dialog: one box, so that each keeps digits the same way and offers the
// same keyboard.
import type { Ref } from 'preact';
import { nettoyerChampPin } from './champPin';

export interface PropsChampSecret {
  testid: string;
  /**
   * "pin": six digits at most and the numeric keyboard; "code": the same, shown in clear (an
   * invitation code); "phrase": a password or passphrase, any text.
   */
  genre: 'pin' | 'code' | 'phrase';
  valeur: string;
  changer(valeur: string): void;
  autocomplete?: string;
  placeholder?: string;
  /** When the box has no label of its own. */
  nom?: string;
  classe?: string;
  invalide?: boolean;
  decritPar?: string;
  champ?: Ref<HTMLInputElement>;
}

export function ChampSecret(p: PropsChampSecret) {
  const chiffres = p.genre !== 'phrase';
  // No maxLength on the digit boxes: a pasted "123 456" would be cut to six characters before
  // the cleaning could keep its six digits.
  const attributs = {
    ref: p.champ,
    class: p.classe,
    'data-testid': p.testid,
    inputMode: chiffres ? ('numeric' as const) : undefined,
    autocomplete: p.autocomplete,
    placeholder: p.placeholder,
    'aria-label': p.nom,
    'aria-invalid': p.invalide,
    'aria-describedby': p.decritPar,
    value: p.valeur,
    onInput: (e: { currentTarget: HTMLInputElement }) =>
      p.changer(chiffres ? nettoyerChampPin(e.currentTarget) : e.currentTarget.value),
  };
  return p.genre === 'code' ? <input type="text" {...attributs} /> : <input type="password" {...attributs} />;
}
