// A film's wall-clock timeline: when each frame of a scene starts, how long one
// loop lasts, the position from the clock, and which frame that position shows.
// Pure, so node tests it directly.
import { frameDelay } from '../document/project.js';

// starts[i]: ms from the loop's start to frame i; total: one loop in ms.
export function timing(s) {
  const starts = [];
  let total = 0;
  for (let i = 0; i < s.frames.length; i++) {
    starts.push(total);
    total += frameDelay(s, i);
  }
  return { starts, total };
}

// The position P in ms: standing still while paused or scrubbing, never wrapped.
export function position(clock, now) {
  return clock.running && !clock.scrubbing ? clock.base + (now - clock.since) : clock.base;
}

// Loop time T and loop number L of position P.
export function loopOf(p, total) {
  const at = Math.max(0, p);
  if (!(total > 0)) return { t: 0, loop: 0 };
  return { t: at % total, loop: Math.floor(at / total) };
}

// The frame that loop time t shows: the last one that has started.
export function frameAt(starts, t) {
  let frame = 0;
  for (let i = 1; i < starts.length && starts[i] <= t; i++) frame = i;
  return frame;
}

// How long until the frame after `frame` starts, at loop time t (at least 10 ms).
export function untilNext(starts, total, frame, t) {
  const next = frame + 1 < starts.length ? starts[frame + 1] : total;
  return Math.max(10, next - t);
}

// Whole seconds as m:ss.
export function clockText(seconds) {
  const whole = Math.max(0, Math.floor(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

// An episode's running time, rounded up to whole seconds. Whole milliseconds
// first: twelve frames at 12 fps add up to a hair over 1000 ms, yet last 0:01.
export function episodeDuration(s) {
  return clockText(Math.ceil(Math.round(timing(s).total) / 1000));
}
