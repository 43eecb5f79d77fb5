import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Fiche } from '../../core';
import { FileConflits } from '../conflits';
import type { ConflitSync } from '../paquet';
import * as api from './api';
import { ClientAppareil, CLE_JETON, MESSAGES } from './client';
import {
  CLE_CONFLITS,
  CLE_FILE,
  type MutationWifi,
  ajouterALaFile,
  lireConflitsGardes,
  lireFile,
  superposerFile,
} from './file';

const TABLE = 'budget_depenses_perso';

function memoire(initial: Record<string, string> = {}) {
  const cles = new Map(Object.entries(initial));
  return {
    cles,
    getItem: (k: string) => cles.get(k) ?? null,
    setItem: (k: string, v: string) => void cles.set(k, v),
    removeItem: (k: string) => void cles.delete(k),
  };
}

const fiche = (id: string, libelle: string, version = 1): Fiche =>
  ({ id, libelle_operation: libelle, version_enregistrement: version }) as unknown as Fiche;

const upsert = (op: string, f: Fiche): MutationWifi => ({
  op_uuid: op,
  type: 'upsert',
  table: TABLE,
  record: f,
  cree_le: '2026-12-14T10:00:00.000Z',
});

type Reponse = Awaited<ReturnType<typeof api.envoyer>>;
const HORS_LIGNE: Reponse = { ok: false, horsLigne: true, erreur: 'x' };

/**
 * A client over memory storage and a scripted host: `reponses` answers the changes in the order
 * they are sent; the snapshot gives `tables`.
 */
function client(
  options: {
    file?: MutationWifi[];
    reponses?: Reponse[];
    tables?: Record<string, Fiche[]>;
    /** The same browser storage again: a reload. */
    local?: ReturnType<typeof memoire>;
    identifiant?: string;
  } = {},
) {
  const local = options.local ?? memoire(options.file ? { [CLE_FILE]: JSON.stringify(options.file) } : {});
  const session = memoire({ [CLE_JETON]: 'a'.repeat(64) });
  const reponses = [...(options.reponses ?? [])];
  const envoyes: { op: string; force: boolean; corps: MutationWifi }[] = [];
  const file = new FileConflits();
  const c = new ClientAppareil({
    local,
    session,
    conflits: file,
    api: {
      lireInstantane: async () =>
        ({
          ok: true,
          compte: { id: 'c1', identifiant: options.identifiant ?? 'awa', nom_complet: 'Awa', role: 'gestionnaire' },
          structure: {},
          tables: options.tables ?? { [TABLE]: [] },
          revision: 1,
        }) as const,
      envoyer: async (_j, m, force) => {
        envoyes.push({ op: m.op_uuid, force, corps: m });
        return reponses.shift() ?? { ok: true };
      },
      deconnecterHote: async () => undefined,
    },
  });
  return {
    c,
    local,
    session,
    envoyes,
    file,
    get conflits() {
      return file.lire();
    },
    fileStockee: () => lireFile(local).map((m) => m.op_uuid),
  };
}

