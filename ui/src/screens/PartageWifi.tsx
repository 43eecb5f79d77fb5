// The team screen's local-network card, fed from the frame, and the owner's host service behind it.

import type { PartageWifiEquipe, PropsEmplacement } from '../access/equipe/emplacements';
import { AppareilsWifi, CommandesWifi } from '../exchange/wifi/CarteWifi';
import { hoteWifi } from '../exchange/wifi/hote';
import { useCadre } from './contexte';

function Commandes({ signaler }: PropsEmplacement) {
  const { compte } = useCadre();
  return <CommandesWifi hote={hoteWifi} utilisateur={compte.identifiant} signaler={signaler} />;
}

function Appareils({ signaler }: PropsEmplacement) {
  const { compte } = useCadre();
  return <AppareilsWifi hote={hoteWifi} utilisateur={compte.identifiant} signaler={signaler} />;
}

export const partageWifi: PartageWifiEquipe = {
  Commandes,
  Appareils,
  adresseServeur: () => hoteWifi.adresseServeur(),
  apresChangementEquipe: (o) => hoteWifi.apresChangementEquipe(o),
  suivreComptes: (f) => hoteWifi.suivreComptes(f),
};
