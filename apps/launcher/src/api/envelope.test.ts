import { afterEach, describe, expect, it, vi } from 'vitest';
import { api } from './client';
import { unwrapEnvelope } from './envelope';

describe('response envelope', () => {
  it.each([
    ['{"success":true,"data":{"id":"o1"}}', { id: 'o1' }],
    ['{"success":true,"data":[]}', []],
    ['{"success":true,"data":null}', null],
    ['{"success":true,"data":0,"error":"ignored"}', 0],
  ])('%s gives its data', (body, data) => {
    expect(unwrapEnvelope(body)).toEqual(data);
  });

  it.each([
    ['{"success":true}', 'API error'],
    ['{"success":false,"data":1,"error":"Forbidden"}', 'Forbidden'],
    ['{"success":false}', 'API error'],
    ['{"success":false,"error":""}', 'API error'],
    ['{"success":"true","data":1}', 'API error'],
    ['{"data":1}', 'API error'],
    ['{"error":"Organization not found"}', 'Organization not found'],
    ['null', 'API error'],
    ['[1,2]', 'API error'],
  ])('%s fails with %j', (body, message) => {
    expect(() => unwrapEnvelope(body)).toThrow(new Error(message));
  });

  it('fails with the parser message on a body that is not JSON', () => {
    let parserMessage = '';
    try {
      JSON.parse('<html>');
    } catch (e) {
      parserMessage = (e as Error).message;
    }
    expect(() => unwrapEnvelope('<html>')).toThrow(parserMessage);
  });
});

describe('API client', () => {
  afterEach(() => vi.unstubAllGlobals());

  function stubFetch(status: number, body: string) {
    const fetchMock = vi.fn(async (_url: string, _init: RequestInit) => new Response(body, { status }));
    vi.stubGlobal('fetch', fetchMock);
    return fetchMock;
  }

  it('reads the envelope whatever the HTTP status', async () => {
    stubFetch(500, '{"success":true,"data":[]}');
    await expect(api.get('/api/games')).resolves.toEqual([]);
    stubFetch(200, '{"success":false,"error":"Not a member"}');
    await expect(api.get('/api/user/me')).rejects.toThrow('Not a member');
  });

  it.each([
    ['get', () => api.get('/api/user/me'), 'GET', undefined],
    ['post', () => api.post('/api/user/setup', { join_code: 'ABC123' }), 'POST', '{"join_code":"ABC123"}'],
    ['delete with a body', () => api.delete('/api/user/machines/current', { machine_id: 'm-1' }), 'DELETE', '{"machine_id":"m-1"}'],
    ['delete without a body', () => api.delete('/api/user/organization/members/7'), 'DELETE', undefined],
  ])('%s sends cookies and JSON to the API origin', async (_, call, method, body) => {
    const fetchMock = stubFetch(200, '{"success":true,"data":null}');
    await call();
    const [url, init] = fetchMock.mock.calls[0]!;
    expect(url.startsWith(`${import.meta.env.VITE_API_ORIGIN}/api/`)).toBe(true);
    expect(init.method).toBe(method);
    expect(init.credentials).toBe('include');
    expect(init.body).toBe(body);
    expect(new Headers(init.headers).get('content-type')).toBe(body ? 'application/json' : null);
  });
});
