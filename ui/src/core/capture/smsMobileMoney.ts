// Mobile Money messages pasted from a phone, read into operations. A message is read only when
// its amount, direction, date, channel and transaction id are each found once and without
// contradiction; anything less and it is listed apart, whole, never completed by a guess.
import { verifierDate } from '../dates';

export type CanalSms = 'MTN Mobile Money' | 'Orange Money' | 'Airtel Money' | 'Wave';
/** What the wallet did: received and a deposit at an agent bring money in, the others take it out. */
export type NatureSms = 'recu' | 'depot' | 'envoye' | 'paiement' | 'retrait';
export type SensSms = 'Entrée' | 'Sortie';

export interface OperationSms {
  /** The message as pasted. */
  texte: string;
  /** JJ/MM/AAAA. */
  date: string;
  /** HH:MM, or '' when the message gives no time. */
  heure: string;
  nature: NatureSms;
  sens: SensSms;
  /** Fees left out. */
  montant: number;
  frais: number;
  /** The other party as written, '' when the message names none. */
  tiers: string;
  canal: CanalSms;
  transaction: string;
}

export type AnalyseSms =
  { ok: true; operations: OperationSms[]; nonReconnus: string[] } | { ok: false; message: string };

export const LIMITE_CARACTERES_SMS = 100_000;
export const LIMITE_MESSAGES_SMS = 200;
/** Longer than any run of joined SMS: not read, and the patterns never face a huge line. */
const LIMITE_CARACTERES_MESSAGE = 1_200;

const milliers = (n: number) => String(n).replace(/\B(?=(\d{3})+$)/g, ' ');

export function messageTexteTropLong(n: number): string {
  return `Texte trop long : ${milliers(LIMITE_CARACTERES_SMS)} caractères au plus à la fois (${milliers(n)} collés).`;
}
export function messageTropDeMessages(n: number): string {
  return `Trop de messages : ${LIMITE_MESSAGES_SMS} au plus à la fois (${n} trouvés).`;
}

export const SENS_NATURE: Readonly<Record<NatureSms, SensSms>> = {
  recu: 'Entrée',
  depot: 'Entrée',
  envoye: 'Sortie',
  paiement: 'Sortie',
  retrait: 'Sortie',
};

// ---- folding: lower case, no accents, one space kind; same length as the text ----

function plier(t: string): string {
  let r = '';
  for (let i = 0; i < t.length; i++) {
    const c = t.charAt(i);
    const code = c.charCodeAt(0);
    if (code >= 0xd800 && code <= 0xdfff) r += c;
    else if (/\s/.test(c)) r += ' ';
    else if (c === '\u2019' || c === '\u02bc' || c === '`') r += "'";
    else r += (c.normalize('NFD').charAt(0) || c).toLowerCase().charAt(0) || c;
  }
  return r;
}

// ---- channel ----

const CANAUX: ReadonlyArray<[CanalSms, RegExp]> = [
  ['MTN Mobile Money', /\b(mtn|momo)\b/],
  ['Orange Money', /\borange\b/],
  ['Airtel Money', /\bairtel\b/],
  ['Wave', /\bwave\b/],
];

function lireCanal(p: string): CanalSms | null {
  const trouves = CANAUX.filter(([, motif]) => motif.test(p)).map(([canal]) => canal);
  return trouves.length === 1 ? (trouves[0] ?? null) : null;
}

// ---- direction ----

const ECHEC =
  /\b(echec|echoue|echouee|impossible|insuffisant|insuffisante|non abouti|annule|annulee|refuse|refusee|rejete|rejetee|failed|unsuccessful|insufficient|declined|cancelled|canceled|could not|n'a pas pu|n'a pas ete)\b/;

const ENVOI = /\b(envoye|envoyes|envoyee|envoi|transfere|sent|transferred)\b/;
const NATURES: ReadonlyArray<[NatureSms, RegExp]> = [
  ['recu', /\b(recu|recus|reception|received|credite|credited)\b/],
  ['depot', /\b(depot|depose|deposit|deposited|cash ?in)\b/],
  ['envoye', ENVOI],
  ['paiement', /\b(paye|payee|paiement|paid|payment|achat|purchase)\b/],
  ['retrait', /\b(retrait|retire|withdrawal|withdrawn|withdraw|cash ?out)\b/],
];

// "reçu 5 000 FCFA envoyés par Paul": the sender's word, not a transfer of the wallet's.
const ENVOYE_PAR = /\b(envoye|envoyes|envoyee|transfere|sent) (par|by)\b/g;

