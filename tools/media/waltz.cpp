// waltz OUT.wav: synthesises "Lantern Waltz", a gentle 3/4 loop, as 16-bit
// mono PCM at 22,050 Hz. The loop is rendered circularly (note tails and the
// reverb of the end flow into the start), so it repeats without a seam.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kBpm = 135;
constexpr int kBars = 12;
constexpr double kBeat = 60.0 / kBpm;
// 12 bars × 3 beats × 60/135 s = 16 s, so 16 × 22050 = 352800 samples; the + 0.5 rounds to the
// nearest sample.
constexpr int kLength = int(kBars * 3 * kBeat * kRate + 0.5);

// Equal temperament with note 69 at 440 Hz, so note 81 gives 880 Hz.
double midiHz(int n) { return 440.0 * std::pow(2.0, (n - 69) / 12.0); }

// Small fixed generator so the humanising is the same on every run.
struct Lcg {
  uint32_t s;
  double uni() {
    // Unsigned overflow wraps modulo 2^32, which is defined behaviour.
    s = s * 1664525u + 1013904223u;
    // Keeps the top 24 bits and divides by 2^24, giving [0, 1).
    return (s >> 8) / 16777216.0;
  }
};

struct Note {
  // beat is the offset from the bar's downbeat and beats the held length, both in beats.
  double beat, beats;
  int midi;
};

struct Bar {
  int bass;
  int chord[3];
  std::vector<Note> tune;  // beats within the bar
};

const std::vector<Bar>& score() {
  static const std::vector<Bar> bars = {
      {48, {55, 60, 64}, {{0, 1, 67}, {1, 1, 72}, {2, 1, 76}}},        // C
      {45, {57, 60, 64}, {{0, 2, 81}, {2, 1, 79}}},                    // Am
      {41, {57, 60, 65}, {{0, 1.5, 81}, {1.5, 0.5, 79}, {2, 1, 77}}},  // F
      {43, {55, 59, 62}, {{0, 2, 74}, {2, 1, 71}}},                    // G
      {48, {55, 60, 64}, {{0, 1, 72}, {1, 1, 76}, {2, 1, 79}}},        // C
      {40, {55, 59, 64}, {{0, 2, 83}, {2, 1, 79}}},                    // Em
      {41, {57, 60, 65}, {{0, 1, 81}, {1, 1, 77}, {2, 1, 72}}},        // F
      {43, {53, 59, 62}, {{0, 2, 74}, {2, 1, 77}}},                    // G7
      {45, {57, 60, 64}, {{0, 1, 76}, {1, 1, 81}, {2, 1, 84}}},        // Am
      {41, {57, 60, 65}, {{0, 2, 81}, {2, 1, 77}}},                    // F
      {43, {53, 59, 62}, {{0, 1.5, 79}, {1.5, 0.5, 77}, {2, 1, 74}}},  // G7
      {48, {55, 60, 64}, {{0, 3, 72}}},                                // C
  };
  return bars;
}

// Adds a voice into the loop, wrapping past the end back to the start.
template <class Voice>
void place(std::vector<double>& buf, double start, double seconds, Voice v) {
  int s0 = int(start * kRate), n = int(seconds * kRate);
  // The modulo folds anything past the end back to the start, which is what makes the loop
  // seamless.
  for (int i = 0; i < n; ++i) buf[(s0 + i) % kLength] += v(double(i) / kRate);
}

double env(double t, double attack, double decay, double hold, double release) {
  // A quarter-sine rise over the attack time, times a decay that runs throughout, times a release
  // after hold. At t = hold + release, r = e^-1 ≈ 0.37.
  double a = t < attack ? std::sin(0.5 * kPi * t / attack) : 1.0;
  double d = std::exp(-t / decay);
  double r = t < hold ? 1.0 : std::exp(-(t - hold) / release);
  return a * d * r;
}

void melody(std::vector<double>& buf, double start, double beats, int midi, double vel) {
  double f = midiHz(midi), hold = beats * kBeat;
  // The voice sounds 1.6 s past the held length so the 0.22 s release fades to about e^-7 before
  // it is cut.
  place(buf, start, hold + 1.6, [=](double t) {
    // Vibrato of 0.3% at 5.2 Hz, faded in over the first 0.4 s.
    double vib = 1 + 0.003 * std::sin(2 * kPi * 5.2 * t) * std::min(1.0, t / 0.4);
    double ph = 2 * kPi * f * vib * t;
    double e = env(t, 0.03, 1.1, hold, 0.22);
    double bell = std::exp(-t / 0.25);
    // The second-harmonic phase modulation and overtone fade with a 0.25 s time constant, so the
    // attack is bright and the sustain mellow.
    double s = std::sin(ph + 0.9 * bell * std::sin(2 * ph)) + 0.18 * std::sin(2 * ph) * bell +
               0.06 * std::sin(3 * ph);
    return vel * e * s;
  });
}

void chordTone(std::vector<double>& buf, double start, int midi, double vel) {
  double f = midiHz(midi);
  // Chord tones always last 1 s, whatever the bar holds.
  place(buf, start, 1.0, [=](double t) {
    double ph = 2 * kPi * f * t;
    double e = env(t, 0.02, 0.32, 0.3, 0.12);
    return vel * e * (std::sin(ph) + 0.22 * std::sin(2 * ph) * std::exp(-t / 0.1) + 0.05 * std::sin(3 * ph));
  });
}

