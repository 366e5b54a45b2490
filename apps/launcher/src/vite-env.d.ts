/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_API_ORIGIN: string;
  /** Where the Software page downloads its packages from, when not from the vendors. */
  readonly VITE_SOFTWARE_DOWNLOAD_BASE?: string;
  readonly VITE_CALIBRATION_HOLD_MS?: string;
}
