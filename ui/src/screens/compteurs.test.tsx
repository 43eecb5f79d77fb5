// @vitest-environment jsdom
import { options, render } from 'preact';
import { act } from 'preact/test-utils';
import { describe, expect, it } from 'vitest';
import { annoncerChangement, catalogueModules, enregistrerFiche, type Fiche, type Magasin } from '../core';
import { magasinEssai } from '../core/magasin/magasinEssai';
import { chargerCompteurs, useCompteurs } from './compteurs';

function Comptes() {
  return <output>{JSON.stringify(useCompteurs())}</output>;
}

/** A store whose counts answer when the test says, each with the number it gives. */
function magasinLent() {
  const attentes: { table: string; repondre: (n: number) => void }[] = [];
  const magasin = {
    compterFiches: (table: string) => new Promise<number>((ok) => attentes.push({ table, repondre: ok })),
  } as unknown as Magasin;
  return { magasin, attentes };
}

const [premier, second] = catalogueModules;

// A count answered after a test's last act re-renders outside act, and preact's after-paint fallback
// (a 35 ms timer that calls cancelAnimationFrame) could then fire once the environment is torn down.
options.requestAnimationFrame = (suite) => setTimeout(suite);

describe('home counts', () => {
  it('keep the latest count asked for a module when counts end out of order', async () => {
    const hote = document.createElement('div');
    act(() => render(<Comptes />, hote));
    const montres = () => JSON.parse(hote.textContent ?? '{}') as Record<string, number>;
    const { magasin, attentes } = magasinLent();

    const arrivee = chargerCompteurs(magasin, false);
    // A write to the first module's table, announced while the arrival's counts run.
    annoncerChangement(magasin, new Map([[premier!.table, { videe: false, fiches: new Map() }]]));
    const parArrivee = attentes.slice(0, catalogueModules.length);
    const apresEcriture = attentes[catalogueModules.length]!;
    expect(apresEcriture.table).toBe(premier!.table);

    await act(async () => {
      apresEcriture.repondre(5);
      await new Promise((ok) => setTimeout(ok, 0));
    });
    expect(montres()[premier!.id]).toBe(5);
    // The arrival's counts end last: the first module's is older than the one shown.
    await act(async () => {
      for (const a of parArrivee) a.repondre(a.table === premier!.table ? 3 : 1);
      await arrivee;
    });
    expect(montres()[premier!.id]).toBe(5);
    expect(montres()[second!.id]).toBe(1);
    // Unmounted inside act: effects left for a later frame would run after the environment is gone.
    act(() => render(null, hote));
  });

  it('end exact when a write lands while a large table is counted range by range', async () => {
    const hote = document.createElement('div');
    act(() => render(<Comptes />, hote));
    const montres = () => JSON.parse(hote.textContent ?? '{}') as Record<string, number>;
    const m = await magasinEssai();
    const table = premier!.table;
    const ids = Array.from({ length: 4_500 }, (_, i) =>
      (Math.imul(i + 1, 2654435761) >>> 0).toString(16).padStart(8, '0'),
    );
    await m.mettreLot(
      table,
      ids.map((id, i) => ({ id, est_formation: i % 5 === 0 })),
    );
    await act(async () => {
      const arrivee = chargerCompteurs(m, false);
      // Written while the arrival's counts run: one more real record, one moved into training.
      await Promise.all([
        arrivee,
        enregistrerFiche(m, table, { libelle_operation: 'Pendant le comptage' }, 'u'),
        enregistrerFiche(m, table, { id: ids[1] }, 'u', true),
      ]);
      // The counts asked by the two writes' announcements.
      for (let i = 0; i < 50 && montres()[premier!.id] !== 3_600; i++) await new Promise((ok) => setTimeout(ok, 0));
    });
    const reelles = (await m.lireTout<Fiche>(table)).filter((f) => f.est_formation !== true).length;
    expect(reelles).toBe(3_600);
    expect(montres()[premier!.id]).toBe(reelles);
    // Unmounted inside act: effects left for a later frame would run after the environment is gone.
    act(() => render(null, hote));
  });
});
