import { useId } from 'react';

/** Release notes as the server wrote them: plain text, its line breaks kept, never read as markup. */
export function ReleaseNotes({ title, notes }: { title: string; notes: string }) {
  const id = useId();
  return (
    <section className="release-notes" aria-labelledby={id}>
      <p className="release-notes-title" id={id}>
        {title}
      </p>
      <p className="release-notes-text">{notes}</p>
    </section>
  );
}
