// Writes src/platform/commandesNatives.ts from the native command table's description, so that a
// wrong command name or argument key in `invoke` fails type-checking.
//   npx tsx outils/commandesNatives.mts            rewrites the file
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { format } from 'prettier';

const ici = path.dirname(fileURLToPath(import.meta.url));
export const CHEMIN_DESCRIPTION = path.resolve(ici, '../../commun/description/commandes.json');
export const CHEMIN_MODULE = path.resolve(ici, '../src/platform/commandesNatives.ts');

interface Description {
  arguments: Record<string, 'texte' | 'booleen' | 'port'>;
  resultat: 'texte' | 'json' | 'rien';
  bloquante: boolean;
}

const TYPES_ARGUMENT = { texte: 'string', booleen: 'boolean', port: 'number' } as const;
const TYPES_RESULTAT = { texte: 'string', json: 'string', rien: 'void' } as const;

function typeDe<T extends Record<string, string>>(table: T, valeur: string, ou: string): string {
  const type = table[valeur];
  if (type === undefined) throw new Error(`${ou} : type inconnu « ${valeur} »`);
  return type;
}

export async function moduleCommandesNatives(texteDescription: string): Promise<string> {
  const description = JSON.parse(texteDescription) as Record<string, Description>;
  const membres = Object.entries(description).map(([nom, d]) => {
    const args = Object.entries(d.arguments).map(
      ([cle, type]) => `${cle}: ${typeDe(TYPES_ARGUMENT, type, `${nom}.${cle}`)};`,
    );
    const typeArgs = args.length ? `{ ${args.join(' ')} }` : 'Record<string, never>';
    const resultat = typeDe(TYPES_RESULTAT, d.resultat, nom);
    const commentaire = d.resultat === 'json' ? '  /** A JSON text. */\n' : '';
    return `  ${nom}: {\n    arguments: ${typeArgs};\n${commentaire.replace('  /**', '    /**')}    resultat: ${resultat};\n  };`;
  });
  const source =
    '// Generated from commun/description/commandes.json by `npm run generer`: edit the description, not this file.\n' +
    `export interface CommandesNatives {\n${membres.join('\n')}\n}\n\n` +
    `export const NOMS_COMMANDES_NATIVES = ${JSON.stringify(Object.keys(description))} as const;\n`;
  return format(source, { parser: 'typescript', printWidth: 120, singleQuote: true });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const texte = await moduleCommandesNatives(fs.readFileSync(CHEMIN_DESCRIPTION, 'utf8'));
  fs.writeFileSync(CHEMIN_MODULE, texte);
  console.log(`écrit : ${path.relative(process.cwd(), CHEMIN_MODULE)}`);
}
