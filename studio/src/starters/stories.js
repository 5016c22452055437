// The three starter stories: "After the Last Train", which is also the editor's
// first work, and the two shelf stories with printed backgrounds. Each call
// builds a new Project; only the prints and portraits need a page.
import { blankScene } from '../document/project.js';
import { glint } from './glint.js';
import { starterPrint, radioPortrait } from './prints.js';

// One row per scene: [title, opening passage, lines as [speaker, text], choices as [label, scene number]].
// A speaker of '' is the narrator; a scene without choices is an ending.
const LAST_TRAIN = [
  ['The last train',
    'The last train pulls out of Saltmere Halt and leaves the whole platform humming. Mei stays behind with a paper ticket in her pocket that she does not remember buying. Down past the signal box, a small gold light blinks, as if it has been waiting for her.',
    [['mei', 'The ticket says tomorrow’s date. And it’s still warm.'],
      ['ori', 'Then you’re not late. You’re early. Nobody ever stays to see what comes after the last train.']],
    [['Follow the light', 2], ['Wait on the platform', 3]]],
  ['Tickets for the rain',
    'The gold light leads Mei to a ticket window with a hand-painted sign: TICKETS FOR THE RAIN. Rain begins the moment she reads it, soft and silver, falling only on the far end of the platform. Behind the glass, a kettle sings to itself.',
    [['mei', 'Who sells tickets for rain?'],
      ['ori', 'Whoever rings the station bell. Or ask the kettle. It always knows where things are going.']],
    [['Find the station bell', 4], ['Hold the ticket over the kettle', 5]]],
  ['The lost-property shelf',
    'Mei sits down to wait, and the bench turns out to be the lost-property shelf. Odd gloves, a folded kite, a jar with somebody’s summer inside. A moth carrying a tiny brass bell lands on a torn timetable beside her.',
    [['ori', 'Everything on this shelf is waiting for someone. That timetable has been waiting for you.'],
      ['mei', 'Half of it is missing. And the moth keeps ringing at me.']],
    [['Follow the moth with the bell', 4], ['Piece together the timetable', 5]]],
  ['The bell without a clapper',
    'The station bell hangs under the clock, and it has no clapper at all. When Mei touches it, it rings anyway: one clear note that makes every lamp along the line lean closer. High above, on the station roof, lights answer.',
    [['ori', 'One ring calls the night train. Two rings ask it to stay a while.'],
      ['mei', 'Then what are the lights on the roof answering?']],
    [['Ring a second time', 7], ['Climb toward the lights', 6]]],
  ['A map in the steam',
    'Steam curls up from the kettle and settles on the window, and in the mist a map draws itself: the rails, the sea, a stairway Mei has never seen. One line runs straight off the end of the platform and out over the water.',
    [['mei', 'There’s a garden on the roof. And a bridge where there isn’t one.'],
      ['ori', 'Maps in steam only last as long as the tea stays hot. Choose quickly.']],
    [['Take the stairs to the garden', 6], ['Lay the map across the rails', 8]]],
  ['The roof garden',
    'The stairs end in a garden nobody tends, full of clock flowers that open on the minute. Lanterns hang from the vines like ripe fruit. In the soil lies a brass minute hand, as if the station dropped it and forgot.',
    [['ori', 'Plant it, and the station keeps this evening for good. Or pick a lantern, and the train will see us coming.'],
      ['mei', 'For good sounds lovely. And a little lonely.']],
    [['Plant the minute hand', 9], ['Carry a lantern to the train', 7]]],
  ['A place by the window',
    'The night train glides in without a sound, every window full of warm light. There is one seat left, by the window, with Mei’s name on a folded card.',
    [['ori', 'I’ll keep the lamps lit until you come back.'],
      ['mei', 'Save me the first light of the morning.'],
      ['', 'The train pulls away across the sea, and for a moment the whole coast glows.']],
    []],
  ['The bridge of little lights',
    'Mei lays the steam map over the rails, and its line becomes a row of lights across the water. Each one is a lantern the size of a thimble, humming its own note. The bridge holds: just barely, just enough.',
    [['mei', 'Walk with me? It only lasts as long as we keep going.'],
      ['ori', 'Then let’s never stop halfway.']],
    []],
  ['The station that stayed',
    'The minute hand takes root, and the station clock stops at a quarter past sunset. The sky keeps its orange and the sea holds its breath. Nobody has to leave.',
    [['ori', 'Every evening from now on will be this one.'],
      ['mei', 'Then we’d better make it a good one.'],
      ['', 'Past the signal box, the small gold light settles down to sleep.']],
    []],
];

const lineOf = ([speaker, text]) => (speaker ? { speaker, text } : { text });

// Scene k's six frames: two sparkles twinkling beside the platform lamps.
function sparkleFrames(k) {
  return Array.from({ length: 6 }, (_, i) => [
    glint(295 + 18 * k + 2 * i, 126 + 21 * (k % 3), 4 + 1.5 * Math.sin((i * Math.PI) / 3)),
    glint(365 + 9 * k, 155 - i, 3 + i / 3),
  ]);
}

export function sample() {
  const id = (n) => `last-train-${n}`;
  return {
    format: 'ovalune',
    version: 1,
    mode: 'story',
    title: 'After the Last Train',
    characters: [
      { id: 'mei', name: 'Mei', voice: 'eleven/sarah', portrait: '' },
      { id: 'ori', name: 'Ori', voice: 'eleven/roger', portrait: '' },
    ],
    scenes: LAST_TRAIN.map(([name, passage, lines, choices], k) => {
      const scene = blankScene(name);
      scene.id = id(k + 1);
      scene.dialogue = passage;
      scene.ending = choices.length === 0;
      scene.choices = choices.map(([text, n]) => ({ text, to: id(n) }));
      scene.bg = 'sample';
      scene.look = k % 3;
      scene.frames = sparkleFrames(k);
      scene.lines = lines.map(lineOf);
      return scene;
    }),
  };
}

