// The team screen's first card: the local-network server (badge, start/stop, connected devices)
// and, between them, the message line every block of the screen writes to.

import { useEffect, useRef } from 'preact/hooks';
import { AppareilsWifi, CommandesWifi } from '../../exchange/wifi/CarteWifi';
import { hoteWifi } from '../../exchange/wifi/hote';

export interface PropsCartePartage {
  utilisateur: string;
  message: string;
  signaler(message: string): void;
}

export function CartePartage({ utilisateur, message, signaler }: PropsCartePartage) {
  const ligneMessage = useRef<HTMLDivElement>(null);

  // The line sits at the top of the screen; an action far below it brings it into view.
  useEffect(() => {
    if (message)
      ligneMessage.current?.scrollIntoView?.({
        block: 'nearest',
        behavior: 'smooth',
      });
  }, [message]);

  return (
    <section class="korvel-carte" aria-labelledby="titre-partage-wifi">
      <div class="korvel-equipe-tete">
        <h2 id="titre-partage-wifi" class="korvel-sous-titre">
          Partage Wi-Fi local multi-appareils
        </h2>
        <CommandesWifi hote={hoteWifi} utilisateur={utilisateur} signaler={signaler} />
      </div>
      <p class="korvel-equipe-intro">
        Transformez cet appareil maître en serveur Wi-Fi local (zéro cloud). Vos collaborateurs se connectent via leur
        navigateur ou QR Code sur le même réseau Wi-Fi.
      </p>
      {message && (
        <div class="korvel-message" role="status" data-testid="message-equipe" ref={ligneMessage}>
          <span>{message}</span>
          <button type="button" class="korvel-bouton korvel-bouton-secondaire" onClick={() => signaler('')}>
            Fermer
          </button>
        </div>
      )}
      <AppareilsWifi hote={hoteWifi} utilisateur={utilisateur} signaler={signaler} />
    </section>
  );
}
