import { useCallback, useEffect, useState } from 'preact/hooks';
import { catalogueModules, dateDuJour, type DefinitionModule, type Magasin } from '../core';
import { BoutonOccupe } from '../widgets/BoutonOccupe';
import { DialogueTitre } from './DialogueTitre';
import { EDITEUR, SEUIL_REUSSITE } from './identite';
import { questionsQuiz, referenceCertificat, referenceDiplome, type ResultatFormation } from './quiz';
import { compterFichesFormation, enregistrerEvaluation, lireResultats, modulesReussis } from './resultats';
import type { TitreFormation } from './titrePdf';
import { IconeFichier } from './Textes';
import './formation.css';

export interface PropsEcranFormation {
  /** Null on a device joined over the Wi-Fi: nothing is read or written there. */
  magasin: Magasin | null;
  /** The signed-in account's full name. */
  apprenant: string;
  demarrerFormation(moduleId: string): void;
}

function badge(ligne: ResultatFormation | undefined): { texte: string; classe: string } {
  if (!ligne) return { texte: 'À commencer', classe: 'korvel-badge-neutre' };
  return ligne.note >= SEUIL_REUSSITE
    ? { texte: 'Réussi', classe: 'korvel-badge-reussi' }
    : { texte: 'À reprendre', classe: 'korvel-badge-reprendre' };
}

