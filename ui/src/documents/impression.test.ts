import { describe, expect, it } from 'vitest';
import { structureParDefaut } from '../access/structure';
import { moduleParId } from '../core';
import { construireDescription, titreEtat } from './description';
import { documentImpression } from './impression';

const module1 = moduleParId('module1')!;
const HOSTILE = '<img src=x onerror="alert(1)">&"';

function html(fiches: Record<string, unknown>[], structure = structureParDefaut()) {
  return documentImpression(
    construireDescription({
      module: module1,
      fiches,
      titre: titreEtat(module1),
      orientation: 'portrait',
      type: 'liste',
      structure,
      maintenant: new Date(2026, 10, 20),
    }),
  );
}

describe('print document', () => {
  it('escapes record and settings text everywhere it appears', () => {
    const doc = html([{ id: 'h1', numero_mvt: HOSTILE, libelle_operation: '</td></table><script>x()</script>' }], {
      ...structureParDefaut(),
      nomOrganisme: '<b>Org</b>',
      villeSignature: '"><i>',
    });
    expect(doc).not.toMatch(/<img src=x|<script>|<b>Org|"><i>/);
    expect(doc).toContain('&lt;img src=x onerror=&quot;alert(1)&quot;&gt;&amp;&quot;');
    expect(doc).toContain('Réf. : &lt;img src=x');
    expect(doc).toContain('&lt;/td&gt;&lt;/table&gt;&lt;script&gt;');
    expect(doc).toContain('Fait à &quot;&gt;&lt;i&gt;, le 20/11/2026');
  });

  it('inserts only well-formed image data URLs, and the logo only with its flag', () => {
    const png =
      'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
    const avec = (s: object) => html([], { ...structureParDefaut(), ...s });
    expect(avec({ afficherLogo: false, logoDataUrl: png })).not.toContain('alt="Logo"');
    expect(avec({ afficherLogo: true, logoDataUrl: png })).toContain(`<img class="logo" alt="Logo" src="${png}">`);
    const casse = 'data:image/png;base64,AA" onerror="alert(1)';
    expect(avec({ apposerSignature: true, signatureDataUrl: casse })).not.toContain('onerror');
    expect(avec({ apposerSignature: true, signatureDataUrl: casse })).toContain('Signature et cachet');
  });

  it('page rule, density padding, totals and the single footer', () => {
    const doc = html([
      { id: 'a', montant_mvt: 1500 },
      { id: 'b', montant_mvt: 2500.6 },
    ]);
    expect(doc).toContain('@page{size:A4 portrait;margin:12mm}');
    expect(doc).toMatch(/<th style="text-align:right;vertical-align:middle;padding:10px 12px">Montant<\/th>/);
    expect(doc).toContain(
      '<tr class="tot"><td style="text-align:center;vertical-align:middle;padding:10px 12px"><b>TOTAL (2)</b>',
    );
    expect(doc).toContain('<b>4 001 FCFA</b>');
    // The budget summary spans the table just above the totals.
    expect(doc).toMatch(
      /<td colspan="6" style="text-align:right"><b>Entrées : 0 FCFA · Sorties : 4 001 FCFA · Solde : -4 001 FCFA<\/b><\/td><\/tr><tr class="tot">/,
    );
    expect(doc.match(/Page 1 \/ 1/g)).toHaveLength(1);
    expect(doc).toContain('A4 Portrait · Page 1 / 1');
  });
});
