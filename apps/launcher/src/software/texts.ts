// Texts of the Software page that are the same in every language, word for word.

export const BADGE = {
  checking: 'Vérification…',
  installed: 'Installé',
  update: 'Update disponible',
  notInstalled: 'Non installé',
  installing: 'Installation…',
  uninstalling: 'Désinstallation…',
  error: 'Erreur',
};

export const CARD = {
  cancel: 'Annuler',
  cancelTitle: "Annuler l'installation en cours",
  update: 'Update',
  reset: 'Reset config',
  resetting: 'Reset…',
  resetTitle: 'Réinitialise steamvr.vrsettings + chaperone, kill SteamVR et le relance avec la config null driver',
  startupLabel: 'Demarrer avec Quorix',
  startupDescription: 'Lance automatiquement ce logiciel au demarrage du launcher.',
  downloading: 'Téléchargement…',
};

export const DNP_ROW = {
  title: 'Drivers imprimantes DNP',
  hint: 'Pre-installe QW410, DS620A, DS820A et DS-RX1HS pour branchement USB automatique.',
  running: 'Installation...',
  reinstall: 'Reinstaller',
  install: 'Installer',
};

export const STEAMCMD_LOG = {
  header: (count: number) => `Log SteamCMD (${count} lignes)`,
  copy: 'Copier',
  copyTitle: 'Copier toutes les lignes',
  note: 'Note : SteamCMD bufferise sa sortie en bloc (CRT Windows) — les lignes apparaissent souvent en paquets, pas en streaming.',
  waiting: 'En attente de sortie SteamCMD…',
};

export const NO_RESULT = 'Aucun résultat';

export const CAMERA = {
  title: 'Connexion appareil photo Canon',
  subtitle: 'Récupération automatique des photos via Canon EDSDK.',
  status: {
    connected: 'Connectée',
    waiting: 'En attente',
    starting: 'Démarrage…',
    error: 'Erreur',
    session_ended: 'Déconnectée',
    idle: 'Arrêté',
  },
  noFolder: '(aucun dossier sélectionné)',
  choose: 'Choisir',
  pickerTitle: 'Dossier de destination des photos',
  unknownError: 'Erreur inconnue',
  supports: ' supporte le contrôle WiFi via CCAPI.',
  activateOnce: ' Activez CCAPI une seule fois pour récupérer vos photos sans câble.',
  activateNow: 'Activer CCAPI maintenant',
  preinstalled: " CCAPI est préinstallé — activez-le dans le menu Wi-Fi de l'appareil.",
  tutorial: 'Voir le tutoriel',
  notCompatible:
    'Cet appareil ne supporte pas le WiFi via CCAPI. Continuez à utiliser la connexion USB — la récupération automatique des photos fonctionne déjà.',
  unknownModel: 'Modèle non reconnu dans la liste CCAPI.',
  compatibleModels: 'Voir les modèles compatibles',
  toolLaunched: 'Outil lancé : ',
  toolMissing: 'Outil non trouvé localement — page de téléchargement Canon ouverte dans votre navigateur.',
  wifi: {
    discovering: 'Recherche de caméras sur le réseau...',
    suspended: 'Détection WiFi en pause (caméra USB active)',
    connected: 'Détectée sur le réseau : ',
    unknownError: 'Erreur WiFi inconnue',
  },
  models: {
    title: 'Modèles Canon compatibles CCAPI',
    note: "Le contrôle WiFi via CCAPI n'est disponible que sur ces modèles. Les autres appareils Canon doivent passer par la connexion USB.",
    activationRequired: 'Activation requise',
    preinstalled: 'Préinstallé',
    guideTitle: 'Comment activer CCAPI',
    pdf: 'Ouvrir le guide officiel (PDF)',
    download: "Télécharger l'outil sur le site Canon",
    close: 'Fermer',
  },
  lastPhoto: 'Dernière photo : ',
};
