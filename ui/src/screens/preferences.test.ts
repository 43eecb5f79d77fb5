import { describe, expect, it } from 'vitest';
import type { Stockage } from '../platform/stockage';
import {
  largeurDisposition,
  lirePreferencesFormulaire,
  memoriserPreferencesFormulaire,
  memoriserTheme,
  profilAffichage,
  themeAppareil,
  themeDuCompte,
} from './preferences';

function memoire(init: Record<string, string> = {}): Stockage & { donnees: Map<string, string> } {
  const donnees = new Map(Object.entries(init));
  return {
    donnees,
    getItem: (k) => donnees.get(k) ?? null,
    setItem: (k, v) => void donnees.set(k, v),
  };
}

const enPanne: Stockage = {
  getItem: () => {
    throw new Error('SecurityError');
  },
  setItem: () => {
    throw new Error('QuotaExceededError');
  },
};

describe('theme', () => {
  it('reads the device value, and an account value over it', () => {
    const st = memoire({ 'korvel-theme': 'clair', 'korvel-theme-a1': 'sombre', 'korvel-theme-a2': 'bleu' });
    expect(themeAppareil(st)).toBe('clair');
    expect(themeDuCompte(st, 'a1')).toBe('sombre');
    expect(themeDuCompte(st, 'a2')).toBe('clair');
    expect(themeAppareil(memoire({ 'korvel-theme': 'SOMBRE' }))).toBe('clair');
  });

  it('toggling for an account writes both keys', () => {
    const st = memoire();
    memoriserTheme(st, 'sombre', 'a1');
    expect(Object.fromEntries(st.donnees)).toEqual({ 'korvel-theme': 'sombre', 'korvel-theme-a1': 'sombre' });
  });

  it('unreadable storage gives the light theme and failed writes are ignored', () => {
    expect(themeDuCompte(enPanne, 'a1')).toBe('clair');
    expect(() => memoriserTheme(enPanne, 'sombre', 'a1')).not.toThrow();
  });
});

describe('display profile and layout width', () => {
  it.each([
    [390, 844, true, 'compact', 'telephone'],
    [639, 900, false, 'compact', 'telephone'],
    [640, 900, false, 'large', 'tablette'],
    [915, 412, true, 'compact', 'tablette'],
    [915, 412, false, 'large', 'tablette'],
    [921, 412, true, 'large', 'tablette'],
    [1023, 768, true, 'large', 'tablette'],
    [1024, 768, false, 'large', 'bureau'],
  ])('%i×%i coarse=%s', (l, h, grossier, profil, largeur) => {
    expect(profilAffichage(l, h, grossier)).toBe(profil);
    expect(largeurDisposition(l)).toBe(largeur);
  });
});

describe('form display preferences', () => {
  const json = (v: object) => JSON.stringify(v);

  it.each([
    ['nothing stored, wide', 'large', {}, [44, 8]],
    ['nothing stored, compact', 'compact', {}, [40, 2]],
    [
      'height 70 clamps to 56, gap 0 takes the default',
      'large',
      { 'korvel-form-affichage': json({ hauteurChampPx: 70, espacementLibellePx: 0 }) },
      [56, 8],
    ],
    [
      'too small clamps up, missing gap takes the default',
      'compact',
      { 'korvel-form-affichage-android': json({ hauteurChampPx: 12 }) },
      [40, 2],
    ],
    [
      'a text value is not a number',
      'large',
      { 'korvel-form-affichage': json({ hauteurChampPx: '50', espacementLibellePx: 4 }) },
      [44, 4],
    ],
    ['unparsable JSON', 'large', { 'korvel-form-affichage': '{' }, [44, 8]],
    [
      'account key wins over the device key',
      'large',
      {
        'korvel-form-affichage': json({ hauteurChampPx: 50, espacementLibellePx: 10 }),
        'korvel-form-affichage-a1': json({ hauteurChampPx: 48, espacementLibellePx: 6 }),
      },
      [48, 6],
    ],
    [
      'customised 44/8 on compact stays',
      'compact',
      {
        'korvel-form-affichage-android': json({
          hauteurChampPx: 44,
          espacementLibellePx: 8,
          personnaliseParUtilisateur: true,
        }),
      },
      [44, 8],
    ],
  ])('%s', (_, profil, init, [h, e]) => {
    const p = lirePreferencesFormulaire(memoire(init), profil as 'large' | 'compact', 'a1');
    expect([p.hauteurChampPx, p.espacementLibellePx]).toEqual([h, e]);
  });

  it('compact profile replaces an inherited 44/8 by 40/2 and writes it back under both keys', () => {
    const st = memoire({
      'korvel-form-affichage-android-a1': JSON.stringify({ hauteurChampPx: 44, espacementLibellePx: 8 }),
    });
    const p = lirePreferencesFormulaire(st, 'compact', 'a1');
    expect([p.hauteurChampPx, p.espacementLibellePx]).toEqual([40, 2]);
    const attendu = { hauteurChampPx: 40, espacementLibellePx: 2, personnaliseParUtilisateur: false, versionSchema: 2 };
    expect(JSON.parse(st.donnees.get('korvel-form-affichage-android')!)).toEqual(attendu);
    expect(JSON.parse(st.donnees.get('korvel-form-affichage-android-a1')!)).toEqual(attendu);
  });

  it('storing clamps, writes both keys and carries the stored customisation flag over', () => {
    const st = memoire({
      'korvel-form-affichage-a1': JSON.stringify({
        hauteurChampPx: 50,
        espacementLibellePx: 4,
        personnaliseParUtilisateur: true,
      }),
    });
    const p = memoriserPreferencesFormulaire(st, 'large', 'a1', 99, 3);
    expect(p).toEqual({
      hauteurChampPx: 56,
      espacementLibellePx: 3,
      personnaliseParUtilisateur: true,
      versionSchema: 2,
    });
    expect(JSON.parse(st.donnees.get('korvel-form-affichage')!)).toEqual(p);
    expect(JSON.parse(st.donnees.get('korvel-form-affichage-a1')!)).toEqual(p);
  });

  it('broken storage gives the defaults and never throws', () => {
    expect(lirePreferencesFormulaire(enPanne, 'compact').hauteurChampPx).toBe(40);
    expect(memoriserPreferencesFormulaire(enPanne, 'large', 'a1', 50, 5).hauteurChampPx).toBe(50);
  });
});
