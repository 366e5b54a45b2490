// The first page's weight and the texts of every page at first paint: what the browser
// downloads before the login page shows, and no translation key ever drawn in place of a
// text, from the login page through every signed-in page and a change of language.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { gzipSync } from 'node:zlib';
import { expectPath, suiteScenarios } from './lib/scenario.js';

const BUDGET = 120 * 1024;
const KEY = /^[a-z_]+(\.[a-z0-9_]+)+$/;

const scenario = suiteScenarios();

/** Records, from before the page's first script, every text or label that looks like a key. */
function watchForKeys(keyPattern) {
  const pattern = new RegExp(keyPattern);
  const seen = (window.__keysShown = []);
  const check = (text, where) => {
    const trimmed = (text ?? '').trim();
    if (pattern.test(trimmed)) seen.push(`${trimmed} (${where} on ${location.pathname})`);
  };
  const visit = (node) => {
    if (node.nodeType === Node.TEXT_NODE) check(node.textContent, 'text');
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    for (const name of ['placeholder', 'aria-label', 'title']) check(node.getAttribute(name), name);
    node.childNodes.forEach(visit);
  };
  new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === 'childList') record.addedNodes.forEach(visit);
      else if (record.type === 'characterData') visit(record.target);
      else check(record.target.getAttribute(record.attributeName), record.attributeName);
    }
  }).observe(document, {
    subtree: true,
    childList: true,
    characterData: true,
    attributes: true,
    attributeFilter: ['placeholder', 'aria-label', 'title'],
  });
}

/** The gzip size of the scripts the page fetched before its login heading showed. */
async function firstPageScripts(page, address) {
  const scripts = [];
  let shown = false;
  const onResponse = (response) => {
    if (!shown && response.request().resourceType() === 'script') scripts.push(response);
  };
  page.on('response', onResponse);
  await page.goto(address);
  await expectPath(page, '/login');
  await page.getByRole('heading', { name: 'Quorix' }).waitFor();
  shown = true;
  page.off('response', onResponse);
  const sizes = await Promise.all(scripts.map(async (r) => [new URL(r.url()).pathname, gzipSync(await r.body(), { level: 9 }).length]));
  return { files: sizes.map(([file]) => file), gzip: sizes.reduce((sum, [, size]) => sum + size, 0) };
}

describe('first page', () => {
  test('the login page loads at most 120 KiB of gzipped script, in each language', async () => {
    await scenario('first-page-budget', async ({ page, url }) => {
      for (const lng of ['fr', 'en']) {
        const { files, gzip } = await firstPageScripts(page, url(lng));
        assert.ok(files.some((file) => file.includes(`/${lng}.signIn-`)), `the ${lng} sign-in texts load: ${files}`);
        assert.ok(!files.some((file) => /\/(en|fr)-/.test(file)), `no signed-in page's texts load: ${files}`);
        assert.ok(gzip <= BUDGET, `the ${lng} login page loads ${(gzip / 1024).toFixed(1)} KiB of gzipped script (${files})`);
      }
    });
  });

  test('no page shows a translation key, from the login page to every signed-in page, in both languages', async () => {
    await scenario('first-page-keys', async ({ page, url, api }) => {
      await page.addInitScript(watchForKeys, KEY.source);
      const owner = api.demo.accounts.find((a) => a.role === 'owner');
      await page.goto(url('fr'));
      await expectPath(page, '/login');
      await page.getByRole('link', { name: "S'inscrire" }).click();
      await expectPath(page, '/register');
      await page.getByRole('link', { name: 'Se connecter' }).click();
      await page.getByLabel('Email', { exact: true }).fill(owner.email);
      await page.getByLabel('Mot de passe', { exact: true }).fill(owner.password);
      await page.getByRole('button', { name: 'Se connecter', exact: true }).click();
      await expectPath(page, '/');
      await page.getByRole('heading', { name: 'Ma Bibliothèque' }).waitFor();
      const visit = async (headings) => {
        for (const [to, heading] of headings) {
          await page.locator(`nav a[href="${to}"]`).first().click();
          await expectPath(page, to);
          await page.getByRole('heading', { name: heading, exact: true }).waitFor();
        }
      };
      await visit([['/trackers', 'Vive Trackers'], ['/software', 'Logiciels requis'], ['/organization', 'Organisation'], ['/settings', 'Paramètres']]);
      await page.getByLabel('Langue').selectOption('en');
      await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor();
      await visit([['/', 'My Library'], ['/trackers', 'Vive Trackers'], ['/software', 'Required Software'], ['/organization', 'Organization']]);
      assert.deepEqual(await page.evaluate(() => window.__keysShown), []);
    });
  });
});
