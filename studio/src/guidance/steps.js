// What the studio says about itself: every tour's steps, each a target to
// highlight, a title and a short help text, and the names of the working levels.
// The same lists serve the tours, the shelves' slides and the Tool guide. Pure.

export const tours = {
  home: [
    ['[data-page="Home"]', 'Home', 'Your latest work, the shelves to continue reading or watching, and a way back into the editor.'],
    ['[data-page="Explore"]', 'Explore', 'Stories and animations shared by the community, and the studio’s own starters to play or copy.'],
    ['[data-page="Create"]', 'Create', 'Start a new interactive story or a frame-by-frame animation, or open a project file.'],
    ['[data-page="Profile"]', 'Profile', 'Your studio shelf: every project you made, and whether each one is private or published.'],
    ['#settingsBtn', 'Settings', 'Change the theme, font and navigation bar, choose a narrator, and connect your account.'],
  ],
  writingSimple: [
    ['#manuscript', 'Write the opening', 'Type what the reader sees or hears first. The text saves as you write.'],
    ['#firstSpeaker', 'Give someone a voice', 'Choose who speaks this passage. Characters keep their own colour and voice.'],
    ['#simpleBranches', 'Offer a choice', 'Open choices and endings when the reader should decide where the story goes next.'],
    ['#readScene', 'Read your scene', 'Play the story from this scene, exactly as a reader will meet it.'],
  ],
  writingAdvanced: [
    ['#firstSpeaker', 'Build a conversation', 'Pick the speaker of each passage, then add lines so characters can answer each other.'],
    ['#writeNext', 'Write another outcome', 'Start a new scene for the next thing that can happen.'],
    ['#addChoice', 'Connect your scenes', 'Add a choice and pick the scene it leads to. Each choice is a branch of your story.'],
    ['#ending', 'Finish a path', 'Mark a scene as an ending so readers know this route is complete.'],
    ['#mapTab', 'Trace the branches', 'See every scene and choice on one map, and find routes that lead nowhere.'],
  ],
  animationSimple: [
    ['#art', 'Draw the first pose', 'Draw on the canvas with your finger, pen or mouse.'],
    ['#duplicate', 'Make a second pose', 'Copy the frame, then change the drawing a little to make it move.'],
    ['#frames', 'Check the two frames', 'Each frame of the loop sits in this strip. Pick one to draw on it.'],
    ['#animate', 'Watch it move', 'Play the frames in a loop to see the motion.'],
  ],
  animationAdvanced: [
    ['#importFrames', 'Start with a clip', 'Turn a GIF or a short video into frames you can draw over.'],
    ['#onion', 'Compare the poses', 'Onion skin shows the previous frame faintly under the one you draw.'],
    ['#fps', 'Set the timing', 'Choose how many frames play each second.'],
    ['.inspector .settings', 'Set the backdrop', 'Pick the paper colour or a painted background for the scene.'],
    ['#animate', 'Review the loop', 'Play the loop again after each change to check the timing.'],
  ],
  map: [
    ['#mapCards', 'Scene connections', 'Every scene with the choices that leave it. Lines show where each choice leads.'],
    ['#playStory', 'Test a route', 'Play the story from the start and follow the choices a reader would.'],
    ['#writeTab', 'Edit a branch', 'Go back to the writing view to change a scene’s text and choices.'],
  ],
  settings: [
    ['#themeSelect', 'Theme', 'Pick the colours of the whole studio. The change shows at once.'],
    ['#fontSelect', 'Font', 'Choose the letter style used across the studio.'],
    ['.settings-page .dock-controls', 'Navigation bar', 'Place the bar at the top or bottom, and change its finish, labels and transparency.'],
    ['.settings-page #custom-panel-0 .toggle-line', 'Motion', 'Reduce motion removes page animations. Your own animations still play.'],
  ],
  writing: [
    ['#firstSpeaker', 'Characters', 'Choose who speaks each passage; the cast keeps their names, colours and voices.'],
    ['#manuscript', 'Scene text', 'The words of the scene. [name] becomes the reader’s own name when they play.'],
    ['#focusWriting', 'Focus mode', 'Hide everything but the text while you write.'],
    ['#renameScene', 'Scene title', 'Give the scene a name you will recognise on the map.'],
    ['#writeNext', 'New scene', 'Add the next scene and start writing it.'],
    ['#addChoice', 'Choices and destinations', 'Each choice names what the reader can do and the scene it leads to.'],
    ['#ending', 'Endings', 'Mark the scenes where a route ends.'],
    ['#readScene', 'Read from here', 'Play the story from the scene you are writing.'],
    ['#studioTab', 'Illustrate this scene', 'Draw the scene’s picture on the drawing desk.'],
    ['#mapTab', 'Story map', 'See how all your scenes connect.'],
  ],
  drawing: [
    ['#art', 'Drawing canvas', 'Draw here. Pinch or scroll to zoom; two fingers move the canvas.'],
    ['.tools', 'Brush and eraser', 'Switch between the brush and the eraser, and undo or redo a stroke.'],
    ['.brushbar', 'Ink and size', 'Choose the ink colour, the brush size and whether you draw on the sketch or the ink layer.'],
    ['#frames', 'Frame strip', 'All frames of the scene. Pick one to draw on it.'],
    ['#addFrame', 'Blank frame', 'Add an empty frame after the last one.'],
    ['#duplicate', 'Duplicate frame', 'Copy the selected frame to change it slightly.'],
    ['#onion', 'Onion skin', 'See the previous frame faintly while you draw.'],
    ['#fps', 'Playback speed', 'How many frames play each second.'],
    ['#animate', 'Preview animation', 'Play the frames in a loop on the canvas.'],
    ['#importFrames', 'Import animation', 'Turn a GIF, WebP, PNG or short video into frames.'],
    ['.inspector .settings', 'Background', 'The paper colour or painted picture behind the drawing.'],
  ],
  project: [
    ['#playStory', 'Play project', 'Play the work from its beginning as a reader or viewer would.'],
    ['#projectMenu', 'Project menu', 'Rename, export or open a project, or start a new one.'],
    ['#exitStudio', 'Return to Home', 'Go back to Home. Your work is saved on this device as you go.'],
  ],
};

