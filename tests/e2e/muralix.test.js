// The Muralix content page from the operator's side: a machine with Muralix installed (the
// demo layout) and a simulated USB drive that the wmic stand-in reports. Imports, filters,
// the defaults and exports act on the machine's real library and on the drive's folder.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { headingOrderIssues, seriousViolations } from './lib/axe.js';
import { REPO_ROOT } from './lib/paths.js';
import { expectPath, signInAsOwner, suiteScenarios } from './lib/scenario.js';
import { tempDir } from './lib/stack.js';

const QUORIXCTL = path.join(process.env.QUORIX_BUILD_DIR ?? path.join(REPO_ROOT, 'build'), 'quorixctl');
const DEMO = path.join(REPO_ROOT, 'sim', 'muralix', 'demo.sh');

// The drive list must be in the environment before the machine's host starts.
const usbRoot = await tempDir('usb');
process.env.QUORIX_SIM_USB_DRIVES = path.join(usbRoot, 'drives');
after(() => fs.rm(usbRoot, { recursive: true, force: true }));

const scenario = suiteScenarios();

const sorted = async (folder) => (await fs.readdir(folder)).sort();

/** The grid's tiles by name, once each shows its decoded thumbnail. */
async function thumbnails(scope) {
  const tiles = scope.locator('.muralix-tile');
  await scope.page().waitForFunction(
    (root) =>
      [...root.querySelectorAll('.muralix-tile')].every((t) => {
        const img = t.querySelector('img');
        return img && img.complete && img.naturalWidth > 0;
      }),
    await scope.elementHandle(),
  );
  return (await tiles.locator('.muralix-tile-name').allInnerTexts()).sort();
}

const banner = (page, text) => page.locator('.muralix-banner').filter({ hasText: text }).waitFor();

