// Covers still to be drawn (works moved from an older library keep their cards
// without one): drawn one work at a time after the screen shows, from the first
// frame alone, put on the cards on screen and kept with the work.
import { store } from '../shell/storage.js';
import { readFirstFrame, storeCard } from '../shell/saving.js';
import { prepare } from '../desk/pictures.js';
import { thumb } from '../desk/paint.js';
import { coverDrawn } from './works.js';

let drawing = false;

const pause = () => new Promise((resolve) => setTimeout(resolve, 0));

export async function drawMissingCovers() {
  if (drawing) return;
  drawing = true;
  try {
    for (const record of [...store.library]) {
      if (record.cover !== null || !store.db) continue;
      try {
        const project = await readFirstFrame(record);
        await prepare(project, true);
        record.cover = thumb(project.scenes[0], 0);
        await storeCard(record, { cover: record.cover });
      } catch {
        // Shown without a cover, as a work whose picture cannot be decoded is.
        record.cover = '';
      }
      for (const img of document.querySelectorAll('img.work-cover[data-work]')) {
        if (img.dataset.work === record.id) coverDrawn(img, record);
      }
      await pause();
    }
  } finally {
    drawing = false;
  }
}
