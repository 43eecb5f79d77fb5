import { useEffect, useState } from 'preact/hooks';
import {
  type FormulaireInitialisation,
  construireStructure,
  ecrireBrouillon,
  effacerBrouillon,
  lireBrouillon,
  validerInitialisation,
} from './initialisation';
import { marquerPremierEcran } from './premierEcran';
import { PAYS_DEVISES, type Structure, libelleOptionPays } from './structure';
import { stockageLocal } from '../platform/stockage';
import { NOM_PRODUIT } from '../platform/produit';
import { BoutonOccupe } from '../widgets/BoutonOccupe';
import { ChampSecret } from '../widgets/ChampSecret';
import './acces.css';

const CHAMPS_STRUCTURE = [
  ['nomOrganisme', 'Nom de votre structure', 'champ-nom-structure'],
  ['villeSignature', 'Ville de signature', 'champ-ville-signature'],
  ['signataireNom', 'Nom complet du signataire', 'champ-signataire-nom'],
  ['signataireFonction', 'Fonction du signataire', 'champ-signataire-fonction'],
] as const;

interface Props {
  /** Stores the owner, the settings and the journal entry, then opens the session. */
  creer(identifiant: string, pin: string, structure: Structure): Promise<void>;
}

export function EcranInitialisation({ creer }: Props) {
  const [form, setForm] = useState<FormulaireInitialisation>(() => lireBrouillon(stockageLocal()));
  useEffect(marquerPremierEcran, []);
  const [pin, setPin] = useState('');
  const [erreur, setErreur] = useState('');
  const [enCours, setEnCours] = useState(false);

  // Every change of step or field is saved again; the PIN lives only in component state.
  useEffect(() => ecrireBrouillon(stockageLocal(), form), [form]);

  const champ = (cle: Exclude<keyof FormulaireInitialisation, 'etape'>) => ({
    value: form[cle],
    onInput: (e: Event) => {
      setForm({ ...form, [cle]: (e.currentTarget as HTMLInputElement).value });
      if (cle === 'identifiant') setErreur('');
    },
  });

  // A message about step 1 means nothing once the fields it names are out of sight.
  const allerEtape = (etape: 1 | 2) => {
    setErreur('');
    setForm({ ...form, etape });
  };

  async function soumettre(e: Event) {
    e.preventDefault();
    if (enCours) return;
    const message = validerInitialisation(form.identifiant, pin);
    if (message) {
      setErreur(message);
      return;
    }
    setErreur('');
    setEnCours(true);
    try {
      await creer(form.identifiant.trim(), pin, construireStructure(form));
      effacerBrouillon(stockageLocal());
    } catch (err) {
      setErreur(err instanceof Error ? err.message : String(err));
      setEnCours(false);
    }
  }

  const paysChoisi = PAYS_DEVISES.find((p) => p.code === form.paysCode);

  return (
    <main class="korvel-acces" data-testid="ecran-initialisation">
      <form class="korvel-acces-carte" onSubmit={soumettre} noValidate>
        <div class="korvel-acces-marque">
          <img src="/favicon.svg" alt={`Logo HDR ${NOM_PRODUIT}`} width={48} height={48} />
          <div>
            <h1>{NOM_PRODUIT}</h1>
            <p class="korvel-acces-sous-titre">Initialisation de l'appareil maître</p>
          </div>
        </div>
        <ol class="korvel-etapes" aria-label="Étapes">
          <li class={form.etape === 1 ? 'actif' : ''}>1. Compte propriétaire</li>
          <li class={form.etape === 2 ? 'actif' : ''}>2. Votre structure</li>
        </ol>

        {form.etape === 1 ? (
          <div class="korvel-champs">
            <label>
              <span>Identifiant du Propriétaire *</span>
              <input type="text" data-testid="champ-identifiant" autocomplete="username" {...champ('identifiant')} />
            </label>
            <label>
              <span>Code PIN personnel (6 chiffres) *</span>
              <ChampSecret
                genre="pin"
                testid="champ-pin"
                autocomplete="new-password"
                valeur={pin}
                changer={(v) => {
                  setPin(v);
                  setErreur('');
                }}
              />
            </label>
            <label>
              <span>Pays et devise (CFA / RDC hors ligne) *</span>
              {/* The chosen country is drawn over the box so that it may wrap on a phone. */}
              <div class="korvel-choix">
                <select
                  data-testid="champ-pays"
                  value={form.paysCode}
                  onChange={(e) => setForm({ ...form, paysCode: e.currentTarget.value })}
                >
                  {PAYS_DEVISES.map((p) => (
                    <option key={p.code} value={p.code}>
                      {libelleOptionPays(p)}
                    </option>
                  ))}
                </select>
                <span class="korvel-choix-texte" aria-hidden="true">
                  {paysChoisi ? libelleOptionPays(paysChoisi) : ''}
                </span>
              </div>
            </label>
          </div>
        ) : (
          <div class="korvel-champs">
            {CHAMPS_STRUCTURE.map(([cle, libelle, testid]) => (
              <label key={cle}>
                <span>{libelle}</span>
                <input type="text" data-testid={testid} {...champ(cle)} />
              </label>
            ))}
          </div>
        )}

        {erreur && (
          <p class="korvel-acces-erreur" role="alert" data-testid="erreur-initialisation">
            {erreur}
          </p>
        )}

        <div class="korvel-acces-actions">
          {form.etape === 1 ? (
            <button type="button" class="korvel-bouton-secondaire" onClick={() => allerEtape(2)}>
              Configurer ma structure
            </button>
          ) : (
            <button type="button" class="korvel-bouton-secondaire" onClick={() => allerEtape(1)}>
              Précédent
            </button>
          )}
          <BoutonOccupe classe="korvel-bouton-principal" testid="bouton-creer-proprietaire" occupe={enCours}>
            Créer le compte et démarrer
          </BoutonOccupe>
        </div>
      </form>
    </main>
  );
}
