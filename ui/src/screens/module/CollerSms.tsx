// The module tool "Coller des SMS Mobile Money" and its dialog, for modules whose catalogue
// entry names capture fields and for a role that may write.
import { useRef, useState } from 'preact/hooks';
import type { ContexteAction } from './actions/contexte';
import { ajouterSms } from './actions/ajouterSms';
import { DialogueSms } from './DialogueSms';

export function useCollerSms(ctx: ContexteAction, devise: string) {
  const [ouvert, setOuvert] = useState(false);
  const bouton = useRef<HTMLButtonElement>(null);
  const courant = useRef(ctx);
  courant.current = ctx;
  if (!ctx.module.captureSms || !ctx.droits.peutEcrire) return { bouton: null, dialogue: null };
  return {
    bouton: (
      <button
        ref={bouton}
        type="button"
        class="korvel-bouton-secondaire"
        data-testid={`btn-coller-sms-${ctx.module.id}`}
        onClick={() => setOuvert(true)}
      >
        Coller des SMS Mobile Money
      </button>
    ),
    dialogue: ouvert && (
      <DialogueSms
        devise={devise}
        fermer={() => {
          setOuvert(false);
          // On a phone the tools menu closed behind the dialog: its own button takes the focus back.
          const b = bouton.current;
          if (b && b.getClientRects().length > 0) b.focus();
          else b?.closest('.korvel-outils-mobile')?.querySelector<HTMLElement>('[aria-expanded]')?.focus();
        }}
        ajouter={async (lecture, refuser) => {
          await ajouterSms(courant.current, {
            operations: lecture.operations,
            nonReconnus: lecture.nonReconnus.length,
            refuser,
          });
        }}
      />
    ),
  };
}
