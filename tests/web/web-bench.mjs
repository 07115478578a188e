// Figures of the web build against their goals (scripts/web-bench runs it;
// docs/web.md keeps them):
//  - the site's files, each raw and gzip-compressed (goal: the whole site
//    under 3 MB compressed);
//  - the page's load to its first drawn frame, from the navigation's start,
//    the browser's cache off (a first visit) and on (a visit again): medians
//    of several loads (goal: within 2 s);
//  - a running match's frames inside the page, the game playing itself (from
//    60 frames after the match is seen under way): the work of each frame
//    (Emscripten's main-loop hooks preMainLoop and postMainLoop, around the
//    frame the browser calls: the game's whole frame, its present to the
//    canvas included) and the interval between frame starts (the animation
//    frames), median and 99th percentile over 600 frames (goal: 60 frames a
//    second, the work's 99th percentile under 16.7 ms);
//  - the desktop program over the same kind of match in the same run (the
//    same seed and options, a fixed 1/60 s frame): its offscreen window at
//    the page's size, drawn every frame, the time between one frame's present
//    and the next (an LD_PRELOAD library that wraps SDL_RenderPresent writes
//    the times; an offscreen run is not paced, so that is the frame's work).
// No figure fails the run: the goals are printed as met or missed. --smoke
// makes every count small (a check that the benchmark still runs).
//
//   node web-bench.mjs SITE_FOLDER DESKTOP_QUIVER PRESENT_TIMES_LIBRARY [--smoke]
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

const [siteArg, desktopArg, presentArg, ...rest] = process.argv.slice(2);
if (!siteArg || !desktopArg || !presentArg || rest.some((a) => a !== '--smoke')) {
  console.error('usage: node web-bench.mjs SITE_FOLDER DESKTOP_QUIVER PRESENT_TIMES_LIBRARY [--smoke]');
  process.exit(2);
}
const site = resolve(siteArg), desktop = resolve(desktopArg), presentTimes = resolve(presentArg);
const smoke = rest.includes('--smoke');
const loads = smoke ? 1 : 7;          // loads of each kind
const settle = smoke ? 10 : 60;       // frames from the match's start to the measured ones
const measured = smoke ? 30 : 600;    // frames measured
const width = 1280, height = 720;
const frameGoalMs = 1000 / 60;
const match = ['--seed=3', '--autoplay=1', '--scene=scene1', '--set=ads.fill=0'];

const findOnPath = (n) => (process.env.PATH || '').split(delimiter).map((d) => join(d, n)).find((p) => existsSync(p));
const pct = (xs, q) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(q * s.length))]; };
const sleep = (t) => new Promise((r) => setTimeout(r, t));
const ms = (x) => `${x.toFixed(2)} ms`;
const goal = (met, text) => console.log(`  goal ${met ? 'met' : 'MISSED'}: ${text}`);
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
// Whether a dump shows a match under way: scene 1's HUD playing, time running.
const playing = (d) => {
  const hud = d.objects.find((o) => o.path === 'HUD');
  const ui = hud && hud.components.find((c) => c.type === 'Uimanager');
  return d.scene === 'scene1' && !!ui && ui.isPlay === true && d.timeScale === 1 && !d.timeHeld;
};

console.log(`machine load at the start (1, 5, 15 minutes): ${load()}`);

// --- the site's size
{
  let raw = 0, packed = 0;
  console.log('\nthe site            bytes      gzip -9');
  for (const f of readdirSync(site).filter((f) => /\.(html|js|wasm|data)$/.test(f)).sort()) {
    const bytes = readFileSync(join(site, f));
    const gz = gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    packed += gz;
    console.log(`  ${f.padEnd(14)} ${bytes.length.toLocaleString('en').padStart(10)} ${gz.toLocaleString('en').padStart(10)}`);
  }
  console.log(`  ${'whole site'.padEnd(14)} ${raw.toLocaleString('en').padStart(10)} ${packed.toLocaleString('en').padStart(10)}`);
  goal(packed < 3e6, `the whole site under 3 MB compressed (${(packed / 1e6).toFixed(2)} MB)`);
}

