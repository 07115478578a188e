// Screenshots of the page during a match, in a phone's shapes (touch on, a
// phone's pixel density) and a desktop's, to look at:
//
//   node screens.mjs OUT_FOLDER [SITE_FOLDER]     (default: build/web of this checkout)
//
// Writes phone-portrait.png, phone-landscape.png and desktop.png into
// OUT_FOLDER. The game plays itself (--autoplay) until a match runs.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { chromiumArgs, findOnPath, openPage, sleep, startServer, waitFor } from './support.mjs';

const here = dirname(fileURLToPath(import.meta.url));
if (!process.argv[2]) {
  console.error('usage: node screens.mjs OUT_FOLDER [SITE_FOLDER]');
  process.exit(2);
}
const out = resolve(process.argv[2]);
const site = resolve(process.argv[3] || join(here, '..', '..', 'build', 'web'));
mkdirSync(out, { recursive: true });

const shapes = [
  { name: 'phone-portrait', viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } },
  { name: 'phone-landscape', viewport: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true } },
  { name: 'desktop', viewport: { width: 1280, height: 720, deviceScaleFactor: 1 } },
];

const object = (d, path) => d.objects.find((o) => o.path === path);
const component = (o, type) => o && o.components.find((c) => c.type === type);
// A match under way with nothing over it (an enemy in sight is waited for).
const inMatch = (d) => d.scene === 'scene1' && d.timeScale === 1 && !d.timeHeld &&
  component(object(d, 'HUD'), 'Uimanager')?.isPlay === true &&
  !d.objects.some((o) => o.active && (o.path.endsWith('/AdCard') || o.path === 'Overlay/PausePanel' ||
                                      o.path === 'HUD/Hint'));

const server = await startServer(site);
const profile = mkdtempSync(join(tmpdir(), 'quiver-web-screens-'));
const browser = await puppeteer.launch({ executablePath: findOnPath('chromium'), headless: true, userDataDir: profile,
                                         args: chromiumArgs(1280, 900), defaultViewport: null });
let status = 0;
try {
  for (const { name, viewport } of shapes) {
    const p = await openPage(browser, server.base, `?--seed=3&--autoplay=1&--set=ads.videoSeconds=1&--data-dir=/tmp/${name}`,
                             (pg) => pg.setViewport(viewport));
    try {
      await waitFor(p, 'a match under way', (d) => inMatch(d) && d.objects.some((o) => o.path === 'EnemyArcher' && o.active), 90000);
      await sleep(300);
      const file = join(out, name + '.png');
      await p.screenshot({ path: file });
      const size = await p.evaluate(() => [innerWidth, innerHeight, devicePixelRatio, matchMedia('(pointer: coarse)').matches]);
      console.log(`${file}: ${size[0]}x${size[1]} CSS pixels at ${size[2]}x, coarse pointer ${size[3]}`);
    } catch (e) {
      console.log(`${name}: ${e.message}`);
      status = 1;
    }
    await p.close();
  }
} finally {
  await browser.close().catch(() => {});
  server.stop();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(status);
