// The Trackers page against the simulated SteamVR laid out as the machine's own SteamVR copy
// (sim/steamvr/install.sh). The test scripts the scene file; the launcher starts and watches
// the simulated processes itself.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { promisify } from 'node:util';
import { startDisplay } from './lib/display.js';
import { ARTIFACTS_DIR } from './lib/paths.js';
import { expectPath, signInAsOwner, suiteScenarios } from './lib/scenario.js';
import { simulatedSteamVr } from './lib/steamvr.js';


// Only this suite's simulated processes are seen by the tasklist stand-in; vrserver comes up
// 1.5 s after vrstartup so that the start-up steps can be watched.
process.env.QUORIX_SIM_TASK_SCOPE = `trackers-e2e-${process.pid}`;
process.env.QUORIX_SIM_VRSERVER_DELAY_MS = '1500';
// The UI of this suite holds trigger + grip for 8 s instead of 10 s to start a calibration.
process.env.VITE_CALIBRATION_HOLD_MS = '8000';

const scenario = suiteScenarios();

const base = (index, serial, position) => ({ index, class: 4, serial, model: 'Valve SR Imp', position });
const tracker = (index, serial, extra = {}) => ({
  index,
  class: 3,
  serial,
  model: 'VIVE Tracker 3.0',
  position: [0, 1, 0],
  battery: 0.5,
  charging: false,
  provides_battery: true,
  ...extra,
});

const ROOM = {
  chaperone_calibration: 1,
  devices: [
    base(1, 'LHB-0001', [-2, 2.2, -2]),
    base(2, 'LHB-0002', [2, 2.2, 2]),
    tracker(3, 'LHR-0003', { orbit: { radius: 0.5, period: 4 } }),
    tracker(4, 'LHR-0004', { position: [1, 0.5, 0], battery: 0.1 }),
  ],
  dongles: [
    { serial: 'DNG-0001', connectedSerial: 'LHR-0003' },
    { serial: 'DNG-0002', connectedSerial: '' },
  ],
};

/** The machine's SteamVR copy: layout, scene, settings store and its simulated processes. */
const steamVr = (host) => simulatedSteamVr(path.dirname(path.dirname(host.gamesDir)));

// Button masks of the simulated runtime: trigger and grip.
const TRIGGER_AND_GRIP = 2 ** 33 + 2 ** 2;

/** The Trackers page in a language, reached through the navigation rail. */
async function openTrackers({ page, url }, lng) {
  await page.goto(url(lng));
  await page.getByRole('link', { name: 'Vive Trackers' }).click();
  await expectPath(page, '/trackers');
  return page.locator('.trackers');
}

const card = (view, serial) => view.locator(`.tracker-card[data-serial="${serial}"]`);

/** Waits until `read` gives a value `accept` takes, and returns it. */
async function until(read, accept, what, timeout = 15_000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await read();
    if (accept(last)) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`${what}: last seen ${JSON.stringify(last)}`);
}

/**
 * The page fits its window at the default 1280x800 and at 1920x1080: nothing scrolls sideways,
 * every control of the mouse card stays inside it, serial numbers keep to one line and every
 * status dot keeps its size. The tracker choice names roles, never SteamVR's keys.
 */