function lireNature(p: string): NatureSms | null {
  if (ECHEC.test(p)) return null;
  const k = new Set(NATURES.filter(([, motif]) => motif.test(p)).map(([n]) => n));
  if (k.has('recu') && k.has('envoye') && !ENVOI.test(p.replace(ENVOYE_PAR, ' '))) k.delete('envoye');
  // "Transfert de 10 000 FCFA vers …" says no more than that when nothing else names the move.
  if (k.size === 0 && /\b(transfert|transfer)\b/.test(p)) return 'envoye';
  // A payment received is money in: the merchant's side of a payment.
  if (k.has('recu') && k.has('paiement') && !k.has('envoye') && !k.has('retrait') && !k.has('depot')) return 'recu';
  const sens = new Set([...k].map((n) => SENS_NATURE[n]));
  if (sens.size !== 1) return null;
  for (const n of ['depot', 'recu', 'paiement', 'retrait', 'envoye'] as const) if (k.has(n)) return n;
  return null;
}

// ---- amounts ----

const NOMBRE = String.raw`\d{1,3}(?:[ .,]\d{3})+(?:[.,]\d{1,2})?|\d+(?:[.,]\d{1,2})?`;
const DEVISE_APRES = String.raw`francs? cfa|f ?\.? ?cfa|fcfa|xaf|xof|cfa|f`;
const DEVISE_AVANT = String.raw`fcfa|xaf|xof|cfa`;
const MONTANT = new RegExp(
  String.raw`(?:\b(?:${DEVISE_AVANT}) ?(${NOMBRE}))|(?:(${NOMBRE}) ?(?:${DEVISE_APRES})(?![a-z0-9]))`,
  'g',
);

type GenreMontant = 'principal' | 'frais' | 'solde' | 'total';
interface Montant {
  valeur: number;
  debut: number;
  fin: number;
  genre: GenreMontant;
}

/** The number as an integer amount; a non-zero fraction of a franc is not a reading. */
function lireNombre(t: string): number | null {
  // "1.500" and "1,500" are thousands: a fraction has one or two digits only.
  const m = /^(\d{1,3}(?:[ .,]\d{3})+|\d+)(?:[.,](\d{1,2}))?$/.exec(t);
  if (!m || Number(m[2] ?? '0') !== 0) return null;
  const n = Number((m[1] ?? '').replace(/[ .,]/g, ''));
  return Number.isSafeInteger(n) ? n : null;
}

const AVANT_FRAIS = /(frais|fees?|charges?|commission)(?! scolaires| de scolarite)[^.;\d]{0,30}$/;
const APRES_FRAIS = /^ ?(de |of |en )?(frais|fees?|charges?|commission)\b/;
const AVANT_SOLDE = /\b(solde|balance|bal|disponible|available)\b[^.;\d]{0,30}$/;
const AVANT_TOTAL = /(total|debite|debited)[^.;\d]{0,30}$/;

function lireMontants(p: string): Montant[] | null {
  const trouves: Montant[] = [];
  let finPrecedente = 0;
  for (const m of p.matchAll(MONTANT)) {
    const debut = m.index ?? 0;
    const avantCar = debut > 0 ? p.charAt(debut - 1) : ' ';
    // A number glued to a word or another number (a phone, an id) is no amount.
    if (/[a-z0-9.,]/.test(avantCar)) continue;
    const nombre = m[1] ?? m[2] ?? '';
    const valeur = lireNombre(nombre);
    if (valeur === null) return null;
    const fin = debut + m[0].length;
    const avant = p.slice(Math.max(finPrecedente, debut - 40), debut);
    const apres = p.slice(fin, fin + 16);
    const genre: GenreMontant =
      AVANT_FRAIS.test(avant) || APRES_FRAIS.test(apres)
        ? 'frais'
        : AVANT_SOLDE.test(avant)
          ? 'solde'
          : AVANT_TOTAL.test(avant)
            ? 'total'
            : 'principal';
    trouves.push({ valeur, debut, fin, genre });
    finPrecedente = fin;
  }
  return trouves;
}

/** The operation's amount and fees, or null when they are missing or contradict each other. */
function montantEtFrais(montants: readonly Montant[]): { montant: Montant; frais: number } | null {
  const principaux = montants.filter((m) => m.genre === 'principal');
  const premier = principaux[0];
  if (!premier || premier.valeur <= 0) return null;
  if (principaux.some((m) => m.valeur !== premier.valeur)) return null;
  const lesFrais = montants.filter((m) => m.genre === 'frais');
  let frais = lesFrais.reduce((s, m) => s + m.valeur, 0);
  const totaux = new Set(montants.filter((m) => m.genre === 'total').map((m) => m.valeur));
  if (totaux.size > 1) return null;
  const [total] = totaux;
  if (total !== undefined) {
    if (lesFrais.length === 0 && total >= premier.valeur) frais = total - premier.valeur;
    else if (total !== premier.valeur + frais) return null;
  }
  return { montant: premier, frais };
}

