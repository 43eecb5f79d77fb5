// Root component. Until the start-up gates are mounted here it keeps the loading text the
// host page shows, so the window never flashes an empty page.
export function Application() {
  return <p class="korvel-chargement">Chargement de KORVEL Pécule Pro...</p>;
}
