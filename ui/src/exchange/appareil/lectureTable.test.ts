import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Fiche } from '../../core';
import { PAGE_TABLE_MAX } from '../../platform/apiWifi';
import { FileConflits } from '../conflits';
import * as api from './api';
import { ClientAppareil, CLE_JETON, PAGE_SUITE_HOTE, PREMIERE_PAGE_HOTE, REPRISES_TABLE_MAX } from './client';
import { CLE_CONFLITS, CLE_FILE, type ConflitGarde, type MutationWifi } from './file';

const TABLE = 'budget_depenses_perso';
const JETON = 'a'.repeat(64);

function memoire(initial: Record<string, string> = {}) {
  const cles = new Map(Object.entries(initial));
  return {
    getItem: (k: string) => cles.get(k) ?? null,
    setItem: (k: string, v: string) => void cles.set(k, v),
    removeItem: (k: string) => void cles.delete(k),
  };
}

const fiches = (n: number, libelle = 'v1'): Fiche[] =>
  Array.from({ length: n }, (_, i) => ({ id: `f${String(i).padStart(5, '0')}`, libelle }) as unknown as Fiche);

type Page = Parameters<typeof api.lireTable>[1];
type Lue = Awaited<ReturnType<typeof api.lireTable>>;

const AUTRE = 'epargne_reserves_perso';

/**
 * A host holding its tables at a revision, answering pages as the server does (a page asked at
 * another revision is refused); `apresPage` runs after each page is answered (a change lands).
 */
interface Hote {
  tables: Record<string, Fiche[]>;
  revision: number;
  pages: Page[];
  evenements: string[];
  instantanes: api.OptionsInstantane[];
  /** Resolves the held snapshot answers (their parse then waits on `avantLecture`). */
  livrer(): void;
}

function hote(
  table: Fiche[],
  o: {
    apresPage?: (h: Hote, n: number) => void;
    file?: MutationWifi[];
    gardes?: ConflitGarde[];
    page?: (p: Page, lue: Lue) => Lue;
  } = {},
) {
  const h: Hote = {
    tables: { [TABLE]: table },
    revision: 7,
    pages: [],
    evenements: [],
    instantanes: [],
    livrer: () => undefined,
  };
  let livre = Promise.resolve();
  const retenir = () => {
    livre = new Promise<void>((ok) => (h.livrer = ok));
  };
  const annonces: (ReadonlySet<string> | undefined)[] = [];
  const conflits = new FileConflits();
  const c = new ClientAppareil({
    local: memoire({
      ...(o.file ? { [CLE_FILE]: JSON.stringify(o.file) } : {}),
      ...(o.gardes ? { [CLE_CONFLITS]: JSON.stringify(o.gardes) } : {}),
    }),
    session: memoire({ [CLE_JETON]: JETON }),
    conflits,
    api: {
      lireInstantane: async (_j, opt = {}) => {
        h.instantanes.push(opt);
        await livre;
        await opt.avantLecture?.();
        h.evenements.push(opt.sansTables ? 'compte lu' : 'instantané lu');
        const compte = { id: 'c1', identifiant: 'awa', nom_complet: 'Awa', role: 'lecteur' };
        if (opt.revision === h.revision)
          return { ok: true, compte, structure: undefined, tables: undefined, revision: h.revision, inchange: true };
        const tables = Object.fromEntries(Object.entries(h.tables).map(([t, l]) => [t, [...l]]));
        return { ok: true, compte, structure: {}, tables: opt.sansTables ? undefined : tables, revision: h.revision };
      },
      lireTable: async (_j, p) => {
        h.pages.push(p);
        if (p.revision !== undefined && p.revision !== h.revision)
          return { ok: false, change: true, erreur: 'Les données ont changé.' };
        const lignes = h.tables[p.table] ?? [];
        const total = lignes.length;
        const debut = Math.min(p.debut, total);
        let r: Lue = { ok: true, revision: h.revision, total, debut, fiches: lignes.slice(debut, debut + p.nombre) };
        if (o.page) r = o.page(p, r);
        o.apresPage?.(h, h.pages.length);
        return r;
      },
      envoyer: async () => ({ ok: true }),
      deconnecterHote: async () => undefined,
    },
  });
  c.abonnerDonnees((t) => annonces.push(t));
  return { h, c, annonces, retenir, conflits };
}

const ids = (l: readonly Fiche[]) => l.map((f) => f.id);
const pagesDe = (h: Hote, table: string) => h.pages.filter((p) => p.table === table).map((p) => [p.debut, p.revision]);

