export type OrganizationMode = 'join' | 'create';

export interface RegistrationForm {
  password: string;
  confirmPassword: string;
  mode: OrganizationMode;
  joinCode: string;
  organizationName: string;
}

export const MIN_PASSWORD_LENGTH = 8;

/** The first local check the form fails, as a key of the `auth.errors` section; null when it passes. */
export function registrationError(form: RegistrationForm): string | null {
  if (form.password !== form.confirmPassword) return 'errors.passwords_mismatch';
  if (form.password.length < MIN_PASSWORD_LENGTH) return 'errors.password_length';
  if (form.mode === 'join' && form.joinCode.trim() === '') return 'errors.join_code_required';
  if (form.mode === 'create' && form.organizationName.trim() === '') return 'errors.org_or_code_required';
  return null;
}
