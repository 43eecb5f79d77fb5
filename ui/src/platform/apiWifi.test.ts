import fs from 'node:fs';
import { describe, expect, it } from 'vitest';
import { CHEMIN_DESCRIPTION_API, CHEMIN_MODULE_API, moduleApiWifi } from '../../outils/apiWifi.mjs';

const description = () => JSON.parse(fs.readFileSync(CHEMIN_DESCRIPTION_API, 'utf8'));

describe('contrat des appareils, partagé avec le serveur', () => {
  it('le module suit sa description (npm run generer)', async () => {
    const attendu = await moduleApiWifi(fs.readFileSync(CHEMIN_DESCRIPTION_API, 'utf8'));
    expect(fs.readFileSync(CHEMIN_MODULE_API, 'utf8')).toBe(attendu);
  });

  it.each<[string, (d: ReturnType<typeof description>) => void, RegExp]>([
    ['borne nulle', (d) => (d.enregistrement.champsMax = 0), /enregistrement\.champsMax : entier positif/],
    ['borne en texte', (d) => (d.routes.mutate.corpsMax = '512'), /mutate\.corpsMax : entier positif/],
    ['type inconnu', (d) => (d.formes.MutationWifi.table = 'chaine'), /MutationWifi\.table : type inconnu/],
    ['table mal nommée', (d) => d.tablesModules.push('Notes'), /table « Notes » mal nommée/],
    ['méthode inconnue', (d) => (d.routes.logout.methode = 'DELETE'), /logout : méthode « DELETE »/],
  ])('une description fautive est refusée : %s', async (_nom, fausser, erreur) => {
    const d = description();
    fausser(d);
    await expect(moduleApiWifi(JSON.stringify(d))).rejects.toThrow(erreur);
  });
});
