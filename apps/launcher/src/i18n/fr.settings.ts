import type { enSettings } from './en.settings';
import type { Shape } from './table';

export const frSettings: Shape<typeof enSettings> = {
  settings_texts: {
    edit: 'Modifier',
    save: 'Enregistrer',
    cancel: 'Annuler',
    rename_failed: "Erreur lors de la modification du nom de l'organisation",
    regenerate_failed: 'Erreur lors de la régénération du code',
    updates: 'Mises à jour',
    up_to_date: 'À jour',
    available: 'v{{version}} disponible',
    install: 'Installer',
    check: 'Vérifier',
    checking: 'Vérification…',
    startup: 'Démarrage',
    current_session: 'Session en cours',
    kiosk_mode: 'Mode kiosk',
    kiosk_mode_description: 'Plein écran, navigation bloquée. Quitter avec Ctrl+Shift+K.',
    sign_out: 'Se déconnecter',
    sign_out_offline: 'Impossible de se déconnecter en mode hors ligne',
  },
  update_status: {
    error: 'Erreur : {{message}}',
    downloading: 'Téléchargement en cours… {{progress}}%',
    checking: "Recherche d'une nouvelle version…",
    ready: "Version {{version}} prête à installer. L'app redémarrera après l'installation.",
    last_checked: 'Dernière vérification : {{time}}',
    idle: "Vérifie en ligne s'il existe une nouvelle version du launcher.",
  },
  startup_options: {
    windows: { label: 'Lancer avec Windows', description: "Démarre automatiquement l'application au démarrage de Windows." },
    kiosk: { label: 'Mode kiosk au démarrage', description: 'Active automatiquement le mode kiosk à chaque lancement.' },
    steamvr: {
      label: 'Lancer SteamVR au démarrage',
      description: 'Démarre SteamVR automatiquement au lancement du launcher pour activer les trackers.',
    },
    steamvr_hidden: {
      label: 'Lancer SteamVR caché',
      description: 'Masque la fenêtre SteamVR (statut). SteamVR tourne en arrière-plan, sans interface visible — idéal en mode kiosk.',
    },
    dnp_hot_folder: {
      label: 'Lancer DNP Hot Folder au demarrage',
      description: 'Demarre DNP Hot Folder automatiquement au lancement du launcher pour les impressions.',
    },
    mouse_control: {
      label: 'Activer le contrôle souris au démarrage',
      description: "Active automatiquement le contrôle souris dès qu'un tracker connecté et une calibration d'écran sont disponibles.",
    },
  },
  downloads: {
    title: 'Téléchargements',
    parallel: 'Téléchargements simultanés',
    limit: 'Débit maximal (Kio/s, 0 = illimité)',
    save: 'Enregistrer',
    saved: 'Enregistré',
    invalid_parallel: 'Nombre de téléchargements simultanés invalide (1 à 4) : ',
    invalid_limit: 'Limite de débit invalide (0 à 10000000 Kio/s) : ',
  },
  queue: {
    waiting: 'En attente (n° {{position}})',
    to_front: 'Passer en tête',
    cancel: "Retirer de la file d'attente",
  },
  banners: {
    offline: 'Mode hors ligne — données mises en cache',
  },
  offline: {
    members_unavailable: 'Les membres ne sont pas disponibles hors ligne : ils se rechargent dès que le serveur répond.',
  },
  sizes: {
    bytes: '{{value}} o',
    kib: '{{value}} Ko',
    mib: '{{value}} Mo',
  },
};
