import { render } from 'preact';
import './styles.css';
import { brancherDiffusionStructure } from './access/enregistrementStructure';
import { brancherAppareil } from './exchange/appareil/brancher';
import { hoteWifi } from './exchange/wifi/hote';
import { Application } from './screens/Application';

brancherDiffusionStructure((s) => hoteWifi.adopterStructure(s));
brancherAppareil();

const racine = document.getElementById('app');
if (racine) {
  // The page's own loading text is replaced, not kept beside the application: Preact renders
  // next to whatever the container already holds.
  racine.replaceChildren();
  render(<Application />, racine);
}