export const guideNames = {
  writingSimple: 'Simple writing',
  writingAdvanced: 'Advanced writing',
  animationSimple: 'Simple animation',
  animationAdvanced: 'Advanced animation',
};

// The Tool guide's own entries about the library and the profile.
export const libraryEntries = [
  ['', 'Home and your shelves', 'Home shows your latest work and what you were reading or watching. The Story writing and Animations shelves list your works of each kind; pick one to open it.'],
  ['', 'Explore and Create', 'Explore plays the studio’s starters and the community’s works; Make a copy puts one in your library. Create starts a new story or animation.'],
  ['', 'Profile editor', 'Edit profile changes your nickname, username, bio, banner and picture. Custom pictures are checked before they are saved.'],
  ['', 'Testing a story', 'Play a story to read it as a reader. Back returns to the previous scene, and Restart begins again from the opening.'],
  ['', 'Project files', 'Export project saves the work as a file you can keep or share; Open project brings such a file back into your library.'],
];

export const levelLines = {
  writingSimple: 'Write one scene at a time. Open choices when you need them.',
  writingAdvanced: 'Keep choices and endings beside the script. Map each branch.',
  animationSimple: 'Draw a pose, copy the frame and play the loop.',
  animationAdvanced: 'Use onion skin, timing and backgrounds to refine each frame.',
};

/** The guide of a subject ("writing" or "animation") at its level. */
export function guideOf(subject, level) {
  return `${subject}${level === 'advanced' ? 'Advanced' : 'Simple'}`;
}

/** Where a tour's card goes, given the target's box, the card's size and the viewport's. */
export function cardPlace(r, card, view) {
  let top;
  if (r.bottom + card.height + 12 < view.height) top = r.bottom + 8;
  else if (r.top - card.height > 10) top = r.top - card.height - 8;
  else if (r.top < view.height / 2) top = view.height - card.height - 10;
  else top = 10;
  // A card bigger than the viewport keeps its top and left edges in view.
  top = Math.max(Math.min(top, view.height - card.height - 8), 8);
  const left = Math.max(Math.min(r.left, view.width - card.width - 8), 8);
  return { top, left };
}
