// The page around the core: the canvas in the screen's own pixels, the events, the blink's timer,
// full screen and the help failure box. The core decides and draws, text included; this only
// shows what it drew.
(function () {
  'use strict';
  const canvas = document.getElementById('picture');
  const context = canvas.getContext('2d', { alpha: false });
  const failureBox = document.getElementById('help-failure');

  // The effects' bits, as browser_page.cpp gives them.
  const kRedrawn = 1;
  const kTextChanged = 2;
  const kQuit = 4;
  const kHelpFailed = 8;
  const kHelpAsked = 16;
  const kNoNotice = 0;
  const kZoomNotice = 1;
  const kPinchNotice = 2;
  let ready = false;
  let size = null;
  let pixels = 0;
  let frames = 0;
  let blinkTimer = 0;
  let zoomPercent = 0;
  let watchedRatio = 0;
  let deviceBoxes = false;

  function imageData() {
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, size.width * size.height * 4);
    return new ImageData(bytes, size.width, size.height);
  }

  function present(bits) {
    if (!ready || !size) return;
    if (bits & kRedrawn) {
      context.putImageData(imageData(), 0, 0);
    } else if (bits & kTextChanged) {
      // Only the strips the core drew again.
      const strips = Module._vistrel_changed_strips() >> 2;
      const image = imageData();
      for (let i = 0; i < HEAP32[strips]; ++i) {
        const [left, top, right, bottom] = HEAP32.subarray(strips + 1 + 4 * i, strips + 5 + 4 * i);
        context.putImageData(image, 0, 0, left, top, right - left, bottom - top);
      }
    } else {
      return;
    }
    canvas.dataset.frames = String(++frames);
  }

  function fullScreen() {
    return Boolean(document.fullscreenElement || document.webkitFullscreenElement);
  }

  // Which notice stands over the picture; the core words it.
  function updateNotice() {
    if (!ready) return;
    const pinched = window.visualViewport && Math.abs(window.visualViewport.scale - 1) > 1e-6;
    if (pinched) present(Module._vistrel_notice(kPinchNotice, 0));
    else if (zoomPercent) present(Module._vistrel_notice(kZoomNotice, zoomPercent));
    else present(Module._vistrel_notice(kNoNotice, 0));
  }

  function updatePrompt() {
    if (ready) present(Module._vistrel_full_screen_prompt(fullScreen() ? 0 : 1));
  }

  // The core draws at the canvas's size in device pixels, so one picture pixel is one pixel of
  // the screen, and its text at the screen's density; inexactRatio says that size is not the
  // screen's.
  function resizeTo(width, height, inexactRatio) {
    zoomPercent = inexactRatio ? Math.round(inexactRatio * 100) : 0;
    updateNotice();
    if (width < 1 || height < 1) return;
    const scale = window.devicePixelRatio || 1;
    if (size && size.width === width && size.height === height && size.scale === scale) return;
    if (!size || size.width !== width || size.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    size = { width: width, height: height, scale: scale };
    if (!ready) return;
    pixels = Module._vistrel_resize(width, height, scale);
    present(kRedrawn);
  }

  // Where the browser cannot say the device size: the fractional CSS size times the ratio.
  function measureFromRect() {
    const rect = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const width = rect.width * ratio;
    const height = rect.height * ratio;
    const whole = Math.abs(width - Math.round(width)) < 0.01 &&
      Math.abs(height - Math.round(height)) < 0.01;
    resizeTo(Math.round(width), Math.round(height), whole ? 0 : ratio);
  }

  // A zoom changes the ratio, and with it the text's size, even where the device size stays.
  function watchRatio() {
    const ratio = window.devicePixelRatio || 1;
    if (!window.matchMedia || ratio === watchedRatio) return;
    watchedRatio = ratio;
    window.matchMedia('(resolution: ' + ratio + 'dppx)').addEventListener('change', () => {
      if (deviceBoxes && size) resizeTo(size.width, size.height, 0);
      else measureFromRect();
      watchRatio();
    }, { once: true });
  }

  function watchSize() {
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      deviceBoxes = Boolean(box);
      if (box) resizeTo(box.inlineSize, box.blockSize, 0);
      else measureFromRect();
    });
    try {
      observer.observe(canvas, { box: 'device-pixel-content-box' });
    } catch (e) {
      observer.observe(canvas);
    }
    watchRatio();
    if (window.visualViewport) window.visualViewport.addEventListener('resize', updateNotice);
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

  function stopBlinkWhenDone() {
    if (blinkTimer && !Module._vistrel_blink_running()) {
      clearInterval(blinkTimer);
      blinkTimer = 0;
    }
  }

  function coreText(address) {
    const end = HEAPU8.indexOf(0, address);
    return new TextDecoder().decode(HEAPU8.subarray(address, end));
  }

  function showHelpFailure() {
    document.getElementById('help-failure-caption').textContent =
      coreText(Module._vistrel_help_failure(0));
    document.getElementById('help-failure-text').textContent =
      coreText(Module._vistrel_help_failure(1));
    failureBox.hidden = false;
    document.getElementById('help-failure-ok').focus();
  }

  // Keys by place where the desktop goes by place: F1, the digit row, the number pad, letters.
  // A digit key's code is its digit's character code; the core says which are patterns.
  function keyCodeOf(event) {
    const f = /^F([1-9]|1[0-2])$/.exec(event.key);
    if (f) return 111 + Number(f[1]);
    const code = event.code || '';
    let m = /^Digit([0-9])$/.exec(code);
    if (m) return 48 + Number(m[1]);
    if (!code && /^[0-9]$/.test(event.key)) return event.key.charCodeAt(0);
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
    const bits = Module._vistrel_key(keyCode, modifiers, characterOf(event));
    // A key the page acts on is not the browser's too; Ctrl with a pattern's key always is ours.
    if ((bits & (kRedrawn | kQuit | kHelpFailed | kHelpAsked)) ||
        (event.ctrlKey && Module._vistrel_pattern_key(keyCode))) {
      event.preventDefault();
    }
    present(bits);
    stopBlinkWhenDone();
    if (bits & kHelpFailed) showHelpFailure();
    if (bits & kQuit) leaveFullScreen();
    else if (event.key !== 'Escape' && !/^F\d+$/.test(event.key)) askFullScreen();
  }

  function onClick(event) {
    if (!ready || failureBox.contains(event.target)) return;
    present(Module._vistrel_click());
    stopBlinkWhenDone();
    askFullScreen();
  }

  function start() {
    ready = true;
    Module._vistrel_full_screen_prompt(fullScreen() ? 0 : 1);
    updateNotice();
    if (size) {
      pixels = Module._vistrel_resize(size.width, size.height, size.scale);
      present(kRedrawn);
    }
    if (Module._vistrel_start()) {
      blinkTimer = setInterval(() => {
        present(Module._vistrel_tick());
        stopBlinkWhenDone();
      }, Module._vistrel_blink_interval());
    }
    performance.mark('vistrel-ready');
  }

  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('click', onClick);
  document.addEventListener('fullscreenchange', updatePrompt);
  document.addEventListener('webkitfullscreenchange', updatePrompt);
  document.getElementById('help-failure-ok').addEventListener('click', () => {
    failureBox.hidden = true;
  });
  watchSize();
  if (runtimeInitialized) start();
  else Module.onRuntimeInitialized = start;
})();
