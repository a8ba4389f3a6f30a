// The browser page in headless Chromium at real device scale factors: its pictures, the hint
// included, against vistrel-render's, pixel for pixel, its keys, help and full screen.
// node web_test.mjs PAGE_DIR VISTREL_RENDER
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const [pageDir, renderTool] = process.argv.slice(2).map((p) => path.resolve(p));
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vistrel-web-'));
const failures = [];
const figures = [];

function check(ok, what) {
  if (!ok) failures.push(what);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

// 8-bit, non-interlaced PNGs, as Chromium and vistrel-render write them, to R,G,B,A.
function decodePng(bytes) {
  const data = [];
  let header = null;
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8],
                 colour: body[9], interlace: body[12] };
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = { 2: 3, 6: 4 }[header.colour];
  if (header.depth !== 8 || !channels || header.interlace) {
    throw new Error(`unexpected PNG: ${JSON.stringify(header)}`);
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const { width, height } = header;
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = (line[x] + predicted) & 0xFF;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) rows.copy(rgb, i * 3, i * channels, i * channels + 3);
  return { width, height, rgb };
}

// picture.hint is the screen's scale the start-up hint is drawn for; without it, no hint.
function reference(width, height, picture) {
  const file = path.join(scratch, 'reference.png');
  const hint = picture.hint ? ['--hint', '--scale', String(picture.hint)] : [];
  execFileSync(renderTool, ['--size', `${width}x${height}`, '--patterns', picture.patterns,
                            '--pen', String(picture.pen ?? 2), '--grid', String(picture.grid ?? 20),
                            '--color', String(picture.colour ?? 0), ...hint, '-o', file]);
  return decodePng(fs.readFileSync(file));
}

// The screen as Chromium shows it, or null (failed) where it is not the canvas's size.
async function screenshot(page, what) {
  const canvas = await page.evaluate(() => [picture.width, picture.height]);
  const shot = decodePng(Buffer.from(await page.screenshot({ type: 'png', optimizeForSpeed: true })));
  if (shot.width === canvas[0] && shot.height === canvas[1]) return shot;
  check(false, `${what}: screen ${shot.width}x${shot.height}, canvas ${canvas.join('x')}`);
  return null;
}

// The pixels (as indices) where a picture differs from another of its size.
function differences(expected, shot) {
  const differing = [];
  for (let i = 0; i < expected.rgb.length; i += 3) {
    if (expected.rgb.compare(shot.rgb, i, i + 3, i, i + 3) !== 0) differing.push(i / 3);
  }
  return differing;
}

function compareShot(shot, picture, what) {
  const differing = differences(reference(shot.width, shot.height, picture), shot);
  const first = differing[0];
  const where = differing.length === 0 ? ''
    : `, first at ${first % shot.width},${Math.floor(first / shot.width)}`;
  check(differing.length === 0,
        `${what} at ${shot.width}x${shot.height}: ${differing.length} pixels differ${where}`);
}

// The screen as Chromium shows it against vistrel-render's picture at the canvas's size.
async function comparePicture(page, picture, what) {
  const shot = await screenshot(page, what);
  if (shot) compareShot(shot, picture, what);
}

// The text's pixels on the canvas, in rows [top, bottom) (all by default): red on black, shaded
// by coverage. The patterns the checks use have no such pixels.
const redPixels = (page, top = 0, bottom = Infinity) => page.evaluate((top, bottom) => {
  const rows = Math.min(bottom, picture.height) - top;
  const data = picture.getContext('2d').getImageData(0, top, picture.width, rows).data;
  let red = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i] > 0 && data[i + 1] === 0 && data[i + 2] === 0) ++red;
  }
  return red;
}, top, bottom === Infinity ? 1e9 : bottom);

const frames = (page) => page.evaluate(() => Number(picture.dataset.frames || 0));
const settle = (page) => page.evaluate(() => new Promise((done) =>
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 50)))));
const fullScreen = (page) => page.evaluate(() => Boolean(document.fullscreenElement));

