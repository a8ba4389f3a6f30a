// The page around the core: the canvas in the screen's own pixels, the keys, the hint, full
// screen and the help page. The core draws; this only shows what it drew.
(function () {
  'use strict';
  const canvas = document.getElementById('picture');
  const context = canvas.getContext('2d', { alpha: false });
  const hint = document.getElementById('hint');
  const fullscreenLine = document.getElementById('fullscreen-line');
  const notice = document.getElementById('notice');
  const failureBox = document.getElementById('help-failure');

  const kRedrawn = 1;
  const kHelp = 2;
  const kQuit = 4;
  let ready = false;
  let size = null;
  let pixels = 0;
  let frames = 0;
  let hintShown = true;
  let blinkTimer = 0;
  let sizeNotice = null;
  let helpUrl = null;
  let watchedRatio = 0;

  function paint() {
    if (!ready || !size) return;
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, size.width * size.height * 4);
    context.putImageData(new ImageData(bytes, size.width, size.height), 0, 0);
    canvas.dataset.frames = String(++frames);
  }

  // The core draws at the canvas's size in device pixels, so one picture pixel is one pixel of
  // the screen; exact says whether that size is really the screen's.
  function resizeTo(width, height, inexactRatio) {
    sizeNotice = inexactRatio ? 'Your browser scales this page by ' + Math.round(inexactRatio * 100) +
      ' %: the picture is not pixel-exact. Set the zoom to 100 %.' : null;
    updateLabels();
    if (width < 1 || height < 1) return;
    if (size && size.width === width && size.height === height) return;
    size = { width: width, height: height };
    canvas.width = width;
    canvas.height = height;
    if (ready) pixels = Module._vistrel_resize(width, height);
    paint();
  }

  // Where the browser cannot say the device size: the fractional CSS size times the ratio, and
  // a zoom noticed through the resolution it changes.
  function measureFromRect() {
    const rect = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const width = rect.width * ratio;
    const height = rect.height * ratio;
    const whole = Math.abs(width - Math.round(width)) < 0.01 &&
      Math.abs(height - Math.round(height)) < 0.01;
    resizeTo(Math.round(width), Math.round(height), whole ? 0 : ratio);
    if (window.matchMedia && ratio !== watchedRatio) {
      watchedRatio = ratio;
      window.matchMedia('(resolution: ' + ratio + 'dppx)')
        .addEventListener('change', measureFromRect, { once: true });
    }
  }

  function watchSize() {
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      if (box) resizeTo(box.inlineSize, box.blockSize, 0);
      else measureFromRect();
    });
    try {
      observer.observe(canvas, { box: 'device-pixel-content-box' });
    } catch (e) {
      observer.observe(canvas);
    }
    placeHint();
    window.addEventListener('resize', placeHint);
    if (window.visualViewport) window.visualViewport.addEventListener('resize', updateLabels);
  }

  function fullScreen() {
    return Boolean(document.fullscreenElement || document.webkitFullscreenElement);
  }

  function askFullScreen() {
    const root = document.documentElement;
    const request = root.requestFullscreen || root.webkitRequestFullscreen;
    if (fullScreen() || !request) return;
    const asked = request.call(root);
    if (asked && asked.catch) asked.catch(() => {});
  }

  function leaveFullScreen() {
    const exit = document.exitFullscreen || document.webkitExitFullscreen;
    if (!fullScreen() || !exit) return;
    const left = exit.call(document);
    if (left && left.catch) left.catch(() => {});
  }

  // The label's first line stands in the middle of the window, as on the desktop.
  function placeHint() {
    const top = Math.floor((window.innerHeight - hint.offsetHeight) / 2);
    hint.style.top = top + 'px';
    fullscreenLine.style.top = top + hint.offsetHeight + 'px';
  }

  function updateLabels() {
    hint.hidden = !hintShown;
    fullscreenLine.hidden = !hintShown || fullScreen();
    // A hidden label has no height to place it by: placed again whenever it shows.
    if (hintShown) placeHint();
    const pinched = window.visualViewport && Math.abs(window.visualViewport.scale - 1) > 1e-6;
    const text = pinched ? 'This page is zoomed in: the picture is not pixel-exact. ' +
      'Zoom back out.' : sizeNotice;
    notice.hidden = !text;
    if (text && notice.textContent !== text) notice.textContent = text;
  }

  function blinkStep(step) {
    const bits = Module._vistrel_blink(step);
    hintShown = (bits & 1) !== 0;
    if ((bits & 2) === 0 && blinkTimer) {
      clearInterval(blinkTimer);
      blinkTimer = 0;
    }
    updateLabels();
  }

  function openHelp() {
    if (!helpUrl) {
      helpUrl = URL.createObjectURL(new Blob([VISTREL_HELP_PAGE], { type: 'text/html' }));
    }
    let tab = null;
    try {
      tab = window.open(helpUrl, '_blank');
    } catch (e) {
      tab = null;
    }
    if (tab) return true;
    const page = new URL('Help/Index.htm', window.location.href).href;
    document.getElementById('help-failure-text').textContent =
      "Couldn't start your Internet Browser. In order to get help on Vistrel open the File: '" +
      page + "'.";
    failureBox.hidden = false;
    document.getElementById('help-failure-ok').focus();
    return false;
  }

  // Keys by place where the desktop goes by place: F1, the digit row, the number pad, letters.
  function keyCodeOf(event) {
    const f = /^F([1-9]|1[0-2])$/.exec(event.key);
    if (f) return 111 + Number(f[1]);
    const code = event.code || '';
    let m = /^Digit([1-9])$/.exec(code);
    if (m) return 48 + Number(m[1]);
    if (!code && /^[1-9]$/.test(event.key)) return event.key.charCodeAt(0);
    m = /^Numpad([0-9])$/.exec(code);
    if (m) return 96 + Number(m[1]);
    m = /^Key([A-Z])$/.exec(code);
    if (m) return m[1].charCodeAt(0);
    return 0;
  }

  // The US keyboard's characters (plain, shifted) by key, for keys of other alphabets.
  const usKeys = {
    Digit1: '1!', Digit2: '2@', Digit3: '3#', Digit4: '4$', Digit5: '5%', Digit6: '6^',
    Digit7: '7&', Digit8: '8*', Digit9: '9(', Digit0: '0)', Minus: '-_', Equal: '=+',
    BracketLeft: '[{', BracketRight: ']}', Backquote: '`~', Backslash: '\\|', Semicolon: ';:',
    Quote: '\'"', Comma: ',<', Period: '.>', Slash: '/?',
  };

  function characterOf(event) {
    const typed = Array.from(event.key);
    if (typed.length !== 1) return -1;
    let character = typed[0].codePointAt(0);
    if (character > 0xFF) {
      const code = event.code || '';
      const pair = /^Key[A-Z]$/.test(code) ? code[3].toLowerCase() + code[3] : usKeys[code];
      if (pair) character = pair.charCodeAt(event.shiftKey ? 1 : 0);
    }
    return character;
  }

  function dismissHint() {
    if (ready) blinkStep(2);
  }

  function onKeyDown(event) {
    // The system's own shortcuts (Command on a Mac) stay the browser's.
    if (!ready || event.metaKey || event.isComposing) return;
    if (!failureBox.hidden) {
      if (event.key === 'Enter' || event.key === 'Escape' || event.key === ' ') {
        failureBox.hidden = true;
        event.preventDefault();
      }
      return;
    }
    const keyCode = keyCodeOf(event);
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
    const effects = Module._vistrel_key(keyCode, modifiers, characterOf(event));
    if (effects !== 0 || (event.ctrlKey && keyCode >= 49 && keyCode <= 57)) event.preventDefault();
    if (effects & kRedrawn) paint();
    if (effects & kHelp) {
      // After a failure the hint goes on blinking, as on the desktop.
      if (!openHelp()) return;
    } else if (effects & kQuit) {
      leaveFullScreen();
    } else if (event.key !== 'Escape' && !/^F\d+$/.test(event.key)) {
      askFullScreen();
    }
    dismissHint();
  }

  function onClick(event) {
    if (!ready || failureBox.contains(event.target)) return;
    dismissHint();
    askFullScreen();
  }

  function start() {
    ready = true;
    if (size) pixels = Module._vistrel_resize(size.width, size.height);
    paint();
    blinkStep(0);
    if (hintShown) blinkTimer = setInterval(() => blinkStep(1), Module._vistrel_blink_interval());
    performance.mark('vistrel-ready');
  }

  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('click', onClick);
  document.addEventListener('fullscreenchange', updateLabels);
  document.addEventListener('webkitfullscreenchange', updateLabels);
  document.getElementById('help-failure-ok').addEventListener('click', () => {
    failureBox.hidden = true;
  });
  watchSize();
  if (runtimeInitialized) start();
  else Module.onRuntimeInitialized = start;
})();
