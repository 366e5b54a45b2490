import { QueryClient } from '@tanstack/react-query';

const FIVE_MINUTES = 5 * 60 * 1000;

/** The page's one request cache, also used by the session code that runs outside components. */
export const queryClient = new QueryClient({
  defaultOptions: {
    queries: { retry: 1, staleTime: FIVE_MINUTES, refetchOnWindowFocus: false, refetchOnReconnect: false },
  },
});
