// The recipient of a WhatsApp link as the digits the link takes, country code first. People type
// numbers the way they dial them at home ("06 123 45 67"), with a plus ("+242 06…") or with the
// international prefix ("00242 06…"); the team form pre-fills the dialling code alone.
import { paysParCode } from '../../access/structure';

// Where a national number's leading 0 is the trunk prefix, which the international form drops.
const ZERO_NATIONAL_OMIS: ReadonlySet<string> = new Set(['243']);

/**
 * Digits with the country code, or '' when the text names nobody (empty, or a dialling code
 * alone such as "+242 "). A number without a country code takes the one of `paysCode`.
 */
export function numeroWhatsApp(saisi: string | undefined, paysCode: string | undefined): string {
  const texte = (saisi ?? '').replace(/[^\d+]/g, '');
  const chiffres = texte.replace(/\D/g, '');
  const indicatif = paysParCode(paysCode).indicatif.replace(/\D/g, '');
  let international: string;
  if (texte.startsWith('+')) international = chiffres;
  else if (chiffres.startsWith('00')) international = chiffres.slice(2);
  else if (chiffres === indicatif) return '';
  else {
    const national = ZERO_NATIONAL_OMIS.has(indicatif) ? chiffres.replace(/^0/, '') : chiffres;
    international = national === '' ? '' : indicatif + national;
  }
  // Country codes have one to three digits: that much alone reaches no subscriber.
  return international.length <= 3 ? '' : international;
}
