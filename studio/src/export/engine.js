// The film makers, run in two workers of their own when an export starts, so
// the page stays responsive and painting overlaps encoding: a painter turns
// each frame's strokes and pictures into a bitmap and hands it to an encoder,
// which makes an animated GIF (a palette per episode, written by gifenc) or a
// WebM video (the browser's VP9 or VP8 encoder, with the mixed soundtrack
// encoded to Opus, put together by mediabunny).
//
// Each worker first hears its role with the port joining the two: { type:
// 'painter' | 'encoder', port }. The painter then hears, from the page: { type:
// 'start', kind: 'gif' | 'webm', width, height, frameMs, sound: { rate,
// channels: [Float32Array] } | null, end }; { type: 'scene', scene: { paper,
// look, hideSketch }, background: Blob | null } before each episode's
// frames; { type: 'learn' | 'add', lines, picture: Blob | null, at, ms }
// per frame ('learn': a sample frame of the episode for the GIF's palette);
// and { type: 'finish' }. The encoder tells the page { type: 'ready' },
// { type: 'added', count } after each frame, and { type: 'done', blob }; either
// tells it { type: 'failed', message, forMaker }. The page ends both to cancel.
import { GIFEncoder } from 'gifenc';
import {
  Output, WebMOutputFormat, BufferTarget, EncodedVideoPacketSource, EncodedAudioPacketSource, EncodedPacket,
} from 'mediabunny';
import { gifDelays, delayPieces } from './timing.js';
import { samplePixels, makePalette, paletteMapper } from './palette.js';
import { changedRegion } from './regions.js';
import { W, H } from '../document/project.js';
import { background, drawLayers } from '../document/drawing.js';

const SOUND_BITRATE = 128_000;
// Bits per second per pixel of the picture (about 2.6 Mbit/s at 960 × 540).
const BITS_PER_PIXEL = 5;
// A key frame at least this often, so a player can seek in the file.
const KEY_EVERY_MS = 2000;
// Frames waiting in the encoder before the next one is taken.
const ENCODER_QUEUE = 3;
const VIDEO_CODECS = [['vp09.00.10.08', 'vp9'], ['vp8', 'vp8']];

// A failure with a sentence for the maker.
function failure(message) {
  const error = new Error(message);
  error.forMaker = true;
  return error;
}

// --- GIF ---------------------------------------------------------------------

// The last of 256 palette entries is kept for the clear pixels of a frame that
// changes only part of the picture.
const CLEAR = 255;
// Every frame stays on screen under the next, which draws only what changed.
const KEEP_BENEATH = 1;

// gifenc places every frame at the picture's corner: a frame of a changed
// region is moved into place in its image descriptor, which follows the
// 8-byte graphic control block of a frame written on its own.
function placeFrame(bytes, x, y) {
  if (bytes[8] !== 0x2c) throw new Error('Unexpected GIF frame layout.');
  bytes[9] = x & 0xff;
  bytes[10] = x >> 8;
  bytes[11] = y & 0xff;
  bytes[12] = y >> 8;
  return bytes;
}

// `frameMs`: how long each frame of the film lasts. The palette of each
// episode is made from the sample frames handed to `learn` before its first
// frame is added.
function gifWriter({ width, height, frameMs }) {
  // One frame at a time in the encoder's buffer, kept as parts of the file: a
  // buffer holding the whole film would be copied again and again as it grows.
  const gif = GIFEncoder({ auto: false, initialCapacity: width * height });
  const parts = [];
  const delays = gifDelays(frameMs);
  let index = new Uint8Array(width * height);
  let previous = null;
  const unchanged = { x: 0, y: 0, width: 1, height: 1, index: Uint8Array.of(CLEAR) };
  let samples = [];
  let mapper = null;
  let palette = null;
  let frame = 0;
  let first = true;

  const write = (region, delay, whole) => {
    gif.reset();
    if (first) gif.writeHeader();
    gif.writeFrame(region.index, region.width, region.height, {
      palette, delay: delay * 10, first, repeat: 0, dispose: KEEP_BENEATH, transparent: !whole, transparentIndex: CLEAR,
    });
    parts.push(first ? gif.bytes() : placeFrame(gif.bytes(), region.x, region.y));
    first = false;
  };

  return {
    learn(pixels) {
      samples.push(samplePixels(pixels));
      mapper = null;
    },
    // `pixels`: the frame's RGBA bytes.
    add(pixels) {
      const colour = (p) => mapper(pixels[p * 4], pixels[p * 4 + 1], pixels[p * 4 + 2]);
      const words = new Uint32Array(pixels.buffer, pixels.byteOffset, width * height);
      // A new palette's first frame is drawn whole: the colours of the frame
      // before were looked up in another palette.
      let whole = first;
      if (!mapper) {
        const all = new Uint8Array(samples.reduce((n, s) => n + s.length, 0));
        let at = 0;
        for (const s of samples) {
          all.set(s, at);
          at += s.length;
        }
        samples = [];
        palette = makePalette(all, CLEAR);
        while (palette.length <= CLEAR) palette.push([0, 0, 0]);
        mapper = paletteMapper(palette.slice(0, CLEAR));
        whole = true;
      }
      let region;
      if (whole) {
        for (let p = 0; p < index.length; p++) index[p] = colour(p);
        region = { x: 0, y: 0, width, height, index };
      } else {
        region = changedRegion(previous, words, width, height, CLEAR, colour);
      }
      previous = words;
      // A frame held longer than one GIF frame can last goes on as clear frames.
      delayPieces(delays[frame]).forEach((piece, n) => write(n === 0 ? region ?? unchanged : unchanged, piece, whole && n === 0));
      frame++;
    },
    async finish() {
      gif.reset();
      gif.finish();
      parts.push(gif.bytes());
      return new Blob(parts, { type: 'image/gif' });
    },
  };
}

