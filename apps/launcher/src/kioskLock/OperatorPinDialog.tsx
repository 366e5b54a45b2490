import { KeyRound } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { FormError } from '../components/FormError';
import { cancelOperatorPin, submitOperatorPin, useOperatorGate } from './operatorGate';
import { pinErrorText } from './pin';
import { PinField } from './PinField';
import { PinResetForm } from './PinResetForm';

/** The operator PIN prompt of kiosk mode, with the exit shortcut for staff. Mounted once by the layout. */
export function OperatorPinDialog() {
  const { t } = useTranslation();
  const { open, checking, error } = useOperatorGate();
  const [pin, setPin] = useState('');

  // Every prompt starts empty, and a refused PIN is cleared for the next try.
  useEffect(() => {
    if (!open || error) setPin('');
  }, [open, error]);

  const message = error === 'wrong' ? t('kiosk_lock.wrong_pin') : error ? pinErrorText(error, t) : null;
  return (
    <ConfirmDialog
      open={open}
      variant="default"
      icon={<KeyRound size={20} />}
      title={t('kiosk_lock.title')}
      description={t('kiosk_lock.prompt')}
      confirmLabel={t('kiosk_lock.confirm')}
      cancelLabel={t('kiosk_lock.cancel')}
      loading={checking}
      onConfirm={() => void submitOperatorPin(pin)}
      onCancel={cancelOperatorPin}
    >
      <PinField id="operator-pin" label={t('kiosk_lock.pin')} value={pin} onChange={setPin} />
      <FormError message={message} />
      <p className="field-hint">{t('kiosk_lock.exit_hint')}</p>
      <details>
        <summary>{t('pin_reset.open')}</summary>
        <PinResetForm />
      </details>
    </ConfirmDialog>
  );
}
