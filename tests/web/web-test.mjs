// The web build in a real browser: Debian's Chromium, headless, driven through
// DevTools by puppeteer-core. Serves the site on 127.0.0.1, plays it with the
// mouse and with real touch events, and checks what the player would see
// through the page's quiver.dump() (the state dump) and the drawn pixels.
//
//   node web-test.mjs [SITE_FOLDER]      (default: build/web of this checkout)
//
// Prints one line per check and a closing "N passed, N failed"; the exit
// status is 1 when any failed. QUIVER_WEB_SHOTS=DIR keeps screenshots there.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { chromiumArgs, differences, dump, findOnPath, openPage, runEnd, sleep, startServer, storeData,
         waitFor } from './support.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || join(here, '..', '..', 'build', 'web'));
const shots = process.env.QUIVER_WEB_SHOTS || '';
const width = 1280, height = 720;

let passed = 0, failed = 0;
function report(ok, name, detail) {
  if (ok) passed++;
  else {
    failed++;
    failShot();
  }
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
}
let failShots = 0;
let currentPage = null;
async function failShot() {
  if (shots && currentPage) await currentPage.screenshot({ path: join(shots, `failed-${++failShots}.png`) }).catch(() => {});
}
function check(condition, name, detail) {
  report(!!condition, name, condition ? '' : detail);
  return !!condition;
}

async function launch(profile, size = { width, height }, more = []) {
  return puppeteer.launch({ executablePath: findOnPath('chromium'), headless: true, userDataDir: profile,
                            args: [...chromiumArgs(size.width, size.height), ...more], defaultViewport: size });
}

// Every console message of warning or error level and every page error.
function watchConsole(page, bad) {
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning') bad.push(`${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => bad.push('page error: ' + e.message));
}

async function openGame(browser, query = '') {
  const bad = [];
  const page = await openPage(browser, server.base, query, (p) => watchConsole(p, bad));
  return { page, bad };
}

const object = (d, path) => d.objects.find((o) => o.path === path);
const component = (o, type) => o && o.components.find((c) => c.type === type);
const active = (d, path) => { const o = object(d, path); return !!(o && o.active); };
const flyingArrows = (d) => d.objects.filter((o) => o.path === 'Arrow').length;
// The arrows shot since `d`: top-level arrows it did not hold (older ones stick and go meanwhile).
const arrowIds = (d) => new Set(d.objects.filter((o) => o.path === 'Arrow').map((o) => o.id));
const newArrows = (d, known) => d.objects.filter((o) => o.path === 'Arrow' && !known.has(o.id)).length;
const aim = (d) => component(object(d, 'Archer'), 'Controil').speed;

// Where a control is drawn, asked of the game itself.
async function locate(page, path) {
  const at = await page.evaluate((p) => window.quiver.locate(p), path);
  if (!at) throw new Error('no control ' + path + ' on the page');
  return { x: at[0], y: at[1] };
}
async function clickControl(page, path) {
  const { x, y } = await locate(page, path);
  await page.mouse.click(x, y);
}
async function tapControl(page, path) {
  const { x, y } = await locate(page, path);
  await page.touchscreen.tap(x, y);
}

// An advertisement card that is up is closed through its own control.
async function closeAdCards(page) {
  for (let i = 0; i < 40; i++) {
    const d = await dump(page);
    const card = d.objects.find((o) => o.path.endsWith('/AdCard') && o.active);
    if (!card) return;
    // Closed at its end (a skipped video earns nothing, and says so).
    if (active(d, card.path + '/Card/Close')) await clickControl(page, card.path + '/Card/Close');
    await sleep(250);
  }
  throw new Error('an advertisement card stayed up');
}

// The drawn pixels: how many distinct colours a grid over the screenshot holds.
async function colourCount(page) {
  const png = await page.screenshot({ encoding: 'base64' });
  return page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let y = 0; y < c.height; y += 16)
      for (let x = 0; x < c.width; x += 16) {
        const i = (y * c.width + x) * 4;
        seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
      }
    return seen.size;
  }, png);
}

async function shot(page, name) {
  if (shots) await page.screenshot({ path: join(shots, name + '.png') });
}

// Waits for `n` of the browser's animation frames: the game runs one frame in
// each, so a step of a drag is taken in a frame of its own however slow the machine.
async function frames(page, n = 2) {
  await page.evaluate((k) => new Promise((res) => {
    (function next(left) { if (left === 0) res(); else requestAnimationFrame(() => next(left - 1)); })(k);
  }), n);
}

