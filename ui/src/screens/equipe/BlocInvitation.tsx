// The invitation just made or renewed: its code, its exact link, the message to send, the copy
// and WhatsApp buttons and the QR code of the link.

import { useMemo } from 'preact/hooks';
import type { ResultatEquipe } from '../../access/equipe/equipe';
import type { Invitation } from '../../access/equipe/invitations';
import { messageInvitation } from '../../access/equipe/message';
import { codeQrSvg } from '../../access/qr/codeQr';
import { NOM_PRODUIT } from '../../documents/partage/editeur';
import { ouvrirWhatsApp } from '../../documents/partage/ouvrirWhatsApp';
import { copier } from './copier';

export interface PropsBlocInvitation {
  /** As shown: its link points at the running server. */
  affichee: Invitation;
  nomWifi: string;
  /** Who sends it, as the message signs it. */
  signataire: string;
  paysCode: string;
  /** Runs one of the block's actions as the screen runs all of them, one at a time. */
  agir(action: () => Promise<ResultatEquipe | null>): void;
}

export function BlocInvitation({ affichee, nomWifi, signataire, paysCode, agir }: PropsBlocInvitation) {
  const texteInvitation = messageInvitation(NOM_PRODUIT, affichee, nomWifi, signataire);
  // Drawn once per link, not at every keystroke in the form above it.
  const lienAffiche = affichee.lien_local;
  const imageQr = useMemo(() => (lienAffiche ? codeQrSvg(lienAffiche, 200) : null), [lienAffiche]);

  const copierTexte = (texte: string, reussite: string) =>
    agir(async () => {
      // A failed copy is not reported, but never announced as done either.
      return (await copier(texte)) ? { ok: true, message: reussite } : null;
    });

  return (
    <section class="korvel-carte korvel-invitation" data-testid="bloc-invitation" aria-label="Invitation">
      <div class="korvel-invitation-texte">
        <p>
          Code d'invitation 15 minutes :{' '}
          <strong class="korvel-mono korvel-invitation-code" data-testid="code-invitation-genere">
            {affichee.code}
          </strong>
        </p>
        <p class="korvel-coupe">
          Lien exact :{' '}
          <span class="korvel-mono" data-testid="lien-invitation-genere">
            {affichee.lien_local}
          </span>
        </p>
        <pre class="korvel-invitation-message" data-testid="message-invitation" tabIndex={0}>
          {texteInvitation}
        </pre>
        <div class="korvel-rangee-boutons">
          <button
            type="button"
            class="korvel-bouton korvel-bouton-secondaire"
            data-testid="btn-copier-lien"
            onClick={() => copierTexte(affichee.lien_local, "Lien d'invitation exact copié dans le presse-papiers.")}
          >
            Copier le lien
          </button>
          <button
            type="button"
            class="korvel-bouton korvel-bouton-secondaire"
            data-testid="btn-copier-invitation"
            onClick={() => copierTexte(texteInvitation, "Message d'invitation copié dans le presse-papiers.")}
          >
            Copier l'invitation
          </button>
          <button
            type="button"
            class="korvel-bouton korvel-bouton-principal"
            data-testid="btn-whatsapp-invitation"
            onClick={() =>
              agir(async () => {
                const r = await ouvrirWhatsApp(texteInvitation, affichee.telephone_whatsapp, paysCode);
                return { ok: r.ok, message: r.message };
              })
            }
          >
            Envoyer sur WhatsApp
          </button>
        </div>
      </div>
      {imageQr && !imageQr.ok ? (
        <p class="korvel-invitation-qr" role="status" data-testid="qr-invitation-refus">
          {imageQr.message}
        </p>
      ) : (
        <figure class="korvel-invitation-qr">
          <img
            src={imageQr?.valeur ?? ''}
            width={176}
            height={176}
            alt={`QR Code invitation ${affichee.code}`}
            data-testid="qr-invitation-wifi"
          />
          <figcaption>Scanner pour rejoindre</figcaption>
        </figure>
      )}
    </section>
  );
}