describe('a module opened before the host tables are held', () => {
  it('draws the first page of its table, the rest paged at one revision; the refresh reads the other tables at it', async () => {
    const table = fiches(PREMIERE_PAGE_HOTE + PAGE_SUITE_HOTE + 10);
    const t = hote(table);
    t.h.tables[AUTRE] = fiches(3, 'épargne');
    t.c.ouvrir(JETON, { id: 'c1', identifiant: 'awa' }, {});
    const premieres: string[][] = [];
    await t.c.lireTable(TABLE, (f) => premieres.push(ids(f)));
    expect(pagesDe(t.h, TABLE)).toEqual([
      [0, undefined],
      [PREMIERE_PAGE_HOTE, 7],
      [PREMIERE_PAGE_HOTE + PAGE_SUITE_HOTE, 7],
    ]);
    expect(t.h.pages.every((p) => p.nombre <= PAGE_TABLE_MAX)).toBe(true);
    expect(premieres).toEqual([ids(table.slice(0, PREMIERE_PAGE_HOTE))]);
    expect(ids(t.c.fiches(TABLE))).toEqual(ids(table));
    // The refresh joined that read rather than reading the table twice, and took the others at 7.
    await vi.waitFor(() => expect(t.c.fiches(AUTRE)).toHaveLength(3));
    expect(pagesDe(t.h, AUTRE)).toEqual([[0, 7]]);
    expect(pagesDe(t.h, TABLE)).toHaveLength(3);
    expect(t.h.instantanes).toEqual([{ revision: undefined, sansTables: true }]);
    // The module's screen reads its table itself: only the others are announced.
    await vi.waitFor(() => expect(t.annonces).toHaveLength(1));
    expect(t.annonces[0]?.has(TABLE)).toBe(false);
    expect(t.annonces[0]?.has(AUTRE)).toBe(true);
    // Held now: opening it again asks nothing, and a refresh at the same revision reads no page.
    await t.c.lireTable(TABLE);
    await t.c.rafraichirDepuisMaitre();
    expect(t.h.pages).toHaveLength(3 + 5 - 1);
    expect(t.annonces).toHaveLength(1);
  });

  it('a change between two pages starts the read again at the new revision: no mix of versions', async () => {
    const t = hote(fiches(PREMIERE_PAGE_HOTE + 30), {
      apresPage: (h, n) => {
        if (n !== 1) return;
        h.revision = 8;
        h.tables[TABLE] = fiches(PREMIERE_PAGE_HOTE + 31, 'v2');
      },
    });
    t.retenir(); // the refresh stays away
    t.c.ouvrir(JETON, { id: 'c1', identifiant: 'awa' }, {});
    const premieres = vi.fn();
    await t.c.lireTable(TABLE, premieres);
    expect(pagesDe(t.h, TABLE)).toEqual([
      [0, undefined],
      [PREMIERE_PAGE_HOTE, 7], // refused: changed
      [0, undefined],
      [PREMIERE_PAGE_HOTE, 8],
    ]);
    expect(premieres).toHaveBeenCalledTimes(1);
    const lues = t.c.fiches(TABLE);
    expect(lues).toHaveLength(PREMIERE_PAGE_HOTE + 31);
    expect(new Set(lues.map((f) => f.libelle))).toEqual(new Set(['v2']));
  });

  it('a host changing under every read: the whole snapshot is asked instead', async () => {
    const t = hote(fiches(PREMIERE_PAGE_HOTE + 5), {
      apresPage: (h) => {
        h.revision += 1;
      },
    });
    t.c.ouvrir(JETON, { id: 'c1', identifiant: 'awa' }, {});
    await t.c.lireTable(TABLE, () => undefined);
    await vi.waitFor(() => expect(t.h.evenements).toContain('instantané lu'));
    // Each read got its first page, then the next one was refused; the refresh met the same.
    expect(t.h.instantanes.filter((i) => i.sansTables).length).toBeGreaterThanOrEqual(REPRISES_TABLE_MAX);
    await vi.waitFor(() => expect(t.c.fiches(TABLE)).toHaveLength(PREMIERE_PAGE_HOTE + 5));
    // And it stops there: the whole snapshot's revision is held, nothing more is asked.
    const demandes = t.h.pages.length + t.h.instantanes.length;
    await new Promise((ok) => setTimeout(ok, 50));
    expect(t.h.pages.length + t.h.instantanes.length).toBe(demandes);
    expect(t.h.instantanes.filter((i) => !i.sansTables)).toHaveLength(1);
  });

  it('a change between two tables of a refresh: every table read again at the new revision', async () => {
    const t = hote(fiches(4), {
      // Once the first table is in, another device changes the second.
      apresPage: (h, n) => {
        if (n !== 1) return;
        h.revision = 8;
        h.tables[AUTRE] = fiches(2, 'épargne v2');
      },
    });
    t.h.tables[AUTRE] = fiches(2, 'épargne');
    t.c.ouvrir(JETON, { id: 'c1', identifiant: 'awa' }, {});
    await vi.waitFor(() => expect(t.annonces).toHaveLength(1));
    expect(pagesDe(t.h, TABLE)).toEqual([
      [0, 7],
      [0, 8],
    ]);
    expect(pagesDe(t.h, AUTRE)).toEqual([
      [0, 7], // refused: changed
      [0, 8],
    ]);
    expect(t.c.fiches(AUTRE).map((f) => f.libelle)).toEqual(['épargne v2', 'épargne v2']);
    expect(t.annonces[0]).toBeUndefined();
  });

  it.each<[string, (p: Page, lue: Lue) => Lue]>([
    ['a record twice', (p, l) => (l.ok && p.debut > 0 ? { ...l, fiches: [...l.fiches.slice(1), fiches(1)[0]!] } : l)],
    ['a total that moves within one revision', (p, l) => (l.ok && p.debut > 0 ? { ...l, total: l.total + 1 } : l)],
    ['a short page before the end', (p, l) => (l.ok && p.debut > 0 ? { ...l, fiches: l.fiches.slice(1) } : l)],
    ['another revision than asked', (p, l) => (l.ok && p.debut > 0 ? { ...l, revision: 6 } : l)],
  ])('pages that do not add up are not taken: %s', async (_nom, page) => {
    const t = hote(fiches(PREMIERE_PAGE_HOTE + 20), { page });
    t.retenir();
    t.c.ouvrir(JETON, { id: 'c1', identifiant: 'awa' }, {});
    await t.c.lireTable(TABLE, () => undefined);
    expect(t.c.fiches(TABLE)).toEqual([]);
    expect(t.h.pages).toHaveLength(2);
    expect(t.c.enLigne).toBe(true);
  });

  it('a table the host does not give in pages: the whole snapshot brings every table', async () => {
    const t = hote(fiches(3), {
      page: (p, l) => (p.table === AUTRE ? { ok: false, erreur: 'Table « epargne_reserves_perso » refusée.' } : l),
    });
    t.h.tables[AUTRE] = fiches(2, 'épargne');
    t.c.ouvrir(JETON, { id: 'c1', identifiant: 'awa' }, {});
    await vi.waitFor(() => expect(t.h.evenements).toContain('instantané lu'));
    await vi.waitFor(() => expect(t.c.fiches(AUTRE)).toHaveLength(2));
    expect(t.c.fiches(TABLE)).toHaveLength(3);
    expect(t.h.instantanes.filter((i) => !i.sansTables)).toHaveLength(1);
  });

  it.each<[string, Lue, boolean, boolean]>([
    [
      'a refused session ends it',
      { ok: false, revoque: true, erreur: 'Session révoquée par le Propriétaire.' },
      false,
      true,
    ],
    ['out of reach: offline, left to the refresh', { ok: false, horsLigne: true, erreur: 'x' }, true, false],
  ])('%s', async (_nom, reponse, session, enLigne) => {
    const t = hote(fiches(3));
    t.retenir();
    t.c.ouvrir(JETON, { id: 'c1', identifiant: 'awa' }, {});
    const premieres = vi.fn();
    (t.c as unknown as { dep: { api: { lireTable: unknown } } }).dep.api.lireTable = async () => reponse;
    await t.c.lireTable(TABLE, premieres);
    expect(t.c.compte !== null).toBe(session);
    expect(t.c.enLigne).toBe(enLigne);
    expect(t.c.fiches(TABLE)).toEqual([]);
    expect(premieres).not.toHaveBeenCalled();
  });

  it('the first page carries the queue laid over it', async () => {
    const enAttente: MutationWifi = {
      op_uuid: 'op1',
      type: 'upsert',
      table: TABLE,
      record: { id: 'nouvelle', libelle: 'hors ligne' } as unknown as Fiche,
      cree_le: '',
    };
    const t = hote(fiches(PREMIERE_PAGE_HOTE * 2), { file: [enAttente] });
    t.retenir();
    t.c.ouvrir(JETON, { id: 'c1', identifiant: 'awa' }, {});
    const premieres: string[][] = [];
    await t.c.lireTable(TABLE, (f) => premieres.push(ids(f)));
    expect(premieres[0]?.[0]).toBe('nouvelle');
    expect(ids(t.c.fiches(TABLE))[0]).toBe('nouvelle');
    expect(t.c.fiches(TABLE)).toHaveLength(PREMIERE_PAGE_HOTE * 2 + 1);
  });
});

