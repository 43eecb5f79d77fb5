// The module screen's heading, shown by the frame until the list and record form screens take
// the module's place. It shows only what the frame knows for real: the module and its count.
import { catalogueModules } from '../core';
import { Icone } from './Icone';
import { useCadre } from './contexte';
import './ecrans.css';

export function EnteteModule() {
  const { navigation, compteurs } = useCadre();
  const module = catalogueModules.find((m) => m.id === navigation.moduleId);
  if (!module) return null;
  const n = compteurs[module.id] ?? 0;
  return (
    <section class="korvel-ecran" data-testid={`module-${module.id}`}>
      <h2 class="korvel-titre-ecran korvel-titre-module">
        <span class="korvel-tuile-icone">
          <Icone nom={module.icone} taille={22} />
        </span>
        {module.nom}
      </h2>
      <p class="korvel-ligne-session">{`${n} ${n > 1 ? 'éléments' : 'élément'}`}</p>
    </section>
  );
}
