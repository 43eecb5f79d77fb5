// A row of the module screen's tools (actions/outils.ts). Draws nothing while no tool is offered.

import { useState } from 'preact/hooks';
import { BoutonOccupe } from '../../widgets/BoutonOccupe';
import { type ContexteOutil, type OutilModule, type PlaceOutil, outilsOfferts } from './actions/outils';
import { unSeulAppui } from './actions/unSeulAppui';

export function BarreOutils({ place, contexte }: { place: PlaceOutil; contexte: ContexteOutil }) {
  const [occupe, setOccupe] = useState(false);
  const [lancer] = useState(() =>
    unSeulAppui(async (travail: () => Promise<void>) => {
      setOccupe(true);
      try {
        await travail();
      } finally {
        setOccupe(false);
      }
    }, undefined),
  );
  const executer = (o: OutilModule) => async () => {
    try {
      await o.executer(contexte);
    } catch (e) {
      contexte.signaler(e instanceof Error ? e.message : String(e));
    }
  };
  const outils = outilsOfferts(place, contexte);
  if (outils.length === 0) return null;
  return (
    <div class="korvel-barre-outils non-imprimable" data-testid={`barre-outils-${place}-${contexte.module.id}`}>
      {outils.map((o) => (
        <BoutonOccupe
          key={o.id}
          classe="korvel-bouton-secondaire"
          testid={o.testid(contexte.module.id)}
          occupe={occupe}
          onClick={() => void lancer(executer(o))}
        >
          {o.libelle}
        </BoutonOccupe>
      ))}
    </div>
  );
}
