// A second press of "Enregistrer" or "Confirmer la suppression" while the first one runs would
// store a second new record or journal a second batch: the press is ignored until the first ends.

export function unSeulAppui<A extends unknown[], R>(
  action: (...args: A) => Promise<R>,
  siOccupe: R,
): (...args: A) => Promise<R> {
  let enCours = false;
  return async (...args) => {
    if (enCours) return siOccupe;
    enCours = true;
    try {
      return await action(...args);
    } finally {
      enCours = false;
    }
  };
}
