import type { ReactNode } from 'react';

interface Props {
  icon: ReactNode;
  title: string;
  /** Shown on the right of the header. */
  actions?: ReactNode;
  children: ReactNode;
}

/** A card of a settings-like page: a header with its icon and title, then the body. */
export function Section({ icon, title, actions, children }: Props) {
  return (
    <section className="section" aria-label={title}>
      <header className="section-head">
        <span className="section-icon">{icon}</span>
        <h2>{title}</h2>
        {actions && <div className="section-actions">{actions}</div>}
      </header>
      <div className="section-body">{children}</div>
    </section>
  );
}