// A drag on the field: press, pull back and down in steps a frame apart, release.
async function drag(page, from, by, press, move, release) {
  await press(from.x, from.y);
  await frames(page);
  for (let i = 1; i <= 6; i++) {
    await move(from.x + (by.x * i) / 6, from.y + (by.y * i) / 6);
    await frames(page);
  }
  await release();
}
async function mouseDrag(page, from, by) {
  await drag(page, from, by, async (x, y) => { await page.mouse.move(x, y); await page.mouse.down(); },
             (x, y) => page.mouse.move(x, y), () => page.mouse.up());
}
async function touchDrag(page, from, by) {
  let t = null;
  await drag(page, from, by, async (x, y) => { t = await page.touchscreen.touchStart(x, y); },
             (x, y) => t.move(x, y), () => t.end());
}

let server = null;
const profile = mkdtempSync(join(tmpdir(), 'quiver-web-profile-'));
let browser = null;
try {
  server = await startServer(site);
  browser = await launch(profile);
  // Short advertisements keep the test short.
  const { page, bad } = await openGame(browser, '?--seed=3&--set=ads.videoSeconds=1');
  currentPage = page;
  const fieldPoint = { x: width * 0.42, y: height * 0.45 };
  const pull = { x: -80 * (width / 1920) * 1.5, y: 40 * (height / 1080) * 1.5 };

  // --- the first frame, drawn
  try {
    await waitFor(page, 'the consent panel', (d) => active(d, 'Canvas/Policy/Card/Accept'));
    await page.waitForFunction(() => window.quiverFirstFrameMs > 0, { timeout: 10000 });
    await sleep(300);
    const colours = await colourCount(page);
    check(colours > 12, 'the page draws its first frame', `only ${colours} colours on the screen`);
    const ms = await page.evaluate(() => window.quiverFirstFrameMs);
    console.log(`     load to first frame: ${Math.round(ms)} ms`);
    await shot(page, 'consent');
  } catch (e) {
    report(false, 'the page draws its first frame', e.message);
  }

  // --- consent by a touch, then continue and play by clicks
  let playing = false;
  try {
    const before = await page.evaluate(() => window.Module.SDL2 && window.Module.SDL2.audioContext &&
                                            window.Module.SDL2.audioContext.state);
    await tapControl(page, 'Canvas/Policy/Card/Accept');
    await waitFor(page, 'the consent stored', (d) => d.store.FirstTime === 1);
    await sleep(200);
    const after = await page.evaluate(() => window.Module.SDL2 && window.Module.SDL2.audioContext &&
                                           window.Module.SDL2.audioContext.state);
    // Headless Chromium lets any page start sound, so "suspended" before the
    // touch cannot be seen here; the context must be there and running after it.
    check(after === 'running', 'the audio context runs after the first touch', `before ${before}, after ${after}`);
    await waitFor(page, 'the continue button', (d) => active(d, 'Canvas/Policy/Card/Continue'));
    await clickControl(page, 'Canvas/Policy/Card/Continue');
    await waitFor(page, 'the match scene', (d) => d.scene === 'scene1' && active(d, 'HUD/Menu/btnStart'), 15000);
    await closeAdCards(page);
    check(true, 'consent accepted by a touch on the drawn button');
  } catch (e) {
    report(false, 'consent accepted by a touch on the drawn button', e.message);
  }

  // --- the shop: a rewarded video's cash buys an item
  try {
    await sleep(1500);
    await closeAdCards(page);
    await waitFor(page, 'a video ready', (d) => active(d, 'HUD/Menu/btnVideo'));
    const cash0 = (await dump(page)).store.TotalCash || 0;
    await clickControl(page, 'HUD/Menu/btnVideo');
    await sleep(500);
    await closeAdCards(page);
    let d = await waitFor(page, 'the reward', (d) => (d.store.TotalCash || 0) >= cash0 + 10, 15000);
    await clickControl(page, 'HUD/Menu/MenuButtons/Shop');
    d = await waitFor(page, 'the shop', (d) => active(d, 'HUD/ShopPanel/Card'));
    const pageName = active(d, 'HUD/ShopPanel/Card/RibbonPage') ? 'RibbonPage' : 'BladePage';
    const key = pageName === 'RibbonPage' ? 'RibbonBuyed2' : 'BladeBuyed2';
    await clickControl(page, `HUD/ShopPanel/Card/${pageName}/Item2/Buy`);
    d = await waitFor(page, 'the item bought', (d) => d.store[key] === 1);
    await clickControl(page, 'HUD/ShopPanel/Card/Back');
    await waitFor(page, 'the menu again', (d) => !active(d, 'HUD/ShopPanel'));
    check(true, 'an item bought in the shop with clicks');
  } catch (e) {
    report(false, 'an item bought in the shop with clicks', e.message);
  }

  // --- play
  try {
    await clickControl(page, 'HUD/Menu/btnStart');
    // An advertisement card over the match holds its time: the hint comes once it is closed.
    const hintOrPlay = (d) => active(d, 'HUD/Hint/btnCloseHint') ||
                              component(object(d, 'HUD'), 'Uimanager').isPlay === true;
    let d = await waitFor(page, 'the hint or a card', (d) => hintOrPlay(d) ||
                                                           d.objects.some((o) => o.path.endsWith('/AdCard') && o.active));
    await closeAdCards(page);
    d = await waitFor(page, 'the hint', hintOrPlay);
    await closeAdCards(page);
    d = await dump(page);
    if (active(d, 'HUD/Hint/btnCloseHint')) await clickControl(page, 'HUD/Hint/btnCloseHint');
    await sleep(300);
    await closeAdCards(page);
    d = await waitFor(page, 'the match running', (d) => d.timeScale === 1 &&
                                                        component(object(d, 'HUD'), 'Uimanager').isPlay === true);
    playing = check(true, 'play pressed by a click on the drawn button');
  } catch (e) {
    report(false, 'play pressed by a click on the drawn button', e.message);
  }

  // --- a mouse drag shoots
  let mouseAim = null;
  if (playing) {
    try {
      await sleep(500);
      const known = arrowIds(await dump(page));
      await mouseDrag(page, fieldPoint, pull);
      const d = await waitFor(page, 'an arrow in flight', (d) => newArrows(d, known) > 0, 5000);
      mouseAim = aim(d);
      check(mouseAim > 0, 'a mouse drag shoots an arrow', 'no aim');
      await shot(page, 'match-desktop');
    } catch (e) {
      report(false, 'a mouse drag shoots an arrow', e.message);
    }
  }

  // --- a touch drag shoots (real touch events)
  let touchAim = null;
  if (playing) {
    try {
      await sleep(800);
      const known = arrowIds(await dump(page));
      await touchDrag(page, fieldPoint, pull);
      const d = await waitFor(page, 'an arrow in flight', (d) => newArrows(d, known) > 0, 5000);
      touchAim = aim(d);
      check(Math.abs(touchAim - mouseAim) < 0.05, 'a touch drag shoots an arrow as the same mouse drag does',
            `aim ${touchAim} against ${mouseAim}`);
    } catch (e) {
      report(false, 'a touch drag shoots an arrow as the same mouse drag does', e.message);
    }
  }

  // --- a second finger during a draw does not disturb it
  if (playing) {
    try {
      await sleep(800);
      const known = arrowIds(await dump(page));
      const first = await page.touchscreen.touchStart(fieldPoint.x, fieldPoint.y);
      await frames(page);
      await first.move(fieldPoint.x + pull.x / 2, fieldPoint.y + pull.y / 2);
      await frames(page);
      const second = await page.touchscreen.touchStart(width * 0.2, height * 0.3);
      await frames(page);
      await second.move(width * 0.1, height * 0.7);
      await frames(page);
      await second.end();
      await frames(page);
      const stillDrawing = newArrows(await dump(page), known) === 0;
      await first.move(fieldPoint.x + pull.x, fieldPoint.y + pull.y);
      await frames(page);
      await first.end();
      const d = await waitFor(page, 'an arrow in flight', (d) => newArrows(d, known) > 0, 5000);
      // Every arrow that flew since the first finger went down: one only.
      const fresh = new Set();
      for (let i = 0; i < 4; i++) {
        for (const o of (await dump(page)).objects) if (o.path === 'Arrow' && !known.has(o.id)) fresh.add(o.id);
        await sleep(100);
      }
      check(stillDrawing && Math.abs(aim(d) - touchAim) < 0.05 && fresh.size === 1,
            'a second finger during a draw does not disturb it',
            `shot before the first finger lifted: ${!stillDrawing}, aim ${aim(d)} against ${touchAim}, ` +
            `${fresh.size} arrows shot`);
    } catch (e) {
      report(false, 'a second finger during a draw does not disturb it', e.message);
    }
  }

  // --- a hidden tab pauses the running match
  if (playing) {
    try {
      const other = await browser.newPage();
      await other.bringToFront();
      await sleep(500);
      const hidden = await page.evaluate(() => document.visibilityState);
      await page.bringToFront();
      const d = await waitFor(page, 'the pause', (d) => d.timeScale === 0, 5000);
      check(hidden === 'hidden' && active(d, 'Overlay/PausePanel'), 'a hidden tab pauses the running match',
            `the page was ${hidden}, pause panel ${active(d, 'Overlay/PausePanel')}`);
      await other.close();
      await shot(page, 'paused');
    } catch (e) {
      report(false, 'a hidden tab pauses the running match', e.message);
    }
  }

  // --- a page cannot close its tab: the menu's Exit comes back to the menu and says so
  try {
    await page.keyboard.press('Escape');  // resumes from the pause panel
    const home = await waitFor(page, 'the pause panel', (d) => active(d, 'Overlay/PausePanel') || d.timeScale === 1, 5000);
    if (active(home, 'Overlay/PausePanel')) await page.keyboard.press('Escape');
    await page.goto(server.base + 'index.html?--seed=3&--set=ads.videoSeconds=1');
    await page.waitForFunction(() => window.quiver && window.quiver.dump() !== 'null', { timeout: 60000 });
    await waitFor(page, 'the menu', (d) => d.scene === 'scene1' && active(d, 'HUD/Menu/MenuButtons/Exit'), 15000);
    await closeAdCards(page);
    const before = await dump(page);
    await clickControl(page, 'HUD/Menu/MenuButtons/Exit');
    const d = await waitFor(page, 'the notice', (d) => active(d, 'Notice/Box/Text'), 5000);
    const text = component(object(d, 'Notice/Box/Text'), 'Text').text;
    await sleep(300);
    const later = await dump(page);
    check(/close this tab/.test(text) && later.scene === 'scene1' && active(later, 'HUD/Menu/btnStart') &&
          later.frame > before.frame + 5 && later.platform.quit === false,
          'the Exit button returns to the menu and says the tab can be closed',
          `notice "${text}", scene ${later.scene}, quit ${later.platform.quit}`);
    await shot(page, 'exit-notice');
  } catch (e) {
    report(false, 'the Exit button returns to the menu and says the tab can be closed', e.message);
  }

  // --- a best score: the game plays itself (weakly) until a match is lost
  try {
    await page.goto(server.base + 'index.html?--seed=3&--autoplay=0.1&--set=ads.videoSeconds=1');
    await page.waitForFunction(() => window.quiver && window.quiver.dump() !== 'null', { timeout: 60000 });
    const d = await waitFor(page, 'a lost match with kills', (d) => d.store.scoreMax > 0, 90000);
    check(d.store.scoreMax > 0, 'a match played by the page itself ends with a best score');
  } catch (e) {
    report(false, 'a match played by the page itself ends with a best score', e.message);
  }

  const saved = (await dump(page)).store;
  await page.evaluate(() => new Promise((res) => {
    (function wait() { if (!window.quiver.persisting()) res(); else setTimeout(wait, 50); })();
  }));
  const errors = bad.filter((m) => !m.startsWith('warn'));
  check(errors.length === 0, 'the console has no error', errors.slice(0, 5).join(' | '));
  for (const w of bad.filter((m) => m.startsWith('warn'))) console.log('     console ' + w);

  // --- the saved state survives a reload, and a new browser on the same profile
  const keys = Object.keys(saved).filter((k) => /Buyed2$|TotalCash|scoreMax|FirstTime/.test(k));
  const same = (store) => keys.every((k) => store[k] === saved[k]);
  try {
    await page.goto(server.base + 'index.html?--seed=3');
    await page.waitForFunction(() => window.quiver && window.quiver.dump() !== 'null', { timeout: 60000 });
    await page.reload();
    await page.waitForFunction(() => window.quiver && window.quiver.dump() !== 'null', { timeout: 60000 });
    const d = await dump(page);
    check(keys.length >= 3 && same(d.store) && !active(d, 'Canvas/Policy/Card/Accept'),
          'a reload keeps the saved state', `${JSON.stringify(d.store)} against ${JSON.stringify(saved)}`);
  } catch (e) {
    report(false, 'a reload keeps the saved state', e.message + ' ' + bad.slice(-3).join(' | '));
  }


  await browser.close();
  browser = await launch(profile);
  try {
    const again = await openGame(browser, '?--seed=4');
    const d = await dump(again.page);
    check(keys.length >= 3 && same(d.store), 'a new browser on the same profile keeps the saved state',
          `${JSON.stringify(d.store)} against ${JSON.stringify(saved)}`);
  } catch (e) {
    report(false, 'a new browser on the same profile keeps the saved state', e.message);
  }

  // --- "Rate" in the menu opens the store page in a new tab
  try {
    const { page, bad } = await openGame(browser, '?--seed=4');
    currentPage = page;
    await waitFor(page, 'the menu', (d) => d.scene === 'scene1' && active(d, 'HUD/Menu/MenuButtons/Rate'), 15000);
    await closeAdCards(page);
    const opened = browser.waitForTarget((t) => t.type() === 'page' && t.opener() && /^https?:/.test(t.url()),
                                         { timeout: 5000 }).catch(() => null);
    await clickControl(page, 'HUD/Menu/MenuButtons/Rate');
    const tab = await opened;
    const url = (await dump(page)).platform.urls.at(-1);
    check(tab && url && url.opened && tab.url().startsWith(url.url.replace(/\/$/, '')),
          'a web address opens in a new tab', `tab ${tab && tab.url()}, asked ${JSON.stringify(url)}`);
    if (tab) {
      const p = await tab.page();
      if (p) await p.close();
    }
    await page.bringToFront();
    const errors = bad.filter((m) => !m.startsWith('warn'));
    check(errors.length === 0, 'the console has no error after opening a tab', errors.slice(0, 5).join(' | '));
  } catch (e) {
    report(false, 'a web address opens in a new tab', e.message);
  }
  await browser.close();

  // A small page with its frames unthrottled keeps the replays below short.
  const small = { width: 640, height: 360 };
  rmSync(profile, { recursive: true, force: true });
  browser = await launch(profile, small, ['--disable-frame-rate-limit', '--disable-gpu-vsync']);

  // --- a double tap asks for full screen; the game still gets every tap
  // Touches sent through DevTools with their own time stamps (the page
  // reads the events' times), each when its time has come.
  const touches = async (page, steps) => {
    const cdp = await page.createCDPSession();
    const start = Date.now();
    for (const [ms, type, x, y] of steps) {
      await sleep(start + ms - Date.now());
      await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }],
                                                   timestamp: (start + ms) / 1000 });
    }
    await cdp.detach();
  };
  const tapAt = (ms, x, y) => [[ms, 'touchStart', x, y], [ms + 50, 'touchEnd', x, y]];
  const taps = [
    { name: 'a double tap on a button', full: true, presses: 2,
      steps: (p) => [...tapAt(0, p.x, p.y), ...tapAt(150, p.x + 3, p.y + 2)] },
    { name: 'two taps 0.6 s apart', full: false, presses: 2,
      steps: (p) => [...tapAt(0, p.x, p.y), ...tapAt(650, p.x, p.y)] },
    { name: 'two quick taps far apart', full: false, presses: 2,
      steps: (p) => [...tapAt(0, p.x, p.y), ...tapAt(150, p.x - 150, p.y + 60)] },
    { name: 'a quick drag out and back, then a tap', full: false, presses: 2,
      steps: (p) => [[0, 'touchStart', p.x, p.y], [40, 'touchMove', p.x - 80, p.y + 20], [80, 'touchMove', p.x, p.y],
                     [120, 'touchEnd', p.x, p.y], ...tapAt(200, p.x, p.y)] },
  ];
  for (const c of taps) {
    try {
      const { page } = await openGame(browser, `?--seed=3&--data-dir=/tmp/taps&--record=/tmp/taps.txt`);
      currentPage = page;
      await waitFor(page, 'the consent panel', (d) => active(d, 'Canvas/Policy/Card/Accept'));
      await touches(page, c.steps(await locate(page, 'Canvas/Policy/Card/Accept')));
      await frames(page, 4);
      await sleep(200);
      const full = await page.evaluate(() => document.fullscreenElement === document.documentElement);
      const recorded = await page.evaluate(() => FS.readFile('/tmp/taps.txt', { encoding: 'utf8' }));
      const downs = recorded.split('\n').filter((l) => / down /.test(l)).length;
      const ups = recorded.split('\n').filter((l) => / up /.test(l)).length;
      const accepted = (await dump(page)).store.FirstTime === 1;
      check(full === c.full && downs === c.presses && ups === c.presses && (!c.full || accepted),
            `${c.name}: ${c.full ? 'full screen' : 'no full screen'}, and the game gets every press`,
            `full screen ${full}, ${downs} presses and ${ups} releases reached the game, consent accepted ${accepted}`);
      await page.close();
    } catch (e) {
      report(false, `${c.name}: ${c.full ? 'full screen' : 'no full screen'}`, e.message);
    }
  }

  // --- a match recorded in the page replays the same there, run after run
  try {
    const frameCount = 900;
    const common = `?--seed=3&--fixed-dt=0.0166666675&--frames=${frameCount}&--set=ads.videoSeconds=1&--scene=scene1`;
    // The recording goes to the page's saved-state storage, where the next loads find it.
    let page = await openPage(browser, server.base, common + '&--autoplay=0.8&--data-dir=/tmp/rec&--record=/data/match.txt');
    currentPage = page;
    const recordStatus = await runEnd(page);
    const recorded = await page.evaluate(() => window.quiver.dump());
    const script = await page.evaluate(() => FS.readFile('/data/match.txt', { encoding: 'utf8' }));
    await storeData(page);
    await page.close();
    const replays = [];
    for (let i = 0; i < 2; i++) {
      page = await openPage(browser, server.base, common + `&--data-dir=/tmp/play&--input=/data/match.txt`);
      currentPage = page;
      replays.push({ status: await runEnd(page), dump: await page.evaluate(() => window.quiver.dump()) });
      await page.close();
    }
    const d = JSON.parse(recorded);
    const presses = script.split('\n').filter((l) => / down /.test(l)).length;
    const played = component(object(d, 'HUD'), 'Uimanager').isPlay === true && presses >= 6;
    const diffs = [differences(JSON.parse(replays[0].dump), d), differences(JSON.parse(replays[1].dump), d)];
    const say = (x) => x.length ? `${x.length} values differ, first ${x[0].where}: ${JSON.stringify(x[0].a)} against ${JSON.stringify(x[0].b)}` : 'the same';
    check(recordStatus === 0 && replays.every((r) => r.status === 0) && played && d.frame === frameCount - 1 &&
          replays[0].dump === recorded && replays[1].dump === recorded,
          'a match recorded in the page replays there to the same dump, run after run',
          `statuses ${recordStatus}, ${replays.map((r) => r.status)}; a match played ${played} (${presses} presses); ` +
          `first replay: ${say(diffs[0])}; second: ${say(diffs[1])}`);
  } catch (e) {
    report(false, 'a match recorded in the page replays there to the same dump, run after run', e.message);
  }

  // --- an address the program cannot start with: the page says why and holds no game
  try {
    const page = await browser.newPage();
    currentPage = page;
    const bad = [];
    watchConsole(page, bad);
    await page.goto(server.base + 'index.html?--input=/data/no-such-script.txt');
    await page.waitForFunction(() => window.quiver && window.quiver.status() !== null, { timeout: 60000 });
    await sleep(200);
    const status = await page.evaluate(() => window.quiver.status());
    const text = await page.evaluate(() => { try { return window.quiver.dump(); } catch (e) { return 'threw ' + e; } });
    check(status === 2 && text === 'null' && bad.some((m) => /--input: .*no-such-script/.test(m)) &&
          !bad.some((m) => m.startsWith('page error')),
          'an address the game cannot start with: status 2, the reason on the console, no state',
          `status ${status}, dump ${text.slice(0, 80)}, console ${bad.slice(0, 3).join(' | ')}`);
    await page.close();
  } catch (e) {
    report(false, 'an address the game cannot start with: status 2, the reason on the console, no state', e.message);
  }
} catch (e) {
  report(false, 'the test ran to its end', e.stack || e.message);
} finally {
  if (browser) await browser.close().catch(() => {});
  if (server) {
    try { process.kill(server.pid); } catch {}
  }
  rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
