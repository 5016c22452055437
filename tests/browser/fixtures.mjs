// Media files made at test time: animated GIFs by a few lines of encoding,
// video clips by ffmpeg, and files too big to pass through the browser driver
// as a buffer.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, closeSync, openSync, ftruncateSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// An animated GIF of `delays.length` frames (delays in hundredths of a second),
// 16 × 9 pixels, each frame one colour of four. LZW codes stay 3 bits wide by
// clearing the table every two pixels, before it would grow a bit.
export function gif(delays) {
  const width = 16;
  const height = 9;
  const bytes = [...Buffer.from('GIF89a')];
  const word = (v) => bytes.push(v & 255, v >> 8);
  word(width);
  word(height);
  bytes.push(0xf1, 0, 0, 255, 255, 255, 220, 40, 40, 40, 160, 60, 30, 30, 90);
  bytes.push(0x21, 0xff, 11, ...Buffer.from('NETSCAPE2.0'), 3, 1, 0, 0, 0);
  delays.forEach((delay, f) => {
    bytes.push(0x21, 0xf9, 4, 0x04);
    word(delay);
    bytes.push(0, 0);
    bytes.push(0x2c);
    word(0);
    word(0);
    word(width);
    word(height);
    bytes.push(0, 2);
    const codes = [];
    for (let p = 0; p < width * height; p++) {
      if (p % 2 === 0) codes.push(4);
      codes.push((f % 3) + 1);
    }
    codes.push(5);
    const data = [];
    let bits = 0;
    let size = 0;
    for (const code of codes) {
      bits |= code << size;
      size += 3;
      while (size >= 8) {
        data.push(bits & 255);
        bits >>= 8;
        size -= 8;
      }
    }
    if (size) data.push(bits & 255);
    for (let i = 0; i < data.length; i += 255) {
      const block = data.slice(i, i + 255);
      bytes.push(block.length, ...block);
    }
    bytes.push(0);
  });
  bytes.push(0x3b);
  return Buffer.from(bytes);
}

// A clip of `seconds` made by ffmpeg from its moving test pattern: WebM video,
// or with `gif` an animated GIF (its delays in whole hundredths).
export function clip(seconds, rate = 100, { size = '160x90', gif = false } = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'ovalune-clip-'));
  try {
    const out = join(folder, gif ? 'clip.gif' : 'clip.webm');
    const encode = gif ? [] : ['-c:v', 'libvpx', '-b:v', '100k'];
    execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', `testsrc=duration=${seconds}:size=${size}:rate=${rate}`,
      ...encode, '-y', out]);
    return readFileSync(out);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// A file of `bytes` zero bytes on disk (sparse, so it costs no space); the
// caller removes its folder.
export function bigFile(name, bytes) {
  const folder = mkdtempSync(join(tmpdir(), 'ovalune-big-'));
  const path = join(folder, name);
  const fd = openSync(path, 'w');
  try {
    ftruncateSync(fd, bytes);
  } finally {
    closeSync(fd);
  }
  return { path, remove: () => rmSync(folder, { recursive: true, force: true }) };
}