export function EcranFormation({ magasin, apprenant, demarrerFormation }: PropsEcranFormation) {
  const [resultats, setResultats] = useState<Map<string, ResultatFormation>>(new Map());
  const [comptes, setComptes] = useState<Record<string, number>>({});
  const [message, setMessage] = useState('');
  const [quiz, setQuiz] = useState<DefinitionModule | null>(null);
  const [reponses, setReponses] = useState<Record<string, number>>({});
  const [titre, setTitre] = useState<TitreFormation | null>(null);
  const [occupe, setOccupe] = useState(false);

  const recharger = useCallback(async () => {
    if (!magasin) return;
    const [r, c] = await Promise.all([lireResultats(magasin, apprenant), compterFichesFormation(magasin)]);
    setResultats(r);
    setComptes(c);
  }, [magasin, apprenant]);

  useEffect(() => {
    void recharger();
  }, [recharger]);

  const ouvrirQuiz = (m: DefinitionModule) => {
    setQuiz(m);
    setReponses({});
    setMessage('');
  };

  const corriger = async (ev: Event) => {
    ev.preventDefault();
    if (!quiz || !magasin || occupe) return;
    setOccupe(true);
    try {
      const issue = await enregistrerEvaluation(magasin, quiz, apprenant, reponses, new Date());
      setMessage(issue.message);
      if (issue.complet) {
        setQuiz(null);
        setReponses({});
        await recharger();
      }
    } catch (erreur) {
      setMessage(
        `Échec d'enregistrement de l'évaluation : ${erreur instanceof Error ? erreur.message : String(erreur)}`,
      );
    } finally {
      setOccupe(false);
    }
  };

  const ouvrirCertificat = (m: DefinitionModule) => {
    const ligne = resultats.get(m.id);
    const aujourdhui = dateDuJour();
    setTitre({
      typeTitre: 'certificat',
      apprenant,
      moduleNom: m.nom,
      note: ligne?.note ?? 16,
      dateReussite: ligne?.date_reussite ?? aujourdhui,
      dateDelivrance: ligne?.date_delivrance ?? aujourdhui,
      reference: ligne?.reference ?? referenceCertificat(m.id),
    });
  };

  const ouvrirDiplome = () => {
    const maintenant = new Date();
    const aujourdhui = dateDuJour(maintenant);
    setTitre({
      typeTitre: 'diplome',
      apprenant,
      dateReussite: aujourdhui,
      dateDelivrance: aujourdhui,
      reference: referenceDiplome(maintenant),
    });
  };

  const reussis = modulesReussis(resultats);

  return (
    <section class="korvel-ecran" data-testid="ecran-formation">
      <div>
        <h2 class="korvel-titre-ecran">Formation officielle — {EDITEUR.produit}</h2>
        <p class="korvel-sous-titre" data-testid="progression-formation">
          Apprenant : {apprenant} · Progression : {reussis} module(s) réussi(s) sur 5 (seuil de réussite : 14/20).
        </p>
      </div>

      {!magasin && (
        <p class="korvel-info">
          Sur un appareil rejoint, la formation se suit sur l'appareil principal : les résultats restent locaux.
        </p>
      )}

      {message && (
        <div class="korvel-message" role="status" data-testid="message-formation">
          <span>{message}</span>
          <button type="button" class="korvel-bouton-secondaire" onClick={() => setMessage('')}>
            Fermer
          </button>
        </div>
      )}

      {quiz && (
        <form class="korvel-carte korvel-quiz" data-testid="quiz-formation" onSubmit={corriger}>
          <h3>Évaluation vérifiée — {quiz.nom} (notée sur 20)</h3>
          {questionsQuiz(quiz).map((q, i) => (
            <fieldset key={q.id} class="korvel-question">
              <legend>
                Question {i + 1}/5 — {q.intitule}
              </legend>
              {q.options.map((option, j) => (
                <label key={j} class="korvel-option">
                  <input
                    type="radio"
                    name={`quiz-${q.id}`}
                    data-testid={`reponse-${q.id}-${j}`}
                    checked={reponses[q.id] === j}
                    onChange={() => setReponses((r) => ({ ...r, [q.id]: j }))}
                  />
                  <span>{option}</span>
                </label>
              ))}
            </fieldset>
          ))}
          <div class="korvel-rangee-boutons">
            <button
              type="button"
              class="korvel-bouton-secondaire"
              onClick={() => {
                setQuiz(null);
                setReponses({});
              }}
            >
              Annuler
            </button>
            <BoutonOccupe classe="korvel-bouton-principal" testid="soumettre-quiz-formation" occupe={occupe}>
              Corriger et noter (/20)
            </BoutonOccupe>
          </div>
        </form>
      )}

      <div class="korvel-cartes-formation">
        {catalogueModules.map((m) => {
          const ligne = resultats.get(m.id);
          const b = badge(ligne);
          return (
            <article key={m.id} class="korvel-carte korvel-carte-formation" data-testid={`carte-formation-${m.id}`}>
              <div class="korvel-carte-formation-tete">
                <h3>
                  <IconeFichier nom={m.icone} />
                  {m.nom}
                </h3>
                <span class={`korvel-badge ${b.classe}`} data-testid={`badge-${m.id}`}>
                  {b.texte}
                </span>
              </div>
              <p class="korvel-carte-formation-ligne">
                Exercice guidé sur « {m.objetCentral} » · Fiches d'entraînement créées : {comptes[m.id] ?? 0} · Note :{' '}
                {ligne ? `${ligne.note}/20` : 'À évaluer'}
              </p>
              <div class="korvel-rangee-boutons">
                <button type="button" class="korvel-bouton-secondaire" onClick={() => demarrerFormation(m.id)}>
                  <IconeFichier nom="formation" />
                  S'entraîner en mode formation
                </button>
                <button
                  type="button"
                  class="korvel-bouton-secondaire"
                  data-testid={`evaluer-${m.id}`}
                  disabled={!magasin}
                  onClick={() => ouvrirQuiz(m)}
                >
                  Passer l'évaluation (/20)
                </button>
                {ligne && ligne.note >= SEUIL_REUSSITE && (
                  <button
                    type="button"
                    class="korvel-bouton-principal"
                    data-testid={`certificat-${m.id}`}
                    onClick={() => ouvrirCertificat(m)}
                  >
                    Certificat officiel
                  </button>
                )}
              </div>
            </article>
          );
        })}
        {reussis === catalogueModules.length && (
          <article class="korvel-carte korvel-carte-diplome" data-testid="carte-diplome">
            <h3>Diplôme officiel KORVEL de fin de formation acquis</h3>
            <p>Tous les 5 modules ont atteint le seuil de 14/20.</p>
            <div>
              <button
                type="button"
                class="korvel-bouton-principal"
                data-testid="ouvrir-diplome"
                onClick={ouvrirDiplome}
              >
                Ouvrir le diplôme officiel KORVEL
              </button>
            </div>
          </article>
        )}
      </div>

      {titre && <DialogueTitre titre={titre} fermer={() => setTitre(null)} />}
    </section>
  );
}
