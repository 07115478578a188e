// The web build against the desktop build: one recorded match (the desktop
// program playing itself) is replayed by the page and by the desktop program
// (--offscreen) with the same seed, frame time and screen; both write the
// state dump every few frames, and the dumps are compared value by value.
// Where they first part, both runs again dump every frame of that stretch.
//
//   node web-compare.mjs SITE_FOLDER DESKTOP_QUIVER [FRAMES [EVERY [SEED]]]
//
// Prints, for each compared frame, how many values differ and the largest
// difference of any number (and where it is), then the first frame whose
// dumps differ and its differences. The exit status is 0 whether or not they
// agree (1 when a run fails).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';
import { chromiumArgs, differences, findOnPath, openPage, runEnd, startServer, storeData } from './support.mjs';

if (process.argv.length < 4) {
  console.error('usage: node web-compare.mjs SITE_FOLDER DESKTOP_QUIVER [FRAMES [EVERY [SEED]]]');
  process.exit(2);
}
const site = resolve(process.argv[2]);
const desktop = resolve(process.argv[3]);
const frames = +(process.argv[4] || 1800);
const every = +(process.argv[5] || 30);
const seed = +(process.argv[6] || 3);
const width = 1280, height = 720;
const dt = '0.0166666675';
const options = { '--seed': seed, '--fixed-dt': dt, '--screen': `${width}x${height}`, '--scene': 'scene1',
                  '--set': 'ads.videoSeconds=1' };
const desktopOptions = Object.entries(options).flatMap(([k, v]) => [k, String(v)]);
const pageOptions = Object.entries(options).map(([k, v]) => `${k}=${encodeURIComponent(v)}`);
const lastOf = (at) => Math.max(...at) + 1;  // a run long enough for its dumps

const work = mkdtempSync(join(tmpdir(), 'quiver-web-compare-'));
const script = join(work, 'input.txt');
const desktopRun = (more) => execFileSync(desktop, ['--offscreen', ...desktopOptions, ...more],
                                          { stdio: ['ignore', 'ignore', 'pipe'] });

// The match: the desktop program plays itself and records its presses.
desktopRun(['--autoplay=0.8', '--frames', String(frames), '--data-dir', join(work, 'rec'), '--record', script]);
const text = readFileSync(script, 'utf8');

function desktopDumps(at) {
  const data = mkdtempSync(join(work, 'data-'));
  desktopRun(['--frames', String(lastOf(at)), '--data-dir', data, '--input', script, ...at.flatMap((f) => ['--dump-state', `${f}:${join(data, `${f}.json`)}`])]);
  return at.map((f) => JSON.parse(readFileSync(join(data, `${f}.json`), 'utf8')));
}

const server = await startServer(site);
const profile = mkdtempSync(join(tmpdir(), 'quiver-web-compare-profile-'));
const browser = await puppeteer.launch({ executablePath: findOnPath('chromium'), headless: true, userDataDir: profile,
                                         args: chromiumArgs(width, height), defaultViewport: { width, height } });
async function pageDumps(at) {
  const query = [...pageOptions, `--frames=${lastOf(at)}`, '--data-dir=/tmp/play', '--input=/data/compare-input.txt',
                 ...at.map((f) => `--dump-state=${f}:/tmp/dumps/${f}.json`)].join('&');
  const page = await openPage(browser, server.base, '?' + query);
  const status = await runEnd(page, frames * 200);
  if (status !== 0) throw new Error(`the page's run ended with status ${status}`);
  const texts = await page.evaluate((fs) => fs.map((f) => FS.readFile(`/tmp/dumps/${f}.json`, { encoding: 'utf8' })), at);
  await page.close();
  return texts.map((t) => JSON.parse(t));
}

