import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { serverErrorText } from '../api/errors';
import { formatJoinCodeInput } from '../auth/joinCode';
import { storeOrganization } from '../session/sessionSync';
import { switchOrganization } from './requests';

/**
 * An invitation code typed for the organization to join (or move to), its error, and the
 * request. `submit` resolves true once the store holds the new organization; what was typed
 * stays until then.
 */
export function useJoinByCode() {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const [code, setCodeText] = useState('');
  const [error, setError] = useState<string | null>(null);
  const move = useMutation({ mutationFn: switchOrganization });

  return {
    code,
    error,
    pending: move.isPending,
    setCode(typed: string) {
      setCodeText(formatJoinCodeInput(typed));
      setError(null);
    },
    clearError: () => setError(null),
    async submit(): Promise<boolean> {
      if (!code.trim()) {
        setError(t('organization.switch.errors.code_required'));
        return false;
      }
      setError(null);
      try {
        const next = await move.mutateAsync(code);
        await storeOrganization(next);
        // Members, catalogue and roles all belonged to the organization before.
        void queryClient.invalidateQueries();
        setCodeText('');
        return true;
      } catch (e) {
        setError(serverErrorText(e) || t('organization.switch.errors.failed'));
        return false;
      }
    },
  };
}
