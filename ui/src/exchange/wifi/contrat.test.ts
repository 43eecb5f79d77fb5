// The owner's check of a pulled change reads the description the server is built from: a module
// generated from a changed copy changes what it refuses, as the server built from it does.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CHEMIN_DESCRIPTION_API, moduleApiWifi } from '../../../outils/apiWifi.mjs';
import { TABLE_VERSEMENTS, catalogueModules } from '../../core';
import { TABLE_VERSEMENTS_WIFI } from '../../platform/apiWifi';
import { TABLES_MODULES, controlerChangement } from './controle';

const upsert = (table: string, record: Record<string, unknown>) => ({
  op_uuid: 'op-1',
  type: 'upsert',
  table,
  utilisateur: 'awa',
  record,
});
const TROIS_CHAMPS = { id: 'a', libelle: 'Pain', montant: 500 };
const QUATRE_CHAMPS = { ...TROIS_CHAMPS, note: '' };

const dossiers: string[] = [];
afterEach(() => {
  vi.doUnmock('../../platform/apiWifi');
  vi.resetModules();
  for (const d of dossiers.splice(0)) fs.rmSync(d, { recursive: true, force: true });
});

describe('the change check follows the device contract', () => {
  it('names the catalogue’s module tables, no more, no fewer', () => {
    expect([...TABLES_MODULES].sort()).toEqual(catalogueModules.map((m) => m.table).sort());
  });

  it('names the payments table of the store', () => {
    expect(TABLE_VERSEMENTS_WIFI).toBe(TABLE_VERSEMENTS);
  });

  it('a bound changed or a table added in the description changes what is refused', async () => {
    const d = JSON.parse(fs.readFileSync(CHEMIN_DESCRIPTION_API, 'utf8'));
    d.enregistrement.champsMax = 3;
    d.tablesModules.push('carnet_notes_perso');
    const dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-api-wifi-'));
    dossiers.push(dossier);
    const module = path.join(dossier, 'apiWifi.ts');
    fs.writeFileSync(module, await moduleApiWifi(JSON.stringify(d)));
    vi.resetModules();
    vi.doMock('../../platform/apiWifi', () => import(module));
    const modifie = (await import('./controle')).controlerChangement;

    const cas: [string, unknown, boolean, boolean][] = [
      // name, change, accepted by the check as built, accepted after the change
      ['three fields', upsert('budget_depenses_perso', TROIS_CHAMPS), true, true],
      ['four fields', upsert('budget_depenses_perso', QUATRE_CHAMPS), true, false],
      ['a sixth module', upsert('carnet_notes_perso', TROIS_CHAMPS), false, true],
      ['the journal', upsert('journal', TROIS_CHAMPS), false, false],
    ];
    for (const [nom, changement, avant, apres] of cas) {
      expect(controlerChangement(changement).ok, nom).toBe(avant);
      expect(modifie(changement).ok, nom).toBe(apres);
    }
    expect(modifie(upsert('budget_depenses_perso', QUATRE_CHAMPS))).toMatchObject({
      ok: false,
      raison: 'Modification Wi-Fi refusée : plus de 3 champs.',
    });
  });
});
