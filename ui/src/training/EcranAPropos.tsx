import { EDITEUR } from './identite';
import './formation.css';

/** Purpose, version and the publisher's identity; the same for every role and device. */
export function EcranAPropos() {
  const e = EDITEUR;
  return (
    <section class="korvel-ecran" data-testid="ecran-apropos">
      <div class="korvel-apropos-tete">
        <img
          class="korvel-apropos-icone"
          src={e.medias.icone}
          alt="Logo HDR KORVEL Pécule Pro"
          width={58}
          height={58}
        />
        <span class="korvel-apropos-logo">
          <img src={e.medias.logo} alt="Logo officiel KORVEL" height={40} />
        </span>
        <div>
          <h2 class="korvel-titre-ecran">À propos — {e.produit}</h2>
          <p class="korvel-sous-titre">Version publique {e.version}</p>
        </div>
      </div>
      <p class="korvel-apropos-texte">{e.objetProduit}</p>
      <p class="korvel-apropos-texte">
        <strong>Version publique :</strong> {e.version}
        <br />
        <strong>Assistance officielle KORVEL (WhatsApp) :</strong> {e.whatsapp}
        <br />
        <strong>Portail officiel :</strong> {e.adresseWeb}
      </p>
      <hr class="korvel-apropos-regle" />
      <div class="korvel-editeur" data-testid="carte-editeur">
        <p class="korvel-editeur-sur">Éditeur officiel</p>
        <p class="korvel-editeur-slogan">{e.slogan}</p>
        <div class="korvel-editeur-signature">
          <p class="korvel-editeur-pour">POUR {e.marque}</p>
          <p class="korvel-editeur-titre">{e.titreManager}</p>
          <div class="korvel-editeur-images">
            <img class="korvel-editeur-paraphe" src={e.medias.signature} alt="Signature officielle du Manager KORVEL" />
            <img class="korvel-editeur-cachet" src={e.medias.cachet} alt="Cachet circulaire officiel KORVEL" />
          </div>
          <div class="korvel-editeur-filet" />
          <p class="korvel-editeur-nom">{e.manager}</p>
        </div>
      </div>
    </section>
  );
}
