import { describe, expect, it } from 'vitest';
import { decouperPages, pourcentageZoom, zoomAjuste, zoomPas, zoomPincement, type MesureScene } from './visualiseur';

const rangs = (n: number) => Array.from({ length: n }, (_, i) => i);

describe('viewer pages', () => {
  it.each([
    ['portrait', 16, [16]],
    ['portrait', 17, [16, 1]],
    ['landscape', 17, [10, 7]],
    ['landscape', 0, [0]],
    ['landscape', 30, [10, 10, 10]],
  ] as const)('%s, %i rows → pages of %j', (o, n, tailles) => {
    const pages = decouperPages(rangs(n), o);
    expect(pages.map((p) => p.length)).toEqual(tailles);
    expect(pages.flat()).toEqual(rangs(n));
  });
});

describe('viewer zoom', () => {
  it('"−" seven times from 100 % stops at 20 %; "+" stops at 200 %', () => {
    const vus: string[] = [];
    let z = 1;
    for (let i = 0; i < 7; i++) vus.push(pourcentageZoom((z = zoomPas(z, -1))));
    expect(vus).toEqual(['88 %', '76 %', '64 %', '52 %', '40 %', '28 %', '20 %']);
    expect(zoomPas(0.2, -1)).toBe(0.2);
    z = 1.9;
    z = zoomPas(z, 1);
    expect([z, zoomPas(z, 1)]).toEqual([2, 2]);
  });

  const scene: MesureScene = {
    largeurScene: 600,
    hauteurScene: 500,
    largeurFeuille: 794,
    hauteurNominale: 1123,
    hauteurContenu: 900,
  };

  it('width and page fit, never above 100 %, taller content counted', () => {
    expect(zoomAjuste('width', 1, scene)).toBe(0.7305);
    expect(zoomAjuste('page', 1, scene)).toBe(0.4274);
    expect(zoomAjuste('page', 1, { ...scene, hauteurContenu: 1500 })).toBe(0.32);
    expect(zoomAjuste('width', 0.5, { ...scene, largeurScene: 3000 })).toBe(1);
    // A tiny stage still allows 240 px.
    expect(zoomAjuste('width', 1, { ...scene, largeurScene: 10 })).toBe(0.3023);
  });

  it('manual zoom survives a resize; small differences do not move a fitted zoom', () => {
    expect(zoomAjuste('manual', 0.64, { ...scene, largeurScene: 2000 })).toBe(0.64);
    expect(zoomAjuste('width', 0.733, scene)).toBe(0.733);
  });
});

describe('pinch zoom', () => {
  it.each([
    ['fingers twice as far apart', 0.33, 100, 200, 0.66],
    ['fingers closer', 1, 200, 100, 0.5],
    ['past the top bound', 1.5, 100, 300, 2],
    ['past the bottom bound', 0.33, 300, 100, 0.2],
    ['a start with both fingers on one point changes nothing', 0.33, 0, 120, 0.33],
    ['rounded to 3 decimals', 0.3333, 100, 101, 0.337],
  ])('%s', (_cas, depart, ecart0, ecart, attendu) => {
    expect(zoomPincement(depart, ecart0, ecart)).toBe(attendu);
  });
});
