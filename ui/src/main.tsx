import { render } from 'preact';
import './styles.css';
import { brancherEmplacementsEquipe } from './access/equipe/emplacements';
import { brancherAppareil } from './exchange/appareil/brancher';
import { Application } from './screens/Application';
import { PaquetsEquipe } from './screens/PaquetsEquipe';

brancherEmplacementsEquipe({ Paquets: PaquetsEquipe });
brancherAppareil();

const racine = document.getElementById('app');
if (racine) {
  // The page's own loading text is replaced, not kept beside the application: Preact renders
  // next to whatever the container already holds.
  racine.replaceChildren();
  render(<Application />, racine);
}