const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site],
                     { stdio: ['ignore', 'pipe', 'ignore'] });
const port = await new Promise((res, rej) => {
  let out = '';
  server.stdout.on('data', (d) => { out += d; const m = out.match(/port (\d+)/); if (m) res(+m[1]); });
  server.on('exit', () => rej(new Error('the web server did not start')));
});
const base = `http://127.0.0.1:${port}/index.html`;
const profile = mkdtempSync(join(tmpdir(), 'quiver-web-bench-'));
const work = mkdtempSync(join(tmpdir(), 'quiver-web-desktop-'));
// As the browser test: no GPU here, so SDL draws with its software renderer
// on a 2D canvas (QUIVER_WEB_GPU=1 leaves WebGL on: SwiftShader's, here).
const args = [`--window-size=${width},${height}`, ...(process.env.QUIVER_WEB_GPU ? [] : ['--disable-3d-apis'])];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: findOnPath('chromium'), headless: true, userDataDir: profile,
                                         args, defaultViewport: { width, height } });
const dumpOf = async (page) => JSON.parse(await page.evaluate(() => window.quiver.dump()));

try {
  // --- load to the first drawn frame (the page sets quiverFirstFrameMs, from
  // the navigation's start, once the game's first frame is on the screen)
  for (const cached of [false, true]) {
    const firsts = [], ready = [];
    for (let i = 0; i < loads + (cached ? 1 : 0); i++) {
      const page = await browser.newPage();
      await page.bringToFront();  // a page the browser takes for hidden gets no frames
      await page.setCacheEnabled(cached);
      await page.goto(`${base}?--data-dir=/tmp/first${i}`);
      await page.waitForFunction(() => window.quiverFirstFrameMs > 0, { timeout: 60000, polling: 50 });
      const t = await page.evaluate(() => [window.quiverFirstFrameMs, window.quiverRuntimeReadyMs]);
      await page.close();
      if (cached && i === 0) continue;  // this load fills the cache
      firsts.push(t[0]);
      ready.push(t[1]);
    }
    const median = pct(firsts, 0.5);
    console.log(`\nload to first frame, ${cached ? 'a visit again (cached)' : 'a first visit (no cache)'}: ` +
                `median ${median.toFixed(0)} ms of ${firsts.map((x) => x.toFixed(0)).join(', ')}; ` +
                `of it, to the program's start (files fetched and compiled): median ${pct(ready, 0.5).toFixed(0)} ms`);
    goal(median <= 2000, 'the first frame within 2 s of the load');
  }

  // --- a running match's frames inside the page
  {
    const page = await browser.newPage();
    await page.bringToFront();
    await page.goto(`${base}?${match.join('&')}&--data-dir=/tmp/frames`);
    await page.waitForFunction(() => window.quiver && window.quiver.dump() !== 'null', { timeout: 60000, polling: 100 });
    // Until the match is under way (the game plays itself through the
    // consent panel and the menu), then some frames more.
    const until = Date.now() + 120000;
    while (!playing(await dumpOf(page))) {
      if (Date.now() > until) throw new Error('the page did not start a match');
      await sleep(250);
    }
    await page.evaluate(() => { window.benchFrames = 0; Module.postMainLoop = () => { window.benchFrames++; }; });
    await page.waitForFunction((n) => window.benchFrames >= n, { timeout: 120000, polling: 100 }, settle);
    const before = await dumpOf(page);
    const t = await page.evaluate((count) => new Promise((res) => {
      const work = [], gaps = [];
      let started = 0, lastStart = 0;
      Module.preMainLoop = () => {
        started = performance.now();
        if (lastStart) gaps.push(started - lastStart);
        lastStart = started;
      };
      Module.postMainLoop = () => {
        work.push(performance.now() - started);
        if (work.length >= count) {
          Module.postMainLoop = Module.preMainLoop = undefined;
          res({ work, gaps });
        }
      };
    }), measured);
    const after = await dumpOf(page);
    await page.close();
    const frames = `frames ${before.frame + 1}-${before.frame + measured} of scene 1, 1280x720, the game playing itself`;
    console.log(`\nthe page, ${frames}:` +
                (playing(before) && playing(after) ? '' : ' (NOT a running match at both ends: the figures are not of one)'));
    console.log(`  frame work (preMainLoop to postMainLoop): median ${ms(pct(t.work, 0.5))}, p99 ${ms(pct(t.work, 0.99))}, ` +
                `max ${ms(Math.max(...t.work))}`);
    const rate = 1000 / pct(t.gaps, 0.5);
    console.log(`  frame interval (start to start): median ${ms(pct(t.gaps, 0.5))} (${rate.toFixed(1)} frames a second), ` +
                `p99 ${ms(pct(t.gaps, 0.99))}, ${t.gaps.filter((g) => g > 1.5 * frameGoalMs).length} of ${t.gaps.length} ` +
                `longer than 1.5 frames`);
    goal(rate >= 59, '60 frames a second (the median interval)');
    goal(pct(t.work, 0.5) < frameGoalMs, 'the median frame\'s work under 16.7 ms');
    goal(pct(t.work, 0.99) < frameGoalMs, 'the 99th percentile of the frames\' work under 16.7 ms');
  }

  // --- the desktop program over the same kind of match. Its runs are the
  // same frame for frame (a fixed frame time, drawn or not): a first run,
  // not drawn, finds the frame the match is under way by dumps every 30
  // frames; a second, drawn every frame and undisturbed by dumps within the
  // measured frames, is timed.
  {
    const quiver = (more, env = process.env) =>
      execFileSync(desktop, ['--offscreen', ...match, `--screen=${width}x${height}`, `--fixed-dt=${1 / 60}`, ...more],
                   { stdio: 'ignore', env });
    const look = 1800;
    const probes = [];
    for (let f = 29; f < look; f += 30) probes.push(`--dump-state=${f}:${join(work, `probe${f}.json`)}`);
    quiver([`--frames=${look}`, `--data-dir=${join(work, 'probe-data')}`, ...probes]);
    let start = null;
    for (let f = 29; f < look && start === null; f += 30)
      if (playing(JSON.parse(readFileSync(join(work, `probe${f}.json`), 'utf8')))) start = f;
    if (start === null) throw new Error(`the desktop program started no match in ${look} frames`);
    const first = start + settle, last = first + measured;
    const times = join(work, 'present-times.txt');
    quiver(['--draw-every-frame', `--frames=${last + 2}`, `--data-dir=${join(work, 'data')}`,
            `--dump-state=${first - 1}:${join(work, 'before.json')}`, `--dump-state=${last + 1}:${join(work, 'after.json')}`],
           { ...process.env, LD_PRELOAD: presentTimes, QUIVER_PRESENT_TIMES: times });
    // One line a present, in seconds; present k ends frame k. Frames first+1
    // to last are the intervals between presents first to last (the dumps
    // are written outside them).
    const stamps = readFileSync(times, 'utf8').trim().split('\n').map(Number);
    if (stamps.length < last + 1) throw new Error(`the desktop program presented ${stamps.length} frames, not ${last + 2}`);
    const gaps = [];
    for (let k = first + 1; k <= last; k++) gaps.push((stamps[k] - stamps[k - 1]) * 1000);
    const ok = playing(JSON.parse(readFileSync(join(work, 'before.json'), 'utf8'))) &&
               playing(JSON.parse(readFileSync(join(work, 'after.json'), 'utf8')));
    console.log(`\nthe desktop program ${desktop} (offscreen, drawn every frame), frames ${first + 1}-${last} of the ` +
                `same kind of match:${ok ? '' : ' (NOT a running match at both ends)'}`);
    console.log(`  frame time (present to present): median ${ms(pct(gaps, 0.5))}, p99 ${ms(pct(gaps, 0.99))}, ` +
                `max ${ms(Math.max(...gaps))}`);
  }
  console.log(`\nmachine load at the end: ${load()}`);
} finally {
  await browser.close();
  server.kill();
  rmSync(profile, { recursive: true, force: true });
  rmSync(work, { recursive: true, force: true });
}
