/** The form's error line, fading in (styles.css: the sign-in pages load before the animation library). */
export function FormError({ message }: { message: string | null }) {
  if (!message) return null;
  return (
    <p className="form-error" role="alert">
      {message}
    </p>
  );
}
