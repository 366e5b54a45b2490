import { describe, expect, it } from 'vitest';
import { isMachineTokenRefused } from './machine';

describe('machine sign-in errors', () => {
  it.each([
    ['Invalid machine credentials', true],
    ['UNAUTHORIZED', true],
    ['Bad credentials for this machine', true],
    ['Failed to fetch', false],
    ['NetworkError when attempting to fetch resource.', false],
    ['Internal server error', false],
    ['API error', false],
  ])('%j refused: %s', (message, refused) => {
    expect(isMachineTokenRefused(message)).toBe(refused);
  });
});
