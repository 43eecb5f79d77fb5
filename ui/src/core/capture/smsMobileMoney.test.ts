import { describe, expect, it } from 'vitest';
import {
  LIMITE_CARACTERES_SMS,
  LIMITE_MESSAGES_SMS,
  analyserSms,
  decouperMessages,
  lireMessageSms,
  type OperationSms,
} from './smsMobileMoney';

type Attendu = Omit<OperationSms, 'texte' | 'nature' | 'heure'> & { heure?: string };

// [message, date, time, direction, amount, fees, other party, channel, transaction id]
type Ligne = [string, string, string, 'Entrée' | 'Sortie', number, number, string, OperationSms['canal'], string];

const MTN = 'MTN Mobile Money';
const OM = 'Orange Money';
const AIRTEL = 'Airtel Money';
const WAVE = 'Wave';

const LUS: Ligne[] = [
  // MTN, French and English
  [
    'Vous avez reçu 39000 FCFA de Jean Mabiala (242061234567) le 12/05/2027 à 10:22. Solde: 51 500 FCFA. ID transaction: 4587123690. MTN MoMo',
    '12/05/2027',
    '10:22',
    'Entrée',
    39000,
    0,
    'Jean Mabiala (242061234567)',
    MTN,
    '4587123690',
  ],
  [
    'MTN MoMo: Transfert de 15 000 F CFA à Mireille Nkounkou (06 555 12 34) réussi le 2027-05-13 08:05. Frais 150 F CFA. Nouveau solde 36 350 F CFA. Trans ID: MP270513.0805.B21543',
    '13/05/2027',
    '08:05',
    'Sortie',
    15000,
    150,
    'Mireille Nkounkou (06 555 12 34)',
    MTN,
    'MP270513.0805.B21543',
  ],
  [
    'Paiement de 8 500 FCFA à BOULANGERIE LA PAIX effectué le 14/05/2027 18:40 via MTN Mobile Money. Frais: 0 FCFA. Solde: 27 850 FCFA. ID: 7788991122',
    '14/05/2027',
    '18:40',
    'Sortie',
    8500,
    0,
    'BOULANGERIE LA PAIX',
    MTN,
    '7788991122',
  ],
  [
    "Retrait de 20 000 FCFA chez l'agent ETS MAVOUNGOU le 15/05/2027 à 09:12. Frais de retrait: 300 FCFA. Solde: 7 550 FCFA. MTN MoMo ID transaction: 4590011223",
    '15/05/2027',
    '09:12',
    'Sortie',
    20000,
    300,
    'ETS MAVOUNGOU',
    MTN,
    '4590011223',
  ],
  [
    "Dépôt de 50.000 FCFA effectué par l'agent KIOSQUE BACONGO sur votre compte MTN MoMo le 16/05/2027 11:03. Nouveau solde: 57.550 FCFA. Ref: DP270516.1103.X0042",
    '16/05/2027',
    '11:03',
    'Entrée',
    50000,
    0,
    'KIOSQUE BACONGO',
    MTN,
    'DP270516.1103.X0042',
  ],
  [
    'You have received 12,500 XAF from PAUL ESSOMBA (237677000111) on 2027-05-17 14:20:05. Your new balance: 70,050 XAF. Financial Transaction Id: 8812345678. MTN MoMo',
    '17/05/2027',
    '14:20',
    'Entrée',
    12500,
    0,
    'PAUL ESSOMBA (237677000111)',
    MTN,
    '8812345678',
  ],
  [
    'You have sent XAF 3,000 to AWA NDIAYE 237690112233 on 2027-05-18 07:45. Fee: XAF 50. Balance: XAF 67,000. Transaction ID: 8812399001. MTN MoMo.',
    '18/05/2027',
    '07:45',
    'Sortie',
    3000,
    50,
    'AWA NDIAYE 237690112233',
    MTN,
    '8812399001',
  ],
  [
    'Payment of 4,200 XAF to SUPERMARCHE CASINO successful. Fee 0 XAF. New balance 62,800 XAF. Date 19/05/2027 12:30. TxnId: PAY19052027A77. MTN Mobile Money',
    '19/05/2027',
    '12:30',
    'Sortie',
    4200,
    0,
    'SUPERMARCHE CASINO',
    MTN,
    'PAY19052027A77',
  ],
  [
    'Vous avez recu 5000 FCFA de MAMAN ODILE le 20/05/2027 a 16:02. Solde 67800 FCFA. ID transaction 4601234987 MTN MoMo',
    '20/05/2027',
    '16:02',
    'Entrée',
    5000,
    0,
    'MAMAN ODILE',
    MTN,
    '4601234987',
  ],
  [
    'MoMo: vous avez envoye XOF 39,000 a KOFFI ADJOUA le 21/05/2027 09:30. Frais XOF 390. Solde XOF 28,410. Reference: TX210527093012',
    '21/05/2027',
    '09:30',
    'Sortie',
    39000,
    390,
    'KOFFI ADJOUA',
    MTN,
    'TX210527093012',
  ],
  [
    'MTN MoMo: vous avez reçu 10 000 FCFA envoyés par Paul Ikonga le 22/05/2027 07:00. ID transaction: 4602223334',
    '22/05/2027',
    '07:00',
    'Entrée',
    10000,
    0,
    'Paul Ikonga',
    MTN,
    '4602223334',
  ],
  // Orange Money
  [
    'Orange Money: Vous avez reçu un transfert de 25 000 FCFA de la part de Grâce Okemba (242055551234). ID transaction: CI270512.1530.A12345. Date: 12/05/2027 15:30. Nouveau solde: 40 000 FCFA.',
    '12/05/2027',
    '15:30',
    'Entrée',
    25000,
    0,
    'Grâce Okemba (242055551234)',
    OM,
    'CI270512.1530.A12345',
  ],
  [
    'Orange Money. Transfert de 10000 FCFA vers 06 444 55 66 (BEMBA Alain) effectué avec succès le 13/05/2027 à 12:10. Frais: 100 FCFA. Solde: 29900 FCFA. Réf: PP270513.1210.C99887',
    '13/05/2027',
    '12:10',
    'Sortie',
    10000,
    100,
    '06 444 55 66 (BEMBA Alain)',
    OM,
    'PP270513.1210.C99887',
  ],
  [
    'Paiement Orange Money de 12 000 FCFA chez PHARMACIE DU CHATEAU le 14/05/2027 10:45. Frais: 0 FCFA. Nouveau solde: 17 900 FCFA. Transaction: MP270514.1045.D11223',
    '14/05/2027',
    '10:45',
    'Sortie',
    12000,
    0,
    'PHARMACIE DU CHATEAU',
    OM,
    'MP270514.1045.D11223',
  ],
  [
    "Orange Money: Retrait de 30 000 FCFA effectué auprès de l'agent 0612 BOUTIQUE MOUNGALI le 15/05/2027 17:20. Frais: 450 FCFA. Solde: 12 450 FCFA. ID transaction: RT270515.1720.E55667",
    '15/05/2027',
    '17:20',
    'Sortie',
    30000,
    450,
    '0612 BOUTIQUE MOUNGALI',
    OM,
    'RT270515.1720.E55667',
  ],
  [
    "Depot de 15000 FCFA recu sur votre compte Orange Money de l'agent ALIMENTATION SAINTE ANNE le 16/05/2027 a 08:00. Nouveau solde 27450 FCFA. ID: DE270516.0800.F10101",
    '16/05/2027',
    '08:00',
    'Entrée',
    15000,
    0,
    'ALIMENTATION SAINTE ANNE',
    OM,
    'DE270516.0800.F10101',
  ],
  [
    'Orange Money: You have received 7,500 FCFA from MARIE LOUISE TCHIBINDA. Transaction ID: CI270517.0915.G20202. Date: 17/05/2027 09:15. Balance: 34,950 FCFA.',
    '17/05/2027',
    '09:15',
    'Entrée',
    7500,
    0,
    'MARIE LOUISE TCHIBINDA',
    OM,
    'CI270517.0915.G20202',
  ],
  [
    'Orange Money : vous avez reçu un paiement de 9 000 F CFA de KIMPOUTOU Rose le 18/05/2027 13:00. ID transaction : MP270518.1300.H30303. Nouveau solde : 43 950 F CFA.',
    '18/05/2027',
    '13:00',
    'Entrée',
    9000,
    0,
    'KIMPOUTOU Rose',
    OM,
    'MP270518.1300.H30303',
  ],
  [
    'Orange Money: Transfert de 39.000 XAF à NGOMA Pierre réussi le 2027-05-19 19:05. Frais 390 XAF. Solde 4.560 XAF. ID transaction PP270519.1905.J40404',
    '19/05/2027',
    '19:05',
    'Sortie',
    39000,
    390,
    'NGOMA Pierre',
    OM,
    'PP270519.1905.J40404',
  ],
  [
    'ORANGE MONEY: RETRAIT DE 5 000 FCFA CHEZ L’AGENT MAMAN BOUTIQUE LE 20/05/2027. MONTANT TOTAL DÉBITÉ 5 100 FCFA. ID TRANSACTION: RT270520.0900.K1',
    '20/05/2027',
    '',
    'Sortie',
    5000,
    100,
    'MAMAN BOUTIQUE',
    OM,
    'RT270520.0900.K1',
  ],
  // Airtel Money
  [
    'Airtel Money: Vous avez recu 20000 FCFA de 242044445566 NKOUKA Serge. Txn ID: RC270512.1102.K1. Date 12/05/2027 11:02. Solde 38000 FCFA.',
    '12/05/2027',
    '11:02',
    'Entrée',
    20000,
    0,
    '242044445566 NKOUKA Serge',
    AIRTEL,
    'RC270512.1102.K1',
  ],
  [
    'Airtel Money. Vous avez envoye 5 000 FCFA a MBEMBA Jules 242045556677. Frais 50 FCFA. Nouveau solde 32 950 FCFA. Trans ID: CO270513.0730.L22 le 13/05/2027 07:30',
    '13/05/2027',
    '07:30',
    'Sortie',
    5000,
    50,
    'MBEMBA Jules 242045556677',
    AIRTEL,
    'CO270513.0730.L22',
  ],
  [
    'Airtel Money: paiement de 18 000 FCFA a ECOLE LES BAMBINS (frais scolaires) le 14/05/2027 08:15. Frais 0 FCFA. Solde 14 950 FCFA. ID transaction MP270514.0815.M33',
    '14/05/2027',
    '08:15',
    'Sortie',
    18000,
    0,
    'ECOLE LES BAMBINS (frais scolaires)',
    AIRTEL,
    'MP270514.0815.M33',
  ],
  [
    "Airtel Money: Retrait d'argent de 10000 FCFA chez l'agent AG-2231 KIOSQUE POTO-POTO. Frais 200 FCFA. Date: 15/05/2027 12:40. Solde: 4750 FCFA. ID: WD270515.1240.N44",
    '15/05/2027',
    '12:40',
    'Sortie',
    10000,
    200,
    'AG-2231 KIOSQUE POTO-POTO',
    AIRTEL,
    'WD270515.1240.N44',
  ],
  [
    'Airtel Money: Depot de 25,000 FCFA par agent CABINE DU MARCHE TOTAL le 16/05/2027 a 10:10. Nouveau solde: 29,750 FCFA. Ref: CI270516.1010.P55',
    '16/05/2027',
    '10:10',
    'Entrée',
    25000,
    0,
    'CABINE DU MARCHE TOTAL',
    AIRTEL,
    'CI270516.1010.P55',
  ],
  [
    'Airtel Money: You have sent 2,500 XAF to 242046667788 LOEMBA Chantal. Fee 25 XAF. Bal 27,225 XAF. TID: MO270517.2010.Q66. 17/05/2027 20:10',
    '17/05/2027',
    '20:10',
    'Sortie',
    2500,
    25,
    '242046667788 LOEMBA Chantal',
    AIRTEL,
    'MO270517.2010.Q66',
  ],
  [
    'Airtel Money: Cash out of XAF 15,000 at agent MAMA NGOUALA SHOP on 18/05/2027 09:50. Charges XAF 300. Balance XAF 11,925. Transaction ID: CW270518.0950.R77',
    '18/05/2027',
    '09:50',
    'Sortie',
    15000,
    300,
    'MAMA NGOUALA SHOP',
    AIRTEL,
    'CW270518.0950.R77',
  ],
  [
    'Airtel Money: Reçu 7 000 FCFA de 242047778899 OBA Lydie le 2027-05-20 14:00. Solde 33 225 FCFA. Txn ID: RC270520.1400.S88',
    '20/05/2027',
    '14:00',
    'Entrée',
    7000,
    0,
    '242047778899 OBA Lydie',
    AIRTEL,
    'RC270520.1400.S88',
  ],
  [
    'Airtel Money: Cash in of 30 000 XAF by agent KIOSQUE OUENZE on 2027-05-21. New balance: 63 225 XAF. Transaction ID: CI270521.1600.T99',
    '21/05/2027',
    '',
    'Entrée',
    30000,
    0,
    'KIOSQUE OUENZE',
    AIRTEL,
    'CI270521.1600.T99',
  ],
  // Wave
  [
    'Wave: Vous avez reçu 12 000F de Fatou Sarr (77 123 45 67) le 12/05/2027 à 09:00. Nouveau solde: 45 000F. Transaction: T_4XKQ2M7PZ9',
    '12/05/2027',
    '09:00',
    'Entrée',
    12000,
    0,
    'Fatou Sarr (77 123 45 67)',
    WAVE,
    'T_4XKQ2M7PZ9',
  ],
  [
    'Wave: Vous avez envoyé 5 000F à Moussa Diop (76 555 44 33). Frais: 50F. Le 13/05/2027 18:22. ID: T_9PLM3NB2WQ',
    '13/05/2027',
    '18:22',
    'Sortie',
    5000,
    50,
    'Moussa Diop (76 555 44 33)',
    WAVE,
    'T_9PLM3NB2WQ',
  ],
  [
    'Wave - Paiement de 3 500F à Boutique Keur Serigne effectué le 14/05/2027 13:15. Frais: 0F. Solde: 36 450F. Réf: T_2AB7CD9EF0',
    '14/05/2027',
    '13:15',
    'Sortie',
    3500,
    0,
    'Boutique Keur Serigne',
    WAVE,
    'T_2AB7CD9EF0',
  ],
  [
    "Wave: Retrait de 10 000F chez l'agent Wave Point Médina le 15/05/2027 16:45. Frais 100F. Solde 26 350F. ID transaction: T_7ZX8CV6BN5",
    '15/05/2027',
    '16:45',
    'Sortie',
    10000,
    100,
    'Wave Point Médina',
    WAVE,
    'T_7ZX8CV6BN5',
  ],
  [
    "Wave: Dépôt de 20 000F chez l'agent Kiosque Liberté 6 le 16/05/2027 10:30. Nouveau solde: 46 350F. ID: T_3QW4ER5TY6",
    '16/05/2027',
    '10:30',
    'Entrée',
    20000,
    0,
    'Kiosque Liberté 6',
    WAVE,
    'T_3QW4ER5TY6',
  ],
  [
    'Wave: You received 6,000 F from Ibrahima Fall on 2027-05-17 11:11. New balance: 52,350 F. Transaction ID: T_5RT6YU7IO8',
    '17/05/2027',
    '11:11',
    'Entrée',
    6000,
    0,
    'Ibrahima Fall',
    WAVE,
    'T_5RT6YU7IO8',
  ],
  [
    'Wave: Vous avez envoyé XOF 39,000 à Aminata Ba le 18/05/2027 20:00. Frais XOF 390. ID: T_8GH9JK0LZ1',
    '18/05/2027',
    '20:00',
    'Sortie',
    39000,
    390,
    'Aminata Ba',
    WAVE,
    'T_8GH9JK0LZ1',
  ],
  [
    'Wave: Vous avez reçu 2 000F de Cheikh Ndiaye le 19/05/2027. ID: T_1QA2WS3ED4',
    '19/05/2027',
    '',
    'Entrée',
    2000,
    0,
    'Cheikh Ndiaye',
    WAVE,
    'T_1QA2WS3ED4',
  ],
  [
    'WAVE : vous avez payé 1 250 F à Taxi Moto Ndiaye le 2027-05-20 06:40 ; frais 0 F ; ID T_6YH7UJ8IK9',
    '20/05/2027',
    '06:40',
    'Sortie',
    1250,
    0,
    'Taxi Moto Ndiaye',
    WAVE,
    'T_6YH7UJ8IK9',
  ],
  // Less common shapes: "F CFA" with the time as 10h22, thin and no-break spaces as a phone copies
  // them, English on Airtel and Orange
  [
    'MTN Mobile Money: vous avez reçu 39 000 F CFA de Serge Ibara le 23/05/2027 à 10h22. Solde: 90 000 F CFA. ID transaction: 4603334445',
    '23/05/2027',
    '10:22',
    'Entrée',
    39000,
    0,
    'Serge Ibara',
    MTN,
    '4603334445',
  ],
  [
    'Wave: Vous avez reçu 39\u202f000F de Awa Diallo le 24/05/2027 à 08:15. Nouveau solde : 41\u00a0500F. ID: T_7UJ8IK9OL0',
    '24/05/2027',
    '08:15',
    'Entrée',
    39000,
    0,
    'Awa Diallo',
    WAVE,
    'T_7UJ8IK9OL0',
  ],
  [
    'Airtel Money: Payment of 6,500 XAF to CANAL+ SHOP successful on 25/05/2027 17:45. Fee 0 XAF. Balance 20,725 XAF. Transaction ID: PY270525.1745.V11',
    '25/05/2027',
    '17:45',
    'Sortie',
    6500,
    0,
    'CANAL+ SHOP',
    AIRTEL,
    'PY270525.1745.V11',
  ],
  [
    'Orange Money: You have sent 4,000 FCFA to 0655512345 MOUKALA Eric on 26/05/2027 at 19:30. Fee: 40 FCFA. Balance: 30,910 FCFA. Transaction ID: PP270526.1930.W22',
    '26/05/2027',
    '19:30',
    'Sortie',
    4000,
    40,
    '0655512345 MOUKALA Eric',
    OM,
    'PP270526.1930.W22',
  ],
];

