/** The PINs the back end accepts: 4 to 12 ASCII digits. */
export function isValidPin(text: string): boolean {
  return /^[0-9]{4,12}$/.test(text);
}

/** The back end's texts about a PIN, in the page's language; anything else as it came. */
export function pinErrorText(error: string, t: (key: string, options?: Record<string, unknown>) => string): string {
  if (error === 'Code PIN actuel incorrect') return t('kiosk_lock.current_wrong');
  if (error === 'Le code PIN doit contenir de 4 à 12 chiffres') return t('kiosk_lock.format');
  if (error.startsWith('Code PIN illisible')) return t('pin_reset.lost');
  const locked = /^Trop d'essais\. Réessayez dans (\d+) s$/.exec(error);
  if (locked) return t('kiosk_lock.locked', { seconds: Number(locked[1]) });
  return error;
}
