// The narration engine: speaks chunks of text in the reader's narrator voice,
// through the cloud (the studio media function), the host's reader or the
// browser's speech synthesis, and plays the cloud voices' samples. One
// narration or sample exists at a time; every stop moves the generation on,
// and every asynchronous step checks it before acting, so nothing late from
// an earlier narration can play or report.
import { prefs } from '../shell/prefs.js';
import { toast } from '../shell/notices.js';
import { nativeOp } from '../shell/host.js';
import { studioMedia } from '../online/connection.js';
import {
  narratorStyles, defaultNarrator, cloudVoiceById, styleById, browserEntry,
  rankVoices, chooseDeviceVoice, styleForCloud,
} from './voices.js';
import { batchChunks } from './chunks.js';
import { voiceSamples } from './samples.js';

export const narration = {
  // Every stop increments it; a step that started under another value does nothing.
  readingGeneration: 0,
  // Device or host speech (or a cloud sequence) is under way.
  reading: false,
  // The clip playing (a cloud batch or a sample) and its object URL, if any.
  voiceAudio: null,
  voiceUrl: '',
  // The pending cloud request's abort controller.
  voiceRequest: null,
  // The host's device voices; null until it answers.
  nativeCatalog: null,
  catalogPending: false,
  // Runs once when the host's list arrives; only the latest survives.
  afterCatalog: null,
};

const synth = () => globalThis.speechSynthesis ?? null;
const canSynthesise = () => Boolean(synth()) && typeof globalThis.SpeechSynthesisUtterance === 'function';

export function cloudVoice() {
  return cloudVoiceById(prefs.narrator || defaultNarrator);
}

// The host's list replaces the browser's when the host can list voices.
export function voiceCatalog() {
  const language = globalThis.navigator?.language || 'en';
  if (nativeOp('requestVoices')) return rankVoices(narration.nativeCatalog ?? [], language);
  const voices = canSynthesise() ? synth().getVoices() : [];
  return rankVoices(voices.map(browserEntry), language);
}

export function narratorChoice(id = prefs.narrator) {
  return chooseDeviceVoice(id, voiceCatalog());
}

export function narrationAvailable() {
  return Boolean(cloudVoice()) || Boolean(nativeOp('readPassages')) || canSynthesise();
}

// Asks the host for its voices once; its answer comes through ovaluneVoiceCatalog.
export function requestHostVoices() {
  const ask = nativeOp('requestVoices');
  if (!ask || narration.catalogPending) return;
  narration.catalogPending = true;
  try {
    ask();
  } catch {
    // A host that cannot list voices leaves the browser's list to the pickers.
    narration.catalogPending = false;
  }
}

function releaseClip() {
  const audio = narration.voiceAudio;
  const url = narration.voiceUrl;
  narration.voiceAudio = null;
  narration.voiceUrl = '';
  if (audio) {
    audio.onended = null;
    audio.onerror = null;
    audio.pause();
    audio.remove();
    audio.removeAttribute('src');
    audio.load();
  }
  if (url) URL.revokeObjectURL(url);
}

export function stopReading() {
  narration.voiceRequest?.abort();
  narration.voiceRequest = null;
  releaseClip();
  narration.readingGeneration += 1;
  narration.afterCatalog = null;
  if (!narration.reading) return;
  narration.reading = false;
  const hostStop = nativeOp('stopReading');
  try {
    if (hostStop) hostStop();
    else if (canSynthesise()) synth().cancel();
  } catch {
    // Speech that cannot be cancelled has ended already.
  }
}

const current = (generation) => generation === narration.readingGeneration;
const voiceName = (id) => cloudVoiceById(id)?.name ?? 'the narrator';

/**
 * Speaks `chunks` (strings, or { text, voice } with a cloud voice id) in order.
 * `report(message, clip)` gets each status ('' clears it) and, when the browser
 * wants a tap before playing, the clip to show.
 */
export function speakNarration(chunks, report = toast) {
  stopReading();
  if (!narrationAvailable() || !chunks.length || globalThis.document?.hidden) return;
  const list = chunks.map((c) => (typeof c === 'string' ? { text: c } : c));
  const generation = narration.readingGeneration;
  const voice = cloudVoice();
  if (voice) {
    narration.reading = true;
    speakCloud(list, voice.id, generation, report);
    return;
  }
  // Nothing speaks while the host's list is awaited, so there is nothing to cancel yet.
  if (nativeOp('requestVoices') && !narration.nativeCatalog) {
    narration.afterCatalog = () => {
      if (current(generation)) speakNarration(chunks, report);
    };
    requestHostVoices();
    return;
  }
  narration.reading = true;
  const choices = list.map((c) => narratorChoice(c.voice ? styleForCloud(c.voice) : undefined));
  const read = nativeOp('readPassages');
  if (read) {
    const own = narratorChoice();
    const passages = list.map((c, i) => (c.voice
      ? { text: c.text, voice: choices[i].selected?.id ?? '', pitch: choices[i].pitch, rate: choices[i].rate }
      : c.text));
    try {
      read(JSON.stringify(passages), own.selected?.id ?? '', own.rate, own.pitch);
    } catch {
      narration.reading = false;
      toast('Read aloud needs an available device voice.');
    }
    return;
  }
  speakInBrowser(list, choices, generation);
}