// Messages that must stay unread, each for its reason.
const NON_LUS: Array<[string, string]> = [
  ['balance inquiry', 'MTN MoMo: Votre solde est de 51 500 FCFA au 12/05/2027 10:30. ID: 4587123999'],
  [
    'balance inquiry in English',
    'Airtel Money: Your balance is 27,225 XAF as of 17/05/2027 20:15. Ref: BQ270517.2015.Z1',
  ],
  [
    'promotion',
    "Orange Money: Profitez de 0 frais sur vos transferts ! Envoyez de l'argent jusqu'au 31/05/2027 et gagnez 500 FCFA de bonus. Infos au 1414.",
  ],
  [
    'promotion with a code',
    "Wave: Nouveau ! Payez vos factures d'électricité sans frais jusqu'au 30/06/2027. Code promo: ETE2027",
  ],
  [
    'failed transfer',
    'MTN MoMo: Echec du transfert de 15 000 FCFA vers 242061112233. Solde insuffisant. ID transaction: 4599999999 le 13/05/2027 09:00.',
  ],
  [
    'failed transfer in English',
    'Airtel Money: Transaction failed. You have sent 5,000 XAF to 242045556677 could not be completed. Ref: ER270513.0731.T1 13/05/2027 07:31',
  ],
  [
    'failed payment',
    'Orange Money: Votre paiement de 8 000 FCFA à PHARMACIE DU PORT a échoué le 14/05/2027 11:00. Réf: PP270514.1100.U2',
  ],
  ['no date', 'MTN MoMo: Vous avez reçu 5000 FCFA de Jean. ID transaction: 4587000001'],
  ['two-digit year', 'Wave: Vous avez reçu 2 000F de Cheikh le 19/05/27. ID: T_1QA2WS3ED9'],
  [
    'a day the calendar lacks',
    'Orange Money: Vous avez reçu 25 000 FCFA de Grâce le 31/02/2027 10:00. ID transaction: CI270231.1000.A1',
  ],
  [
    'two different dates',
    'Wave: Vous avez reçu 2 000F de Awa le 19/05/2027, valable jusqu’au 19/06/2027. ID: T_1QA2WS3ED8',
  ],
  ['no channel', 'Vous avez reçu 5000 FCFA de Jean le 12/05/2027. ID: 123456789'],
  [
    'two channels',
    'MTN MoMo: Vous avez envoyé 10 000 FCFA vers Airtel Money 242045556677 le 12/05/2027. ID: 4587000002',
  ],
  ['no transaction id', 'Wave: Vous avez envoyé 5 000F à Moussa le 13/05/2027.'],
  ['two transaction ids', 'Wave: Vous avez envoyé 5 000F à Moussa le 13/05/2027. ID: T_AAA111BBB ID: T_CCC222DDD'],
  [
    'a fraction of a franc',
    'MTN MoMo: You have received 12.50 XAF from PAUL on 2027-05-17. Transaction ID: 8812345000',
  ],
  [
    'two different amounts',
    'Orange Money: Vous avez reçu 5 000 FCFA de Grâce le 12/05/2027. Montant: 6 000 FCFA. ID transaction: CI270512.0000.B2',
  ],
  [
    'a total that is not amount plus fees',
    "MTN MoMo: Retrait de 20 000 FCFA chez l'agent X le 15/05/2027. Frais 300 FCFA. Montant total débité 20 500 FCFA. ID transaction: 4590000003",
  ],
  [
    'an amount without currency',
    'Airtel Money: Vous avez recu 20000 de NKOUKA le 12/05/2027. Txn ID: RC270512.1102.K9',
  ],
  [
    'a number inside a code is no amount',
    'Wave: Vous avez reçu un bonus de Awa le 19/05/2027. Code: A12F ID: T_1QA2WS3ED6',
  ],
  ['a zero amount', 'Wave: Vous avez reçu 0F de Test le 12/05/2027. ID: T_000AAA111'],
  [
    'money in and out at once',
    'Orange Money: Vous avez reçu 5 000 FCFA et envoyé 5 000 FCFA à Paul le 12/05/2027. ID transaction: CI270512.0000.C3',
  ],
  ['an hour past 23', 'Wave: Vous avez reçu 2 000F de Awa le 19/05/2027 à 25:10. ID: T_1QA2WS3ED7'],
];