// The kind of a difference: the name of the field (the last name in its place
// that is not a list index), e.g. "preferredSize" or "angularVelocity".
const kind = (d) => d.where.split('/').filter((x) => x && !/^\d+$/.test(x)).at(-1).replace(/\.length$/, ' (count)');
function kinds(diffs) {
  const n = new Map();
  for (const d of diffs) n.set(kind(d), (n.get(kind(d)) || 0) + 1);
  return n;
}
function summary(diffs) {
  const numbers = diffs.filter((d) => d.by !== undefined);
  const largest = numbers.reduce((m, d) => (!m || d.by > m.by ? d : m), null);
  const top = [...kinds(diffs)].sort((x, y) => y[1] - x[1]).slice(0, 4).map(([k, c]) => `${k} ${c}`).join(', ');
  return diffs.length === 0 ? 'the same' :
    `${diffs.length} values differ (${numbers.length} numbers; ${top})` +
    (largest ? `, the largest number by ${+largest.by.toPrecision(6)} at ${largest.where}` : '');
}
function details(title, frame, diffs) {
  console.log(`\n${title}: frame ${frame}${frame > 0 ? ` (frame ${frame - 1} does not)` : ''}: ${summary(diffs)}`);
  for (const x of diffs.slice(0, 12))
    console.log(`  ${x.where}: page ${JSON.stringify(x.a)}, desktop ${JSON.stringify(x.b)}` +
                (x.by !== undefined ? ` (by ${+x.by.toPrecision(6)})` : ''));
  if (diffs.length > 12) console.log(`  ... and ${diffs.length - 12} more`);
}

let status = 0;
try {
  // The script reaches the page through its saved-state storage.
  const writer = await openPage(browser, server.base, '?--data-dir=/tmp/none&--frames=1');
  await writer.evaluate((t) => FS.writeFile('/data/compare-input.txt', t), text);
  await storeData(writer);
  await writer.close();

  const at = [];
  for (let f = every; f < frames; f += every) at.push(f);
  if (at.at(-1) !== frames - 1) at.push(frames - 1);
  const web = await pageDumps(at), desk = desktopDumps(at);
  const lines = text.split('\n').filter((l) => /^\d/.test(l)).length;
  console.log(`a match of ${frames} frames recorded by the desktop program playing itself (seed ${seed}, ` +
              `${lines} input lines), replayed by the page and by the desktop program, dumps every ${every} frames:`);
  const all = at.map((f, i) => differences(web[i], desk[i]));
  all.forEach((diffs, i) => console.log(`frame ${String(at[i]).padStart(5)}: ${summary(diffs)}`));
  // Where they first part at all, and where a kind of value first differs
  // that did not at first (the first parting may be one that stays put).
  const first = all.findIndex((x) => x.length > 0);
  if (first < 0) {
    console.log('the dumps agree entirely at every compared frame');
  } else {
    const firstKinds = kinds(all[first]);
    const next = all.findIndex((x) => [...kinds(x).keys()].some((k) => !firstKinds.has(k)));
    // Every frame of the stretches where they part, dumped again on both sides.
    const stretch = (i) => { const out = []; for (let f = i > 0 ? at[i - 1] + 1 : 0; f <= at[i]; f++) out.push(f); return out; };
    const frames2 = [...stretch(first), ...(next > 0 ? stretch(next) : [])];
    const w = await pageDumps(frames2), d = desktopDumps(frames2);
    const diffs2 = frames2.map((_, k) => differences(w[k], d[k]));
    const k1 = diffs2.findIndex((x) => x.length > 0);
    details('the first frame whose dumps differ', frames2[k1], diffs2[k1]);
    if (next > 0) {
      const k2 = diffs2.findIndex((x, k) => frames2[k] > at[next - 1] && [...kinds(x).keys()].some((q) => !firstKinds.has(q)));
      details(`the first frame where more than ${[...firstKinds.keys()].join(', ')} differs`, frames2[k2],
              diffs2[k2].filter((x) => !firstKinds.has(kind(x))));
    }
  }
} catch (e) {
  console.error(e.stack || e.message);
  status = 1;
} finally {
  await browser.close().catch(() => {});
  server.stop();
  rmSync(profile, { recursive: true, force: true });
  rmSync(work, { recursive: true, force: true });
}
process.exit(status);
