// The film encoders, loaded only when an export starts: painted frames become
// an animated GIF (a palette per episode, written by gifenc) or a WebM video
// (the browser's VP9 or VP8 encoder, with the soundtracks mixed and encoded to
// Opus, put together by mediabunny). Every step that grows with the picture
// yields to the page, so progress keeps moving and Cancel answers at once.
import { GIFEncoder } from 'gifenc';
import {
  Output, WebMOutputFormat, BufferTarget, EncodedVideoPacketSource, EncodedAudioPacketSource, EncodedPacket,
} from 'mediabunny';
import { gifDelays, delayPieces } from './timing.js';
import { samplePixels, makePalette, paletteMapper } from './palette.js';

export { gifDelays };

// Opus takes 48 kHz; the mix is made at that rate in stereo.
const SOUND_RATE = 48000;
const SOUND_CHANNELS = 2;
const SOUND_BITRATE = 128_000;
// Bits per second per pixel of the picture (about 2.6 Mbit/s at 960 × 540).
const BITS_PER_PIXEL = 5;
// A key frame at least this often, so a player can seek in the file.
const KEY_EVERY_MS = 2000;
// Frames waiting in the encoder before the next one is painted.
const ENCODER_QUEUE = 3;
const VIDEO_CODECS = [['vp09.00.10.08', 'vp9'], ['vp8', 'vp8']];
// Pixels mapped to a GIF palette between checks of the time, and the time
// after which the page gets a turn.
const MAP_SLICE = 16384;
const MAP_BUDGET_MS = 20;

// Lets the page paint and handle clicks between steps: a task of its own, queued
// behind what is waiting (a yielding continuation would go first and starve the
// screen), without the delay that timers gain when nested.
export function breathe() {
  return new Promise((resolve) => {
    const { port1, port2 } = new MessageChannel();
    port1.onmessage = () => {
      port1.close();
      resolve();
    };
    port2.postMessage(null);
  });
}

// A failure with a sentence for the maker.
function failure(message) {
  const error = new Error(message);
  error.forMaker = true;
  return error;
}

// --- GIF ---------------------------------------------------------------------

// `frameMs`: how long each frame of the film lasts. The palette of each
// episode is made from the sample frames handed to `learn` before its first
// frame is added.
export function gifWriter({ width, height, frameMs }) {
  // One frame at a time in the encoder's buffer, kept as parts of the file: a
  // buffer holding the whole film would be copied again and again as it grows.
  const gif = GIFEncoder({ auto: false, initialCapacity: width * height });
  const parts = [];
  const delays = gifDelays(frameMs);
  let samples = [];
  let mapper = null;
  let palette = null;
  let frame = 0;
  let first = true;

  return {
    // Pixels of one sample frame of the next episode.
    learn(canvas) {
      samples.push(samplePixels(pixelsOf(canvas)));
      mapper = null;
    },
    async add(canvas) {
      const rgba = pixelsOf(canvas);
      if (!mapper) {
        const all = new Uint8Array(samples.reduce((n, s) => n + s.length, 0));
        let at = 0;
        for (const s of samples) {
          all.set(s, at);
          at += s.length;
        }
        samples = [];
        palette = makePalette(all);
        mapper = paletteMapper(palette);
        await breathe();
      }
      // A new palette meets many colours for the first time: the page breathes
      // between slices while they are looked up.
      const index = new Uint8Array(width * height);
      let since = performance.now();
      for (let p = 0; p < index.length; p += MAP_SLICE) {
        mapper(rgba, index, p, Math.min(index.length, p + MAP_SLICE));
        if (performance.now() - since > MAP_BUDGET_MS) {
          await breathe();
          since = performance.now();
        }
      }
      await breathe();
      for (const piece of delayPieces(delays[frame])) {
        gif.reset();
        if (first) gif.writeHeader();
        gif.writeFrame(index, width, height, { palette, delay: piece * 10, first, repeat: 0 });
        parts.push(gif.bytes());
        first = false;
      }
      frame++;
      await breathe();
    },
    async finish() {
      gif.reset();
      gif.finish();
      parts.push(gif.bytes());
      return new Blob(parts, { type: 'image/gif' });
    },
    cancel() {},
  };
}

function pixelsOf(canvas) {
  return canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
}

// --- Sound -------------------------------------------------------------------

// A soundtrack's data URL decoded at the mixing rate.
export async function decodeSound(src) {
  try {
    const bytes = await (await fetch(src)).arrayBuffer();
    return await new OfflineAudioContext(SOUND_CHANNELS, 1, SOUND_RATE).decodeAudioData(bytes);
  } catch {
    throw failure('A soundtrack could not be decoded for the video.');
  }
}

