import { RefreshCw } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { hyphenateJoinCode } from '../auth/joinCode';
import { ConfirmDialog } from '../components/ConfirmDialog';
import type { OrganizationEdits } from './useOrganizationEdits';

/**
 * A new invitation code ends the current one for whoever has not joined yet: `ask` shows what
 * goes, and the code is replaced only once the user confirms. Render `dialog` once.
 */
export function useRegenerateConfirmation(edits: OrganizationEdits, code: string, fallback: string) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const dialog = (
    <ConfirmDialog
      open={open}
      variant="default"
      icon={<RefreshCw size={20} />}
      title={t('regenerate_confirm.title')}
      description={t('regenerate_confirm.description', { code: hyphenateJoinCode(code) })}
      confirmLabel={t('regenerate_confirm.confirm')}
      cancelLabel={t('regenerate_confirm.cancel')}
      loading={edits.regenerating}
      onConfirm={() => void edits.regenerate(fallback).finally(() => setOpen(false))}
      onCancel={() => setOpen(false)}
    />
  );
  return { ask: () => setOpen(true), dialog };
}
