// Figures of the web build, and how far it agrees with the desktop build
// (scripts/web-bench runs it; docs/web.md keeps the table):
//  - the site's files, each raw and gzip-compressed;
//  - load to the first drawn frame (median of 5 fresh loads);
//  - the time of each frame's work inside the page (median and 99th
//    percentile over 600 frames of a running match, the game playing itself),
//    and the interval between frames;
//  - determinism: a match recorded in the page, replayed there twice, must give
//    the same dump; the same script replayed by the desktop program is compared
//    with it (first frame that differs, and by how much).
//
//   node web-bench.mjs SITE_FOLDER DESKTOP_QUIVER
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

const site = resolve(process.argv[2]);
const desktop = resolve(process.argv[3]);
const width = 1280, height = 720;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const findOnPath = (n) => (process.env.PATH || '').split(delimiter).map((d) => join(d, n)).find((p) => existsSync(p));
const pct = (xs, q) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(q * s.length))]; };

// --- the site's size
let raw = 0, packed = 0;
console.log('file            bytes     gzip');
for (const f of readdirSync(site).filter((f) => /\.(html|js|wasm|data)$/.test(f)).sort()) {
  const bytes = readFileSync(join(site, f));
  const gz = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  packed += gz;
  console.log(`${f.padEnd(14)} ${String(bytes.length).padStart(8)} ${String(gz).padStart(8)}`);
}
console.log(`${'whole site'.padEnd(14)} ${String(raw).padStart(8)} ${String(packed).padStart(8)}`);

const child = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site],
                    { stdio: ['ignore', 'pipe', 'ignore'] });
const port = await new Promise((res) => {
  let out = '';
  child.stdout.on('data', (d) => { out += d; const m = out.match(/port (\d+)/); if (m) res(+m[1]); });
});
const base = `http://127.0.0.1:${port}/index.html`;
const profile = mkdtempSync(join(tmpdir(), 'quiver-web-bench-'));
const args = [`--window-size=${width},${height}`, ...(process.env.QUIVER_WEB_GPU ? [] : ['--disable-3d-apis'])];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: findOnPath('chromium'), headless: true, userDataDir: profile,
                                         args, defaultViewport: { width, height } });
async function open(query) {
  const page = await browser.newPage();
  await page.goto(base + query);
  await page.waitForFunction(() => window.quiver && window.quiver.dump() !== 'null', { timeout: 30000 });
  return page;
}
const frameOf = async (page) => JSON.parse(await page.evaluate(() => window.quiver.dump())).frame;
async function untilFrame(page, n, ms = 120000) {
  const end = Date.now() + ms;
  while ((await frameOf(page)) < n) {
    if (Date.now() > end) throw new Error('the page did not reach frame ' + n);
    await sleep(100);
  }
}