describe('refresh and start-up against the revision held', () => {
  it('start-up awaits the account alone; the refresh at the same revision redraws nothing', async () => {
    const t = hote(fiches(4));
    await t.c.reprendre();
    expect(t.h.instantanes[0]).toEqual({ sansTables: true });
    expect(t.c.compte?.identifiant).toBe('awa');
    // The tables follow in the background, in pages.
    await vi.waitFor(() => expect(t.c.fiches(TABLE)).toHaveLength(4));
    await vi.waitFor(() => expect(t.annonces).toHaveLength(1));
    const annoncesAvant = t.annonces.length;
    await t.c.rafraichirDepuisMaitre();
    expect(t.h.instantanes.at(-1)?.revision).toBe(7);
    expect(t.annonces).toHaveLength(annoncesAvant);
    // A new revision is read again, every table announced.
    t.h.revision = 9;
    t.h.tables[TABLE] = fiches(5);
    await t.c.rafraichirDepuisMaitre();
    expect(t.c.fiches(TABLE)).toHaveLength(5);
    expect(t.annonces.at(-1)).toBeUndefined(); // every table
    expect(t.h.evenements).not.toContain('instantané lu');
  });

  it('a conflict kept from before the reload is offered against the host copy the tables bring', async () => {
    const garde: ConflitGarde = {
      id: 'f00001',
      table: TABLE,
      local: { id: 'f00001', libelle: 'ici', version_enregistrement: 2 } as unknown as Fiche,
      distant: { id: 'f00001', libelle: 'ailleurs', version_enregistrement: 3 } as unknown as Fiche,
      source: 'wifi',
      identifiant: 'awa',
    };
    const table = fiches(3);
    table[1] = { ...table[1]!, libelle: 'ailleurs encore', version_enregistrement: 5 };
    const t = hote(table, { gardes: [garde] });
    await t.c.reprendre();
    await vi.waitFor(() => expect(t.conflits.lire()).toHaveLength(1));
    expect(t.conflits.lire()[0]?.distant).toMatchObject({ libelle: 'ailleurs encore', version_enregistrement: 5 });
  });

  it('a save the host took is in the copy at once; the refresh behind it is not waited for', async () => {
    const t = hote(fiches(3));
    t.c.ouvrir(JETON, { id: 'c1', identifiant: 'awa' }, {});
    await vi.waitFor(() => expect(t.c.fiches(TABLE)).toHaveLength(3));
    t.retenir(); // the host's next answers stay away
    const enregistree = { id: 'nouvelle', libelle: 'saisie' } as unknown as Fiche;
    const r = await t.c.envoyerMutation({ type: 'upsert', table: TABLE, record: enregistree });
    expect(r.ok).toBe(true);
    expect(ids(t.c.fiches(TABLE))).toEqual(['nouvelle', 'f00000', 'f00001', 'f00002']);
    await t.c.envoyerMutation({ type: 'delete', table: TABLE, id: 'f00001' });
    expect(ids(t.c.fiches(TABLE))).toEqual(['nouvelle', 'f00000', 'f00002']);
    // One refresh asked, one more queued behind it, however many saves.
    expect(t.h.instantanes.filter((i) => i.revision === 7)).toHaveLength(1);
  });

  it('refreshes asked while one runs are one more, after it', async () => {
    const t = hote(fiches(2));
    t.retenir();
    t.c.ouvrir(JETON, { id: 'c1', identifiant: 'awa' }, {});
    const suivantes = [t.c.rafraichirDepuisMaitre(), t.c.rafraichirDepuisMaitre(), t.c.synchroniser()];
    expect(t.h.instantanes).toHaveLength(1);
    t.h.livrer();
    await Promise.all(suivantes);
    expect(t.h.instantanes.map((i) => i.revision)).toEqual([undefined, 7]);
  });

  it('unchanged on the host but the queue moved: the lists are drawn again', async () => {
    const t = hote(fiches(2));
    t.c.ouvrir(JETON, { id: 'c1', identifiant: 'awa' }, {});
    await vi.waitFor(() => expect(t.c.fiches(TABLE)).toHaveLength(2));
    (t.c as unknown as { dep: { api: { envoyer: unknown } } }).dep.api.envoyer = async () => ({
      ok: false,
      horsLigne: true,
      erreur: 'x',
    });
    await t.c.envoyerMutation({ type: 'delete', table: TABLE, id: 'f00000' });
    expect(t.c.fiches(TABLE)).toHaveLength(1);
    // The host takes the change but nothing else moved there (an idempotent replay): still drawn anew.
    (t.c as unknown as { dep: { api: { envoyer: unknown } } }).dep.api.envoyer = async () => ({ ok: true });
    const n = t.annonces.length;
    await t.c.rejouerBrouillons();
    expect(t.c.file).toHaveLength(0);
    expect(t.annonces.length).toBe(n + 1);
    expect(t.annonces.at(-1)).toBeUndefined();
    expect(t.c.fiches(TABLE)).toHaveLength(2);
  });
});