describe('lireMessageSms', () => {
  it.each(LUS)('reads %s', (texte, date, heure, sens, montant, frais, tiers, canal, transaction) => {
    const lu = lireMessageSms(texte);
    const attendu: Attendu = { date, heure, sens, montant, frais, tiers, canal, transaction };
    expect(lu && { ...attendu, ...pick(lu, Object.keys(attendu) as Array<keyof Attendu>) }).toEqual(attendu);
    expect(lu?.texte).toBe(texte);
  });

  it.each(NON_LUS)('leaves unread: %s', (_raison, texte) => {
    expect(lireMessageSms(texte)).toBeNull();
  });

  it('covers the four channels and the five kinds of move', () => {
    const lus = LUS.map(([t]) => lireMessageSms(t));
    expect(new Set(lus.map((l) => l?.canal))).toEqual(new Set([MTN, OM, AIRTEL, WAVE]));
    expect(new Set(lus.map((l) => l?.nature))).toEqual(new Set(['recu', 'depot', 'envoye', 'paiement', 'retrait']));
    expect(LUS.length + NON_LUS.length).toBeGreaterThanOrEqual(40);
  });
});

function pick<T extends object, K extends keyof T>(o: T, cles: readonly K[]): Pick<T, K> {
  const r = {} as Pick<T, K>;
  for (const k of cles) r[k] = o[k];
  return r;
}

