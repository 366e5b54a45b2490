import { useMutation } from '@tanstack/react-query';
import { useState } from 'react';
import type { Organization } from '../api/types';
import { serverErrorText } from '../api/errors';
import { requireOperator } from '../kioskLock/operatorGate';
import { storeOrganization } from '../session/sessionSync';
import { useSessionStore } from '../stores/sessionStore';
import { regenerateJoinCode, renameOrganization } from './requests';

/** A failed organization request: the server's message, or the page's own text when it has none. */
export function alertFailure(error: unknown, fallback: string): void {
  window.alert(serverErrorText(error) || fallback);
}

async function updateOrganization(change: Partial<Organization>): Promise<void> {
  const current = useSessionStore.getState().organization;
  if (current) await storeOrganization({ ...current, ...change });
}

/**
 * Rename and new invitation code, shared by the Organization and Settings pages. Each
 * resolves true once the store holds the answer, or false after alerting with the
 * server's message or `fallback`. In kiosk mode each asks for the operator PIN first, and a
 * refusal resolves false with nothing sent.
 */
export function useOrganizationEdits() {
  const rename = useMutation({ mutationFn: renameOrganization });
  const regenerate = useMutation({ mutationFn: regenerateJoinCode });
  return {
    renaming: rename.isPending,
    regenerating: regenerate.isPending,
    async rename(name: string, fallback: string): Promise<boolean> {
      if (!(await requireOperator())) return false;
      try {
        const answer = await rename.mutateAsync(name);
        await updateOrganization({ name: answer.name });
        return true;
      } catch (e) {
        alertFailure(e, fallback);
        return false;
      }
    },
    async regenerate(fallback: string): Promise<boolean> {
      if (!(await requireOperator())) return false;
      try {
        const answer = await regenerate.mutateAsync();
        await updateOrganization({ join_code: answer.join_code });
        return true;
      } catch (e) {
        alertFailure(e, fallback);
        return false;
      }
    },
  };
}

export type OrganizationEdits = ReturnType<typeof useOrganizationEdits>;

/**
 * The organization's name edited in place. A blank name, or the current one, closes the
 * editor without a request; a failed rename keeps it open. `send` says whether the
 * server gets the text as typed or trimmed.
 */
export function useRenameEditor(edits: OrganizationEdits, current: string, fallback: string, send: 'as typed' | 'trimmed') {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState('');
  return {
    editing,
    text,
    setText,
    start() {
      setText(current);
      setEditing(true);
    },
    cancel: () => setEditing(false),
    async save() {
      const trimmed = text.trim();
      if (!trimmed || trimmed === current) {
        setEditing(false);
        return;
      }
      if (await edits.rename(send === 'trimmed' ? trimmed : text, fallback)) setEditing(false);
    },
  };
}