describe('pages of the host, checked', () => {
  afterEach(() => vi.unstubAllGlobals());

  function repondre(statut: number, corps: unknown) {
    const urls: string[] = [];
    vi.stubGlobal('fetch', async (url: string) => {
      urls.push(url);
      return new Response(JSON.stringify(corps), { status: statut, headers: { 'Content-Type': 'application/json' } });
    });
    return urls;
  }
  const page = { table: TABLE, debut: 0, nombre: 2 };
  const bonne = { ok: true, revision: 4, table: TABLE, total: 3, debut: 0, fiches: [{ id: 'a' }, { id: 'b' }] };
  const illisible = { ok: false, erreur: "Réponse de l'appareil maître illisible." };

  it.each<[string, number, unknown, object]>([
    ['a page', 200, bonne, { ok: true, revision: 4, total: 3, debut: 0, fiches: [{ id: 'a' }, { id: 'b' }] }],
    [
      'records without an id left out',
      200,
      { ...bonne, fiches: [{ id: 'a' }, [{ id: 'b' }]] },
      { ok: true, fiches: [{ id: 'a' }] },
    ],
    ['more records than asked', 200, { ...bonne, fiches: [{ id: 'a' }, { id: 'b' }, { id: 'c' }] }, illisible],
    ['another table', 200, { ...bonne, table: 'comptes' }, illisible],
    [
      'a body beyond what two records may take',
      200,
      { ...bonne, fiches: [{ id: 'a', note: 'x'.repeat(400_000) }] },
      { ok: false, erreur: "Réponse de l'appareil maître trop volumineuse." },
    ],
    ['another position', 200, { ...bonne, debut: 2 }, illisible],
    ['a total beyond reason', 200, { ...bonne, total: api.TOTAL_TABLE_MAX + 1 }, illisible],
    ['a revision that is no integer', 200, { ...bonne, revision: '4' }, illisible],
    ['no list', 200, { ...bonne, fiches: { id: 'a' } }, illisible],
    ['changed since', 409, { ok: false, revision: 5, erreur: 'Les données ont changé.' }, { ok: false, change: true }],
    [
      'session refused',
      401,
      { ok: false, erreur: 'Session inconnue ou expirée.' },
      { ok: false, revoque: true, erreur: 'Session inconnue ou expirée.' },
    ],
    [
      'a refusal',
      400,
      { ok: false, erreur: 'Paramètre « nombre » invalide.' },
      { ok: false, erreur: 'Paramètre « nombre » invalide.' },
    ],
  ])('%s', async (_nom, statut, corps, attendu) => {
    repondre(statut, corps);
    const r = await api.lireTable('jeton', page);
    expect(r).toMatchObject(attendu);
    if (!r.ok) expect(Object.keys(r)).not.toContain('fiches');
  });

  it('asks with the revision of the earlier pages, at most a full page', async () => {
    const urls = repondre(200, { ...bonne, debut: 2, fiches: [] });
    await api.lireTable('jeton', { table: TABLE, debut: 2, nombre: PAGE_TABLE_MAX * 10, revision: 4 });
    expect(urls[0]).toBe(`/api/wifi/table?table=${TABLE}&debut=2&nombre=${PAGE_TABLE_MAX}&revision=4`);
  });

  it('the snapshot asked for a revision says unchanged only when the host answers that very one', async () => {
    const urls = repondre(200, { ok: true, compte: { id: 'c1' }, revision: 6, inchange: true });
    expect(await api.lireInstantane('jeton', { revision: 5 })).not.toHaveProperty('inchange');
    expect(await api.lireInstantane('jeton', { revision: 6 })).toMatchObject({ ok: true, inchange: true });
    expect(urls).toEqual(['/api/wifi/snapshot?revision=5', '/api/wifi/snapshot?revision=6']);
  });
});
