// The browser page in headless Chromium at real device scale factors: its pictures against
// vistrel-render's, pixel for pixel, its keys, hint, help and full screen.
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

function reference(width, height, picture) {
  const file = path.join(scratch, 'reference.png');
  execFileSync(renderTool, ['--size', `${width}x${height}`, '--patterns', picture.patterns,
                            '--pen', String(picture.pen ?? 2), '--grid', String(picture.grid ?? 20),
                            '--color', String(picture.colour ?? 0), '-o', file]);
  return decodePng(fs.readFileSync(file));
}

// The screen as Chromium shows it against vistrel-render's picture at the canvas's size.
async function comparePicture(page, picture, what) {
  const canvas = await page.evaluate(() => [picture.width, picture.height]);
  const shot = decodePng(Buffer.from(await page.screenshot({ type: 'png' })));
  if (shot.width !== canvas[0] || shot.height !== canvas[1]) {
    check(false, `${what}: screen ${shot.width}x${shot.height}, canvas ${canvas.join('x')}`);
    return;
  }
  const expected = reference(shot.width, shot.height, picture);
  let differing = 0;
  let first = -1;
  for (let i = 0; i < expected.rgb.length; i += 3) {
    if (expected.rgb.compare(shot.rgb, i, i + 3, i, i + 3) !== 0) {
      if (first < 0) first = i / 3;
      ++differing;
    }
  }
  const where = first < 0 ? '' : `, first at ${first % shot.width},${Math.floor(first / shot.width)}`;
  check(differing === 0, `${what} at ${shot.width}x${shot.height}: ${differing} pixels differ${where}`);
}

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

function launch(scale, width, height) {
  const args = [`--force-device-scale-factor=${scale}`, `--window-size=${width},${height}`,
                '--disable-dev-shm-usage', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run',
                '--disable-quic'];
  if (!sandboxWorks) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromium, headless: true, defaultViewport: null, args,
                            userDataDir: fs.mkdtempSync(path.join(scratch, 'profile-')) });
}

async function open(browser, url, beforeLoad) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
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
  check(await page.evaluate(() => notice.hidden), `${what}: no notice`);
  await page.close();
}