// --- Sound -------------------------------------------------------------------

// `sound`: the mixed soundtrack, one array of samples per channel.
async function encodeSound({ rate, channels }, deliver, fail) {
  const encoder = new AudioEncoder({ output: deliver, error: fail });
  encoder.configure({ codec: 'opus', sampleRate: rate, numberOfChannels: channels.length, bitrate: SOUND_BITRATE });
  const length = channels[0].length;
  // One second at a time, so no piece is large.
  for (let at = 0; at < length; at += rate) {
    const count = Math.min(rate, length - at);
    const data = new Float32Array(count * channels.length);
    channels.forEach((channel, c) => data.set(channel.subarray(at, at + count), c * count));
    const piece = new AudioData({
      format: 'f32-planar',
      sampleRate: rate,
      numberOfFrames: count,
      numberOfChannels: channels.length,
      timestamp: Math.round((at / rate) * 1e6),
      data,
    });
    encoder.encode(piece);
    piece.close();
  }
  await encoder.flush();
  encoder.close();
}

// --- WebM --------------------------------------------------------------------

async function videoCodec(width, height, bitrate) {
  if (typeof VideoEncoder !== 'function') return null;
  for (const [codec, name] of VIDEO_CODECS) {
    const config = { codec, width, height, bitrate, latencyMode: 'quality' };
    try {
      if ((await VideoEncoder.isConfigSupported(config)).supported) return { config, name };
    } catch {
      // Try the next codec.
    }
  }
  return null;
}

// `sound`: as for encodeSound, or null for a silent video. `end`: the film's
// length in ms; the encoder's last bit of sound past it is left out, so the
// file runs as long as its pictures.
async function webmWriter({ width, height, sound, end }) {
  const codec = await videoCodec(width, height, Math.round(width * height * BITS_PER_PIXEL));
  if (!codec) throw failure('This browser cannot make videos. Try the GIF export.');
  if (sound && typeof AudioEncoder !== 'function') throw failure('This browser cannot add sound to videos.');
  const output = new Output({ format: new WebMOutputFormat(), target: new BufferTarget() });
  const video = new EncodedVideoPacketSource(codec.name);
  output.addVideoTrack(video);
  const audio = sound ? new EncodedAudioPacketSource('opus') : null;
  if (audio) output.addAudioTrack(audio);
  await output.start();

  let failed = null;
  const fail = (error) => { failed ??= error; };
  // Packets reach the file in the order the encoders give them.
  let writes = Promise.resolve();
  const deliverTo = (source) => (chunk, meta) => {
    if (source === audio && chunk.timestamp >= end * 1000) return;
    const packet = EncodedPacket.fromEncodedChunk(chunk);
    writes = writes.then(() => source.add(packet, meta)).catch(fail);
  };
  const encoder = new VideoEncoder({ output: deliverTo(video), error: fail });
  encoder.configure(codec.config);
  let lastKey = -Infinity;

  if (audio) {
    try {
      await encodeSound(sound, deliverTo(audio), fail);
    } catch {
      throw failure('The soundtrack could not be encoded on this device.');
    }
  }

  return {
    async add(bitmap, atMs, ms) {
      if (failed) throw failed;
      const frame = new VideoFrame(bitmap, {
        timestamp: Math.round(atMs * 1000),
        duration: Math.round(ms * 1000),
        alpha: 'discard',
      });
      const keyFrame = atMs - lastKey >= KEY_EVERY_MS;
      if (keyFrame) lastKey = atMs;
      try {
        encoder.encode(frame, { keyFrame });
      } finally {
        frame.close();
        bitmap.close();
      }
      while (encoder.encodeQueueSize > ENCODER_QUEUE && !failed) {
        await new Promise((resolve) => encoder.addEventListener('dequeue', resolve, { once: true }));
      }
    },
    async finish() {
      await encoder.flush();
      encoder.close();
      await writes;
      if (failed) throw failed;
      video.close();
      audio?.close();
      await output.finalize();
      return new Blob([output.target.buffer], { type: 'video/webm' });
    },
  };
}

