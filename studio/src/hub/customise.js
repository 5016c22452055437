// The studio's look, shared by first-run setup and Settings: theme and font tiles,
// accent, reduce motion, and the navigation dock with a live preview. Every
// control stores and applies its preference at once.
import { el, btn, icon } from '../shell/dom.js';
import { prefs, setPrefs } from '../shell/prefs.js';
import { populateDock, selectDockTab } from '../shell/nav.js';
import { deskArt } from '../starters/media.js';

export const studioThemes = [
  ['default', 'Default', ['#171820', '#8881ba', '#ede8ff']],
  ['forest', 'Evergreen', ['#14271f', '#6d9e77', '#d4e7bd']],
  ['dusk', 'Dusk', ['#332235', '#a8749b', '#f5c7c9']],
  ['ocean', 'Deep sea', ['#102735', '#40829a', '#a9ede4']],
  ['ember', 'Ember', ['#30201c', '#c78056', '#ffd7a3']],
  ['indigo', 'Indigo', ['#1d2041', '#6d77bd', '#d9ddff']],
  ['sakura', 'Cherry blossom', ['#3e2635', '#be8099', '#ffd9dc']],
  ['lagoon', 'Lagoon', ['#123034', '#518d86', '#d2efcd']],
];

export const studioFonts = [['default', 'Default'], ['serif', 'Serif'], ['mono', 'Monospace']];
const accents = [['violet', 'Violet'], ['mint', 'Mint'], ['rose', 'Rose']];
const positions = [['bottom', 'Bottom'], ['top', 'Top']];
const finishes = [['glass', 'Liquid Glass'], ['solid', 'Solid']];

function press(group, chosen) {
  for (const button of group.querySelectorAll('button')) {
    const on = button === chosen;
    button.classList.toggle('chosen', on);
    button.setAttribute('aria-pressed', String(on));
  }
}

function choose(key, value) {
  prefs[key] = value;
  setPrefs();
}

export function preferenceButtons(title, key, options, onChange) {
  const set = el('fieldset', 'setup-nav');
  set.append(el('legend', '', title));
  const row = el('div', 'segmented');
  for (const [value, label] of options) {
    const button = btn(label, () => {
      choose(key, value);
      press(row, button);
      onChange?.(value);
    });
    row.append(button);
    if (prefs[key] === value) press(row, button);
    else button.setAttribute('aria-pressed', 'false');
  }
  set.append(row);
  return set;
}

export function appearanceChoices(key, label, options) {
  const set = el('fieldset', `appearance-choices ${key}-choices`);
  set.id = `${key}Select`;
  set.append(el('legend', '', label));
  for (const [value, name, swatches] of options) {
    const tile = el('button', 'choice-tile');
    tile.type = 'button';
    // Named by its caption; the swatches and the letter sample are pictures.
    tile.setAttribute('aria-pressed', String(prefs[key] === value));
    if (swatches) {
      const strip = el('span', 'theme-palette');
      strip.setAttribute('aria-hidden', 'true');
      for (const colour of swatches) {
        const block = el('span');
        block.style.background = colour;
        strip.append(block);
      }
      tile.append(strip);
    } else {
      const sample = el('span', 'type-sample', 'Aa');
      sample.dataset.face = value;
      sample.setAttribute('aria-hidden', 'true');
      tile.append(sample);
    }
    const caption = el('span', 'choice-caption', name);
    caption.append(icon('check'));
    tile.append(caption);
    tile.addEventListener('click', () => {
      choose(key, value);
      for (const other of set.querySelectorAll('.choice-tile')) other.setAttribute('aria-pressed', String(other === tile));
    });
    set.append(tile);
  }
  return set;
}

function checkbox(label, checked, onChange) {
  const wrap = el('label', 'toggle-line');
  const input = el('input');
  input.type = 'checkbox';
  input.checked = checked;
  input.addEventListener('change', () => onChange(input.checked));
  wrap.append(input, label);
  return wrap;
}

export function motionChoice() {
  return checkbox('Reduce motion', prefs.motion === 'reduced', (on) => choose('motion', on ? 'reduced' : 'system'));
}

