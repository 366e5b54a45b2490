import { defineConfig } from 'vitest/config';
import { loadEnv } from 'vite';
import react from '@vitejs/plugin-react';

// The API server's origin is written into the built page (VITE_API_ORIGIN): the
// launcher's page is served by the desktop shell or the headless host, never by the API
// server, so there is no same-origin default to fall back on. scripts/place-ui.mjs
// places one build for another origin.
function requireApiOrigin(env: Record<string, string>): string {
  const raw = (env.VITE_API_ORIGIN ?? '').trim();
  if (!raw) {
    throw new Error('VITE_API_ORIGIN is not set: give the API server origin, e.g. VITE_API_ORIGIN=http://127.0.0.1:<port>');
  }
  const url = new URL(raw);
  if (url.pathname !== '/' || url.search || url.hash) {
    throw new Error(`VITE_API_ORIGIN must be an origin (scheme, host, port) without a path: ${raw}`);
  }
  return url.origin;
}

export default defineConfig(({ mode }) => {
  const env = loadEnv(mode, process.cwd(), 'VITE_');
  const testing = mode === 'test';
  const apiOrigin = testing ? 'http://api.quorix.test' : requireApiOrigin({ ...env, ...process.env } as Record<string, string>);
  return {
    plugins: [react()],
    define: testing ? {} : { 'import.meta.env.VITE_API_ORIGIN': JSON.stringify(apiOrigin) },
    // Both web views preload modules themselves: no polyfill in the first chunk.
    build: { target: 'es2022', sourcemap: false, modulePreload: { polyfill: false } },
    test: {
      environment: 'jsdom',
      include: ['src/**/*.test.{ts,tsx}'],
      env: { VITE_API_ORIGIN: apiOrigin },
      restoreMocks: true,
      // A page's first render loads its modules; on a busy machine that alone can pass 5 s.
      testTimeout: 15_000,
    },
  };
});
