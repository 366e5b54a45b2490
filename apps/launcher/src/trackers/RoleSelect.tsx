import { Check, Loader2 } from 'lucide-react';
import { memo, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText, invoke } from '../bridge';
import { cmd, type TrackerRoleOption } from '../commands';
import { roleLabel } from './view';

const SAVED_SHOWN_MS = 2500;

interface Props {
  serial: string;
  role: string;
  roles: readonly TrackerRoleOption[];
}

/** The tracker's role; a choice is written through SteamVR's settings. */
export const RoleSelect = memo(function RoleSelect({ serial, role, roles }: Props) {
  const { t } = useTranslation();
  // The chosen role is shown until the tracker's record carries it.
  const [chosen, setChosen] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);

  useEffect(() => {
    if (chosen !== null && chosen === role && !saving) setChosen(null);
  }, [chosen, role, saving]);

  useEffect(() => {
    if (!saved) return;
    const timer = setTimeout(() => setSaved(false), SAVED_SHOWN_MS);
    return () => clearTimeout(timer);
  }, [saved]);

  const choose = async (next: string) => {
    setChosen(next);
    setSaving(true);
    setSaved(false);
    try {
      await invoke(cmd.set_tracker_role, { serial, role: next });
      setSaved(true);
    } catch (e) {
      setChosen(null);
      window.alert(`${t('trackers.role_save_error')}: ${errorText(e)}`);
    } finally {
      setSaving(false);
    }
  };

  const value = chosen ?? role;
  const options = roles.some((r) => r.key === value) ? roles : [...roles, { key: value, label: value }];
  return (
    <span className="role-select">
      <select className="select" title={t('trackers.role_title')} aria-label={t('trackers.role_of', { serial })} value={value} disabled={saving} onChange={(e) => void choose(e.target.value)}>
        {options.map((r) => (
          <option key={r.key} value={r.key}>
            {roleLabel(r.key, t, r.label)}
          </option>
        ))}
      </select>
      {saving && <Loader2 size={14} className="spin" />}
      {saved && (
        <span className="role-saved" role="status">
          <Check size={14} /> {t('trackers.role_saved')}
        </span>
      )}
    </span>
  );
});