// Keys, then q to leave the full screen the first of them asked for, then the picture settled.
async function press(page, ...keys) {
  for (const key of keys) {
    const held = key.split('+');
    for (const k of held.slice(0, -1)) await page.keyboard.down(k);
    await page.keyboard.press(held[held.length - 1]);
    for (const k of held.slice(0, -1).reverse()) await page.keyboard.up(k);
  }
  await settle(page);
}

async function leaveFullScreen(page) {
  await page.keyboard.press('q');
  await page.waitForFunction(() => !document.fullscreenElement);
  await settle(page);
}

// Chromium's sandbox needs user namespaces, which neither root nor a process in a chroot (a
// fresh-machine run as a user) may make.
const sandboxWorks = (() => {
  if (process.getuid && process.getuid() === 0) return false;
  try {
    execFileSync('unshare', ['--user', 'true'], { stdio: 'ignore' });
    return true;
  } catch (error) {
    console.log('no user namespaces here: Chromium runs without its sandbox');
    return false;
  }
})();

// screen, when given, is the screen's size in device pixels, which full screen covers.
function launch(scale, width, height, screen) {
  const args = [`--force-device-scale-factor=${scale}`, `--window-size=${width},${height}`,
                '--disable-dev-shm-usage', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run',
                '--disable-quic'];
  if (screen) args.push(`--screen-info={${screen.width}x${screen.height}}`);
  if (!sandboxWorks) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromium, headless: true, defaultViewport: null, args,
                            userDataDir: fs.mkdtempSync(path.join(scratch, 'profile-')) });
}

async function open(browser, url, ...beforeLoad) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  for (const script of beforeLoad) await page.evaluateOnNewDocument(script);
  await page.goto(url);
  await page.waitForFunction(() => Number(picture.dataset.frames) >= 1);
  return page;
}

async function resizeWindow(page, width, height) {
  const session = await page.createCDPSession();
  const { windowId } = await session.send('Browser.getWindowForTarget');
  await session.send('Browser.setWindowBounds', { windowId, bounds: { width, height } });
  await session.detach();
  await settle(page);
}

// The pictures at one scale: the grid at 21 divisions and pen 1, the circles, the bars, the
// pixel check, the gradients and the levels, then the grid again after a resize.
async function checkPictures(browser, url, scale, origin) {
  const page = await open(browser, url);
  const what = `${origin} at ${scale}`;
  check(await page.evaluate(() => devicePixelRatio) === scale, `${what}: device pixel ratio`);
  const ready = await page.evaluate(() => performance.getEntriesByName('vistrel-ready')[0].startTime);
  figures.push(`start ${what}: ${ready.toFixed(0)} ms to the first picture`);
  await press(page, ']', '-', '1');
  await leaveFullScreen(page);
  await comparePicture(page, { patterns: '1', pen: 1, grid: 21 }, `${what}: grid 21, pen 1`);
  await press(page, 'Shift+Digit1', '4');
  await leaveFullScreen(page);
  await comparePicture(page, { patterns: '4', pen: 1, grid: 21 }, `${what}: circles`);
  await press(page, '5');
  await leaveFullScreen(page);
  await comparePicture(page, { patterns: '4,5' }, `${what}: bars`);
  for (const [key, patterns, name] of [['7', '4,5,7', 'pixel check'], ['8', '4,5,7,8', 'gradients'],
                                       ['9', '4,5,7,8,9', 'levels']]) {
    await press(page, key);
    await leaveFullScreen(page);
    await comparePicture(page, { patterns }, `${what}: ${name}`);
  }
  await press(page, 'Shift+Digit4', 'Shift+Digit5', 'Shift+Digit7', 'Shift+Digit8',
              'Shift+Digit9', '1');
  await leaveFullScreen(page);
  for (const [width, height] of [[1111, 677], [643, 919]]) {
    const before = await frames(page);
    await resizeWindow(page, width, height);
    check(await frames(page) > before, `${what}: resized to ${width}x${height}, redrawn`);
    await comparePicture(page, { patterns: '1', pen: 1, grid: 21 }, `${what}: grid after resize`);
  }
  check(await redPixels(page) === 0, `${what}: no notice`);
  await page.close();
}

