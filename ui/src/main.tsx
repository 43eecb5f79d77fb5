import { render } from 'preact';
import './styles.css';
import { Application } from './screens/Application';

const racine = document.getElementById('app');
if (racine) {
  // The page's own loading text is replaced, not kept beside the application: Preact renders
  // next to whatever the container already holds.
  racine.replaceChildren();
  render(<Application />, racine);
}