// ---- date ----

const DATE_FR = /\b(\d{2})\/(\d{2})\/(\d{4})\b(?: ?(?:a|at|-|,)? ?(\d{1,2})[:h](\d{2})(?::\d{2})?\b)?/g;
const DATE_ISO = /\b(\d{4})-(\d{2})-(\d{2})(?:[ t]?(\d{1,2}):(\d{2})(?::\d{2})?\b)?/g;

function lireDate(p: string): { date: string; heure: string } | null {
  const lues = new Map<string, string>();
  const garder = (jj: string, mm: string, aaaa: string, hh: string | undefined, mn: string | undefined) => {
    const date = `${jj}/${mm}/${aaaa}`;
    let heure = '';
    if (hh !== undefined && mn !== undefined) {
      if (Number(hh) > 23 || Number(mn) > 59) return false;
      heure = `${hh.padStart(2, '0')}:${mn}`;
    }
    if (!verifierDate(date).valide) return false;
    const deja = lues.get(date);
    if (deja === undefined || (deja === '' && heure !== '')) lues.set(date, heure);
    return true;
  };
  for (const m of p.matchAll(DATE_FR)) if (!garder(m[1] ?? '', m[2] ?? '', m[3] ?? '', m[4], m[5])) return null;
  for (const m of p.matchAll(DATE_ISO)) if (!garder(m[3] ?? '', m[2] ?? '', m[1] ?? '', m[4], m[5])) return null;
  if (lues.size !== 1) return null;
  const [[date, heure] = ['', '']] = lues;
  return { date, heure };
}

// ---- transaction id ----

const VALEUR_ID = String.raw` ?(?:n[°o]|no\.?|num(?:ero)?)? ?[:#=]? ?([a-z0-9][a-z0-9._\-/]{2,39})`;
const IDS: readonly RegExp[] = [
  new RegExp(
    String.raw`\b(?:financial transaction id|id (?:de (?:la )?)?transaction|transaction id|trans(?:action)?\.? ?id|txn ?id|tid|(?:n[°o]|numero) (?:de )?transaction|transaction)${VALEUR_ID}`,
    'g',
  ),
  new RegExp(String.raw`\b(?:reference|ref)\.?${VALEUR_ID}`, 'g'),
  new RegExp(String.raw`\bid${VALEUR_ID}`, 'g'),
];

function lireTransaction(texte: string, p: string): string | null {
  for (const motif of IDS) {
    const valeurs = new Set<string>();
    for (const m of p.matchAll(motif)) {
      const v = m[1] ?? '';
      const debut = (m.index ?? 0) + m[0].length - v.length;
      const brute = texte.slice(debut, debut + v.length).replace(/[._\-/]+$/, '');
      if (brute.length >= 4 && /\d/.test(brute)) valeurs.add(brute);
    }
    if (valeurs.size > 1) return null;
    const [v] = valeurs;
    if (v !== undefined) return v;
  }
  return null;
}

// ---- other party ----

