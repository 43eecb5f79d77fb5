// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { describe, expect, it } from 'vitest';
import { annoncerChangement, catalogueModules, type Magasin } from '../core';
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
    render(null, hote);
  });
});
