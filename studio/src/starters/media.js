// The embedded pictures and music, inlined by the build as data URLs so the
// page makes no request of its own.
import cover from '../../media/cover.jpg';
import deskArt from '../../media/desk.jpg';
import starterMusic from '../../media/lantern-waltz.mp3';

export { cover, deskArt, starterMusic };
