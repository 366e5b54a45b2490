import { describe, expect, it } from 'vitest';
import { registrationError, type RegistrationForm } from './registrationChecks';

const valid: RegistrationForm = {
  password: 'password1',
  confirmPassword: 'password1',
  mode: 'join',
  joinCode: 'ABC-123',
  organizationName: '',
};

describe('registration checks', () => {
  it.each<[string, Partial<RegistrationForm>, string | null]>([
    ['a valid join', {}, null],
    ['a valid creation', { mode: 'create', joinCode: '', organizationName: 'Arena' }, null],
    ['exactly eight characters', { password: '12345678', confirmPassword: '12345678' }, null],
    ['a different confirmation', { confirmPassword: 'password2' }, 'errors.passwords_mismatch'],
    ['mismatch before length', { password: 'short', confirmPassword: 'shorter' }, 'errors.passwords_mismatch'],
    ['seven characters', { password: '1234567', confirmPassword: '1234567' }, 'errors.password_length'],
    ['length before the code', { password: 'abc', confirmPassword: 'abc', joinCode: '' }, 'errors.password_length'],
    ['an empty code', { joinCode: '' }, 'errors.join_code_required'],
    ['a blank code', { joinCode: '   ' }, 'errors.join_code_required'],
    ['a blank name in create mode', { mode: 'create', organizationName: '  ' }, 'errors.org_or_code_required'],
    ['a name typed in join mode does not stand for the code', { joinCode: '', organizationName: 'Arena' }, 'errors.join_code_required'],
  ])('%s', (_, change, expected) => {
    expect(registrationError({ ...valid, ...change })).toBe(expected);
  });
});
