// The web view's key-value storage. It may be missing or throwing (private mode, quota, disabled
// storage); every caller treats a failure as "nothing stored".

export type Stockage = Pick<Storage, 'getItem' | 'setItem'>;

/** Browser storage that may be missing or throwing; callers treat failures as "nothing stored". */
export function stockageLocal(): Storage {
  try {
    return window.localStorage;
  } catch {
    return stockageVide;
  }
}

export function stockageSession(): Storage {
  try {
    return window.sessionStorage;
  } catch {
    return stockageVide;
  }
}

const stockageVide: Storage = {
  length: 0,
  clear: () => undefined,
  getItem: () => null,
  key: () => null,
  removeItem: () => undefined,
  setItem: () => undefined,
};
