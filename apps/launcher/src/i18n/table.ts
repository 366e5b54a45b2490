/** A translation table: nested sections of texts. */
export type Table = { [key: string]: string | Table };

/** The table type with every text widened to `string`, for a second language's table of the same keys. */
export type Shape<T> = { [K in keyof T]: T[K] extends string ? string : Shape<T[K]> };

/** The two tables as one: a section in both holds the keys of both. */
export function joinTables<A extends Table, B extends Table>(a: A, b: B): A & B {
  const joined: Table = { ...a };
  for (const [key, value] of Object.entries(b)) {
    const mine = joined[key];
    joined[key] = typeof mine === 'object' && typeof value === 'object' ? joinTables(mine, value) : value;
  }
  return joined as A & B;
}
