// "Rapport du mois": the month report written as one A4 page through Save file. Every role may:
// it shows what the home already shows. The result is told beside the button, while the home is
// on screen, and goes with it.
import { useMemo, useRef, useState } from 'preact/hooks';
import { erreurExport } from '../../documents/messages';
import { exporterRapportMois } from '../../documents/rapportMois';
import { BoutonOccupe } from '../../widgets/BoutonOccupe';
import { useCadre } from '../contexte';
import { donneesRapportMois } from './rapportMois';
import { sourceApercu } from './useApercu';
import './rapportMois.css';

export function BoutonRapportMois() {
  const { magasin, structure } = useCadre();
  const source = useMemo(() => sourceApercu(magasin), [magasin]);
  const [occupe, setOccupe] = useState(false);
  const [message, setMessage] = useState('');
  const enCours = useRef(false);
  if (!source) return null;
  const produire = async () => {
    if (enCours.current) return;
    enCours.current = true;
    setOccupe(true);
    setMessage('');
    try {
      const donnees = await donneesRapportMois(source.lire, magasin, structure, new Date());
      setMessage(await exporterRapportMois(donnees, structure));
    } catch (e) {
      setMessage(erreurExport(e));
    } finally {
      enCours.current = false;
      setOccupe(false);
    }
  };
  return (
    <>
      <BoutonOccupe
        testid="btn-rapport-mois"
        classe="korvel-bouton-secondaire korvel-bouton-petit"
        occupe={occupe}
        texteOccupe="Rapport en cours…"
        onClick={() => void produire()}
      >
        Rapport du mois
      </BoutonOccupe>
      {message && (
        <p class="korvel-rapport-mois-message" data-testid="message-rapport-mois" role="status">
          {message}
        </p>
      )}
    </>
  );
}
