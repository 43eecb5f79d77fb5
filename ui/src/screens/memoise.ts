// A component drawn again only when one of its props changes (compared one by one). Written
// here rather than taken from the React compatibility layer, whose import alone changes how
// every element's events are wired (onChange becomes onInput on text and date fields).
import { Component, type ComponentChildren, type FunctionComponent } from 'preact';

function memesProps(a: object, b: object): boolean {
  const ka = Object.keys(a);
  if (ka.length !== Object.keys(b).length) return false;
  for (const k of ka) if ((a as Record<string, unknown>)[k] !== (b as Record<string, unknown>)[k]) return false;
  return true;
}

export function memoise<P extends object>(dessiner: FunctionComponent<P>) {
  return class Memoise extends Component<P> {
    override shouldComponentUpdate(suivantes: P): boolean {
      return !memesProps(this.props, suivantes);
    }
    override render(props: P): ComponentChildren {
      return dessiner(props);
    }
  };
}
