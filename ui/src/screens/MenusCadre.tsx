// The frame's menu entries, its two menus and its unsaved-input dialog.

import { Dialogue } from '../widgets/Dialogue';
import { Icone } from './Icone';
import { type ActionMenu, type EntreeMenu, type SectionMenu, estActif } from './menus';
import type { EtatNavigation } from './navigation';

interface PropsEntree {
  entree: EntreeMenu;
  nav: EtatNavigation;
  executer(action: ActionMenu): void;
  titre?: string;
}

export function BoutonEntree({ entree, nav, executer, titre }: PropsEntree) {
  const actif = estActif(entree.action, nav.ecran, nav.moduleId);
  return (
    <button
      type="button"
      data-testid={entree.testid}
      class={actif ? 'actif' : ''}
      aria-current={actif ? 'page' : undefined}
      title={titre}
      onClick={() => executer(entree.action)}
    >
      <Icone nom={entree.icone} />
      <span>{entree.libelle}</span>
    </button>
  );
}

interface PropsMenu {
  testid: string;
  libelle: string;
  classe: string;
  sections: SectionMenu[];
  nav: EtatNavigation;
  executer(action: ActionMenu): void;
  fermer(): void;
}

export function Menu({ testid, libelle, classe, sections, nav, executer, fermer }: PropsMenu) {
  return (
    <>
      <div class="korvel-voile" onClick={fermer} aria-hidden="true" />
      <nav class={`korvel-menu ${classe}`} data-testid={testid} aria-label={libelle}>
        {sections.map((s) => (
          <section key={s.titre}>
            <h3>{s.titre}</h3>
            {s.entrees.map((e) => (
              <BoutonEntree key={e.testid} entree={e} nav={nav} executer={executer} />
            ))}
          </section>
        ))}
      </nav>
    </>
  );
}

// Escape stays on the form, as Back does.
export function DialogueQuitterFormulaire({ continuer, quitter }: { continuer(): void; quitter(): void }) {
  return (
    <Dialogue nom="Quitter le formulaire en cours" testid="modal-protection-nav" fermer={continuer}>
      <h2>Modifications non enregistrées</h2>
      <p>
        Un formulaire en cours comporte des modifications non enregistrées. Voulez-vous rester sur ce formulaire ou
        quitter sans enregistrer ?
      </p>
      <div class="korvel-dialogue-actions">
        <button
          type="button"
          class="korvel-bouton korvel-bouton-secondaire"
          data-testid="btn-continuer-saisie"
          onClick={continuer}
        >
          Continuer la saisie
        </button>
        <button
          type="button"
          class="korvel-bouton korvel-bouton-danger"
          data-testid="btn-quitter-sans-enregistrer"
          onClick={quitter}
        >
          Quitter sans enregistrer
        </button>
      </div>
    </Dialogue>
  );
}
