// What stands under a scene being read: its choices (those the route so far
// unlocks) and the row with Back and "Restart story". Shared by the studio's
// player and the story file's reader, which each say how to show a scene, how
// to put the reader's name into texts and how to keep what was discovered.
import { el, btn, icon } from '../shell/dom.js';
import { routeKey, routeMemories, availableChoices } from './routes.js';

const note = (text) => el('p', 'play-note', text);

/**
 * `play`: { player, show(scene, offset), begin(scene, source, resume),
 * resolve(text), discover(set, key), unwritten: the sentence under a choice
 * that leads to no scene }.
 */
export function choicesBlock(s, play) {
  const { player } = play;
  const block = el('div', 'play-choices');
  if (s.ending) {
    block.append(note('The end'));
    return block;
  }
  if (!s.choices.length) {
    block.append(note('This scene has no choices yet.'));
    return block;
  }
  const offered = availableChoices(s, routeMemories(player.history, player.runRoutes));
  if (!offered.length) {
    block.append(note('No choice unlocked on this route. Go back to try another path.'));
    return block;
  }
  for (const choice of offered) {
    const target = player.playbackProject.scenes.find((item) => item.id === choice.to);
    const button = btn(choice.text ? play.resolve(choice.text) : 'Untitled choice', () => {
      const key = routeKey(s, choice);
      player.runRoutes.push(key);
      play.discover(player.discoveries.routes, key);
      player.history.push(s);
      play.show(target, 0);
    }, 'choice-button');
    button.append(icon('arrow'));
    if (!target) {
      button.disabled = true;
      const item = el('div', 'choice-missing');
      item.append(button, el('small', 'muted', play.unwritten));
      block.append(item);
    } else {
      block.append(button);
    }
  }
  return block;
}

export function historyBlock(play) {
  const { player } = play;
  const block = el('div', 'play-history');
  const back = btn('Back', () => {
    player.runRoutes.pop();
    play.show(player.history.pop(), 0);
  }, '', 'undo');
  back.disabled = !player.history.length;
  const source = player.playbackProject;
  block.append(back, btn('Restart story', () => play.begin(source.scenes[0], source, false), '', 'play'));
  return block;
}