const PREPOSITIONS: Readonly<Record<NatureSms, RegExp>> = {
  recu: /\b(?:de la part de |de |d'|du |from |par )/g,
  envoye: /\b(?:a |vers |to |au |beneficiaire ?:? )/g,
  paiement: /\b(?:chez |aupres de |a |to |at |au |marchand ?:? |merchant ?:? )/g,
  retrait: /\b(?:agent ?:? ?|chez |aupres de |at |from |par )/g,
  depot: /\b(?:agent ?:? ?|chez |aupres de |at |by |par )/g,
};

const FIN_TIERS =
  /(?:[.;,:](?: |$)|[.;,]$| [-–—] |\(| (?:le|on|at|du|a) \d| (?:id|ref|reference|trans|transaction|txn|frais|fee|fees|solde|balance|nouveau|new|votre|your|avec|with|motif|reason|pour|via|date|montant|amount|reussi|reussie|effectue|effectuee|successful|successfully|completed|a ete|est|is|has|le|on|sur|dans|into)\b|$)/;
const DEBUT_REFUSE = /^(?:\d[\d .,]* ?(?:f\b|fcfa|xaf|xof|cfa)|xaf|xof|fcfa|votre|your|l'agent|agent|ete|the)\b/;

function lireTiers(texte: string, p: string, nature: NatureSms, apresMontant: number): string {
  const motif = new RegExp(PREPOSITIONS[nature].source, 'g');
  const candidats: number[] = [];
  for (const m of p.matchAll(motif)) candidats.push((m.index ?? 0) + m[0].length);
  // The party usually follows the amount; a party named before it comes next.
  const ordre = [...candidats.filter((i) => i >= apresMontant), ...candidats.filter((i) => i < apresMontant)];
  for (const debut of ordre) {
    const reste = p.slice(debut);
    if (DEBUT_REFUSE.test(reste)) {
      // "chez l'agent X": the name comes after the word agent.
      if (!/^l'agent /.test(reste)) continue;
    }
    const decale = /^l'agent (?:n[°o] ?)?:? ?/.exec(reste)?.[0].length ?? 0;
    const corps = reste.slice(decale);
    const fin = FIN_TIERS.exec(corps)?.index ?? corps.length;
    let nom = texte
      .slice(debut + decale, debut + decale + fin)
      .replace(/\s+/g, ' ')
      .trim();
    // A number or a name in brackets after it is kept with it.
    const entre = /^ ?\(([^()]{2,40})\)/.exec(corps.slice(fin));
    const precision = texte.slice(debut + decale + fin, debut + decale + fin + (entre?.[0].length ?? 0));
    if (entre) nom = `${nom} ${precision.trim()}`.trim();
    if (nom.length > 0 && /[a-z0-9]/i.test(nom)) return nom.slice(0, 60).trim();
  }
  return '';
}

// ---- one message ----

/** One message read fully, or null. */
export function lireMessageSms(texte: string): OperationSms | null {
  if (texte.length > LIMITE_CARACTERES_MESSAGE) return null;
  const p = plier(texte);
  const canal = lireCanal(p);
  const nature = lireNature(p);
  const date = lireDate(p);
  const transaction = lireTransaction(texte, p);
  const montants = lireMontants(p);
  if (!canal || !nature || !date || !transaction || !montants) return null;
  const lus = montantEtFrais(montants);
  if (!lus) return null;
  return {
    texte,
    date: date.date,
    heure: date.heure,
    nature,
    sens: SENS_NATURE[nature],
    montant: lus.montant.valeur,
    frais: lus.frais,
    tiers: lireTiers(texte, p, nature, lus.montant.fin),
    canal,
    transaction,
  };
}

// ---- the pasted text ----

interface Morceau {
  lignes: string[];
  lu: OperationSms | null;
}

const joindre = (lignes: readonly string[]) => lignes.join('\n');

/**
 * A block without blank lines: each line read on its own starts a message; the lines around it
 * that are not messages by themselves join it when it still reads the same operation with them
 * (a sender line above, a balance line below), and stand apart otherwise.
 */
function decouperBloc(lignes: readonly string[]): string[] {
  const seules = lignes.map((l) => lireMessageSms(l));
  if (seules.every((s) => s === null)) return [joindre(lignes)];
  const morceaux: Morceau[] = [];
  let avant: string[] = [];
  lignes.forEach((ligne, i) => {
    const lu = seules[i] ?? null;
    if (lu) {
      let m: Morceau = { lignes: [ligne], lu };
      if (avant.length > 0) {
        const ensemble = lireMessageSms(joindre([...avant, ligne]));
        if (ensemble && ensemble.transaction === lu.transaction) m = { lignes: [...avant, ligne], lu: ensemble };
        else morceaux.push({ lignes: avant, lu: null });
        avant = [];
      }
      morceaux.push(m);
      return;
    }
    const dernier = morceaux[morceaux.length - 1];
    if (dernier?.lu && avant.length === 0) {
      const ensemble = lireMessageSms(joindre([...dernier.lignes, ligne]));
      if (ensemble && ensemble.transaction === dernier.lu.transaction) {
        dernier.lignes.push(ligne);
        dernier.lu = ensemble;
        return;
      }
    }
    avant.push(ligne);
  });
  if (avant.length > 0) morceaux.push({ lignes: avant, lu: null });
  return morceaux.map((m) => joindre(m.lignes));
}

/** The pasted messages: blank lines part them, and so does a line that is a whole message. */
export function decouperMessages(texte: string): string[] {
  const messages: string[] = [];
  let bloc: string[] = [];
  const finirBloc = () => {
    if (bloc.length > 0) messages.push(...decouperBloc(bloc));
    bloc = [];
  };
  for (const brute of texte.split(/\r\n|\r|\n/)) {
    const ligne = brute.trim();
    if (ligne === '') finirBloc();
    else bloc.push(ligne);
  }
  finirBloc();
  return messages;
}

export function analyserSms(texte: string): AnalyseSms {
  if (texte.length > LIMITE_CARACTERES_SMS) return { ok: false, message: messageTexteTropLong(texte.length) };
  const messages = decouperMessages(texte);
  if (messages.length > LIMITE_MESSAGES_SMS) return { ok: false, message: messageTropDeMessages(messages.length) };
  const operations: OperationSms[] = [];
  const nonReconnus: string[] = [];
  for (const m of messages) {
    const lu = lireMessageSms(m);
    if (lu) operations.push(lu);
    else nonReconnus.push(m);
  }
  return { ok: true, operations, nonReconnus };
}
