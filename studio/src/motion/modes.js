// The motion player's viewing modes: full screen (through the host, the
// browser, or an in-page layout), the cinema layout whose controls fade while
// the film runs, Escape's steps, and popping the film out into
// picture-in-picture or a small window of its own. The pop-out window takes
// over the player's clock, because its timers keep their pace while the studio
// window is hidden; it hands the clock back when it goes.
import { btn } from '../shell/dom.js';
import { toast } from '../shell/notices.js';
import { nativeOp } from '../shell/host.js';
import { W, H } from '../document/project.js';

// How long the controls stay after the last sign of the viewer in cinema.
const QUIET_AFTER = 2800;
// The pop-out window's bar under the picture.
const BAR = 54;
// Frames per second of the stream that feeds the browser's picture-in-picture.
const PIP_FPS = 30;

const popupStyle = `
html { color-scheme: dark; }
body {
  margin: 0; min-height: 100vh; display: flex; flex-direction: column;
  align-items: center; justify-content: center;
  background: #101117; color: #fff; font: 16px system-ui, sans-serif;
}
canvas { display: block; width: 100%; height: calc(100vh - ${BAR}px); object-fit: contain; }
.bar { display: flex; align-items: center; justify-content: center; gap: 10px; height: ${BAR}px; }
button {
  padding: 6px 12px; font: inherit; color: #faf8ff; background: #292936;
  border: 1px solid #555469; border-radius: 8px; cursor: pointer;
}`;

/**
 * Adds the viewing modes to an open player. `player` gives what they need of
 * it: running(), scrubbing(), togglePlay(), update() (the label refresh, which
 * calls back `labels`), title() (the display title) and takeClock(window).
 */
