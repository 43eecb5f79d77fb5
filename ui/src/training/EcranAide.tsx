import { useState } from 'preact/hooks';
import { catalogueModules } from '../core';
import { CARTES_DEMARRAGE, sujetModule } from './aide';
import { EDITEUR } from './identite';
import { IconeFichier, TexteRiche } from './Textes';
import './formation.css';

export interface PropsEcranAide {
  ouvrirFormation(): void;
  ouvrirModule(id: string): void;
}

/** Offline help: a getting-started topic, then one topic per module from the catalogue. */
export function EcranAide({ ouvrirFormation, ouvrirModule }: PropsEcranAide) {
  // Each opening starts on "Prise en main": the state lives only as long as the screen.
  const [sujet, setSujet] = useState('demarrage');
  const module = catalogueModules.find((m) => m.id === sujet);
  const contenu = module ? sujetModule(module) : null;

  return (
    <section class="korvel-ecran" data-testid="ecran-aide">
      <div class="korvel-ecran-tete">
        <div>
          <h2 class="korvel-titre-ecran">Aide interactive hors ligne — {EDITEUR.produit}</h2>
          <p class="korvel-sous-titre">
            Guide pas-à-pas disponible sans Internet · Assistance WhatsApp : <strong>{EDITEUR.whatsapp}</strong>
          </p>
        </div>
        <button type="button" class="korvel-bouton-principal" onClick={ouvrirFormation}>
          <IconeFichier nom="formation" />
          Ouvrir la Formation
        </button>
      </div>

      <div class="korvel-sujets" role="group" aria-label="Sujets d'aide">
        <button
          type="button"
          class="korvel-sujet"
          aria-pressed={sujet === 'demarrage'}
          data-testid="sujet-demarrage"
          onClick={() => setSujet('demarrage')}
        >
          Prise en main
        </button>
        {catalogueModules.map((m) => (
          <button
            key={m.id}
            type="button"
            class="korvel-sujet"
            aria-pressed={sujet === m.id}
            data-testid={`sujet-${m.id}`}
            onClick={() => setSujet(m.id)}
          >
            <IconeFichier nom={m.icone} taille={16} />
            {m.nomCourt || m.nom}
          </button>
        ))}
      </div>

      {module && contenu ? (
        <article class="korvel-carte korvel-aide-carte" data-testid="aide-module">
          <h3>{contenu.titre}</h3>
          <p data-testid="aide-objet">
            <TexteRiche texte={contenu.objet} />
          </p>
          <ol class="korvel-aide-etapes">
            {contenu.etapes.map((etape, i) => (
              <li key={i}>
                <TexteRiche texte={etape} />
              </li>
            ))}
          </ol>
          <div>
            <button type="button" class="korvel-bouton-principal" onClick={() => ouvrirModule(module.id)}>
              <IconeFichier nom={module.icone} />
              {contenu.bouton}
            </button>
          </div>
        </article>
      ) : (
        <div class="korvel-aide-grille" data-testid="aide-demarrage">
          {CARTES_DEMARRAGE.map((carte, i) => (
            <article key={carte.titre} class="korvel-carte korvel-aide-carte">
              <h3>
                {i + 1}. {carte.titre}
              </h3>
              <p>
                <TexteRiche texte={carte.corps} />
              </p>
            </article>
          ))}
        </div>
      )}
    </section>
  );
}
