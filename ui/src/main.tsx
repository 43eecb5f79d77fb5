import { render } from 'preact';
import './styles.css';
import { Application } from './screens/Application';

const racine = document.getElementById('app');
if (racine) render(<Application />, racine);