describe('muralix content', () => {
  test('imports from a USB drive, manages a filter, restores the defaults and exports', async () => {
    await scenario('muralix', async (env) => {
      const { page, host, shot } = env;
      await promisify(execFile)(DEMO, [path.dirname(path.dirname(host.gamesDir)), usbRoot, QUORIXCTL], {
        env: { ...process.env, LOCALAPPDATA: path.dirname(path.dirname(host.gamesDir)) },
      });
      const library = path.join(host.gamesDir, 'Import');
      const drive = path.join(usbRoot, 'E:');

      await signInAsOwner(env);
      await page.getByRole('link', { name: 'Muralix Content' }).click();
      await expectPath(page, '/muralix');
      const grid = page.locator('.muralix-content');
      assert.deepEqual(await thumbnails(grid), ['brick-wall.png', 'city-wall.png', 'sunset.png']);
      assert.equal(await page.locator('.muralix-badge').count(), 3);
      await shot('muralix-backgrounds.png');

      // A sticker filter: created, then renamed inline.
      await page.getByRole('button', { name: 'Stickers', exact: true }).click();
      await page.locator('.muralix-filter', { hasText: 'animals' }).waitFor();
      await page.getByRole('button', { name: 'Create filter' }).click();
      await page.getByLabel('Filter name').fill('party');
      await page.getByRole('button', { name: 'Create', exact: true }).click();
      // A name the back end refuses: its reason shows inside the dialog, which stays open.
      await page.getByRole('button', { name: 'Create filter' }).click();
      const creating = page.getByRole('alertdialog', { name: 'New filter' });
      await creating.getByLabel('Filter name').fill('../evil');
      await creating.getByRole('button', { name: 'Create', exact: true }).click();
      await creating.getByRole('alert').waitFor();
      assert.notEqual((await creating.getByRole('alert').innerText()).trim(), '');
      await shot('muralix-filter-refused.png');
      await creating.getByRole('button', { name: 'Cancel' }).click();
      await creating.waitFor({ state: 'detached' });
      await page.getByRole('button', { name: 'Rename party' }).click();
      await page.getByLabel('Rename filter').fill('party time');
      await page.getByLabel('Rename filter').press('Enter');
      await page.locator('.muralix-filter', { hasText: 'party time' }).waitFor();
      assert.deepEqual(await sorted(path.join(library, 'stickers')), ['animals', 'heart.png', 'party time', 'star.png']);

      // Import from the drive into the selected filter: its images, never those of .Trashes.
      await page.locator('.muralix-filter', { hasText: 'party time' }).click();
      await page.getByText('This filter is empty', { exact: false }).waitFor();
      await page.getByRole('button', { name: 'Import from USB' }).first().click();
      const drawer = page.getByRole('dialog', { name: 'Import from USB' });
      await drawer.getByRole('button', { name: `DEMO-USB (${drive})` }).click();
      const usbGrid = drawer.locator('.muralix-drawer-images');
      assert.deepEqual(await thumbnails(usbGrid), ['party-01.png', 'party-02.png', 'party-03.png', 'planet.png', 'rocket.png']);
      await usbGrid.getByRole('button', { name: /party-01\.png/ }).click();
      await usbGrid.getByRole('button', { name: /rocket\.png/ }).click();
      await shot('muralix-import-drawer.png');
      await drawer.getByRole('button', { name: 'Import 2 into "party time"' }).click();
      await banner(page, '2 file(s) imported successfully.');
      assert.deepEqual(await thumbnails(grid), ['party-01.png', 'rocket.png']);
      assert.deepEqual(await sorted(path.join(library, 'stickers', 'party time')), ['party-01.png', 'rocket.png']);
      await shot('muralix-imported.png');

      // Delete a default background, then restore the defaults.
      await page.getByRole('button', { name: 'Backgrounds', exact: true }).click();
      await grid.getByRole('button', { name: /sunset\.png/ }).click();
      await page.getByRole('button', { name: 'Delete selection' }).click();
      // Both lose files: each asks first, naming them, and nothing goes before the answer.
      const deleting = page.getByRole('alertdialog', { name: 'Delete 1 image?' });
      assert.deepEqual(await deleting.getByRole('listitem').allInnerTexts(), ['sunset.png']);
      assert.deepEqual(await thumbnails(grid), ['brick-wall.png', 'city-wall.png', 'sunset.png']);
      await shot('muralix-delete-confirm.png');
      await deleting.getByRole('button', { name: 'Delete selection' }).click();
      await banner(page, '1 file(s) deleted.');
      assert.deepEqual(await thumbnails(grid), ['brick-wall.png', 'city-wall.png']);
      await page.getByRole('button', { name: 'Restore defaults' }).click();
      const restoring = page.getByRole('alertdialog', { name: 'Restore the defaults of "Backgrounds"?' });
      await restoring.getByText('Every image imported into "Backgrounds" will be deleted', { exact: false }).waitFor();
      await restoring.getByRole('button', { name: 'Restore defaults' }).click();
      await banner(page, 'Default content restored.');
      assert.deepEqual(await thumbnails(grid), ['brick-wall.png', 'city-wall.png', 'sunset.png']);

      // Export two backgrounds to the drive.
      await grid.getByRole('button', { name: /city-wall\.png/ }).click();
      await grid.getByRole('button', { name: /sunset\.png/ }).click();
      await page.getByRole('button', { name: 'Export to USB' }).click();
      const exportDrawer = page.getByRole('dialog', { name: 'Export to USB' });
      await exportDrawer.getByRole('button', { name: `DEMO-USB (${drive})` }).click();
      await shot('muralix-export-drawer.png');
      await exportDrawer.getByRole('button', { name: 'Export 2 file(s)' }).click();
      await banner(page, '2 file(s) copied to "Muralix Exports".');
      assert.deepEqual(await sorted(path.join(drive, 'Muralix Exports')), ['city-wall.png', 'sunset.png']);
      assert.deepEqual(
        await fs.readFile(path.join(drive, 'Muralix Exports', 'sunset.png')),
        await fs.readFile(path.join(library, 'backgrounds', 'sunset.png')),
      );
      await shot('muralix-exported.png');
    });
  });
  // The page, its two drawers with a drive chosen and images selected, in both languages.
  for (const [lng, words] of [
    ['en', { link: 'Muralix Content', import: 'Import from USB', export: 'Export to USB', close: 'Close' }],
    ['fr', { link: 'Contenu Muralix', import: 'Importer depuis USB', export: 'Exporter vers USB', close: 'Fermer' }],
  ]) {
    test(`the page and its drawers pass the accessibility check, in ${lng}`, async () => {
      await scenario(`muralix-a11y-${lng}`, async (env) => {
        const { page, host, url, shot } = env;
        await promisify(execFile)(DEMO, [path.dirname(path.dirname(host.gamesDir)), usbRoot, QUORIXCTL], {
          env: { ...process.env, LOCALAPPDATA: path.dirname(path.dirname(host.gamesDir)) },
        });
        const drive = path.join(usbRoot, 'E:');
        const expectAccessible = async (where) => {
          assert.deepEqual(await seriousViolations(page), [], `${where}: serious or critical accessibility violations`);
          assert.deepEqual(await headingOrderIssues(page), [], `${where}: headings out of order`);
        };

        await signInAsOwner(env);
        await page.goto(url(lng));
        await page.getByRole('link', { name: words.link }).click();
        await expectPath(page, '/muralix');
        const grid = page.locator('.muralix-content');
        await thumbnails(grid);
        await expectAccessible(`${lng}: Muralix page`);

        await page.getByRole('button', { name: words.import }).first().click();
        const importDrawer = page.getByRole('dialog', { name: words.import });
        await importDrawer.getByRole('button', { name: `DEMO-USB (${drive})` }).click();
        const usbGrid = importDrawer.locator('.muralix-drawer-images');
        await thumbnails(usbGrid);
        await usbGrid.getByRole('button', { name: /party-01\.png/ }).click();
        await expectAccessible(`${lng}: import drawer`);
        await shot(`muralix-a11y-import-${lng}.png`);
        await importDrawer.getByRole('button', { name: words.close }).click();
        await importDrawer.waitFor({ state: 'detached' });

        await grid.getByRole('button', { name: /sunset\.png/ }).click();
        await page.getByRole('button', { name: words.export }).click();
        const exportDrawer = page.getByRole('dialog', { name: words.export });
        await exportDrawer.getByRole('button', { name: `DEMO-USB (${drive})` }).click();
        await expectAccessible(`${lng}: export drawer`);
      });
    });
  }
});
