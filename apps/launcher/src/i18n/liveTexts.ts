import i18n from 'i18next';

/**
 * An object whose members are texts of a section of the table, each read in the page's
 * language whenever it is used: `names` maps each member to its key in the section.
 */
export function liveTexts<const K extends string>(section: string, names: Record<K, string>): { readonly [P in K]: string } {
  const texts = {} as { [P in K]: string };
  for (const [name, key] of Object.entries(names) as [K, string][]) {
    Object.defineProperty(texts, name, { enumerable: true, get: () => i18n.t(`${section}.${key}`) });
  }
  return texts;
}