// The utterance being spoken: some browsers drop the events of one nothing refers to.
let utterance = null;

function speakInBrowser(list, choices, generation) {
  const speech = synth();
  const step = (i) => {
    if (!current(generation)) return;
    if (i >= list.length) {
      narration.reading = false;
      utterance = null;
      return;
    }
    const { selected, rate, pitch } = choices[i];
    utterance = new SpeechSynthesisUtterance(list[i].text);
    if (selected?.voice) {
      utterance.voice = selected.voice;
      utterance.lang = selected.lang;
    }
    utterance.rate = rate;
    utterance.pitch = pitch;
    utterance.onend = () => step(i + 1);
    utterance.onerror = (event) => {
      if (!current(generation)) return;
      narration.reading = false;
      if (event.error !== 'canceled' && event.error !== 'interrupted') toast('Read aloud needs an available device voice.');
    };
    speech.speak(utterance);
  };
  step(0);
}

const noAudio = 'The voice service returned no audio.';
const unreachable = 'Could not reach the studio media service. Check your connection and try again.';
const unavailable = 'Studio media is unavailable. Check the online setup guide in Settings → Account.';
const clipFailed = 'Could not play this narration. Tap Read again to retry.';

// One request at a time: the next batch is asked for when a clip has ended,
// so a stop wastes at most one request.
function speakCloud(list, readerVoice, generation, report) {
  const request = new AbortController();
  narration.voiceRequest = request;
  const batches = batchChunks(list, readerVoice);
  const fail = (message) => {
    stopReading();
    report(message || unavailable);
  };

  const playBatch = async (i) => {
    if (!current(generation)) return;
    releaseClip();
    if (i >= batches.length) {
      narration.reading = false;
      narration.voiceRequest = null;
      report('');
      return;
    }
    const { voice, text } = batches[i];
    report(`Preparing ${voiceName(voice)}’s narration…`);
    let blob;
    try {
      const answer = await studioMedia({ action: 'speech', voice, text }, request.signal);
      if (!current(generation)) return;
      if (!(answer.headers.get('content-type') ?? '').includes('audio/mpeg')) throw new Error(noAudio);
      try {
        blob = await answer.blob();
      } catch (error) {
        if (!current(generation)) return;
        throw new Error(unreachable, { cause: error });
      }
    } catch (error) {
      // Aborts come only from a stop, which moved the generation on: silent.
      if (current(generation)) fail(error?.message);
      return;
    }
    if (!current(generation)) return;
    const url = URL.createObjectURL(new Blob([blob], { type: 'audio/mpeg' }));
    const audio = new Audio(url);
    narration.voiceAudio = audio;
    narration.voiceUrl = url;
    audio.onended = () => {
      if (current(generation)) playBatch(i + 1);
    };
    audio.onerror = () => {
      if (current(generation)) fail(clipFailed);
    };
    audio.play().catch((error) => {
      if (!current(generation) || audio !== narration.voiceAudio) return;
      if (error?.name === 'NotAllowedError') {
        // The browser wants a tap first: the clip itself becomes the control.
        audio.controls = true;
        audio.className = 'narration-clip';
        audio.setAttribute('aria-label', 'Play scene narration');
        report('Tap play to start the narration.', audio);
        return;
      }
      fail(clipFailed);
    });
  };
  playBatch(0);
}

/** Plays cloud voice `voice` (an entry or an id)'s embedded sample, reporting in `status`. */
export function auditionVoice(voice, status) {
  stopReading();
  const entry = typeof voice === 'string' ? cloudVoiceById(voice) : voice;
  const sample = entry && voiceSamples[entry.id];
  const generation = narration.readingGeneration;
  const failed = () => {
    if (!current(generation)) return;
    releaseClip();
    status.textContent = 'Sample could not play. Check media volume and tap Hear sample again.';
  };
  if (!sample) {
    failed();
    return;
  }
  const audio = new Audio(sample);
  narration.voiceAudio = audio;
  status.textContent = `Playing ${entry.name}`;
  audio.onended = () => {
    if (!current(generation)) return;
    releaseClip();
    status.textContent = `Selected voice: ${entry.name}`;
  };
  audio.onerror = failed;
  audio.play().catch(failed);
}

// The name a status line gives the narrator `id`.
export function narratorName(id = prefs.narrator || defaultNarrator) {
  const cloud = cloudVoiceById(id);
  if (cloud) return cloud.name;
  const style = styleById(id);
  if (style) return style.name;
  return narratorChoice(id).selected?.name ?? narratorStyles[0].name;
}

