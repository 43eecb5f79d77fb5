// The training, help and about screens take what they need from the frame here, so the training
// layer stays free of the frame.

import { EcranAide } from '../training/EcranAide';
import { EcranAPropos } from '../training/EcranAPropos';
import { EcranFormation } from '../training/EcranFormation';
import { useCadre } from './contexte';
import { useModeFormation } from './modeFormation';

export function EcranFormationCadre() {
  const { magasin, compte } = useCadre();
  const { demarrer } = useModeFormation();
  return <EcranFormation magasin={magasin} apprenant={compte.nom_complet} demarrerFormation={demarrer} />;
}

export function EcranAideCadre() {
  const { allerEcran, ouvrirModule } = useCadre();
  return <EcranAide ouvrirFormation={() => allerEcran('formation')} ouvrirModule={ouvrirModule} />;
}

export { EcranAPropos };
