import type { Texte } from './aide';

export function TexteRiche({ texte }: { texte: Texte }) {
  return <>{texte.map((s, i) => (s.gras ? <strong key={i}>{s.texte}</strong> : s.texte))}</>;
}

/** Icons are files of the interface painted in the text colour (same scheme as the frame's). */
export function IconeFichier({ nom, taille = 18 }: { nom: string; taille?: number }) {
  return (
    <span
      class="korvel-icone"
      aria-hidden="true"
      style={{ width: `${taille}px`, height: `${taille}px`, '--korvel-icone': `url("/icones/${nom}.svg")` }}
    />
  );
}
