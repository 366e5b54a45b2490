import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText, invoke } from '../bridge';
import { cmd } from '../commands';
import { FormError } from '../components/FormError';
import { isValidPin, pinErrorText } from './pin';
import { PinField, TextField } from './PinField';

type Outcome = { kind: 'done' } | { kind: 'error'; text: string } | null;

/**
 * The way back in when the operator PIN is forgotten, lost or damaged: the password of the
 * account this machine is registered to, which the launcher checks with the server, sets a
 * new PIN. A guest, without that password, gets nowhere.
 */
export function PinResetForm({ onReplaced }: { onReplaced?: () => void }) {
  const { t } = useTranslation();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [pin, setPin] = useState('');
  const [repeat, setRepeat] = useState('');
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<Outcome>(null);

  const submit = async () => {
    if (!isValidPin(pin)) return setOutcome({ kind: 'error', text: t('kiosk_lock.format') });
    if (pin !== repeat) return setOutcome({ kind: 'error', text: t('kiosk_lock.mismatch') });
    setBusy(true);
    try {
      await invoke(cmd.reset_operator_pin, { email: email.trim(), password, pin });
      setOutcome({ kind: 'done' });
      setPassword('');
      setPin('');
      setRepeat('');
      onReplaced?.();
    } catch (e) {
      setOutcome({ kind: 'error', text: pinErrorText(errorText(e), t) });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="page-stack" data-testid="pin-reset">
      <p className="field-hint">{t('pin_reset.description')}</p>
      <TextField id="pin-reset-email" type="email" label={t('pin_reset.email')} value={email} onChange={setEmail} />
      <TextField
        id="pin-reset-password"
        type="password"
        label={t('pin_reset.password')}
        value={password}
        onChange={setPassword}
      />
      <PinField id="pin-reset-new" label={t('kiosk_lock.new_pin')} value={pin} onChange={setPin} />
      <PinField id="pin-reset-repeat" label={t('kiosk_lock.repeat_pin')} value={repeat} onChange={setRepeat} />
      <FormError message={outcome?.kind === 'error' ? outcome.text : null} />
      {outcome?.kind === 'done' && (
        <p className="field-hint" role="status">
          {t('pin_reset.done')}
        </p>
      )}
      <div className="field-value">
        <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void submit()}>
          {t('pin_reset.submit')}
        </button>
      </div>
    </div>
  );
}