async function checkKeys(browser, url) {
  let page = await open(browser, url);
  const shown = () => page.evaluate(() => [!hint.hidden,
    !document.getElementById('fullscreen-line').hidden]);
  check(String(await shown()) === 'true,true', 'hint and full-screen line shown at start');
  const style = await page.evaluate(() => {
    const s = getComputedStyle(hint);
    return { family: s.fontFamily, colour: s.color, text: hint.textContent,
             line: document.getElementById('fullscreen-line').textContent,
             centred: hint.offsetTop === Math.floor((innerHeight - hint.offsetHeight) / 2) };
  });
  check(style.family.startsWith('"Times New Roman"') && style.colour === 'rgb(255, 0, 0)' &&
        style.text === 'Press F1 for help' && style.centred &&
        style.line === 'Click or press a key for full screen', `hint as on the desktop: ${JSON.stringify(style)}`);
  await page.mouse.click(10, 10);
  await settle(page);
  check(String(await shown()) === 'false,false' && await fullScreen(page),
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
  const helpText = await help.evaluate(() => document.body.innerText);
  check(help.url().startsWith('blob:') && helpText.includes('In a web browser'),
        `F1 opens the bundled help page (${help.url()})`);
  await help.close();
  check(!(await fullScreen(page)), 'F1 does not ask for full screen');

  // The tab refused: the failure message in the page, the hint left blinking.
  page = await open(browser, url, () => { window.open = () => null; });
  await page.keyboard.press('F1');
  const failure = await page.evaluate(() => [!document.getElementById('help-failure').hidden,
    document.getElementById('help-failure-text').textContent, !hint.hidden]);
  const helpPath = new URL('Help/Index.htm', url).href;
  check(failure[0] && failure[1] === "Couldn't start your Internet Browser. In order to get " +
        `help on Vistrel open the File: '${helpPath}'.` && failure[2],
        `a refused tab shows the failure message: ${failure[1]}`);
  await page.keyboard.press('Enter');
  check(await page.evaluate(() => document.getElementById('help-failure').hidden),
        'Enter closes the failure message');
  await page.close();

  // The blink: shown, hidden at 0.8 s, shown at 1.6 s, gone at 2.4 s.
  page = await open(browser, url, () => {
    window.addEventListener('DOMContentLoaded', () => {
      window.hintChanges = [];
      new MutationObserver(() => window.hintChanges.push([performance.now(), hint.hidden]))
        .observe(document.getElementById('hint'), { attributes: true });
    });
  });
  await new Promise((done) => setTimeout(done, 3000));
  const changes = await page.evaluate(() => {
    const ready = performance.getEntriesByName('vistrel-ready')[0].startTime;
    return window.hintChanges.map(([t, hidden]) => [Math.round(t - ready), hidden]);
  });
  const steps = changes.map((c) => c[1]).join(',');
  // A timer fires late on a busy machine, never early.
  const onTime = changes.every(([t], i) => t > 800 * (i + 1) - 50 && t < 800 * (i + 1) + 400);
  check(steps === 'true,false,true' && onTime, `the hint blinks: ${JSON.stringify(changes)}`);
  await page.close();
}

// Where the browser gives no device-pixel size: the fractional size times the ratio, which
// Chromium keeps on whole device pixels, so the picture is exact.
async function checkFallback(browser, url, scale) {
  const page = await open(browser, url, () => {
    delete ResizeObserverEntry.prototype.devicePixelContentBoxSize;
  });
  check(await page.evaluate(() => notice.hidden), `fallback at ${scale}: no notice`);
  await press(page, '4');
  await leaveFullScreen(page);
  await comparePicture(page, { patterns: '4' }, `fallback at ${scale}: circles`);
  await page.close();
}

// The notice where the picture cannot be exact: a ratio that leaves the page a fraction of a
// device pixel (a ratio Chromium does not give, so it is told), and a pinch-zoom.
async function checkNotices(browser, url) {
  let page = await open(browser, url, () => {
    delete ResizeObserverEntry.prototype.devicePixelContentBoxSize;
    Object.defineProperty(window, 'devicePixelRatio', { get: () => 1.3 });
  });
  const size = await page.evaluate(() => picture.getBoundingClientRect().width * 1.3);
  const fractional = Math.abs(size - Math.round(size)) >= 0.01;
  const text = await page.evaluate(() => (notice.hidden ? '' : notice.textContent));
  check(text === (fractional ? 'Your browser scales this page by 130 %: the picture is not ' +
        'pixel-exact. Set the zoom to 100 %.' : ''), `a page ${size} pixels wide: notice "${text}"`);
  await page.close();

  page = await open(browser, url);
  const session = await page.createCDPSession();
  const noticeAfter = async (factor) => {
    await session.send('Emulation.setPageScaleFactor', { pageScaleFactor: factor });
    await settle(page);
    return page.evaluate(() => (notice.hidden ? '' : notice.textContent));
  };
  const pinched = await noticeAfter(2);
  check(pinched === 'This page is zoomed in: the picture is not pixel-exact. Zoom back out.',
        `pinch-zoomed: notice "${pinched}"`);
  check(await noticeAfter(1) === '', 'zoomed back out: no notice');
  await session.detach();
  await page.close();
}

// How long a key takes to its picture, at the largest window the browser gives.
async function measureKeys(browser, url) {
  // Full screen would shrink the headless window to 800x600.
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
try {
  for (const scale of [1, 1.25, 1.5, 2]) {
    const browser = await launch(scale, 1000, 700);
    try {
      await checkPictures(browser, served, scale, 'served');
      await checkPictures(browser, fromFile, scale, 'file');
      await checkFallback(browser, served, scale);
      if (scale === 1) await checkKeys(browser, served);
      if (scale === 1) await checkNotices(browser, served);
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
