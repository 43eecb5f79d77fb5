// An amount written on one line: "7 500 FCFA" never breaks between its digits and its currency.
// Inside a box marked `korvel-montant-boite` it also shrinks to the box's width instead of running
// out of it (montant.css), so a large total still reads whole in a phone's half-width card.
import './montant.css';

export function Montant({ texte }: { texte: string }) {
  return (
    <span class="korvel-montant" style={{ '--longueur-montant': String(texte.length) }}>
      {texte}
    </span>
  );
}