try {
  // --- load to first frame, fresh storage each time
  const firsts = [];
  for (let i = 0; i < 5; i++) {
    const page = await open(`?--data-dir=/tmp/first${i}`);
    await page.waitForFunction(() => window.quiverFirstFrameMs > 0, { timeout: 30000 });
    firsts.push(await page.evaluate(() => window.quiverFirstFrameMs));
    await page.close();
  }
  console.log(`\nload to first frame: median ${pct(firsts, 0.5).toFixed(0)} ms (of ${firsts.map((x) => x.toFixed(0)).join(', ')})`);

  // --- frame times of a running match, measured around each main-loop turn
  {
    const page = await open('?--seed=3&--autoplay=1&--data-dir=/tmp/frames&--scene=scene1');
    await untilFrame(page, 300);  // the match under way
    const t = await page.evaluate(() => new Promise((res) => {
      const work = [], gaps = [];
      let started = 0, last = 0;
      Module.preMainLoop = () => { started = performance.now(); };
      Module.postMainLoop = () => {
        const now = performance.now();
        work.push(now - started);
        if (last) gaps.push(now - last);
        last = now;
        if (work.length >= 600) { Module.postMainLoop = Module.preMainLoop = undefined; res({ work, gaps }); }
      };
    }));
    console.log(`page frame work over 600 frames: median ${pct(t.work, 0.5).toFixed(2)} ms, p99 ${pct(t.work, 0.99).toFixed(2)} ms, ` +
                `max ${Math.max(...t.work).toFixed(2)} ms`);
    console.log(`page frame interval: median ${pct(t.gaps, 0.5).toFixed(2)} ms, p99 ${pct(t.gaps, 0.99).toFixed(2)} ms`);
    await page.close();
  }

  // --- determinism: record in the page, replay twice there, once on the desktop
  const dt = '0.0166666675';
  const frames = 900;
  const common = `--seed=3&--fixed-dt=${dt}&--screen=${width}x${height}&--scene=scene1`;
  {
    const page = await open(`?${common}&--autoplay=0.8&--data-dir=/tmp/rec&--record=/data/bench-input.txt`);
    await untilFrame(page, frames + 30);
    await page.waitForFunction(() => !window.quiver.persisting());
    await page.close();
  }
  const dumps = [];
  let script = '';
  for (let i = 0; i < 2; i++) {
    const page = await open(`?${common}&--data-dir=/tmp/play${i}&--input=/data/bench-input.txt` +
                            `&--dump-state=${frames}:/tmp/dump.json`);
    await untilFrame(page, frames + 5);
    dumps.push(await page.evaluate(() => FS.readFile('/tmp/dump.json', { encoding: 'utf8' })));
    script = await page.evaluate(() => FS.readFile('/data/bench-input.txt', { encoding: 'utf8' }));
    await page.close();
  }
  console.log(`\nreplayed in the page twice: ${dumps[0] === dumps[1] ? 'the same dump' : 'DIFFERENT dumps'} ` +
              `(${script.split('\n').filter((l) => /^\d/.test(l)).length} input lines, frame ${frames})`);

  const work = mkdtempSync(join(tmpdir(), 'quiver-web-desktop-'));
  writeFileSync(join(work, 'input.txt'), script);
  execFileSync(desktop, ['--offscreen', '--seed', '3', '--fixed-dt', dt, '--screen', `${width}x${height}`,
                         '--scene', 'scene1', '--data-dir', join(work, 'data'), '--input', join(work, 'input.txt'),
                         '--frames', String(frames + 1), '--dump-state', `${frames}:${join(work, 'dump.json')}`],
               { stdio: 'ignore' });
  const web = JSON.parse(dumps[0]);
  const desk = JSON.parse(readFileSync(join(work, 'dump.json'), 'utf8'));
  // The largest difference between numbers at the same place, and the first place.
  let first = null, largest = 0, differing = 0;
  (function walk(a, b, where) {
    if (typeof a === 'number' && typeof b === 'number') {
      if (a !== b) { differing++; largest = Math.max(largest, Math.abs(a - b)); first = first || where; }
    } else if (a && b && typeof a === 'object' && typeof b === 'object') {
      for (const k of new Set([...Object.keys(a), ...Object.keys(b)])) walk(a[k], b[k], where + '/' + k);
    } else if (JSON.stringify(a) !== JSON.stringify(b)) {
      differing++;
      first = first || where;
    }
  })(web, desk, '');
  console.log(`the desktop's replay of the same script at frame ${frames}: ` +
              (differing === 0 ? 'the same dump' : `${differing} values differ, the largest number by ${largest}, first at ${first}`));
  if (differing) {
    // The first frame at which they part: bisect over dumps of both.
    let lo = 0, hi = frames;
    const dumpAt = async (n) => {
      execFileSync(desktop, ['--offscreen', '--seed', '3', '--fixed-dt', dt, '--screen', `${width}x${height}`,
                             '--scene', 'scene1', '--data-dir', join(work, 'data' + n), '--input', join(work, 'input.txt'),
                             '--frames', String(n + 1), '--dump-state', `${n}:${join(work, 'd.json')}`], { stdio: 'ignore' });
      const page = await open(`?${common}&--data-dir=/tmp/bisect${n}&--input=/data/bench-input.txt&--dump-state=${n}:/tmp/d.json`);
      await untilFrame(page, n + 3);
      const w = await page.evaluate(() => FS.readFile('/tmp/d.json', { encoding: 'utf8' }));
      await page.close();
      const strip = (t) => { const j = JSON.parse(t); delete j.time; return JSON.stringify(j.objects); };
      return strip(w) === strip(readFileSync(join(work, 'd.json'), 'utf8'));
    };
    while (hi - lo > 1) {
      const mid = (lo + hi) >> 1;
      if (await dumpAt(mid)) lo = mid; else hi = mid;
    }
    console.log(`the objects of the two dumps first differ after frame ${hi}`);
  }
  rmSync(work, { recursive: true, force: true });
} finally {
  await browser.close();
  process.kill(child.pid);
  rmSync(profile, { recursive: true, force: true });
}
