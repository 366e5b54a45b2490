import { KeyRound } from 'lucide-react';
import { useEffect, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText, invoke, invokeTolerant } from '../bridge';
import { cmd } from '../commands';
import { FormError } from '../components/FormError';
import { Section } from '../components/Section';
import { isValidPin, pinErrorText } from './pin';
import { PinField } from './PinField';
import { PinResetForm } from './PinResetForm';

type Outcome = { kind: 'saved' | 'removed' } | { kind: 'error'; text: string } | null;

/** Settings: the operator PIN that kiosk mode asks for before what a guest must not do. */
export function KioskLockSection() {
  const { t } = useTranslation();
  const [hasPin, setHasPin] = useState<boolean | null>(null);
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [repeat, setRepeat] = useState('');
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<Outcome>(null);

  useEffect(() => {
    let live = true;
    void invokeTolerant(cmd.has_operator_pin).then((answer) => live && setHasPin(answer === true));
    return () => {
      live = false;
    };
  }, []);

  const change = async (pin: string) => {
    setBusy(true);
    try {
      await invoke(cmd.set_operator_pin, { pin, currentPin: hasPin ? current : null });
      setHasPin(pin !== '');
      setOutcome({ kind: pin ? 'saved' : 'removed' });
      setCurrent('');
      setNext('');
      setRepeat('');
    } catch (e) {
      setOutcome({ kind: 'error', text: pinErrorText(errorText(e), t) });
    } finally {
      setBusy(false);
    }
  };

  const onSubmit = (e: FormEvent) => {
    e.preventDefault();
    if (!isValidPin(next)) setOutcome({ kind: 'error', text: t('kiosk_lock.format') });
    else if (next !== repeat) setOutcome({ kind: 'error', text: t('kiosk_lock.mismatch') });
    else void change(next);
  };

  return (
    <Section icon={<KeyRound size={16} />} title={t('kiosk_lock.section')}>
      <p className="field-hint">{t('kiosk_guard.protects')}</p>
      <p className="field-hint" data-testid="operator-pin-state">
        {hasPin === null ? '…' : hasPin ? t('kiosk_lock.status_set') : t('kiosk_lock.status_unset')}
      </p>
      <form className="page-stack" onSubmit={onSubmit}>
        {hasPin && <PinField id="pin-current" label={t('kiosk_lock.current_pin')} value={current} onChange={setCurrent} />}
        <PinField id="pin-new" label={t('kiosk_lock.new_pin')} value={next} onChange={setNext} />
        <PinField id="pin-repeat" label={t('kiosk_lock.repeat_pin')} value={repeat} onChange={setRepeat} />
        <FormError message={outcome?.kind === 'error' ? outcome.text : null} />
        {outcome && outcome.kind !== 'error' && (
          <p className="field-hint" role="status">
            {t(outcome.kind === 'saved' ? 'kiosk_lock.saved' : 'kiosk_lock.removed')}
          </p>
        )}
        <div className="field-value">
          <button type="submit" className="btn btn-primary" disabled={busy || hasPin === null}>
            {t('kiosk_lock.save')}
          </button>
          {hasPin && (
            <button type="button" className="btn btn-danger-outline" disabled={busy} onClick={() => void change('')}>
              {t('kiosk_lock.remove')}
            </button>
          )}
        </div>
      </form>
      {hasPin && (
        <details>
          <summary>{t('pin_reset.open')}</summary>
          <PinResetForm />
        </details>
      )}
    </Section>
  );
}