// A story from rows of [title, opening passage, lines, choices as [label, row index]].
// Scenes with choices open on the kind's evening print, endings on its dawn print.
export function makeShelfStory(id, title, rows, cast) {
  const evening = starterPrint(id, false);
  const dawn = starterPrint(id, true);
  const project = { format: 'ovalune', version: 1, mode: 'story', title };
  if (cast) project.characters = cast;
  project.scenes = rows.map(([name, passage, lines, choices], i) => {
    const scene = blankScene(name);
    scene.id = `${id}-${i}`;
    scene.dialogue = passage;
    scene.ending = choices.length === 0;
    scene.choices = choices.map(([text, n]) => ({ text, to: `${id}-${n}` }));
    scene.bg = scene.ending ? dawn : evening;
    if (lines.length) scene.lines = lines.map(lineOf);
    return scene;
  });
  return project;
}

const ROOFTOP = [
  ['Thirty seconds of quiet',
    'Every evening at seven, the town’s rooftop radio goes quiet for exactly thirty seconds. Tonight, in the middle of the quiet, a voice says hello. Behind it, faintly, a wheel squeaks round and round.',
    [['juno', '[name], you heard that too, didn’t you? Tell me you heard that.'],
      ['kit', 'The transmitter has been unplugged since spring. And that squeak sounds like the library trolley.']],
    [['Answer on the old microphone', 1], ['Follow the squeaking wheel', 2]]],
  ['The reply',
    'Juno blows the dust off the old microphone and says hello back. The voice laughs, delighted, and every lit window on the street flickers in time. It says it collects the sounds a town forgets it makes.',
    [['juno', 'Could it make the windows sing? Just once?'],
      ['kit', 'Or we ask it for one sound we get to keep. Something small.']],
    [['Ask the windows to sing', 3], ['Ask for one sound to keep', 4]]],
  ['The returns desk',
    'The squeak leads down three flights of stairs to the library’s returns desk, closed for hours. On the trolley sits a tape recorder, still warm, its red light glowing. A label in tidy handwriting says: please return to the sky.',
    [['kit', 'Someone has been recording the whole town from here. Hours of it.'],
      ['juno', 'Rain in the gutters, a kettle, somebody whistling. Everything we never notice.']],
    [['Carry the recorder outside', 4], ['Let the next listener decide', 5]]],
  ['Window choir',
    'At the next thirty seconds of quiet, every window in town hums a different note, and together they make one chord. People lean out in their slippers to listen. Even the pigeons hold still.',
    [['juno', '[name], remember this one for us. The night the whole street sang.']],
    []],
  ['Side B',
    'Somewhere a tape clicks over to side B, and the masts play back a single sound: the creak of the rooftop door on the night Juno and Kit first climbed up to fix the aerial. It sounds like the start of something.',
    [['kit', 'Of all the sounds in town, it kept ours.']],
    []],
  ['Open channel',
    'Juno leaves the microphone switched on and the recorder running on the windowsill. Tomorrow at seven, the thirty seconds of quiet belong to whoever is listening. The masts blink, patient as lighthouses.',
    [['juno', 'Somebody out there is going to say hello back.'],
      ['kit', 'And we’ll be up here to hear it.']],
    []],
];

export function radioStory() {
  return makeShelfStory('radio', 'The Rooftop Frequency', ROOFTOP, [
    { id: 'juno', name: 'Juno', voice: 'eleven/laura', portrait: radioPortrait(false) },
    { id: 'kit', name: 'Kit', voice: 'eleven/river', portrait: radioPortrait(true) },
  ]);
}

const ATLAS = [
  ['A map without ink',
    'At low tide a book washes up among the rock pools: an atlas whose pages stay blank until the sea touches them. Where the water dries, a coastline appears in salt, this very coast. A tiny lighthouse on the page blinks once.',
    [],
    [['Walk the coastline on the page', 1], ['Hold the map up to the sky', 2]]],
  ['Steps in miniature',
    'You walk a fingertip along the salt coastline, and small footprints follow it across the page. They lead to steps cut into a cliff, with three steps missing in the middle. Far off, the sea begins to turn.',
    [],
    [['Trace the missing steps', 3], ['Wait for the returning tide', 4]]],
  ['A sky in the stone',
    'Held up to the evening, the page is full of pinholes, and through each one a different sky shines: a dawn, a storm, a night of falling stars. One pinhole is warm to the touch. The pool at your feet reflects a sky that is not overhead.',
    [],
    [['Aim the pinhole at the lighthouse', 5], ['Lower the page into the pool', 4]]],
  ['The longer coast',
    'You draw the missing steps with a wet fingertip, and the cliff on the page grows taller, the coast a little longer. By morning there is a new cove on the real shore, exactly where you drew it. The atlas closes itself, satisfied.',
    [],
    []],
  ['The unwritten page',
    'The tide comes back and washes the salt lines away, gently, like turning a page. What is left is one blank sheet, smooth and waiting. You carry it home to draw the coast the way you will remember it.',
    [],
    []],
  ['A light to take home',
    'Through the warm pinhole, the lighthouse beam narrows to a thread and comes to rest in your palm. It is small and steady, a candle that does not mind the wind. The lighthouse shines on anyway; it has plenty.',
    [],
    []],
];

export function tideStory() {
  return makeShelfStory('tide', 'The Atlas at Low Tide', ATLAS);
}