// `clips`: { buffer, volume, at, length } with times in ms; each plays from its
// start at `at` and is cut after `length`, as the player restarts it with every loop.
async function mixSound(clips) {
  const end = Math.max(...clips.map((c) => c.at + Math.min(c.length, c.buffer.duration * 1000)));
  const mix = new OfflineAudioContext(SOUND_CHANNELS, Math.max(1, Math.ceil((end / 1000) * SOUND_RATE)), SOUND_RATE);
  for (const clip of clips) {
    const source = mix.createBufferSource();
    source.buffer = clip.buffer;
    const gain = mix.createGain();
    gain.gain.value = clip.volume;
    source.connect(gain).connect(mix.destination);
    source.start(clip.at / 1000, 0, clip.length / 1000);
  }
  return mix.startRendering();
}

async function encodeSound(clips, deliver, fail) {
  const mixed = await mixSound(clips);
  const encoder = new AudioEncoder({ output: deliver, error: fail });
  encoder.configure({ codec: 'opus', sampleRate: SOUND_RATE, numberOfChannels: SOUND_CHANNELS, bitrate: SOUND_BITRATE });
  const channels = Array.from({ length: SOUND_CHANNELS }, (_, c) => mixed.getChannelData(c));
  // One second at a time: each piece is small, and the page breathes between them.
  for (let at = 0; at < mixed.length; at += SOUND_RATE) {
    const count = Math.min(SOUND_RATE, mixed.length - at);
    const data = new Float32Array(count * SOUND_CHANNELS);
    channels.forEach((channel, c) => data.set(channel.subarray(at, at + count), c * count));
    const piece = new AudioData({
      format: 'f32-planar',
      sampleRate: SOUND_RATE,
      numberOfFrames: count,
      numberOfChannels: SOUND_CHANNELS,
      timestamp: Math.round((at / SOUND_RATE) * 1e6),
      data,
    });
    encoder.encode(piece);
    piece.close();
    await breathe();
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

// `clips` as for mixSound; an empty list makes a silent video. `end`: the film's
// length in ms; the encoder's last bit of sound past it is left out, so the
// file runs as long as its pictures.
export async function webmWriter({ width, height, clips, end }) {
  const codec = await videoCodec(width, height, Math.round(width * height * BITS_PER_PIXEL));
  if (!codec) throw failure('This browser cannot make videos. Try the GIF export.');
  if (clips.length && typeof AudioEncoder !== 'function') throw failure('This browser cannot add sound to videos.');
  const output = new Output({ format: new WebMOutputFormat(), target: new BufferTarget() });
  const video = new EncodedVideoPacketSource(codec.name);
  output.addVideoTrack(video);
  const audio = clips.length ? new EncodedAudioPacketSource('opus') : null;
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

  const stop = () => {
    for (const coder of [encoder]) {
      try {
        if (coder.state !== 'closed') coder.close();
      } catch {
        // Closed already.
      }
    }
  };

  try {
    if (audio) await encodeSound(clips, deliverTo(audio), fail);
  } catch (error) {
    stop();
    await output.cancel().catch(() => {});
    throw error?.forMaker ? error : failure('The soundtrack could not be encoded on this device.');
  }

  return {
    async add(canvas, atMs, ms) {
      if (failed) throw failed;
      // From the pixels in memory: a frame made from the canvas itself waits on a slow copy.
      const frame = new VideoFrame(pixelsOf(canvas), {
        format: 'RGBA',
        codedWidth: width,
        codedHeight: height,
        timestamp: Math.round(atMs * 1000),
        duration: Math.round(ms * 1000),
      });
      const keyFrame = atMs - lastKey >= KEY_EVERY_MS;
      if (keyFrame) lastKey = atMs;
      try {
        encoder.encode(frame, { keyFrame });
      } finally {
        frame.close();
      }
      while (encoder.encodeQueueSize > ENCODER_QUEUE && !failed) {
        await new Promise((resolve) => encoder.addEventListener('dequeue', resolve, { once: true }));
      }
      await breathe();
    },
    async finish() {
      await encoder.flush();
      stop();
      await writes;
      if (failed) throw failed;
      video.close();
      audio?.close();
      await output.finalize();
      return new Blob([output.target.buffer], { type: 'video/webm' });
    },
    cancel() {
      stop();
      output.cancel().catch(() => {});
    },
  };
}