// --- The painter -------------------------------------------------------------

// A picture file decoded, or null when there is none or it cannot be read: it
// is left out, as the players leave out a picture they cannot show.
async function decode(file) {
  if (!file) return null;
  try {
    return await createImageBitmap(file);
  } catch {
    return null;
  }
}

function painter(encoder) {
  let canvas = null;
  let under = null;
  let scratch = null;
  let scene = null;
  let reading = false;
  const scratchFor = () => scratch;

  return {
    start(message) {
      const { width, height, sound } = message;
      // The GIF's encoder works on pixels, read here; the video's on bitmaps.
      reading = message.kind === 'gif';
      canvas = new OffscreenCanvas(width, height);
      canvas.getContext('2d', { willReadFrequently: reading });
      under = new OffscreenCanvas(width, height);
      scratch = new OffscreenCanvas(width, height);
      encoder.postMessage(message, sound ? sound.channels.map((channel) => channel.buffer) : []);
    },
    // What lies under an episode's strokes is the same for every frame: painted once.
    async scene(message) {
      const picture = await decode(message.background);
      scene = message.scene;
      const ctx = under.getContext('2d');
      ctx.save();
      ctx.setTransform(under.width / W, 0, 0, under.height / H, 0, 0);
      ctx.fillStyle = scene.paper;
      ctx.fillRect(0, 0, W, H);
      background(ctx, picture, scene.look);
      ctx.restore();
      picture?.close();
    },
    learn(message) {
      return this.add(message);
    },
    async add({ type, lines, picture: file, at, ms }) {
      const picture = await decode(file);
      const ctx = canvas.getContext('2d');
      ctx.save();
      ctx.drawImage(under, 0, 0);
      ctx.setTransform(canvas.width / W, 0, 0, canvas.height / H, 0, 0);
      if (picture) {
        ctx.drawImage(picture, 0, 0, W, H);
        picture.close();
      }
      drawLayers(ctx, lines, scene, 1, scratchFor);
      ctx.restore();
      if (reading) {
        const { data } = ctx.getImageData(0, 0, canvas.width, canvas.height);
        encoder.postMessage({ type, pixels: data, at, ms }, [data.buffer]);
      } else {
        const bitmap = canvas.transferToImageBitmap();
        encoder.postMessage({ type, bitmap, at, ms }, [bitmap]);
      }
    },
    finish(message) {
      encoder.postMessage(message);
    },
  };
}

// --- The encoder -------------------------------------------------------------

function encoder() {
  let writer = null;
  let added = 0;
  return {
    async start(message) {
      writer = message.kind === 'gif' ? gifWriter(message) : await webmWriter(message);
      self.postMessage({ type: 'ready' });
    },
    learn({ pixels }) {
      writer.learn(pixels);
    },
    async add({ bitmap, pixels, at, ms }) {
      await writer.add(bitmap ?? pixels, at, ms);
      added++;
      self.postMessage({ type: 'added', count: added });
    },
    async finish() {
      self.postMessage({ type: 'done', blob: await writer.finish() });
    },
  };
}

// --- Messages ----------------------------------------------------------------

// Handles each message after the one before has finished; after a failure,
// only lets go of the pictures that still arrive.
function listen(port, steps) {
  let queue = Promise.resolve();
  let broken = false;
  port.onmessage = ({ data }) => {
    queue = queue.then(async () => {
      if (!broken) {
        try {
          await steps[data.type](data);
          return;
        } catch (error) {
          broken = true;
          self.postMessage({ type: 'failed', message: error?.message ?? String(error), forMaker: Boolean(error?.forMaker) });
        }
      }
      data.bitmap?.close();
    });
  };
}

self.onmessage = ({ data }) => {
  if (data.type === 'painter') listen(self, painter(data.port));
  else if (data.type === 'encoder') listen(data.port, encoder());
};
