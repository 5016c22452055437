// The cloud voices a reader or a cast member can choose, in the order pickers show them.
// Ids are stored in preferences and documents, so they never change.
export const elevenVoices = [
  { id: 'eleven/george', name: 'George' },
  { id: 'eleven/sarah', name: 'Sarah' },
  { id: 'eleven/roger', name: 'Roger' },
  { id: 'eleven/laura', name: 'Laura' },
  { id: 'eleven/river', name: 'River' },
  { id: 'eleven/charlie', name: 'Charlie' },
  { id: 'eleven/lily', name: 'Lily' },
];

export const elevenVoiceIds = new Set(elevenVoices.map((v) => v.id));
