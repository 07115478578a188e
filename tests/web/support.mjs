// What the browser test and the web tools share: the site served on
// 127.0.0.1 by Python's own server (stopped by its process id), Debian's
// Chromium found on the PATH, and the page's state dump.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    const p = join(dir, name);
    if (dir && existsSync(p)) return p;
  }
  return null;
}

// python3's server on a port the system picks: { pid, base, stop() }.
export async function startServer(site) {
  const child = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  const port = await new Promise((res, rej) => {
    let out = '';
    const timer = setTimeout(() => rej(new Error('the server did not start: ' + out)), 10000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/port (\d+)/);
      if (m) {
        clearTimeout(timer);
        res(+m[1]);
      }
    });
    child.on('exit', (code) => rej(new Error('the server ended (' + code + '): ' + out)));
  });
  child.stdout.resume();
  child.stderr.resume();
  return {
    pid: child.pid, base: `http://127.0.0.1:${port}/`,
    stop() { try { process.kill(child.pid); } catch {} },
  };
}

// Chromium's switches for the page: no GPU here, so SDL draws with its
// software renderer onto a 2D canvas; sound only after a gesture, as a
// browser does for a page the player has not touched yet.
export function chromiumArgs(width, height) {
  const args = [`--window-size=${width},${height}`, '--disable-3d-apis', '--autoplay-policy=user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

export async function dump(page) { return JSON.parse(await page.evaluate(() => window.quiver.dump())); }

// Polls the dump until `test` holds; throws after `ms`.
export async function waitFor(page, what, test, ms = 20000) {
  const end = Date.now() + ms;
  let d = null;
  while (Date.now() < end) {
    d = await dump(page);
    if (d && test(d)) return d;
    await sleep(100);
  }
  throw new Error(`waited ${ms / 1000} s for ${what}; last frame ${d && d.frame}, scene ${d && d.scene}`);
}

// Opens the page at `query` (after `prepare(page)`, when given) and waits for
// the game to start.
export async function openPage(browser, base, query = '', prepare = null) {
  const page = await browser.newPage();
  // In front: a page the browser counts as hidden gets no animation frames (and pauses the game).
  await page.bringToFront();
  if (prepare) await prepare(page);
  await page.goto(base + 'index.html' + query);
  await page.waitForFunction(() => window.quiver && window.quiver.dump() !== 'null', { timeout: 60000, polling: 100 });
  return page;
}

// Waits for a run with --frames to end (quiver.status() no longer null) and
// gives its exit status.
export async function runEnd(page, ms = 120000) {
  await page.waitForFunction(() => window.quiver.status() !== null, { timeout: ms, polling: 200 });
  return page.evaluate(() => window.quiver.status());
}

// Copies the page's /data (the saved state's IndexedDB mount) to the storage now.
export async function storeData(page) {
  await page.evaluate(() => new Promise((res, rej) => FS.syncfs(false, (e) => (e ? rej(new Error(String(e))) : res()))));
}

// Every difference between two state dumps (or any JSON values): a number by
// how much (`by`), anything else as such; `where` names the place, objects by
// their path and id, other list items by their place.
export function differences(a, b) {
  const out = [];
  const name = (o, i) => (o && typeof o === 'object' && 'path' in o && 'id' in o ? `${o.path}#${o.id}` : String(i));
  (function walk(x, y, where) {
    if (typeof x === 'number' && typeof y === 'number') {
      if (x !== y) out.push({ where, by: Math.abs(x - y), a: x, b: y });
    } else if (Array.isArray(x) && Array.isArray(y)) {
      if (x.length !== y.length) out.push({ where: where + '.length', a: x.length, b: y.length });
      for (let i = 0; i < Math.min(x.length, y.length); i++) {
        const n = name(x[i], i);
        walk(x[i], y[i], `${where}/${n === name(y[i], i) ? n : i}`);
      }
    } else if (x && y && typeof x === 'object' && typeof y === 'object' && !Array.isArray(x) && !Array.isArray(y)) {
      for (const k of new Set([...Object.keys(x), ...Object.keys(y)])) walk(x[k], y[k], `${where}/${k}`);
    } else if (JSON.stringify(x) !== JSON.stringify(y)) {
      out.push({ where, a: x, b: y });
    }
  })(a, b, '');
  return out;
}
