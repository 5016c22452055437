// Reading an animated picture (GIF, animated WebP, APNG) or a short video clip
// into frame pictures: every source frame captured at 640 × 360 with its own
// display time, one frame at a time, each decoded frame released at once.
import { asDataURL } from './soundtrack.js';

export const importLimit = 120;
// Frames taken per second of video, and the rate of a new imported scene.
export const videoRate = 8;
export const fileLimit = 64 * 1024 * 1024;
export const captureWidth = 640;
export const captureHeight = 360;
const CAPTURE_QUALITY = 0.88;
const PICTURE_FRAME_MS = 100;
const VIDEO_STEP_MS = 1000 / videoRate;
const VIDEO_WAIT = 15_000;

export const importTypes = Object.freeze({
  gif: 'image/gif',
  webp: 'image/webp',
  apng: 'image/png',
  png: 'image/png',
  mp4: 'video/mp4',
  webm: 'video/webm',
});
export const importAccept = 'image/gif,image/webp,image/png,image/apng,video/mp4,video/webm';

// The media type a file is read as: by its name's last extension, else its own type.
export function importType(file) {
  const name = String(file.name ?? '');
  const dot = name.lastIndexOf('.');
  const extension = dot >= 0 ? name.slice(dot + 1).toLowerCase() : '';
  return Object.hasOwn(importTypes, extension) ? importTypes[extension] : String(file.type ?? '');
}

// Failures of our own carry the sentence the maker is shown; the browser's own
// messages are not written for makers.
export function failure(message) {
  const error = new Error(message);
  error.forMaker = true;
  return error;
}

// Fits `source` inside the capture canvas, centred; the bands stay transparent
// so the scene's paper shows there.
function drawFrame(canvas, source, width, height) {
  const ctx = canvas.getContext('2d');
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  const scale = Math.min(canvas.width / width, canvas.height / height);
  const w = width * scale;
  const h = height * scale;
  ctx.drawImage(source, (canvas.width - w) / 2, (canvas.height - h) / 2, w, h);
}

// Encoded away from the page's thread where the browser can (a WebP encode
// takes about 70 ms); PNG where WebP cannot be encoded.
async function encodeFrame(canvas) {
  const blob = typeof canvas.convertToBlob === 'function'
    ? await canvas.convertToBlob({ type: 'image/webp', quality: CAPTURE_QUALITY })
    : await new Promise((resolve, reject) => canvas.toBlob(
      (made) => (made ? resolve(made) : reject(new Error('The frame could not be encoded.'))), 'image/webp', CAPTURE_QUALITY));
  return asDataURL(blob);
}

// A capture canvas: off the page where the browser offers it.
export function captureCanvas() {
  if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(captureWidth, captureHeight);
  const canvas = document.createElement('canvas');
  canvas.width = captureWidth;
  canvas.height = captureHeight;
  return canvas;
}

export async function captureFrame(canvas, source, width, height, ms) {
  drawFrame(canvas, source, width, height);
  return { src: await encodeFrame(canvas), ms };
}

export async function importPictures(file, type, canvas, progress) {
  const unable = 'Your browser or Android System WebView cannot decode this animation format. Try a short MP4 or WebM.';
  const Decoder = globalThis.ImageDecoder;
  if (typeof Decoder !== 'function' || !(await Decoder.isTypeSupported(type).catch(() => false))) throw failure(unable);
  let decoder;
  try {
    // A stream spares the page a copy of the whole file in one go.
    decoder = new Decoder({ data: file.stream(), type, preferAnimation: true });
    await decoder.tracks.ready;
    const count = decoder.tracks.selectedTrack?.frameCount ?? 0;
    if (count < 2) throw failure('This file has one picture. Use Import image for a still background.');
    if (count > importLimit) throw failure('Choose an animation with 120 frames or fewer.');
    const frames = [];
    for (let i = 0; i < count; i++) {
      progress(i, count);
      const { image } = await decoder.decode({ frameIndex: i });
      let ms;
      try {
        ms = image.duration > 0 ? image.duration / 1000 : PICTURE_FRAME_MS;
        drawFrame(canvas, image, image.displayWidth, image.displayHeight);
      } finally {
        // Released as soon as it is drawn, before the encoding.
        image.close();
      }
      frames.push({ src: await encodeFrame(canvas), ms });
    }
    return frames;
  } finally {
    decoder?.close();
  }
}

export function videoEvent(video, event, action) {
  return new Promise((resolve, reject) => {
    let timer = 0;
    const done = () => {
      clearTimeout(timer);
      video.removeEventListener(event, ok);
      video.removeEventListener('error', bad);
    };
    const ok = () => {
      done();
      resolve();
    };
    const bad = () => {
      done();
      reject(failure('This video codec is unavailable on this device.'));
    };
    video.addEventListener(event, ok);
    video.addEventListener('error', bad);
    timer = setTimeout(() => {
      done();
      reject(failure('The video could not be decoded. Try another MP4 or WebM.'));
    }, VIDEO_WAIT);
    try {
      action();
    } catch (error) {
      done();
      reject(error);
    }
  });
}

export async function importVideo(file, canvas, progress) {
  const video = document.createElement('video');
  video.muted = true;
  video.playsInline = true;
  video.preload = 'auto';
  const url = URL.createObjectURL(file);
  try {
    await videoEvent(video, 'loadeddata', () => { video.src = url; });
    const duration = video.duration;
    if (!Number.isFinite(duration) || duration <= 0 || duration > importLimit / videoRate) {
      throw failure('Choose a video up to 15 seconds long with a readable duration.');
    }
    const count = Math.min(importLimit, Math.ceil(duration * videoRate));
    const frames = [];
    for (let i = 0; i < count; i++) {
      progress(i, count);
      if (i > 0) await videoEvent(video, 'seeked', () => { video.currentTime = i / videoRate; });
      const ms = Math.min(VIDEO_STEP_MS, (duration - i / videoRate) * 1000);
      frames.push(await captureFrame(canvas, video, video.videoWidth, video.videoHeight, ms));
    }
    return frames;
  } finally {
    video.removeAttribute('src');
    video.load();
    URL.revokeObjectURL(url);
  }
}
