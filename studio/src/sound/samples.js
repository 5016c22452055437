// The recorded sample of each cloud voice, inlined by the build as data URLs,
// so voices can be heard before signing in and without a connection.
import george from '../../media/voice-george.mp3';
import sarah from '../../media/voice-sarah.mp3';
import roger from '../../media/voice-roger.mp3';
import laura from '../../media/voice-laura.mp3';
import river from '../../media/voice-river.mp3';
import charlie from '../../media/voice-charlie.mp3';
import lily from '../../media/voice-lily.mp3';

export const voiceSamples = {
  'eleven/george': george,
  'eleven/sarah': sarah,
  'eleven/roger': roger,
  'eleven/laura': laura,
  'eleven/river': river,
  'eleven/charlie': charlie,
  'eleven/lily': lily,
};
