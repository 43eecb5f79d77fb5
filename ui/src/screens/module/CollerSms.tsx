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
          bouton.current?.focus();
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
