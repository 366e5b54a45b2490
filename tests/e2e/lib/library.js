// The Library page's cards, as the scenarios find them.

/** A game's card, by the game's name. */
export const card = (page, name) => page.getByRole('article', { name, exact: true });

/** The card's main action button, once it is usable. */
export async function action(page, name, label, timeout) {
  const button = card(page, name).getByRole('button', { name: label, exact: true });
  await button.and(page.locator(':enabled')).waitFor({ timeout });
  return button;
}