// Every frame the page puts on the canvas, as [time, whether the hint (or any text) stands on
// it], in window.hintFrames.
function watchHint() {
  window.addEventListener('DOMContentLoaded', () => {
    window.hintFrames = [];
    const canvas = document.getElementById('picture');
    new MutationObserver(() => {
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let red = false;
      for (let i = 0; i < data.length && !red; i += 4) {
        red = data[i] > 0 && data[i + 1] === 0 && data[i + 2] === 0;
      }
      window.hintFrames.push([performance.now(), red]);
    }).observe(canvas, { attributes: true, attributeFilter: ['data-frames'] });
  });
}

// Whether a screenshot shows text: red on black, as the start-up picture's only colour.
const showsText = (shot) => {
  for (let i = 0; i < shot.rgb.length; i += 3) {
    if (shot.rgb[i] > 0 && shot.rgb[i + 1] === 0 && shot.rgb[i + 2] === 0) return true;
  }
  return false;
};

// The start-up picture, screenshot from a fresh page (full screen from the start, as a gesture
// would ask for it, where screen is given), or null. It counts only from the hint's first
// showing: begun before 0.8 s, and while Chromium took it the page put no frame with the hint
// (its second showing), and none at all unless the screenshot has the hint, from before the
// frame that hid it. A busy machine, slow to take screenshots, may miss that: tried again.
async function startPicture(browser, url, what, screen) {
  for (let tries = 1; tries <= 4; ++tries) {
    const page = await browser.newPage();
    page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
    await page.evaluateOnNewDocument(watchHint);
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    if (screen) {
      const session = await page.createCDPSession();
      await session.send('Runtime.evaluate', {
        expression: 'document.documentElement.requestFullscreen()', userGesture: true,
        awaitPromise: true });
      await session.detach();
    }
    await page.waitForFunction((width, height) => Number(picture.dataset.frames) >= 1 &&
      (!width || (document.fullscreenElement && picture.width === width &&
                  picture.height === height)), {}, screen?.width, screen?.height);
    await page.evaluate(() => new Promise((done) =>
      requestAnimationFrame(() => requestAnimationFrame(done))));
    const state = () => page.evaluate(() => [window.hintFrames.length,
      performance.now() - performance.getEntriesByName('vistrel-ready')[0].startTime]);
    const [framesBefore, start] = await state();
    const shot = await screenshot(page, what);
    const [, end] = await state();
    const during = await page.evaluate((n) => window.hintFrames.slice(n).map(([, red]) => red),
                                       framesBefore);
    await page.close();
    figures.push(`${what}: screenshot from ${start.toFixed(0)} to ${end.toFixed(0)} ms after ` +
                 `the first picture, ${during.length} frames meanwhile (try ${tries})`);
    const firstShowing = start < 800 && !during.includes(true) &&
      (during.length === 0 || (shot && showsText(shot)));
    if (firstShowing) return shot;
  }
  check(false, `${what}: no screenshot of the hint's first showing in 4 tries`);
  return null;
}

