// The Settings page's own texts, in French whatever the language: only the titles and
// labels of the translation table follow the language.

export const TEXTS = {
  edit: 'Modifier',
  save: 'Enregistrer',
  cancel: 'Annuler',
  renameFailed: "Erreur lors de la modification du nom de l'organisation",
  regenerateFailed: 'Erreur lors de la régénération du code',
  updates: 'Mises à jour',
  upToDate: 'À jour',
  available: (version: string) => `v${version} disponible`,
  install: 'Installer',
  check: 'Vérifier',
  checking: 'Vérification…',
  startup: 'Démarrage',
  currentSession: 'Session en cours',
  kioskMode: 'Mode kiosk',
  kioskModeDescription: 'Plein écran, navigation bloquée. Quitter avec Ctrl+Shift+K.',
  signOut: 'Se déconnecter',
  signOutOffline: 'Impossible de se déconnecter en mode hors ligne',
} as const;

/** The update status line, by priority. */
export const UPDATE_STATUS = {
  error: (message: string) => `Erreur : ${message}`,
  downloading: (progress: number) => `Téléchargement en cours… ${progress}%`,
  checking: "Recherche d'une nouvelle version…",
  ready: (version: string) => `Version ${version} prête à installer. L'app redémarrera après l'installation.`,
  lastChecked: (time: string) => `Dernière vérification : ${time}`,
  idle: "Vérifie en ligne s'il existe une nouvelle version du launcher.",
} as const;