async function connecte(o: Parameters<typeof client>[0] = {}) {
  const t = client(o);
  await t.c.reprendre();
  expect(t.c.compte?.identifiant).toBe('awa');
  return t;
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('offline queue', () => {
  it.each([
    ['missing', null],
    ['not JSON', '{oops'],
    ['not an array', '{"op_uuid":"x"}'],
  ])('%s value reads as an empty queue', (_nom, brut) => {
    expect(lireFile(memoire(brut === null ? {} : { [CLE_FILE]: brut }))).toEqual([]);
  });

  it('keeps well-formed entries only, in order', () => {
    const bons = [upsert('o1', fiche('a', 'A')), { op_uuid: 'o2', type: 'delete', table: TABLE, id: 'b', cree_le: '' }];
    const brut = JSON.stringify([bons[0], { type: 'upsert' }, { op_uuid: 'o3', type: 'drop', table: TABLE }, bons[1]]);
    expect(lireFile(memoire({ [CLE_FILE]: brut }))).toEqual(bons);
  });

  it('queues a repeated operation id once, at the end', () => {
    const file = [upsert('o1', fiche('a', 'A')), upsert('o2', fiche('b', 'B'))];
    expect(ajouterALaFile(file, upsert('o1', fiche('a', 'A2'))).map((m) => m.op_uuid)).toEqual(['o2', 'o1']);
  });

  it('lays the queue over the host tables: replace in place, new first, deletions removed', () => {
    const hote = { [TABLE]: [fiche('a', 'A'), fiche('b', 'B')], autre: [fiche('z', 'Z')] };
    const file: MutationWifi[] = [
      upsert('o1', fiche('b', 'B modifiée')),
      upsert('o2', fiche('c', 'C')),
      { op_uuid: 'o3', type: 'delete', table: TABLE, id: 'a', cree_le: '' },
    ];
    const r = superposerFile(hote, [TABLE, 'epargne_reserves_perso'], file);
    expect(r[TABLE]?.map((f) => f.libelle_operation)).toEqual(['C', 'B modifiée']);
    expect(r.epargne_reserves_perso).toEqual([]);
    expect(r.autre).toBeUndefined();
    expect(hote[TABLE].map((f) => f.libelle_operation)).toEqual(['A', 'B']);
  });
});

describe('replay of the queue', () => {
  const file = [upsert('o1', fiche('a', 'A')), upsert('o2', fiche('b', 'B')), upsert('o3', fiche('c', 'C'))];

  it('stops at the change the host cannot take, keeping it and the rest in order', async () => {
    const t = await connecte({ file, reponses: [{ ok: true }, HORS_LIGNE] });
    await t.c.rejouerBrouillons();
    expect(t.envoyes.map((e) => e.op)).toEqual(['o1', 'o2']);
    expect(t.fileStockee()).toEqual(['o2', 'o3']);
    expect(t.c.enLigne).toBe(false);
    // Still shown while they wait.
    expect(t.c.fiches(TABLE).map((f) => f.id)).toEqual(['c', 'b']);

    await t.c.rejouerBrouillons();
    expect(t.envoyes.map((e) => e.op)).toEqual(['o1', 'o2', 'o2', 'o3']);
    expect(t.fileStockee()).toEqual([]);
    expect(t.c.enLigne).toBe(true);
  });

  it('goes on past a conflict and a refusal; the conflict goes to the dialog, the refusal to the banner', async () => {
    const courante = fiche('a', 'A ailleurs', 4);
    const t = await connecte({
      file,
      reponses: [
        { ok: false, conflit: true, current: courante, erreur: 'Conflit' },
        { ok: false, erreur: 'Table « x » refusée.' },
        { ok: true },
      ],
    });
    await t.c.rejouerBrouillons();
    expect(t.fileStockee()).toEqual([]);
    expect(t.conflits).toEqual([
      { id: 'a', table: TABLE, local: file[0]?.record, distant: courante, source: 'wifi', identifiant: 'awa' },
    ]);
    // Out of the queue, but kept until settled.
    expect(lireConflitsGardes(t.local)).toEqual(t.conflits);
    expect(t.c.alerte).toContain('Table « x » refusée.');
    expect(t.envoyes.every((e) => !e.force)).toBe(true);
  });

  it('a refused session stops the replay, leaves the queue and ends the session', async () => {
    const t = await connecte({
      file,
      reponses: [{ ok: true }, { ok: false, revoque: true, erreur: 'Session révoquée par le Propriétaire.' }],
    });
    await t.c.rejouerBrouillons();
    expect(t.fileStockee()).toEqual(['o1', 'o2', 'o3']);
    expect(t.c.compte).toBeNull();
    expect(t.c.message).toBe('Session révoquée par le Propriétaire.');
    expect(t.session.cles.has(CLE_JETON)).toBe(false);
  });

  it('a change queued while a replay runs is neither lost nor sent by it', async () => {
    // The replay's send is answered first (accepted), then the direct one (out of reach).
    const t = await connecte({ file: file.slice(0, 1), reponses: [{ ok: true }, HORS_LIGNE] });
    const rejeu = t.c.rejouerBrouillons();
    const envoi = t.c.envoyerMutation({ type: 'upsert', table: TABLE, record: fiche('d', 'D') });
    await Promise.all([rejeu, envoi]);
    expect(t.envoyes.map((e) => e.op)[0]).toBe('o1');
    expect(t.fileStockee()).toHaveLength(1);
    expect(lireFile(t.local)[0]?.record?.id).toBe('d');
  });
});

describe('envoyerMutation', () => {
  it('host out of reach: queued, shown at once, success with the offline message', async () => {
    const t = await connecte({ tables: { [TABLE]: [fiche('a', 'A')] }, reponses: [HORS_LIGNE] });
    const r = await t.c.envoyerMutation({ type: 'upsert', table: TABLE, record: fiche('b', 'B'), base_version: 2 });
    expect(r).toMatchObject({ ok: true, horsLigne: true, message: MESSAGES.horsLigne });
    const [m] = lireFile(t.local);
    expect(m?.base_version).toBe(2);
    // A fresh operation id, the same in the change and its record.
    expect(m?.op_uuid).toMatch(/^[0-9a-f-]{36}$/);
    expect(m?.record?.op_uuid).toBe(m?.op_uuid);
    expect(t.c.fiches(TABLE).map((f) => f.id)).toEqual(['b', 'a']);
    expect(t.c.enLigne).toBe(false);
  });

  it.each<[string, Reponse, object]>([
    [
      'role refused',
      { ok: false, erreur: 'Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.' },
      { ok: false, message: 'Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.' },
    ],
    [
      'conflict',
      { ok: false, conflit: true, current: fiche('a', 'A', 5), erreur: 'Conflit' },
      { ok: false, conflit: true, message: MESSAGES.conflit, reglement: expect.any(Promise) },
    ],
    ['accepted', { ok: true, record: fiche('a', 'A hôte', 3) }, { ok: true, record: fiche('a', 'A hôte', 3) }],
  ])('%s', async (_nom, reponse, attendu) => {
    const t = await connecte({ reponses: [reponse] });
    const r = await t.c.envoyerMutation({ type: 'upsert', table: TABLE, record: fiche('a', 'A'), base_version: 2 });
    expect(r).toEqual(attendu);
    expect(t.fileStockee()).toEqual([]);
    expect(t.conflits).toHaveLength('conflit' in reponse ? 1 : 0);
  });

  it('without a session, nothing is sent', async () => {
    const t = client();
    expect(await t.c.envoyerMutation({ type: 'delete', table: TABLE, id: 'a' })).toEqual({
      ok: false,
      message: MESSAGES.sessionInactive,
    });
    expect(t.envoyes).toEqual([]);
  });
});

describe('conflict settlement', () => {
  const item: ConflitSync = {
    id: 'a',
    table: TABLE,
    local: fiche('a', 'A ici', 2),
    distant: fiche('a', 'A ailleurs', 4),
    source: 'wifi',
  };

  it('"local" sends a forced change based on the distant version and drops the queued saves of that record', async () => {
    const t = await connecte({ file: [upsert('o1', fiche('a', 'A ici', 2)), upsert('o2', fiche('b', 'B'))] });
    expect(await t.c.resoudreConflit(item, 'local')).toBe('Conflit résolu sur a (version locale conservée).');
    expect(t.envoyes).toHaveLength(1);
    expect(t.envoyes[0]).toMatchObject({
      force: true,
      corps: { base_version: 4, record: { libelle_operation: 'A ici' } },
    });
    expect(t.fileStockee()).toEqual(['o2']);
  });

  it('"distant" sends nothing and drops the queued saves of that record', async () => {
    const t = await connecte({ file: [upsert('o1', fiche('a', 'A ici', 2))] });
    await t.c.resoudreConflit(item, 'distant');
    expect(t.envoyes).toEqual([]);
    expect(t.fileStockee()).toEqual([]);
  });

  it('"local" with the host out of reach keeps the chosen version queued', async () => {
    const t = await connecte({ reponses: [HORS_LIGNE] });
    await t.c.resoudreConflit(item, 'local');
    const [m] = lireFile(t.local);
    expect(m?.record?.libelle_operation).toBe('A ici');
    expect(m?.base_version).toBeUndefined();
  });
});

describe('a conflict put off', () => {
  const envoi = { type: 'upsert', table: TABLE, record: fiche('a', 'A ici', 2), base_version: 2 } as const;
  const conflit = (v: number, libelle: string): Reponse => ({
    ok: false,
    conflit: true,
    current: fiche('a', libelle, v),
    erreur: 'Conflit',
  });

  it('keeps this device version across a reload, offers it again against the host of now, until settled', async () => {
    const t = await connecte({ tables: { [TABLE]: [fiche('a', 'A', 2)] }, reponses: [conflit(4, 'A ailleurs')] });
    const r = await t.c.envoyerMutation(envoi);
    expect(t.conflits).toHaveLength(1);
    // "Reporter" empties the dialog: the save is told, the version stays in storage.
    t.file.vider();
    expect(await r.reglement).toEqual({ regle: false, message: MESSAGES.conflitReporte });
    expect(lireConflitsGardes(t.local).map((g) => g.local.libelle_operation)).toEqual(['A ici']);
    // Offered again on demand, once however often asked.
    t.c.proposerConflitsGardes();
    t.c.proposerConflitsGardes();
    expect(t.conflits).toHaveLength(1);
    // Against the copy the conflict came with, not the older snapshot.
    expect(t.conflits[0]?.distant.libelle_operation).toBe('A ailleurs');

    // The page reloads; the host moved on to version 5 meanwhile.
    const apres = client({ local: t.local, tables: { [TABLE]: [fiche('a', 'A encore ailleurs', 5)] } });
    await apres.c.reprendre();
    expect(apres.conflits).toHaveLength(1);
    const [item] = apres.conflits;
    expect(item).toMatchObject({
      source: 'wifi',
      local: { libelle_operation: 'A ici' },
      distant: { version_enregistrement: 5 },
    });

    // Put off again: still kept, offered at the next start.
    apres.file.vider();
    expect(lireConflitsGardes(apres.local)).toHaveLength(1);
    await apres.c.resoudreConflit(item as ConflitSync, 'local');
    expect(apres.envoyes[0]).toMatchObject({
      force: true,
      corps: { base_version: 5, record: { libelle_operation: 'A ici' } },
    });
    expect(lireConflitsGardes(apres.local)).toEqual([]);
  });

  it('settling tells the waiting save; a second conflict on the same record replaces the kept one', async () => {
    const t = await connecte({ reponses: [conflit(4, 'A ailleurs'), conflit(4, 'A ailleurs')] });
    await t.c.envoyerMutation(envoi);
    t.file.vider();
    const r = await t.c.envoyerMutation({ ...envoi, record: fiche('a', 'A ici, retouchée', 2) });
    expect(lireConflitsGardes(t.local).map((g) => g.local.libelle_operation)).toEqual(['A ici, retouchée']);
    await t.c.resoudreConflit(t.conflits[0] as ConflitSync, 'distant');
    expect(await r.reglement).toEqual({ regle: true, message: 'Conflit résolu sur a (version distante appliquée).' });
    expect(lireConflitsGardes(t.local)).toEqual([]);
  });

  it('two saves of one record meeting conflicts in one replay: settling the older keeps the newer', async () => {
    const file = [upsert('o1', fiche('a', 'A un', 2)), upsert('o2', fiche('a', 'A deux', 2))];
    const t = await connecte({ file, reponses: [conflit(4, 'A ailleurs'), conflit(4, 'A ailleurs')] });
    await t.c.rejouerBrouillons();
    expect(t.conflits.map((c) => c.local.libelle_operation)).toEqual(['A un', 'A deux']);
    await t.c.resoudreConflit(t.conflits[0] as ConflitSync, 'local');
    t.file.vider();
    expect(lireConflitsGardes(t.local).map((g) => g.local.libelle_operation)).toEqual(['A deux']);
  });

  it('a forced save the host refuses leaves the version kept and says why; another account is not offered it', async () => {
    const refus = 'Rôle Lecteur : accès strictement en lecture seule.';
    const t = await connecte({ reponses: [conflit(4, 'A ailleurs'), { ok: false, erreur: refus }] });
    await t.c.envoyerMutation(envoi);
    await expect(t.c.resoudreConflit(t.conflits[0] as ConflitSync, 'local')).rejects.toThrow(refus);
    expect(lireConflitsGardes(t.local)).toHaveLength(1);

    const autre = client({ local: t.local, identifiant: 'binta' });
    await autre.c.reprendre();
    expect(autre.conflits).toEqual([]);
    expect(autre.c.conflitsEnAttente).toEqual([]);
    expect(lireConflitsGardes(autre.local)).toHaveLength(1);
  });

  it('reads only well-formed kept conflicts', () => {
    const bon = { table: TABLE, id: 'a', local: fiche('a', 'A'), distant: fiche('a', 'B'), source: 'wifi' };
    const brut = JSON.stringify([bon, { ...bon, source: 'paquet' }, { ...bon, local: fiche('z', 'Z') }, 'x']);
    expect(lireConflitsGardes(memoire({ [CLE_CONFLITS]: brut }))).toEqual([bon]);
    expect(lireConflitsGardes(memoire({ [CLE_CONFLITS]: '{oops' }))).toEqual([]);
  });
});

describe('answers of the host, reduced', () => {
  const m = upsert('o1', fiche('a', 'A'));

  function repondre(statut: number, type: string, corps: string) {
    const appels: RequestInit[] = [];
    vi.stubGlobal('fetch', async (_url: string, init: RequestInit) => {
      appels.push(init);
      return new Response(corps, { status: statut, headers: { 'Content-Type': type } });
    });
    return appels;
  }

  it.each<[string, number, string, string, object]>([
    [
      'accepted',
      200,
      'application/json',
      '{"ok":true,"record":{"id":"a"},"revision":3}',
      { ok: true, record: { id: 'a' } },
    ],
    [
      'idempotent',
      200,
      'application/json',
      '{"idempotent":true,"ok":true,"revision":3}',
      { ok: true, idempotent: true },
    ],
    [
      'session refused',
      401,
      'application/json',
      '{"ok":false,"erreur":"Session révoquée par le Propriétaire."}',
      { ok: false, revoque: true, erreur: 'Session révoquée par le Propriétaire.' },
    ],
    [
      'role',
      403,
      'application/json',
      '{"ok":false,"erreur":"Rôle Lecteur : accès strictement en lecture seule."}',
      { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' },
    ],
    [
      'role, no text',
      403,
      'application/json',
      '{"ok":false}',
      { ok: false, erreur: 'Action refusée pour votre rôle.' },
    ],
    [
      'conflict',
      409,
      'application/json',
      '{"ok":false,"conflit":true,"current":{"id":"a"},"erreur":"Conflit de version : cette fiche a été modifiée ailleurs."}',
      {
        ok: false,
        conflit: true,
        current: { id: 'a' },
        erreur: 'Conflit de version : cette fiche a été modifiée ailleurs.',
      },
    ],
    [
      'bad change',
      400,
      'application/json',
      '{"ok":false,"erreur":"Enregistrement manquant."}',
      { ok: false, erreur: 'Enregistrement manquant.' },
    ],
    [
      'too large',
      413,
      'application/json',
      '{"ok":false,"erreur":"Requête trop volumineuse : 524288 octets au plus pour cette route."}',
      { ok: false, erreur: 'Requête trop volumineuse : 524288 octets au plus pour cette route.' },
    ],
    [
      'not durable (plain-text 503)',
      503,
      'text/plain; charset=utf-8',
      "Modification non enregistrée par l'appareil maître (disque plein) ; elle reste en attente",
      { ok: false, horsLigne: true },
    ],
  ])('%s', async (_nom, statut, type, corps, attendu) => {
    const appels = repondre(statut, type, corps);
    expect(await api.envoyer('jeton', m, false)).toMatchObject(attendu);
    expect(appels[0]?.headers).toMatchObject({ 'Content-Type': 'application/json', Authorization: 'Bearer jeton' });
    expect(JSON.parse(String(appels[0]?.body))).toMatchObject({ op_uuid: 'o1', force: false });
  });

  it('no answer at all counts as out of reach', async () => {
    vi.stubGlobal('fetch', async () => {
      throw new TypeError('Failed to fetch');
    });
    expect(await api.envoyer('jeton', m, false)).toMatchObject({ ok: false, horsLigne: true });
    expect(await api.lireInstantane('jeton')).toEqual({
      ok: false,
      erreur: 'Réseau Wi-Fi temporairement inaccessible.',
    });
  });

  it.each([401, 403])('snapshot refused with %i: the session is over', async (statut) => {
    repondre(statut, 'application/json', '{"ok":false}');
    expect(await api.lireInstantane('jeton')).toEqual({
      ok: false,
      revoque: true,
      erreur: 'Session expirée ou révoquée par le Propriétaire.',
    });
  });
});
