import { afterEach, describe, expect, it, vi } from 'vitest';
import { appVersion, createHeadlessTransport, matchesAccelerator, readHostReply } from './bridge';
import { installFakeShell } from './testing/fakeShell';
import { cmd, ev } from './commands';

const json = (status: number, body: string) => new Response(body, { status, headers: { 'Content-Type': 'application/json' } });

describe('headless host replies', () => {
  it.each<[string, Response, unknown]>([
    ['a JSON result', json(200, '{"launch_exe":"bin/game.exe"}'), { launch_exe: 'bin/game.exe' }],
    ['a JSON null', json(200, 'null'), null],
    ['an empty body', json(200, ''), null],
    ['a string', json(200, '"C:\\\\Games"'), 'C:\\Games'],
    ['raw bytes', new Response(new Uint8Array([0x89, 0x50, 0x4e, 0x47]), { status: 200, headers: { 'Content-Type': 'application/octet-stream' } }), new Uint8Array([0x89, 0x50, 0x4e, 0x47])],
  ])('resolves %s', async (_, res, result) => {
    await expect(readHostReply(res)).resolves.toEqual(result);
  });

  it.each<[string, Response, string]>([
    ['a command failure', json(422, '{"error":"Impossible de supprimer C:\\\\x : Accès refusé."}'), 'Impossible de supprimer C:\\x : Accès refusé.'],
    ['an unknown command', json(404, '{"error":"unknown command: get_machine"}'), 'unknown command: get_machine'],
    ['a wrong token', json(401, '{"error":"missing or wrong token"}'), 'missing or wrong token'],
    ['a body that is not JSON', new Response('Bad Gateway', { status: 502 }), 'Bad Gateway'],
    ['an empty failure', new Response('', { status: 500 }), 'HTTP 500'],
  ])('rejects %s with its text', async (_, res, text) => {
    await expect(readHostReply(res)).rejects.toBe(text);
  });
});

describe('headless transport', () => {
  it('posts the arguments with the token header', async () => {
    const doFetch = vi.fn(async (_url: RequestInfo | URL, _init?: RequestInit) => json(200, 'true'));
    const transport = createHeadlessTransport('t0ken', doFetch as typeof fetch);
    await expect(transport.invoke(cmd.check_folder_exists, { path: '%LOCALAPPDATA%\\Quorix' })).resolves.toBe(true);
    const [url, init] = doFetch.mock.calls[0]!;
    expect(url).toBe('/api/invoke/check_folder_exists');
    expect(init?.method).toBe('POST');
    expect(new Headers(init?.headers).get('x-quorix-token')).toBe('t0ken');
    expect(new Headers(init?.headers).get('content-type')).toBe('application/json');
    expect(JSON.parse(String(init?.body))).toEqual({ path: '%LOCALAPPDATA%\\Quorix' });
  });

  it('rejects with the network error text when the host is gone', async () => {
    const transport = createHeadlessTransport('t', (async () => {
      throw new TypeError('Failed to fetch');
    }) as typeof fetch);
    await expect(transport.invoke(cmd.get_hostname, {})).rejects.toBe('Failed to fetch');
  });

  it('delivers server-sent events by name with the payload member', () => {
    const opened: string[] = [];
    const source = { onmessage: null as ((m: MessageEvent) => void) | null, close: vi.fn() };
    const transport = createHeadlessTransport('a b', undefined, (url) => {
      opened.push(url);
      return source as unknown as EventSource;
    });
    const trackers = vi.fn();
    const installs = vi.fn();
    const offTrackers = transport.listen(ev.trackers_update, trackers);
    transport.listen(ev.install_event, installs);
    const send = (data: unknown) => source.onmessage!(new MessageEvent('message', { data: JSON.stringify(data) }));
    send({ event: ev.trackers_update, payload: [{ index: 1 }] });
    send({ event: ev.install_event, payload: { id: 'g', status: 'done', message: null } });
    source.onmessage!(new MessageEvent('message', { data: 'not json' }));
    offTrackers();
    send({ event: ev.trackers_update, payload: [] });
    expect(opened).toEqual(['/api/events?token=a%20b']);
    expect(trackers.mock.calls).toEqual([[{ event: ev.trackers_update, payload: [{ index: 1 }] }]]);
    expect(installs.mock.calls).toEqual([[{ event: ev.install_event, payload: { id: 'g', status: 'done', message: null } }]]);
  });
});

describe('page start inside the headless host', () => {
  afterEach(() => {
    window.sessionStorage.clear();
    window.history.replaceState(null, '', '/');
    vi.resetModules();
  });

  it('keeps the token for the tab and takes it out of the address', async () => {
    window.history.replaceState(null, '', '/login?lng=fr&token=s3cret#top');
    vi.resetModules();
    const bridge = await import('./bridge');
    expect(bridge.isInLauncher()).toBe(true);
    expect(window.location.pathname + window.location.search + window.location.hash).toBe('/login?lng=fr#top');
    expect(window.sessionStorage.getItem('quorix.headless-token')).toBe('s3cret');
  });

  it('is a plain browser without a token or a desktop shell', async () => {
    vi.resetModules();
    const bridge = await import('./bridge');
    expect(bridge.isInLauncher()).toBe(false);
    await expect(bridge.invokeTolerant(cmd.get_machine_id)).resolves.toBeNull();
    await expect(bridge.invoke(cmd.get_machine_id)).rejects.toMatch(/get_machine_id/);
  });
});

describe('page shortcuts', () => {
  const key = (k: string, mods: Partial<Record<'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey', boolean>> = {}) => ({
    key: k,
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    ...mods,
  });

  it.each<[string, ReturnType<typeof key>, boolean]>([
    ['CmdOrCtrl+Shift+C', key('C', { ctrlKey: true, shiftKey: true }), true],
    ['CmdOrCtrl+Shift+C', key('c', { metaKey: true, shiftKey: true }), true],
    ['CmdOrCtrl+Shift+C', key('C', { ctrlKey: true }), false],
    ['CmdOrCtrl+Shift+C', key('C', { ctrlKey: true, shiftKey: true, altKey: true }), false],
    ['Ctrl+Shift+K', key('K', { ctrlKey: true, shiftKey: true }), true],
    ['Ctrl+Shift+K', key('K', { metaKey: true, shiftKey: true }), false],
  ])('%s against %o: %s', (accelerator, event, matches) => {
    expect(matchesAccelerator(accelerator, event)).toBe(matches);
  });
});

describe('the launcher version', () => {
  afterEach(() => {
    delete window.quorix;
  });

  it.each<[string, Parameters<typeof installFakeShell>[0], string | null]>([
    ['the desktop shell tells it', { app: { version: async () => '2.0.0', relaunch: async () => undefined }, answers: { get_app_version: () => '9.9.9' } }, '2.0.0'],
    ['a host without the shell facility is asked', { answers: { get_app_version: () => '1.4.2' } }, '1.4.2'],
    ['a host that cannot tell gives none', { answers: {} }, null],
  ])('%s', async (_, shell, version) => {
    installFakeShell(shell);
    await expect(appVersion()).resolves.toBe(version);
  });
});