// The start-up picture: the hint as vistrel-render draws it, and under it the prompt for full
// screen while the page is not.
async function checkHint(browser, url, scale, screen) {
  const what = `hint at ${scale}`;
  const windowed = await startPicture(browser, url, `${what}, not full screen`);
  if (windowed) {
    // Only the prompt differs from the hint alone: red on black, centred under the hint and
    // wider than it.
    const { width } = windowed;
    const expected = reference(width, windowed.height, { patterns: '', hint: scale });
    const differing = differences(expected, windowed);
    // Columns and the last row of a picture's text.
    const extent = (pixels) => pixels.reduce((e, p) => ({
      left: Math.min(e.left, p % width), right: Math.max(e.right, p % width),
      bottom: Math.max(e.bottom, Math.floor(p / width)),
    }), { left: Infinity, right: -1, bottom: -1 });
    const hintPixels = [];
    for (let i = 0; i < expected.rgb.length; i += 3) if (expected.rgb[i] > 0) hintPixels.push(i / 3);
    const hintExtent = extent(hintPixels);
    const promptExtent = extent(differing);
    const redOnBlack = differing.every((p) => expected.rgb.readUIntBE(p * 3, 3) === 0 &&
      windowed.rgb[p * 3] > 0 && windowed.rgb[p * 3 + 1] === 0 && windowed.rgb[p * 3 + 2] === 0);
    const under = differing.every((p) => Math.floor(p / width) > hintExtent.bottom);
    // Centred by the lines' advance, so their ink may stand a few pixels apart.
    const centred = Math.abs(promptExtent.left + promptExtent.right - hintExtent.left -
                             hintExtent.right) <= 10;
    const hintExtentText = `${hintExtent.left}-${hintExtent.right}`;
    check(hintPixels.length > 0 && differing.length > 0 && redOnBlack && under && centred &&
          promptExtent.right - promptExtent.left > hintExtent.right - hintExtent.left,
          `${what}: the hint, and the prompt for full screen under it (${differing.length} ` +
          `pixels, columns ${promptExtent.left}-${promptExtent.right}; hint columns ` +
          `${hintExtentText})`);
  }
  const full = await startPicture(browser, url, `${what}, full screen`, screen);
  if (full) compareShot(full, { patterns: '', hint: scale }, `${what}, full screen`);
}

