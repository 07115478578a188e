// The page's quiver object while the program is still on its way: the page
// defines it at once, but the program (quiver.wasm) comes later, so a caller
// that polls it from the page's first moment (a test, an embedding page) must
// get "not yet" answers, never an exception. The program's download is held
// back here until those answers are seen. Prints one line per check and
// "N passed, N failed"; exits non-zero on a failure.
//
//   node page-api.mjs SITE_FOLDER
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';

const site = resolve(process.argv[2] || '');
let passed = 0, failed = 0;
const check = (ok, what, why) => {
  if (ok) passed++; else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok ? '' : ': ' + why}`);
};
const findOnPath = (n) => (process.env.PATH || '').split(delimiter).map((d) => join(d, n)).find((p) => existsSync(p));

const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site],
                     { stdio: ['ignore', 'pipe', 'ignore'] });
const profile = mkdtempSync(join(tmpdir(), 'quiver-web-api-'));
let browser = null;
try {
  const port = await new Promise((res, rej) => {
    let out = '';
    server.stdout.on('data', (d) => { out += d; const m = out.match(/port (\d+)/); if (m) res(+m[1]); });
    server.on('exit', () => rej(new Error('the web server did not start')));
  });
  const args = ['--window-size=640,360', '--disable-3d-apis'];
  if (process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: findOnPath('chromium'), headless: true, userDataDir: profile, args,
                                     defaultViewport: { width: 640, height: 360 } });
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // The program's file waits until it is let go.
  let letGo;
  const held = new Promise((res) => { letGo = res; });
  let asked = false;
  await page.setRequestInterception(true);
  page.on('request', (r) => {
    if (r.url().endsWith('/quiver.wasm')) {
      asked = true;
      held.then(() => r.continue());
    } else {
      r.continue();
    }
  });
  await page.goto(`http://127.0.0.1:${port}/index.html`);
  await page.waitForFunction(() => !!window.quiver, { timeout: 30000 });
  const early = await page.evaluate(() => {
    const q = window.quiver;
    const call = (f) => { try { return { value: f() }; } catch (e) { return { error: String(e) }; } };
    return { dump: call(() => q.dump()), locate: call(() => q.locate('Canvas')), persisting: call(() => q.persisting()),
             status: call(() => q.status()) };
  });
  check(asked, 'the page asks for the program', 'no request for quiver.wasm was seen');
  check(early.dump.value === 'null', 'quiver.dump() before the program is there is "null"', JSON.stringify(early.dump));
  check(early.locate.value === null, 'quiver.locate() before the program is there is null', JSON.stringify(early.locate));
  check(early.status.value === null, 'quiver.status() before the program is there is null', JSON.stringify(early.status));
  check(early.persisting.value === false, 'quiver.persisting() before the program is there is false',
        JSON.stringify(early.persisting));
  letGo();
  // Then the game starts and the same calls answer for it.
  await page.waitForFunction(() => window.quiver.dump() !== 'null', { timeout: 60000 });
  const d = JSON.parse(await page.evaluate(() => window.quiver.dump()));
  check(Number.isInteger(d.frame) && Array.isArray(d.objects), 'quiver.dump() once the game runs is its state dump',
        `frame ${d.frame}`);
  check(errors.length === 0, 'no error in the page', errors.join('; '));
} catch (e) {
  check(false, 'the test ran to its end', e.stack || e);
} finally {
  if (browser) await browser.close();
  server.kill();
  rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
