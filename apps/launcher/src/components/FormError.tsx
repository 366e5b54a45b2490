import { AnimatePresence, m } from 'motion/react';

/** The form's error line, fading in and out. */
export function FormError({ message }: { message: string | null }) {
  return (
    <AnimatePresence>
      {message && (
        <m.p className="form-error" role="alert" initial={{ opacity: 0 }} animate={{ opacity: 1 }} exit={{ opacity: 0 }}>
          {message}
        </m.p>
      )}
    </AnimatePresence>
  );
}
