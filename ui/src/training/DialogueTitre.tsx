import { useState } from 'preact/hooks';
import { Dialogue } from '../widgets/Dialogue';
import { BoutonOccupe } from '../widgets/BoutonOccupe';
import { EDITEUR } from './identite';
import { phraseTitreApercu, telechargerTitre, type TitreFormation } from './titrePdf';

/** The title's on-screen preview, and its PDF on request. */
export function DialogueTitre({ titre, fermer }: { titre: TitreFormation; fermer(): void }) {
  const [message, setMessage] = useState('');
  const [occupe, setOccupe] = useState(false);
  const e = EDITEUR;
  const diplome = titre.typeTitre === 'diplome';

  const telecharger = async () => {
    setOccupe(true);
    try {
      const r = await telechargerTitre(titre);
      setMessage(r.message || 'Titre PDF généré.');
    } finally {
      setOccupe(false);
    }
  };

  return (
    <Dialogue
      classe="korvel-dialogue korvel-dialogue-titre"
      nom="Titre officiel KORVEL"
      testid="dialogue-titre"
      fermer={fermer}
    >
      <div class="korvel-dialogue-titre-tete">
        <h2>{diplome ? 'Diplôme officiel KORVEL' : 'Certificat de réussite KORVEL'}</h2>
        <button type="button" class="korvel-bouton-secondaire" onClick={fermer}>
          Fermer
        </button>
      </div>
      <div class="korvel-apercu-titre-officiel" data-testid="apercu-titre">
        <div class="korvel-titre-bande" />
        <div class="korvel-titre-entete">
          <div>
            <strong class="korvel-titre-marque">{e.marque}</strong>
            <em>{e.slogan}</em>
            <span>WhatsApp officiel : {e.whatsapp}</span>
          </div>
          <img src={e.medias.logo} alt="Logo officiel KORVEL" />
          <div class="korvel-titre-refs">
            <strong>Réf. : {titre.reference}</strong>
            <span>Réussite : {titre.dateReussite}</span>
            <span>Délivré le : {titre.dateDelivrance}</span>
          </div>
        </div>
        <p class="korvel-titre-intitule">
          {diplome ? 'DIPLÔME OFFICIEL KORVEL DE FIN DE FORMATION' : 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE'}
        </p>
        <p class="korvel-titre-apprenant">{titre.apprenant}</p>
        <p class="korvel-titre-phrase">{phraseTitreApercu(titre)}</p>
        <div class="korvel-titre-signature">
          <span class="korvel-editeur-pour">POUR {e.marque}</span>
          <strong>{e.titreManager}</strong>
          <div class="korvel-editeur-images">
            <img class="korvel-editeur-paraphe" src={e.medias.signature} alt="Signature officielle du Manager KORVEL" />
            <img class="korvel-editeur-cachet" src={e.medias.cachet} alt="Cachet circulaire officiel KORVEL" />
          </div>
          <div class="korvel-editeur-filet" />
          <span class="korvel-editeur-nom">{e.manager}</span>
        </div>
      </div>
      {message && (
        <p class="korvel-info" role="status" data-testid="message-titre">
          {message}
        </p>
      )}
      <div class="korvel-dialogue-actions">
        <BoutonOccupe
          classe="korvel-bouton-principal"
          testid="telecharger-titre-pdf"
          occupe={occupe}
          onClick={() => void telecharger()}
        >
          Télécharger en PDF officiel
        </BoutonOccupe>
      </div>
    </Dialogue>
  );
}
