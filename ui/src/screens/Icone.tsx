// Monochrome icons are files of the interface (/icones/<name>.svg, names as the catalogue's
// `icone` values). They are painted through a CSS mask in the current text colour, so both
// themes and coloured buttons need no second set of files.

export function Icone({ nom, taille = 20 }: { nom: string; taille?: number }) {
  return (
    <span
      class="korvel-icone"
      aria-hidden="true"
      style={{ width: `${taille}px`, height: `${taille}px`, '--korvel-icone': `url("/icones/${nom}.svg")` }}
    />
  );
}