async function expectFits(page, view) {
  for (const [width, height] of [[1280, 800], [1920, 1080]]) {
    await page.setViewportSize({ width, height });
    const found = await view.evaluate((root) => {
      const box = (e) => e.getBoundingClientRect();
      const scroller = document.scrollingElement;
      const mouseCard = root.querySelector('.trackers-card[aria-label="Mouse control"]');
      const outside = [...mouseCard.querySelectorAll('select, button, label')]
        .filter((e) => box(e).right > box(mouseCard).right + 0.5 || box(e).left < box(mouseCard).left - 0.5)
        .map((e) => e.textContent.trim().slice(0, 40));
      const wrapped = [...root.querySelectorAll('.tracker-serial')].filter((e) => box(e).height > parseFloat(getComputedStyle(e).lineHeight) * 1.5);
      const squeezed = [...root.querySelectorAll('.dot')].filter((e) => box(e).width < 8 || box(e).height < 8);
      const options = [...mouseCard.querySelectorAll('option')].map((o) => o.textContent);
      return {
        sideways: scroller.scrollWidth - scroller.clientWidth,
        outside,
        wrapped: wrapped.length,
        squeezed: squeezed.length,
        keys: options.filter((o) => o.includes('TrackerRole_')),
      };
    });
    assert.deepEqual(found, { sideways: 0, outside: [], wrapped: 0, squeezed: 0, keys: [] }, `at ${width}x${height}`);
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

describe('trackers page', () => {
  test('starts SteamVR, shows live trackers, saves a role, pairs, and survives SteamVR quitting', async () => {
    await scenario('trackers', async (env) => {
      const { page, host, shot } = env;
      const vr = steamVr(host);
      try {
        await vr.install(ROOM);
        await signInAsOwner(env);

        let view = await openTrackers(env, 'fr');
        await view.getByText('Le runtime VR doit être démarré pour utiliser les trackers').waitFor();
        await shot('trackers-not-running-fr.png');
        view = await openTrackers(env, 'en');
        await view.getByText('VR runtime must be started to use trackers').waitFor();
        await shot('trackers-not-running-en.png');

        // Start from the page: the four steps, the current one following the back end's events.
        await view.getByRole('button', { name: 'Start SteamVR' }).click();
        for (const step of ['Checking', 'Launching', 'Starting vrserver', 'Ready']) {
          await view.locator('.startup-step', { hasText: step }).waitFor();
        }
        await view.locator('.startup-step[aria-current="step"]', { hasText: 'Starting vrserver' }).waitFor();
        await view.getByText(/Démarrage de vrserver… \(\d+s\)/).waitFor();
        await page.locator('.trackers-header').getByText('SteamVR running').waitFor();

        // Base stations and trackers appear; the orbiting one moves.
        await view.getByRole('heading', { name: 'Base stations (2/2)' }).waitFor();
        await view.getByRole('heading', { name: 'Trackers (2)' }).waitFor();
        const position = card(view, 'LHR-0003').getByTestId('position');
        const first = await position.innerText();
        await until(() => position.innerText(), (p) => p !== first, 'the orbiting tracker moves');
        assert.match(await card(view, 'LHR-0004').innerText(), /Tracking[\s\S]*1\.000, 0\.500, 0\.000/);
        assert.match(await card(view, 'LHR-0004').locator('.battery').innerText(), /~40min/);

        // A role chosen on the page lands in SteamVR's settings.
        await card(view, 'LHR-0004').getByRole('combobox').selectOption({ label: 'Left foot' });
        await card(view, 'LHR-0004').getByText('Role updated').waitFor();
        await until(
          async () => (await vr.settings()).trackers?.['/devices/htc/vive_trackerLHR-0004'],
          (role) => role === 'TrackerRole_LeftFoot',
          'the role in steamvr.vrsettings',
        );
        await shot('trackers-running-en.png');
        await expectFits(page, view);

        // Direct pairing: the free receiver is put in pairing mode, the new tracker is announced.
        await view.getByRole('button', { name: 'Pair a tracker' }).click();
        let dialog = page.getByRole('dialog', { name: 'Pairing a tracker' });
        await dialog.getByText('Pairing mode on — no click in SteamVR.').waitFor();
        await dialog.getByText('Receiver: DNG-0002 · window ~2 min').waitFor();
        await shot('trackers-pairing-en.png');
        // The tracker's button is held: it pairs and shows up in SteamVR.
        await vr.scene({ ...ROOM, devices: [...ROOM.devices, tracker(5, 'LHR-0005')] });
        await dialog.getByText('Tracker paired! (LHR-0005)').waitFor();
        assert.ok(await dialog.isVisible(), 'the dialog stays open');
        // The role written live into the running SteamVR asks for a restart.
        await dialog.getByText('SteamVR must restart to enable the new tracker’s inputs.').waitFor();
        await dialog.getByRole('button', { name: 'Later' }).click();
        await dialog.waitFor({ state: 'hidden' });

        view = await openTrackers(env, 'fr');
        dialog = page.getByRole('dialog', { name: "Appairage d'un tracker" });
        await view.getByRole('heading', { name: 'Trackers (3)' }).waitFor();
        await view.getByRole('heading', { name: 'Bases (2/2)' }).waitFor();
        await shot('trackers-running-fr.png');

        // No free receiver: the back end's text and SteamVR's own window instead.
        await vr.scene({ ...ROOM, dongles: [] });
        await view.getByRole('button', { name: 'Appairer un tracker' }).click();
        await dialog.getByText('Aucun récepteur (dongle) détecté. Branchez un dongle USB SteamVR et réessayez.').waitFor();
        await dialog.getByRole('button', { name: "Ouvrir l'écran SteamVR à la place" }).click();
        await dialog.getByText('Appairez depuis la fenêtre SteamVR affichée.').waitFor();
        await dialog.getByText(/Dans SteamVR : menu ☰ → Appareils → Appairer un contrôleur\./).waitFor();
        await shot('trackers-pairing-steamvr-fr.png');
        await dialog.getByRole('button', { name: 'Plus tard' }).click();
        await dialog.waitFor({ state: 'hidden' });

        // SteamVR quits while its server stays up and refuses connections: the cards give way
        // to the error; "Réessayer" while it still refuses shows the error again; once SteamVR
        // answers again the trackers come back.
        const strip = page.getByTestId('tracker-strip');
        await strip.getByText('LHR-0003').waitFor();
        await vr.scene({ ...ROOM, quit: 1, init_error: 108 });
        await view.getByText('Impossible de se connecter à SteamVR').waitFor();
        assert.equal(await view.locator('.tracker-card').count(), 0);
        // Nothing stays live in the bottom strip either.
        await strip.waitFor({ state: 'detached' });
        await view.getByText('OpenVR init failed (code 108). SteamVR est-il lancé ?').waitFor();
        await view.getByRole('button', { name: 'Réessayer' }).click();
        await view.getByText('OpenVR init failed (code 108). SteamVR est-il lancé ?').waitFor();
        await vr.scene(ROOM);
        await card(view, 'LHR-0003').waitFor();

        // The server itself goes: the error, then the start panel, and a start from the page.
        await strip.getByText('LHR-0003').waitFor();
        await vr.kill('vrserver.exe');
        await view.getByText('Impossible de se connecter à SteamVR').waitFor();
        await strip.waitFor({ state: 'detached' });
        await view.getByText('Le runtime VR doit être démarré pour utiliser les trackers').waitFor();
        await view.getByRole('button', { name: 'Démarrer SteamVR' }).click();
        await card(view, 'LHR-0003').waitFor();
      } finally {
        await vr.kill();
      }
    });
  });

  test('keeps up with 16 trackers streaming', async () => {
    await scenario('trackers-16', async (env) => {
      const { page, context, host } = env;
      const vr = steamVr(host);
      const orbiting = Array.from({ length: 16 }, (_, i) =>
        tracker(3 + i, `LHR-1${String(i).padStart(3, '0')}`, { position: [i / 4 - 2, 1, 0], orbit: { radius: 0.3, period: 2 + i / 8 } }),
      );
      try {
        await vr.install({ chaperone_calibration: 1, devices: [base(1, 'LHB-0001', [-2, 2.2, -2]), ...orbiting] });
        // Counts the tracker events the page receives and the time its handler spends on them.
        await context.addInitScript(() => {
          const stats = { updates: 0, handlerMs: 0 };
          Object.defineProperty(window, 'trackerStats', { value: stats });
          const Base = window.EventSource;
          window.EventSource = class extends Base {
            set onmessage(handler) {
              super.onmessage = (message) => {
                const started = performance.now();
                handler.call(this, message);
                if (String(message.data).includes('"trackers_update"')) {
                  stats.updates++;
                  stats.handlerMs += performance.now() - started;
                }
              };
            }
          };
        });
        await signInAsOwner(env);
        const view = await openTrackers(env, 'en');
        await view.getByRole('button', { name: 'Start SteamVR' }).click();
        await view.getByRole('heading', { name: 'Trackers (16)' }).waitFor();

        // Every change of the tracker grid is stamped with the animation frame it lands in.
        await page.evaluate(() => {
          const seen = { batches: 0, sameFrame: 0, last: null };
          Object.defineProperty(window, 'gridChanges', { value: seen });
          new MutationObserver(() => {
            const frame = document.timeline.currentTime;
            seen.batches++;
            if (frame === seen.last) seen.sameFrame++;
            seen.last = frame;
          }).observe(document.querySelector('.tracker-grid'), { subtree: true, childList: true, characterData: true, attributes: true });
        });
        const cdp = await context.newCDPSession(page);
        await cdp.send('Performance.enable');
        const metric = async (name) => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
        const stats = () => page.evaluate(() => ({ ...window.trackerStats }));
        const names = ['TaskDuration', 'ScriptDuration', 'LayoutDuration', 'RecalcStyleDuration'];
        const sample = async () => Object.fromEntries(await Promise.all(names.map(async (n) => [n, await metric(n)])));
        const [m0, s0] = [await sample(), await stats()];
        const frames = await page.evaluate(
          () =>
            new Promise((resolve) => {
              let count = 0;
              const start = performance.now();
              const tick = (now) => {
                count++;
                if (now - start < 3000) requestAnimationFrame(tick);
                else resolve({ count, seconds: (now - start) / 1000 });
              };
              requestAnimationFrame(tick);
            }),
        );
        const [m1, s1] = [await sample(), await stats()];
        const updates = s1.updates - s0.updates;
        const perUpdate = (name) => Number((((m1[name] - m0[name]) * 1000) / updates).toFixed(3));
        const figures = {
          trackers: 16,
          seconds: Number(frames.seconds.toFixed(2)),
          frames_per_second: Number((frames.count / frames.seconds).toFixed(1)),
          updates_per_second: Number((updates / frames.seconds).toFixed(1)),
          main_thread_ms_per_update: perUpdate('TaskDuration'),
          script_ms_per_update: perUpdate('ScriptDuration'),
          layout_ms_per_update: perUpdate('LayoutDuration'),
          style_ms_per_update: perUpdate('RecalcStyleDuration'),
          event_handler_ms_per_update: Number(((s1.handlerMs - s0.handlerMs) / updates).toFixed(3)),
          grid_redraws_per_second: Number(((await page.evaluate(() => window.gridChanges.batches)) / frames.seconds).toFixed(1)),
        };
        console.log('trackers page with 16 trackers:', JSON.stringify(figures));
        await fs.writeFile(path.join(ARTIFACTS_DIR, 'trackers-16-measure.json'), `${JSON.stringify(figures, null, 2)}\n`);
        assert.ok(updates >= 30, `the stream is live (${updates} updates)`);
        // The grid is redrawn while trackers move, once per frame: a second change within a
        // frame comes only from something else than the stream (the role list arriving).
        const changes = await page.evaluate(() => ({ ...window.gridChanges }));
        assert.ok(changes.batches >= 10, `the grid follows the trackers (${changes.batches} redraws)`);
        assert.ok(changes.sameFrame <= Math.max(2, changes.batches / 20), `${changes.sameFrame} redraws within one frame, of ${changes.batches}`);
      } finally {
        await vr.kill();
      }
    });
  });

  test('holding trigger and grip opens the calibration, releasing before the end cancels it', async () => {
    await scenario('trackers-hold', async (env) => {
      const { page, host } = env;
      const vr = steamVr(host);
      const room = (pressed) => ({ chaperone_calibration: 1, devices: [tracker(3, 'LHR-0003', { pressed })] });
      try {
        await vr.install(room(0));
        await signInAsOwner(env);
        const view = await openTrackers(env, 'en');
        await view.getByRole('button', { name: 'Start SteamVR' }).click();
        await card(view, 'LHR-0003').waitFor();
        await page.getByRole('link', { name: 'My Library' }).click();
        await expectPath(page, '/');

        // Released when one second is left: nothing happens, even after the full hold.
        await vr.scene(room(TRIGGER_AND_GRIP));
        const countdown = (s) => page.getByText(`Calibration in ${s}s — release to cancel`);
        await countdown(8).waitFor();
        // Watched on every frame: the last second lasts 0.8 s here.
        await page.waitForFunction(() => document.body.innerText.includes('Calibration in 1s'), null, { polling: 'raf' });
        await vr.scene(room(0));
        await countdown(1).waitFor({ state: 'hidden' });
        assert.equal(new URL(page.url()).pathname, '/');
        await new Promise((r) => setTimeout(r, 3000));
        assert.equal(new URL(page.url()).pathname, '/');

        // Held to the end: the calibration is requested on the Trackers page.
        await vr.scene(room(TRIGGER_AND_GRIP));
        await countdown(8).waitFor();
        await expectPath(page, '/trackers');
        await page.getByRole('dialog', { name: 'Screen calibration' }).getByText('Screen calibration — Step 1/3').waitFor();
      } finally {
        await vr.kill();
      }
    });
  });

  test('a three-point calibration from scripted poses hands the system pointer to the tracker', async () => {
    // The launcher's host runs on an X display of its own: its monitor is the 1920x1080 screen
    // and the pointer it moves is that display's.
    const { proc: xvfb, display } = await startDisplay();
    const saved = process.env.DISPLAY;
    process.env.DISPLAY = display;
    const pointer = async () => {
      const { stdout } = await promisify(execFile)('xdotool', ['getmouselocation', '--shell'], { env: { ...process.env, DISPLAY: display } });
      return Object.fromEntries(stdout.trim().split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
    };
    try {
      await scenario('trackers-calibration', async (env) => {
        const { page, host, shot } = env;
        const vr = steamVr(host);
        // Lying flat on the wall z = -2, face out; the three targets are a metre apart, so the
        // picture is 2 m wide and its centre line is at y = 1.
        const at = (position, pressed = 0) => ({ chaperone_calibration: 1, devices: [tracker(3, 'LHR-0003', { position, pressed })] });
        try {
          await vr.install(at([-0.5, 1, -2]));
          await signInAsOwner(env);
          const view = await openTrackers(env, 'fr');
          await view.getByRole('button', { name: 'Démarrer SteamVR' }).click();
          await card(view, 'LHR-0003').waitFor();
          await view.getByText('Non calibré').waitFor();

          await view.getByRole('button', { name: 'Calibrer maintenant' }).click();
          const dialog = page.getByRole('dialog', { name: "Calibration de l'écran" });
          await dialog.getByText("Calibration de l'écran — Étape 1/3").waitFor();
          await shot('trackers-calibration-fr.png');
          await dialog.getByRole('button', { name: 'Enregistrer ce point et passer au suivant' }).click();
          await dialog.getByText("Calibration de l'écran — Étape 2/3").waitFor();
          // The second point is recorded by the tracker's own button.
          await vr.scene(at([0, 1, -2], TRIGGER_AND_GRIP));
          await dialog.getByText("Calibration de l'écran — Étape 3/3").waitFor();
          await vr.scene(at([0.5, 1, -2]));
          await dialog.getByRole('button', { name: 'Enregistrer et terminer' }).click();
          await dialog.getByText('Calibration enregistrée — testez-la maintenant').waitFor();
          await shot('trackers-calibration-check-fr.png');
          await dialog.getByRole('button', { name: 'Valider la calibration' }).click();

          const mouseCard = view.getByRole('region', { name: 'Contrôle souris' });
          await mouseCard.getByText('Le tracker contrôle le curseur en temps réel.').waitFor();
          await view.getByText('Calibré', { exact: true }).waitFor();
          // Pointing out of the tracker's face: the -Z axis, three steps from +Y.
          for (const label of ['-Y', '+Z', '-Z']) {
            await mouseCard.getByRole('button', { name: "Changer d'axe" }).click();
            await mouseCard.getByText(`Axe de pointage : ${label}`).waitFor();
          }
          // Two metres in front of the wall, aiming 0.75 m right of its left edge and 0.2 m
          // above its centre line: 1920 * 1.25 / 2 = 1200, 1080 * (0.5625 - 0.2) / 1.125 = 348.
          await vr.scene(at([0.25, 1.2, 0]));
          const seen = await until(pointer, (p) => Math.abs(p.X - 1200) <= 2 && Math.abs(p.Y - 348) <= 2, 'the X11 pointer on the aimed point');
          assert.ok(seen);
          await shot('trackers-mouse-control-fr.png');
        } finally {
          await vr.kill();
        }
      });
    } finally {
      if (saved === undefined) delete process.env.DISPLAY;
      else process.env.DISPLAY = saved;
      xvfb.kill();
    }
  });
});