async function checkKeys(browser, url) {
  let page = await open(browser, url);
  check(await redPixels(page) > 0, 'hint shown at start');
  await page.mouse.click(10, 10);
  await settle(page);
  check(await redPixels(page) === 0 && await fullScreen(page),
        'a click dismisses the hint and asks for full screen');
  await leaveFullScreen(page);
  check(!(await fullScreen(page)), 'q leaves full screen');

  // Each case from a fresh page: the keys, the picture they must give and whether the last key
  // redrew.
  const cases = [
    { keys: ['1', '1'], picture: { patterns: '1' }, lastRedraws: false },
    { keys: ['2', 'Shift+Digit2'], picture: { patterns: '' }, lastRedraws: true },
    { keys: ['3', 'Control+Digit3'], picture: { patterns: '' }, lastRedraws: true },
    { keys: ['1', 'Control+Shift+Digit1'], picture: { patterns: '1' }, lastRedraws: false },
    { keys: ['Numpad1', 'Shift+Numpad1', 'Control+Numpad1'], picture: { patterns: '1' } },
    { keys: ['7', '8', '9', 'Shift+Digit9'], picture: { patterns: '7,8' }, lastRedraws: true },
    { keys: ['7', 'Control+Digit7'], picture: { patterns: '' }, lastRedraws: true },
    // Without NumLock the pad types its digits with Shift, which switches on, never off.
    { keys: ['Shift+Numpad8', 'Shift+Numpad9', 'Control+Numpad8'], picture: { patterns: '8,9' } },
    { keys: ['0', 'Control+Digit0'], picture: { patterns: '' }, lastRedraws: false },
    { keys: ['6', '6', '6'], picture: { patterns: '6', colour: 3 } },
    { keys: ['2', '-', '-'], picture: { patterns: '2', pen: 10 } },
    { keys: ['3', '[', '[', 'd', ']'], picture: { patterns: '3', grid: 21 } },
    { keys: ['1', 'Control+-'], picture: { patterns: '1' }, lastRedraws: false },
  ];
  for (const c of cases) {
    await page.reload();
    await page.waitForFunction(() => Number(picture.dataset.frames) >= 1);
    for (const key of c.keys.slice(0, -1)) await press(page, key);
    const before = await frames(page);
    await press(page, c.keys[c.keys.length - 1]);
    if (c.lastRedraws !== undefined) {
      check((await frames(page) > before) === c.lastRedraws,
            `${c.keys.join(' ')}: last key ${c.lastRedraws ? 'redraws' : 'does not redraw'}`);
    }
    if (await fullScreen(page)) await leaveFullScreen(page);
    await comparePicture(page, { pen: 2, grid: 20, ...c.picture }, `keys ${c.keys.join(' ')}`);
  }

  // Another alphabet: the key in the place of ] on a US keyboard, and of Q.
  await page.reload();
  await page.waitForFunction(() => Number(picture.dataset.frames) >= 1);
  await press(page, '2');
  await page.evaluate(() => document.dispatchEvent(
    new KeyboardEvent('keydown', { key: 'ъ', code: 'BracketRight', bubbles: true })));
  check(await fullScreen(page), 'a key of another alphabet asks for full screen');
  await page.evaluate(() => document.dispatchEvent(
    new KeyboardEvent('keydown', { key: 'й', code: 'KeyQ', bubbles: true })));
  await page.waitForFunction(() => !document.fullscreenElement);
  await settle(page);
  await comparePicture(page, { patterns: '2', grid: 21 }, 'Russian ъ and й act as ] and q');

  // F1: the help page in a new tab, bundled, with the browser's own section.
  const opened = new Promise((resolve) => browser.once('targetcreated', resolve));
  await page.keyboard.press('F1');
  const help = await (await opened).page();
  await help.waitForFunction(() => document.readyState === 'complete');
  const [helpType, helpText] = await help.evaluate(() => [document.contentType,
    document.body.innerText]);
  check(help.url().startsWith('blob:') && helpType === 'text/html' &&
        helpText.includes('In a web browser'),
        `F1 opens the bundled help page (${help.url()})`);
  await help.close();
  check(!(await fullScreen(page)), 'F1 does not ask for full screen');

  // The tab refused: the failure message in the page, the hint left as it was and blinking on.
  page = await open(browser, url, () => { window.open = () => null; });
  const redBefore = await redPixels(page);
  const framesBefore = await frames(page);
  await page.keyboard.press('F1');
  const failure = await page.evaluate(() => [!document.getElementById('help-failure').hidden,
    document.getElementById('help-failure-caption').textContent,
    document.getElementById('help-failure-text').textContent]);
  const helpPath = new URL('Help/Index.htm', url).href;
  check(failure[0] && failure[1] === 'Vistrel' && failure[2] === "Couldn't start your Internet " +
        `Browser. In order to get help on Vistrel open the File: '${helpPath}'.`,
        `a refused tab shows the failure message: ${failure.slice(1).join(': ')}`);
  check(await redPixels(page) === redBefore && await frames(page) === framesBefore,
        'a refused tab leaves the hint as it was');
  await page.waitForFunction((before) => Number(picture.dataset.frames) > before, { timeout: 2000 },
                             framesBefore).catch(() => {});
  check(await frames(page) > framesBefore, 'a refused tab leaves the hint blinking');
  await page.keyboard.press('Enter');
  check(await page.evaluate(() => document.getElementById('help-failure').hidden),
        'Enter closes the failure message');
  await page.close();

  // The blink on the canvas: shown, hidden at 0.8 s, shown at 1.6 s, gone at 2.4 s.
  page = await open(browser, url, watchHint);
  await new Promise((done) => setTimeout(done, 3000));
  const shown = await page.evaluate(() => {
    const ready = performance.getEntriesByName('vistrel-ready')[0].startTime;
    return window.hintFrames.map(([t, red]) => [Math.round(t - ready), red]);
  });
  // The frames where the hint came or went, after the first.
  const changes = shown.filter(([, red], i) => i > 0 && red !== shown[i - 1][1]);
  const steps = changes.map((c) => c[1]).join(',');
  // A timer fires late on a busy machine, never early.
  const onTime = changes.every(([t], i) => t > 800 * (i + 1) - 50 && t < 800 * (i + 1) + 400);
  check(shown.length > 0 && shown[0][1] && steps === 'false,true,false' && onTime,
        `the hint blinks: ${JSON.stringify(shown)}`);
  await page.close();
}

// Where the browser gives no device-pixel size: the fractional size times the ratio, which
// Chromium keeps on whole device pixels, so the picture is exact.
async function checkFallback(browser, url, scale) {
  const page = await open(browser, url, () => {
    delete ResizeObserverEntry.prototype.devicePixelContentBoxSize;
  });
  check(await redPixels(page, 0, 40 * scale) === 0, `fallback at ${scale}: no notice`);
  await press(page, '4');
  await leaveFullScreen(page);
  await comparePicture(page, { patterns: '4' }, `fallback at ${scale}: circles`);
  await page.close();
}