export function viewingModes({ modal, screen, canvas, details, player }) {
  let nativeFull = false;
  let pip = false;
  let popup = null;
  let mirror = null;
  let webVideo = null;
  let hiding = 0;
  let disposed = false;

  const fullscreenButton = btn('Fullscreen', () => toggleFullscreen(), 'soft');
  const popButton = btn('Pop out', () => popOut(), 'soft');
  let popPlay = null;

  const has = (cls) => modal.classList.contains(cls);
  const drawerOpen = () => details.drawer?.hidden === false;
  const fullScreen = () => nativeFull || Boolean(document.fullscreenElement) || has('immersive');

  function setImmersive(on) {
    modal.classList.toggle('immersive', on);
    player.update();
  }

  // --- Full screen -------------------------------------------------------------
  function toggleFullscreen() {
    const host = nativeOp('motionFullscreen');
    if (host) {
      nativeFull = !nativeFull;
      try {
        host(nativeFull);
      } catch {
        // The layout still follows what the viewer asked for.
      }
      setImmersive(nativeFull);
      return;
    }
    const refused = () => { if (!disposed) setImmersive(!has('immersive')); };
    try {
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(refused);
      } else if (has('immersive')) {
        // Leaving the in-page layout never asks the browser for full screen.
        setImmersive(false);
      } else if (typeof modal.requestFullscreen === 'function') {
        // A dialog in the top layer cannot be the fullscreen element itself.
        const root = document.documentElement;
        root.requestFullscreen().then(() => {
          // Granted only after the player had closed.
          if (disposed && document.fullscreenElement) document.exitFullscreen().catch(() => {});
        }, refused);
      } else {
        setImmersive(true);
      }
    } catch {
      refused();
    }
  }

  const onFullscreenChange = () => player.update();
  document.addEventListener('fullscreenchange', onFullscreenChange);

  // --- Fading controls -----------------------------------------------------------
  function fade() {
    hiding = 0;
    if (drawerOpen() || player.scrubbing()) return;
    if (modal.querySelector('button:focus-visible, input:focus-visible, summary:focus-visible')) return;
    modal.classList.add('quiet-player');
  }

  function reveal() {
    modal.classList.remove('quiet-player');
    clearTimeout(hiding);
    hiding = 0;
    if (has('cinema') && player.running()) hiding = setTimeout(fade, QUIET_AFTER);
  }

  // --- Escape ----------------------------------------------------------------------
  // Runs before the dialog's own cancel handling, which would close the player.
  function onCancel(event) {
    if (drawerOpen()) {
      event.preventDefault();
      event.stopImmediatePropagation();
      details.setDrawer(false);
      details.epButton?.focus();
    } else if (has('cinema')) {
      event.preventDefault();
      event.stopImmediatePropagation();
      toggleFullscreen();
    }
  }

  const listeners = [
    ['cancel', onCancel, true],
    ['pointermove', reveal, false],
    ['pointerdown', reveal, true],
    ['focusin', reveal, false],
    ['keydown', reveal, false],
  ];
  for (const [type, fn, capture] of listeners) modal.addEventListener(type, fn, capture);

  // --- Pop out ---------------------------------------------------------------------
  async function popOut() {
    const hostPop = nativeOp('popMotion');
    if (hostPop) {
      let answer = false;
      try {
        answer = hostPop();
      } catch {
        // Counted as refused.
      }
      pip = Boolean(answer);
      if (!pip) toast('Picture-in-picture is unavailable on this device.');
      return;
    }
    if (popup) {
      popup.focus();
      return;
    }
    if (await browserPip()) return;
    if (!disposed) openWindow();
  }

  // True when the browser's picture-in-picture was opened or closed.
  async function browserPip() {
    const touch = globalThis.matchMedia?.('(pointer: coarse)').matches;
    if (!touch || !document.pictureInPictureEnabled || typeof canvas.captureStream !== 'function') return false;
    try {
      if (document.pictureInPictureElement) {
        await document.exitPictureInPicture();
        return true;
      }
      if (!webVideo) {
        webVideo = document.createElement('video');
        webVideo.className = 'pip-source';
        webVideo.muted = true;
        webVideo.playsInline = true;
        webVideo.setAttribute('aria-hidden', 'true');
        webVideo.srcObject = canvas.captureStream(PIP_FPS);
        webVideo.addEventListener('leavepictureinpicture', () => { pip = false; });
        screen.append(webVideo);
      }
      await webVideo.play();
      await webVideo.requestPictureInPicture();
      if (disposed) return true;
      pip = true;
      return true;
    } catch {
      return false;
    }
  }

  function openWindow() {
    const win = window.open('', '_blank', 'popup,width=740,height=500');
    if (!win) {
      toast('Allow pop-ups for Ovalune to open the animation in a separate window.');
      return;
    }
    const doc = win.document;
    doc.documentElement.lang = 'en';
    doc.title = player.title();
    const style = doc.createElement('style');
    style.textContent = popupStyle;
    doc.head.append(style);
    const picture = doc.createElement('canvas');
    picture.width = W;
    picture.height = H;
    const bar = doc.createElement('div');
    bar.className = 'bar';
    popPlay = doc.createElement('button');
    popPlay.type = 'button';
    popPlay.id = 'popPlay';
    popPlay.addEventListener('click', () => player.togglePlay());
    const back = doc.createElement('button');
    back.type = 'button';
    back.textContent = 'Return to studio';
    back.addEventListener('click', () => {
      window.focus();
      win.close();
    });
    bar.append(popPlay, back);
    doc.body.replaceChildren(picture, bar);
    win.addEventListener('pagehide', () => {
      if (disposed || popup !== win) return;
      mirror = null;
      popPlay = null;
      player.takeClock(window);
      popup = null;
    });
    popup = win;
    mirror = picture;
    player.update();
    player.takeClock(win);
  }

  // --- What the player calls --------------------------------------------------------
  // Part of the player's label refresh.
  function labels() {
    modal.classList.toggle('cinema', fullScreen());
    fullscreenButton.textContent = fullScreen() ? 'Exit fullscreen' : 'Fullscreen';
    if (popPlay) popPlay.textContent = player.running() ? 'Pause' : 'Play';
    reveal();
  }

  // A newly shown frame goes to the pop-out window too.
  function paintMirror() {
    if (!mirror) return;
    try {
      const ctx = mirror.getContext('2d');
      ctx.clearRect(0, 0, W, H);
      ctx.drawImage(canvas, 0, 0, W, H);
    } catch {
      // The window is going; its pagehide takes the mirror away.
    }
  }

  function retitle() {
    try {
      if (popup) popup.document.title = player.title();
    } catch {
      // A window on its way out keeps its old title.
    }
  }

  // The host's back request: true when it closed the drawer or left full screen.
  function exitFullscreen() {
    if (drawerOpen()) {
      details.setDrawer(false);
      return true;
    }
    if (!has('immersive') && !document.fullscreenElement) return false;
    toggleFullscreen();
    return true;
  }

  globalThis.ovalunePipChanged = (on) => {
    if (disposed) return;
    pip = Boolean(on);
    modal.classList.toggle('native-pip', pip);
  };

  function dispose() {
    if (disposed) return;
    disposed = true;
    for (const [type, fn, capture] of listeners) modal.removeEventListener(type, fn, capture);
    clearTimeout(hiding);
    modal.classList.remove('cinema', 'quiet-player');
    if (popup) {
      const win = popup;
      popup = null;
      mirror = null;
      popPlay = null;
      try {
        win.close();
      } catch {
        // Already gone.
      }
    }
    if (webVideo) {
      for (const t of webVideo.srcObject?.getTracks?.() ?? []) t.stop();
      webVideo.remove();
      webVideo = null;
    }
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    if (nativeFull) {
      nativeFull = false;
      try {
        nativeOp('motionFullscreen')?.(false);
      } catch {
        // The host leaves its full screen on its own.
      }
    }
    modal.classList.remove('native-pip', 'immersive');
    document.removeEventListener('fullscreenchange', onFullscreenChange);
    delete globalThis.ovalunePipChanged;
  }

  return {
    buttons: [fullscreenButton, popButton],
    labels,
    paintMirror,
    retitle,
    exitFullscreen,
    // While these show, a hidden studio page does not pause the film.
    keepsRunning: () => pip || popup !== null,
    dispose,
  };
}