export function dockPreview() {
  const stage = el('div', 'dock-stage');
  const sample = el('div', 'setup-sample');
  const img = el('img');
  img.src = deskArt;
  img.alt = '';
  sample.append(img, el('strong', '', 'Writing desk'));
  const dock = el('div', 'demo-strip');
  dock.setAttribute('role', 'group');
  dock.setAttribute('aria-label', 'Navigation preview');
  populateDock(dock, (name) => selectDockTab(dock, name, true), true);
  selectDockTab(dock, 'Home', true);
  stage.append(sample, dock);
  return stage;
}

export function dockControls() {
  const controls = el('div', 'dock-controls');
  const slider = el('label', 'dock-slider');
  const readout = el('output', '', `${prefs.navTransparency}%`);
  const range = el('input');
  range.type = 'range';
  range.id = 'dockTransparency';
  range.min = '0';
  range.max = '45';
  range.step = '1';
  range.value = String(prefs.navTransparency);
  range.addEventListener('input', () => {
    prefs.navTransparency = Number(range.value);
    readout.textContent = `${range.value}%`;
    setPrefs();
  });
  slider.append(el('span', '', 'Bar transparency'), readout, range);
  slider.hidden = prefs.navFinish !== 'glass';
  controls.append(
    preferenceButtons('Navigation position', 'nav', positions),
    preferenceButtons('Bar finish', 'navFinish', finishes, (finish) => { slider.hidden = finish !== 'glass'; }),
    checkbox('Match theme colour', prefs.navMatchTheme, (on) => choose('navMatchTheme', on)),
    checkbox('Show icon labels', prefs.navLabels, (on) => choose('navLabels', on)),
    slider,
  );
  return controls;
}

// A tab list over panels, with the arrow, Home and End keys of a tab list;
// `onSelect` hears the index of each newly chosen tab.
export function tabSet(list, tabs, panels, first, onSelect) {
  const select = (index, focus) => {
    tabs.forEach((tab, i) => {
      tab.setAttribute('aria-selected', String(i === index));
      tab.tabIndex = i === index ? 0 : -1;
      panels[i].hidden = i !== index;
    });
    if (focus) tabs[index].focus();
    onSelect?.(index);
  };
  tabs.forEach((tab, i) => {
    tab.addEventListener('click', () => select(i, false));
    tab.addEventListener('keydown', (event) => {
      const next = { ArrowLeft: (i + tabs.length - 1) % tabs.length, ArrowRight: (i + 1) % tabs.length, Home: 0, End: tabs.length - 1 }[event.key];
      if (next === undefined) return;
      event.preventDefault();
      select(next, true);
    });
    list.append(tab);
  });
  select(first, false);
}

export function makeTab(label, glyph, id, panelId) {
  const tab = el('button');
  tab.type = 'button';
  tab.id = id;
  tab.setAttribute('role', 'tab');
  tab.setAttribute('aria-controls', panelId);
  tab.append(icon(glyph), el('span', '', label));
  return tab;
}

export function makePanel(id, tabId, cls = '') {
  const panel = el('div', cls);
  panel.id = id;
  panel.setAttribute('role', 'tabpanel');
  panel.setAttribute('aria-labelledby', tabId);
  return panel;
}

export function customisationTabs() {
  const block = el('div', 'customisation');
  const list = el('div', 'custom-tabs');
  list.setAttribute('role', 'tablist');
  list.setAttribute('aria-label', 'Studio customisation');
  const tabs = [
    makeTab('Text & theme', 'sliders', 'custom-tab-0', 'custom-panel-0'),
    makeTab('Navigation bar', 'panels', 'custom-tab-1', 'custom-panel-1'),
  ];
  const panels = [makePanel('custom-panel-0', 'custom-tab-0'), makePanel('custom-panel-1', 'custom-tab-1')];
  panels[0].append(
    appearanceChoices('theme', 'Theme', studioThemes),
    appearanceChoices('font', 'Font', studioFonts),
    preferenceButtons('Accent colour', 'accent', accents),
    motionChoice(),
  );
  panels[1].append(dockControls());
  tabSet(list, tabs, panels, 0);

  const layout = el('div', 'setup-layout');
  const preview = el('div', 'setup-preview');
  preview.append(el('h2', '', 'Studio preview'), dockPreview());
  const controls = el('div', 'setup-controls');
  controls.append(...panels);
  layout.append(preview, controls);
  block.append(list, layout);
  return block;
}
