// The owner checks by hand a code a collaborator reads out (the invitation's 15 minutes).

import { useState } from 'preact/hooks';
import { ChampSecret } from '../../widgets/ChampSecret';

export interface PropsVerificationCode {
  occupe: boolean;
  /** Runs the check; `effacer` empties the box once the code is accepted. */
  verifier(code: string, effacer: () => void): void;
}

export function VerificationCode({ occupe, verifier }: PropsVerificationCode) {
  const [code, setCode] = useState('');
  const envoyer = (e: Event) => {
    e.preventDefault();
    verifier(code, () => setCode(''));
  };

  return (
    <section class="korvel-carte" aria-labelledby="titre-verifier-code">
      <h2 id="titre-verifier-code" class="korvel-sous-titre">
        Vérifier un code d'invitation (15 minutes)
      </h2>
      <form class="korvel-equipe-verification" onSubmit={envoyer} noValidate>
        <ChampSecret
          genre="code"
          classe="korvel-equipe-code"
          testid="input-rejoindre-code"
          autocomplete="off"
          placeholder="Code à 6 chiffres"
          nom="Code d'invitation à 6 chiffres"
          valeur={code}
          changer={setCode}
        />
        <button
          type="submit"
          class="korvel-bouton korvel-bouton-principal"
          data-testid="btn-valider-code"
          disabled={occupe}
        >
          Valider l'invitation
        </button>
      </form>
    </section>
  );
}