// Which notice the page asks the core for, as [which, percent] (browser_page.cpp's numbers: 0
// none, 1 the zoom, 2 a pinch), from its first call on; the core words and draws it.
function watchNotices() {
  window.noticeCalls = [];
  let notice = null;
  window.Module = {};
  Object.defineProperty(window.Module, '_vistrel_notice', {
    get: () => notice && ((which, percent) => {
      window.noticeCalls.push([which, percent]);
      return notice(which, percent);
    }),
    set: (f) => { notice = f; },
  });
}
const lastNotice = (page) => page.evaluate(() => String(window.noticeCalls.at(-1)));
// The notice's strip at the top, 14 points high.
const noticeDrawn = async (page) => await redPixels(page, 0, 25) > 0;

// The notice where the picture cannot be exact: a ratio that leaves the page a fraction of a
// device pixel (a ratio Chromium does not give, so it is told), and a pinch-zoom.
async function checkNotices(browser, url) {
  let page = await open(browser, url, () => {
    delete ResizeObserverEntry.prototype.devicePixelContentBoxSize;
    Object.defineProperty(window, 'devicePixelRatio', { get: () => 1.3 });
  }, watchNotices);
  const size = await page.evaluate(() => picture.getBoundingClientRect().width * 1.3);
  const fractional = Math.abs(size - Math.round(size)) >= 0.01;
  const asked = await lastNotice(page);
  const drawn = await noticeDrawn(page);
  check(asked === (fractional ? '1,130' : '0,0') && drawn === fractional,
        `a page ${size} pixels wide: notice ${asked}, ${drawn ? '' : 'not '}drawn`);
  await page.close();

  page = await open(browser, url, watchNotices);
  const session = await page.createCDPSession();
  const noticeAfter = async (factor) => {
    await session.send('Emulation.setPageScaleFactor', { pageScaleFactor: factor });
    await settle(page);
    return `${await lastNotice(page)}, ${await noticeDrawn(page) ? '' : 'not '}drawn`;
  };
  const pinched = await noticeAfter(2);
  check(pinched === '2,0, drawn', `pinch-zoomed: notice ${pinched}`);
  const back = await noticeAfter(1);
  check(back === '0,0, not drawn', `zoomed back out: notice ${back}`);
  await session.detach();
  await page.close();
}

// Whether the canvas comes to a size ({ width, height }), failed where it does not.
async function canvasAt(page, size, what) {
  const { width, height } = size;
  const reached = await page.waitForFunction(
    (w, h) => picture.width === w && picture.height === h, { timeout: 5000 }, width, height,
  ).then(() => true, () => false);
  if (!reached) {
    const canvas = await page.evaluate(() => `${picture.width}x${picture.height}`);
    check(false, `${what}: canvas ${canvas}, not ${width}x${height}`);
  }
  await settle(page);
  return reached;
}

// Keys 7, 8 and 9 each alone, from a fresh page: full screen on the 1920x1080 screen, then in a
// window whose canvas is odd both ways, where a pattern's halves and steps fall unevenly; then
// Shift or Ctrl with the key switches it off there.
async function checkSizes(browser, url, screen) {
  const odd = { width: 1023, height: 767 };
  const page = await open(browser, url);
  const frame = await page.evaluate(() => [outerWidth - innerWidth, outerHeight - innerHeight]);
  await resizeWindow(page, odd.width + frame[0], odd.height + frame[1]);
  const cases = [
    { key: '7', name: 'pixel check', off: 'Shift+Digit7' },
    { key: '8', name: 'gradients', off: 'Control+Digit8' },
    { key: '9', name: 'levels', off: 'Shift+Digit9' },
  ];
  for (const c of cases) {
    await page.reload();
    await page.waitForFunction(() => Number(picture.dataset.frames) >= 1);
    const what = `key ${c.key} (${c.name})`;
    await press(page, c.key);
    if (await canvasAt(page, screen, `${what}, full screen`)) {
      await comparePicture(page, { patterns: c.key }, `${what}, full screen`);
    }
    await leaveFullScreen(page);
    if (await canvasAt(page, odd, `${what}, window`)) {
      await comparePicture(page, { patterns: c.key }, `${what}, window`);
    }
    const before = await frames(page);
    await press(page, c.off);
    check(await frames(page) > before, `keys ${c.key} ${c.off}: last key redraws`);
    if (await fullScreen(page)) await leaveFullScreen(page);
    if (await canvasAt(page, odd, `keys ${c.key} ${c.off}, window`)) {
      await comparePicture(page, { patterns: '' }, `keys ${c.key} ${c.off}, window`);
    }
  }
  await page.close();
}