void bassTone(std::vector<double>& buf, double start, int midi, double vel) {
  double f = midiHz(midi);
  place(buf, start, 1.9, [=](double t) {
    double ph = 2 * kPi * f * t;
    double e = env(t, 0.012, 0.75, 1.2, 0.2);
    return vel * e * (std::sin(ph) + 0.3 * std::sin(2 * ph) * std::exp(-t / 0.3));
  });
}

// Schroeder reverb run over the loop twice; the second pass is the steady
// state, so the tail of the end is already present at the start.
std::vector<double> reverb(const std::vector<double>& dry) {
  // Delay lengths are in samples, so 797 is about 36 ms at 22050 Hz.
  const int combs[4] = {797, 853, 911, 977};
  const int allpasses[2] = {277, 113};
  std::vector<std::vector<double>> cb(4), ap(2);
  for (int k = 0; k < 4; ++k) cb[k].assign(combs[k], 0.0);
  for (int k = 0; k < 2; ++k) ap[k].assign(allpasses[k], 0.0);
  int ci[4] = {}, ai[2] = {};
  double damp[4] = {};
  std::vector<double> wet(kLength);
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < kLength; ++i) {
      double in = dry[i], out = 0;
      for (int k = 0; k < 4; ++k) {
        double y = cb[k][ci[k]];
        // Each comb's one-pole low-pass state persists across both passes, darkening the repeats.
        damp[k] = y * 0.55 + damp[k] * 0.45;
        cb[k][ci[k]] = in + damp[k] * 0.8;
        ci[k] = (ci[k] + 1) % combs[k];
        out += y;
      }
      // The four combs are averaged, then passed through two series allpasses with gain 0.5.
      out *= 0.25;
      for (int k = 0; k < 2; ++k) {
        double b = ap[k][ai[k]];
        double y = -0.5 * out + b;
        ap[k][ai[k]] = out + 0.5 * y;
        ai[k] = (ai[k] + 1) % allpasses[k];
        out = y;
      }
      // The first pass only fills the delay lines; output is kept from the second.
      if (pass == 1) wet[i] = out;
    }
  return wet;
}

bool writeWav(const char* path, const std::vector<double>& x) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  auto u32 = [&](uint32_t v) { unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; std::fwrite(b, 1, 4, f); };
  auto u16 = [&](uint16_t v) { unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)}; std::fwrite(b, 1, 2, f); };
  // Two bytes per mono 16-bit sample, so the full loop is 705600 data bytes.
  uint32_t bytes = uint32_t(x.size() * 2);
  std::fwrite("RIFF", 1, 4, f), u32(36 + bytes), std::fwrite("WAVEfmt ", 1, 8, f);
  // The fmt chunk holds PCM format 1, one channel, the rate, a byte rate of rate × 2, a block
  // align of 2 and 16 bits. Every field is written byte by byte as little-endian.
  u32(16), u16(1), u16(1), u32(kRate), u32(kRate * 2), u16(2), u16(16);
  std::fwrite("data", 1, 4, f), u32(bytes);
  Lcg dither{12345};
  for (double v : x) {
    // The difference of two uniforms is triangular noise spanning (-1, 1) LSB.
    double d = dither.uni() - dither.uni();
    long q = std::lround(v * 32767.0 + d);
    q = q > 32767 ? 32767 : (q < -32768 ? -32768 : q);
    u16(uint16_t(int16_t(q)));
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: waltz OUT.wav\n");
    return 2;
  }
  std::vector<double> lead(kLength), accomp(kLength), low(kLength);
  // The fixed seed makes each run identical. Reordering the uni() calls below changes every later
  // offset.
  Lcg human{2024};
  const auto& bars = score();
  for (int b = 0; b < kBars; ++b) {
    double t0 = b * 3 * kBeat;
    const Bar& bar = bars[b];
    bassTone(low, t0, bar.bass, 0.55);
    // The bass falls on beat 0 and the chords on beats 1 and 2, in the oom-pah-pah pattern. The
    // chord notes are staggered 6 ms apart plus up to 4 ms of jitter.
    for (int beat = 1; beat <= 2; ++beat)
      for (int k = 0; k < 3; ++k)
        chordTone(accomp, t0 + beat * kBeat + 0.006 * k + 0.004 * human.uni(), bar.chord[k],
                  (beat == 1 ? 0.16 : 0.13) * (0.9 + 0.2 * human.uni()));
    for (const Note& n : bar.tune) {
      // Downbeat notes are accented, and velocity varies by ±8%.
      double vel = (n.beat == 0 ? 0.42 : 0.34) * (0.92 + 0.16 * human.uni());
      melody(lead, t0 + n.beat * kBeat + 0.008 * human.uni(), n.beats, n.midi, vel);
    }
  }
  std::vector<double> dry(kLength);
  for (int i = 0; i < kLength; ++i) dry[i] = lead[i] + accomp[i] + low[i];
  std::vector<double> wet = reverb(dry);
  // Soften the top end a touch, then normalise to a quiet, even peak.
  std::vector<double> mixdown(kLength);
  double lp = 0, peak = 1e-9;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < kLength; ++i) {
      // A one-pole low-pass, run twice like the reverb so its state at the loop start matches the
      // end. The peak is taken only on the second pass.
      lp += 0.55 * (dry[i] * 0.8 + wet[i] * 0.9 - lp);
      if (pass == 1) mixdown[i] = lp, peak = std::max(peak, std::fabs(lp));
    }
  // Scales the loudest sample to 0.8. The 1e-9 starting peak avoids dividing by zero on silence.
  for (double& v : mixdown) v *= 0.8 / peak;
  if (!writeWav(argv[1], mixdown)) {
    std::fprintf(stderr, "waltz: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
