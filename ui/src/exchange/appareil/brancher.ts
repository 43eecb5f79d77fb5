// Plugs the device client into the frame's seam and the conflict dialog. Nothing here runs on
// the desktop window unless it was opened on an invitation link.
import { h } from 'preact';
import { type ClientAppareilRejoint, brancherClientReseau } from '../../access/reseau';
import { TABLE_VERSEMENTS, tablesModules } from '../../core';
import { pontDisponible } from '../../platform/pont';
import { stockageLocal, stockageSession } from '../../platform/stockage';
import { enregistrerResolveur, fileConflits } from '../conflits';
import * as api from './api';
import { BanniereAppareil } from './Banniere';
import { ClientAppareil } from './client';
import { type ResultatDetection, detecterModeSecondaire, libelleAppareil, pageCourante } from './detection';
import { EcranRejoindre } from './EcranRejoindre';

export function brancherAppareil(): ClientAppareil {
  const client = new ClientAppareil({
    api,
    local: stockageLocal(),
    session: stockageSession(),
    conflits: fileConflits,
    // The payments too, so that a sheet lists those of its record.
    tables: [...tablesModules, TABLE_VERSEMENTS],
  });
  let detection: ResultatDetection = { estSecondaire: false };
  const libelle = libelleAppareil(typeof navigator === 'undefined' ? '' : navigator.userAgent);

  const seam: ClientAppareilRejoint = {
    async detecter() {
      detection = await detecterModeSecondaire(pageCourante(pontDisponible()), api.lireInformation);
      if (!detection.estSecondaire) return null;
      enregistrerResolveur('wifi', (item, choix) => client.resoudreConflit(item, choix));
      await client.reprendre();
      return client.sessionCourante();
    },
    EcranRejoindre: ({ surConnexion }) => h(EcranRejoindre, { client, detection, libelle, surConnexion }),
    Banniere: () => h(BanniereAppareil, { client }),
    compterFiches: () => client.compterFiches(),
    deconnecter: (message) => client.deconnecterWifi(message),
    abonnerSession: (e) => client.abonnerSession(e),
    fiches: (table) => client.fiches(table),
    envoyerMutation: (c) => client.envoyerMutation(c),
    abonnerDonnees: (e) => client.abonnerDonnees(e),
    lireTable: (table, premieres) => client.lireTable(table, premieres),
  };
  brancherClientReseau(seam);
  return client;
}
