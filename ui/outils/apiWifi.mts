// Writes src/platform/apiWifi.ts from the description of what a device may send over the Wi-Fi
// (commun/description/api_wifi.json, which the native build turns into korvel/api_wifi.hpp): the
// module tables, the bounds of a record, the routes with their body sizes, and the shapes of the
// bodies and answers, so that the owner's check and the device client follow the server's limits.
//   npx tsx outils/apiWifi.mts            rewrites the file
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { format } from 'prettier';

const ici = path.dirname(fileURLToPath(import.meta.url));
export const CHEMIN_DESCRIPTION_API = path.resolve(ici, '../../commun/description/api_wifi.json');
export const CHEMIN_MODULE_API = path.resolve(ici, '../src/platform/apiWifi.ts');

type Type = string | readonly string[];

interface Route {
  methode: 'GET' | 'POST';
  chemin: string;
  corpsMax: number;
  session: boolean;
  corps?: string;
  reponse: string;
}

export interface DescriptionApiWifi {
  tablesModules: string[];
  tableVersements: string;
  profondeurJsonMax: number;
  enregistrement: Record<'identifiantMax' | 'nomChampMax' | 'texteChampMax' | 'champsMax' | 'octetsMax', number>;
  utilisateurMax: number;
  pageTableMax: number;
  routes: Record<string, Route>;
  formes: Record<string, Record<string, Type>>;
}

const TYPES: Record<string, string> = {
  texte: 'string',
  entier: 'number',
  booleen: 'boolean',
  fiche: 'Fiche',
  objet: 'Record<string, unknown>',
  nul: 'null',
};

function borne(v: unknown, ou: string): number {
  if (typeof v !== 'number' || !Number.isSafeInteger(v) || v < 1) throw new Error(`${ou} : entier positif attendu`);
  return v;
}

/** A list of texts is a union of those literals; "a|b" a union; "x[]" a list; else a base type or a shape. */
function typeTs(type: Type, formes: Record<string, unknown>, ou: string): string {
  if (Array.isArray(type)) return type.map((t) => `'${String(t)}'`).join(' | ');
  return String(type)
    .split('|')
    .map((t) => {
      const liste = t.endsWith('[]');
      const base = liste ? t.slice(0, -2) : t;
      const ts = TYPES[base] ?? (base in formes ? base : undefined);
      if (ts === undefined) throw new Error(`${ou} : type inconnu « ${t} »`);
      return liste ? `${ts}[]` : ts;
    })
    .join(' | ');
}

export async function moduleApiWifi(texteDescription: string): Promise<string> {
  const d = JSON.parse(texteDescription) as DescriptionApiWifi;
  for (const t of [...d.tablesModules, d.tableVersements])
    if (typeof t !== 'string' || !/^[a-z_]+$/.test(t)) throw new Error(`table « ${t} » mal nommée`);
  const bornes = Object.fromEntries(
    Object.entries(d.enregistrement).map(([cle, v]) => [cle, borne(v, `enregistrement.${cle}`)]),
  );
  const interfaces = Object.entries(d.formes).map(([nom, champs]) => {
    const etend = champs['...'];
    const membres = Object.entries(champs)
      .filter(([cle]) => cle !== '...')
      .map(([cle, type]) => {
        const optionnel = cle.endsWith('?');
        const nomCle = optionnel ? cle.slice(0, -1) : cle;
        return `  ${nomCle}${optionnel ? '?' : ''}: ${typeTs(type, d.formes, `${nom}.${cle}`)};`;
      });
    const base = etend === undefined ? '' : ` extends ${typeTs(etend, d.formes, `${nom}...`)}`;
    return `export interface ${nom}${base} {\n${membres.join('\n')}\n}`;
  });
  const routes = Object.entries(d.routes).map(([nom, r]) => {
    if (r.methode !== 'GET' && r.methode !== 'POST') throw new Error(`${nom} : méthode « ${r.methode} »`);
    const valeur = {
      methode: r.methode,
      chemin: r.chemin,
      corpsMax: borne(r.corpsMax, `${nom}.corpsMax`),
      session: r.session === true,
    };
    const corps = r.corps === undefined ? 'undefined' : typeTs(r.corps, d.formes, `${nom}.corps`);
    return {
      nom,
      valeur,
      type: `  ${nom}: { corps: ${corps}; reponse: ${typeTs(r.reponse, d.formes, `${nom}.reponse`)} };`,
    };
  });
  const source =
    '// Generated from commun/description/api_wifi.json by `npm run generer`: edit the description, not this file.\n' +
    "import type { Fiche } from '../core';\n\n" +
    '/** The only tables a device may change. */\n' +
    `export const TABLES_MODULES_WIFI = ${JSON.stringify(d.tablesModules)} as const;\n\n` +
    '/** Payments against a module record: a device adds them, the owner computes what they change. */\n' +
    `export const TABLE_VERSEMENTS_WIFI = ${JSON.stringify(d.tableVersements)};\n\n` +
    '/** JSON nested deeper than this counts as not JSON on the server. */\n' +
    `export const PROFONDEUR_JSON_MAX = ${borne(d.profondeurJsonMax, 'profondeurJsonMax')};\n\n` +
    '/** A record a device sends: bytes of an id, a field name, one text and the whole; number of fields. */\n' +
    `export const BORNES_ENREGISTREMENT = ${JSON.stringify(bornes)} as const;\n\n` +
    '/** Bytes of the author named in a pulled change. */\n' +
    `export const UTILISATEUR_MAX = ${borne(d.utilisateurMax, 'utilisateurMax')};\n\n` +
    '/** Records a page of the table route holds at most. */\n' +
    `export const PAGE_TABLE_MAX = ${borne(d.pageTableMax, 'pageTableMax')};\n\n` +
    '/** Each route: its method, its path, the body bytes the server reads at most, its token checked on the header. */\n' +
    `export const ROUTES_WIFI = ${JSON.stringify(Object.fromEntries(routes.map((r) => [r.nom, r.valeur])))} as const;\n\n` +
    `${interfaces.join('\n\n')}\n\n` +
    '/** What each route takes as body and answers. */\n' +
    `export interface RoutesWifi {\n${routes.map((r) => r.type).join('\n')}\n}\n\n` +
    '/** An answer as received: every described key may hold anything until checked. */\n' +
    'export type Brut<T> = { [K in keyof T]?: unknown };\n';
  return format(source, { parser: 'typescript', printWidth: 120, singleQuote: true });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const texte = await moduleApiWifi(fs.readFileSync(CHEMIN_DESCRIPTION_API, 'utf8'));
  fs.writeFileSync(CHEMIN_MODULE_API, texte);
  console.log(`écrit : ${path.relative(process.cwd(), CHEMIN_MODULE_API)}`);
}