describe('analyserSms', () => {
  const [recu, envoi] = [LUS[0]?.[0] ?? '', LUS[30]?.[0] ?? ''];

  it('parts messages on blank lines and on lines that are whole messages, keeping each unread one whole', () => {
    const colle = [
      recu,
      envoi,
      '',
      'MTN MoMo',
      "Retrait de 40 000 FCFA effectué le 20/05/2027 10:00 chez l'agent BOUTIQUE TCHIKOBO.",
      'Montant total débité: 40 600 FCFA.',
      'Solde: 2 000 FCFA. ID transaction: 4612309876',
      '',
      '',
      'Orange Money: Profitez de 0 frais sur vos transferts !',
      'Envoyez de l’argent et gagnez 500 FCFA.',
    ].join('\r\n');
    const r = analyserSms(colle);
    if (!r.ok) throw new Error(r.message);
    expect(r.operations.map((o) => [o.transaction, o.montant, o.frais])).toEqual([
      ['4587123690', 39000, 0],
      ['T_9PLM3NB2WQ', 5000, 50],
      ['4612309876', 40000, 600],
    ]);
    expect(r.operations[2]?.texte.split('\n')[0]).toBe('MTN MoMo');
    expect(r.nonReconnus).toEqual([
      'Orange Money: Profitez de 0 frais sur vos transferts !\nEnvoyez de l’argent et gagnez 500 FCFA.',
    ]);
  });

  it('joins a line to the message above only when the message still reads the same with it', () => {
    const solde = 'Votre solde est de 51 500 FCFA.';
    const echec = 'MTN MoMo: Echec du transfert de 2 000 FCFA. Solde insuffisant.';
    expect(decouperMessages(`${recu}\n${solde}\n${echec}`)).toEqual([`${recu}\n${solde}`, echec]);
  });

  it('refuses a text or a number of messages over its bounds, before reading any', () => {
    const long = analyserSms('x'.repeat(LIMITE_CARACTERES_SMS + 1));
    expect(long).toEqual({
      ok: false,
      message: 'Texte trop long : 100 000 caractères au plus à la fois (100 001 collés).',
    });
    const nombreux = analyserSms(Array.from({ length: LIMITE_MESSAGES_SMS + 1 }, (_, i) => `m${i}`).join('\n\n'));
    expect(nombreux).toEqual({ ok: false, message: 'Trop de messages : 200 au plus à la fois (201 trouvés).' });
    expect(analyserSms(Array.from({ length: LIMITE_MESSAGES_SMS }, () => recu).join('\n\n')).ok).toBe(true);
  });

  it('reads nothing from a text of spaces, and a single very long line stays unread', () => {
    expect(analyserSms(' \n\t\n')).toEqual({ ok: true, operations: [], nonReconnus: [] });
    const ligne = `${recu} ${'x'.repeat(2000)}`;
    expect(analyserSms(ligne)).toEqual({ ok: true, operations: [], nonReconnus: [ligne] });
  });
});
