// The training, help and about screens take what they need from the frame here, so the training
// layer stays free of the frame.

import { useEffect, useState } from 'preact/hooks';
import { EcranAide } from '../training/EcranAide';
import { EcranAPropos } from '../training/EcranAPropos';
import { EcranFormation } from '../training/EcranFormation';
import { useCadre } from './contexte';
import { magasinAppareilOuvert, ouvrirMagasinAppareil } from './magasinAppareil';
import { useModeFormation } from './modeFormation';

export function EcranFormationCadre() {
  const { magasin: magasinCadre, appareilRejoint, compte } = useCadre();
  const { demarrer } = useModeFormation();
  // A joined device trains in its own store: its training records never reach the host.
  const [magasinAppareil, setMagasinAppareil] = useState(magasinAppareilOuvert);
  useEffect(() => {
    if (appareilRejoint && !magasinAppareil) void ouvrirMagasinAppareil().then(setMagasinAppareil);
  }, [appareilRejoint]);
  const magasin = appareilRejoint ? magasinAppareil : magasinCadre;
  return <EcranFormation magasin={magasin} apprenant={compte.nom_complet} demarrerFormation={demarrer} />;
}

export function EcranAideCadre() {
  const { allerEcran, ouvrirModule } = useCadre();
  return <EcranAide ouvrirFormation={() => allerEcran('formation')} ouvrirModule={ouvrirModule} />;
}

export { EcranAPropos };