// How long a key takes to its picture, at the largest window the browser gives.
async function measureKeys(browser, url) {
  // Full screen would give the window the headless screen's size (800x600 unless told).
  const page = await open(browser, url, () => {
    Element.prototype.requestFullscreen = () => Promise.resolve();
  });
  await resizeWindow(page, 1920, 1080);
  const times = await page.evaluate(async () => {
    const results = [];
    for (let i = 0; i < 10; ++i) {
      const start = performance.now();
      document.dispatchEvent(new KeyboardEvent('keydown', { key: '6', code: 'Digit6' }));
      const drawn = performance.now();
      await new Promise((done) => requestAnimationFrame(done));
      results.push([drawn - start, performance.now() - start]);
    }
    results.sort((a, b) => a[0] - b[0]);
    return { size: `${picture.width}x${picture.height}`, drawn: results[5][0], frame: results[5][1] };
  });
  figures.push(`key to picture at ${times.size}: ${times.drawn.toFixed(1)} ms drawn and put, ` +
               `${times.frame.toFixed(1)} ms to the next frame (medians of 10)`);
  await page.close();
}

const server = http.createServer((request, response) => {
  const name = path.join(pageDir, decodeURIComponent(new URL(request.url, 'http://x').pathname));
  if (!name.startsWith(pageDir) || !fs.existsSync(name) || !fs.statSync(name).isFile()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': name.endsWith('.js') ? 'text/javascript' : 'text/html' });
  fs.createReadStream(name).pipe(response);
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const served = `http://127.0.0.1:${server.address().port}/vistrel.html`;
const fromFile = pathToFileURL(path.join(pageDir, 'vistrel.html')).href;
const started = Date.now();

// The page carries the font, so its source carries the font's licence, word for word (emcc
// folds runs of blank lines).
{
  const source = fs.readFileSync(path.join(pageDir, 'vistrel.html'), 'utf8');
  const comment = /<!--([\s\S]*?)-->/.exec(source)?.[1] ?? '';
  const lines = (text) => text.split(/\r?\n/).filter((line) => line.trim()).join('\n');
  const licence = fs.readFileSync(new URL('../../resources/fonts/OFL.txt', import.meta.url), 'utf8');
  check(lines(comment) === lines(licence), "the page's source carries the font's licence");
}
try {
  for (const scale of [1, 1.25, 1.5, 2]) {
    // Full screen at 1920x1080 device pixels, at the two scales the hint is checked at (the
    // patterns at 1).
    const hintScreen = scale === 1 || scale === 1.5 ? { width: 1920, height: 1080 } : null;
    const browser = await launch(scale, 1000, 700, hintScreen);
    try {
      if (hintScreen) await checkHint(browser, served, scale, hintScreen);
      await checkPictures(browser, served, scale, 'served');
      await checkPictures(browser, fromFile, scale, 'file');
      await checkFallback(browser, served, scale);
      if (scale === 1) await checkKeys(browser, served);
      if (scale === 1) await checkNotices(browser, served);
      if (scale === 1) await checkSizes(browser, served, hintScreen);
      if (scale === 1 || scale === 2) await measureKeys(browser, fromFile);
    } finally {
      await browser.close();
    }
  }
} catch (error) {
  failures.push(String(error.stack || error));
  console.log(error);
} finally {
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
for (const figure of figures) console.log(figure);
console.log(`${failures.length} failed, ${((Date.now() - started) / 1000).toFixed(1)} s`);
process.exit(failures.length === 0 ? 0 : 1);
