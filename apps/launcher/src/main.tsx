import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BrowserRouter } from 'react-router-dom';
import { App } from './App';
// Takes the headless host's token out of the address before the router reads it.
import './bridge';
import { initI18n } from './i18n';
import { startupMachineCredentials } from './session/machine';
import './styles.css';

// Read while the texts load: the start-up sign-in restore needs it before the first screen.
void startupMachineCredentials();
void initI18n().then(() => {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <BrowserRouter>
        <App />
      </BrowserRouter>
    </StrictMode>,
  );
});
