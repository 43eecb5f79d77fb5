// Monochrome line icons drawn in the current text colour, so both themes (and the dark theme's
// near-white rendering) come for free. Names follow the catalogue's `icone` values.

const TRACES: Record<string, string> = {
  billet: 'M3 7h18v10H3z M7 7v10 M17 7v10 M12 10a2 2 0 1 0 0 4a2 2 0 1 0 0-4',
  banque: 'M3 10l9-6 9 6 M5 10v7 M9.5 10v7 M14.5 10v7 M19 10v7 M3 20h18',
  inventaire: 'M4 8l8-4 8 4v9l-8 4-8-4z M4 8l8 4 8-4 M12 12v9',
  calendrier: 'M4 6h16v14H4z M4 10h16 M8 3v5 M16 3v5 M8 14h2 M14 14h2 M8 17h2',
  balance: 'M12 4v16 M7 20h10 M5 7h14 M5 7l-3 6a3 3 0 0 0 6 0z M19 7l-3 6a3 3 0 0 0 6 0z',
  accueil: 'M3 11l9-7 9 7 M5 10v10h5v-6h4v6h5V10',
  journal: 'M6 3h9l4 4v14H6z M15 3v4h4 M9 11h7 M9 14h7 M9 17h4',
  parametres:
    'M12 2.5l1.6 2.2 2.7-.5.6 2.7 2.4 1.3-1 2.6 1 2.6-2.4 1.3-.6 2.7-2.7-.5L12 21.5l-1.6-2.2-2.7.5-.6-2.7-2.4-1.3 1-2.6-1-2.6 2.4-1.3.6-2.7 2.7.5z M12 9a3 3 0 1 0 0 6a3 3 0 1 0 0-6',
  cadenas: 'M6 11h12v10H6z M8.5 11V8a3.5 3.5 0 0 1 7 0v3 M12 15v2',
  lune: 'M20 14.5A8 8 0 0 1 9.5 4a8 8 0 1 0 10.5 10.5z',
  soleil:
    'M12 8a4 4 0 1 0 0 8a4 4 0 1 0 0-8 M12 2v2 M12 20v2 M2 12h2 M20 12h2 M4.9 4.9l1.4 1.4 M17.7 17.7l1.4 1.4 M4.9 19.1l1.4-1.4 M17.7 6.3l1.4-1.4',
  menu: 'M4 6h16 M4 12h16 M4 18h16',
  retour: 'M15 5l-7 7 7 7',
  plus: 'M6 12h.01 M12 12h.01 M18 12h.01',
  fermer: 'M6 6l12 12 M18 6L6 18',
  verifier: 'M12 3l7 3v6c0 4-3 7.5-7 9-4-1.5-7-5-7-9V6z M9 12l2 2 4-4',
  exemples: 'M12 3l2.5 5 5.5.8-4 3.9.9 5.5-4.9-2.6-4.9 2.6.9-5.5-4-3.9 5.5-.8z',
  equipe: 'M9 8a3 3 0 1 0 0 .01 M3 20c0-3.5 2.7-6 6-6s6 2.5 6 6 M17 7a2.5 2.5 0 1 1 0 5 M17 14c2.5.3 4 2.6 4 5',
  formation: 'M2 9l10-5 10 5-10 5z M6 11v5c0 1.5 3 3 6 3s6-1.5 6-3v-5 M22 9v6',
  aide: 'M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18 M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.7 M12 17h.01',
  apropos: 'M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18 M12 11v6 M12 7.5h.01',
  replier: 'M4 5h16v14H4z M9 5v14 M15 10l-2 2 2 2',
};

export function Icone({ nom, taille = 20 }: { nom: string; taille?: number }) {
  const d = TRACES[nom] ?? TRACES.inventaire;
  return (
    <svg
      class="korvel-icone"
      width={taille}
      height={taille}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="1.8"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      <path d={d} />
    </svg>
  );
}
