// Sound writer: synthesises the sample world's sounds (explosions, gun, engine and rumble
// loops, warning tones, mechanical effects, a formant voice for the cockpit warnings and the
// radio calls, and a short music loop) with integer arithmetic only, so the bytes are the
// same on every machine, and writes them as the sound pack, the eject warning file and the
// music stream.
#include "tools/mkworld/mkw_sound.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "tools/mkworld/mkworld.h"

namespace {

enum : int { FS = 22050 };

typedef std::vector<int32_t> Wave;  // 22050 Hz mono, nominal full scale 32767

// ---- integer signal kit ---------------------------------------------------------------

// Sine of a 32-bit phase (2^32 = one turn) in Q15, from a quarter-wave table computed with a
// Taylor polynomial in Q30: no maths-library call can change the output.
struct SinTable {
    int32_t q[257];
    SinTable()
    {
        const int64_t one = (int64_t)1 << 30;
        const int64_t halfPi = 1686629713;  // pi / 2 in Q30
        for (int k = 0; k <= 256; k++) {
            int64_t x = halfPi * k / 256;
            int64_t x2 = (x * x) >> 30;
            int64_t t = one;
            const int div[5] = {110, 72, 42, 20, 6};
            for (int d : div)
                t = one - ((x2 * t) >> 30) / d;
            q[k] = (int32_t)((((x * t) >> 30) + (1 << 14)) >> 15);
        }
    }
};
const SinTable &Sines()
{
    static const SinTable t;
    return t;
}

int32_t Quarter(uint32_t p)  // p in [0, 2^30]
{
    const int32_t *q = Sines().q;
    uint32_t i = p >> 22;
    if (i >= 256)
        return q[256];
    int32_t frac = (int32_t)((p >> 6) & 0xFFFF);
    return q[i] + (int32_t)(((int64_t)(q[i + 1] - q[i]) * frac) >> 16);
}

int32_t Sin(uint32_t phase)
{
    uint32_t p = phase & 0x3FFFFFFFu;
    switch (phase >> 30) {
    case 0: return Quarter(p);
    case 1: return Quarter(0x40000000u - p);
    case 2: return -Quarter(p);
    default: return -Quarter(0x40000000u - p);
    }
}

// Phase step of a frequency in milli-hertz at the given rate.
uint32_t StepMilli(int64_t mhz, int rate = FS) { return (uint32_t)(((uint64_t)mhz << 32) / ((uint64_t)rate * 1000)); }
uint32_t Step(int64_t hz, int rate = FS) { return StepMilli(hz * 1000, rate); }

// Pseudo-random numbers from a fixed start value (xorshift32).
struct Rng {
    uint32_t s;
    explicit Rng(uint32_t start) : s(start ? start : 1u) {}
    uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int32_t Noise() { return (int32_t)(Next() >> 16) - 32768; }
    int Below(int n) { return (int)(Next() % (uint32_t)n); }
};

// One-pole low-pass; k in Q16 (about 2 pi fc / fs).
struct Lp {
    int32_t k = 65536;
    int64_t y = 0;
    void Cut(int hz, int rate = FS) { k = (int32_t)std::min<int64_t>(65536, (int64_t)411775 * hz / rate); }
    int32_t Run(int32_t x)
    {
        y += ((x - y) * k) >> 16;
        return (int32_t)y;
    }
};

// State-variable filter (band and low outputs); stable up to about fs / 6.
struct Svf {
    int32_t f = 0, q = 65536;
    int64_t low = 0, band = 0;
    void Tune(int hz, int qTimes10, int rate = FS)
    {
        f = Sin((uint32_t)(((uint64_t)hz << 31) / (uint64_t)rate)) * 4;  // 2 sin(pi fc / fs), Q16
        q = 655360 / std::max(qTimes10, 5);
    }
    int32_t Band(int32_t x)
    {
        low += (f * band) >> 16;
        int64_t high = x - low - ((q * band) >> 16);
        band += (f * high) >> 16;
        return (int32_t)band;
    }
};

// Exponential decay: multiplies a Q30 level by (1 - 1/n) per call, n = tau in samples.
struct Decay {
    int64_t level = (int64_t)1 << 30;
    int64_t mul;
    explicit Decay(int tauMs) : mul(((int64_t)1 << 30) - ((int64_t)1 << 30) / std::max(1, tauMs * FS / 1000)) {}
    int32_t Q15()
    {
        int32_t v = (int32_t)(level >> 15);
        level = (level * mul) >> 30;
        return v;
    }
};

int32_t Mul15(int32_t a, int32_t b) { return (int32_t)(((int64_t)a * b) >> 15); }

// Linear fade of the first and last ms so one-shots start and end without a click.
void Fade(Wave &w, int inMs, int outMs)
{
    int a = inMs * FS / 1000, b = outMs * FS / 1000, n = (int)w.size();
    for (int i = 0; i < a && i < n; i++)
        w[i] = (int32_t)((int64_t)w[i] * i / a);
    for (int i = 0; i < b && i < n; i++)
        w[n - 1 - i] = (int32_t)((int64_t)w[n - 1 - i] * i / b);
}

// Scales the wave so its peak is `peak`.
void Normalize(Wave &w, int32_t peak)
{
    int64_t m = 1;
    for (int32_t v : w)
        m = std::max<int64_t>(m, v < 0 ? -(int64_t)v : v);
    for (int32_t &v : w)
        v = (int32_t)((int64_t)v * peak / m);
}

// Averages pairs: 22050 Hz to 11025 Hz.
Wave Halve(const Wave &w)
{
    Wave o(w.size() / 2);
    for (size_t i = 0; i < o.size(); i++)
        o[i] = (w[2 * i] + w[2 * i + 1]) / 2;
    return o;
}

// Loop noise: white noise through a cascade of one-pole low-passes (cut-offs in Hz), run twice
// round the buffer so the filters' state at the end meets the start.
Wave LoopNoise(int n, uint32_t start, std::initializer_list<int> cuts)
{
    Rng r(start);
    Wave raw(n);
    for (int32_t &v : raw)
        v = r.Noise();
    std::vector<Lp> stage(cuts.size());
    size_t k = 0;
    for (int hz : cuts)
        stage[k++].Cut(hz);
    Wave out(n);
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < n; i++) {
            int32_t v = raw[i];
            for (Lp &f : stage)
                v = f.Run(v);
            out[i] = v;
        }
    }
    return out;
}

std::vector<uint8_t> WavBytes(const Wave &w, int rate)
{
    std::vector<uint8_t> b;
    uint32_t len = (uint32_t)w.size() * 2;
    MkwPutBytes(b, "RIFF", 4);
    MkwPut32(b, 36 + len);
    MkwPutBytes(b, "WAVEfmt ", 8);
    MkwPut32(b, 16);
    MkwPut16(b, 1);
    MkwPut16(b, 1);
    MkwPut32(b, (uint32_t)rate);
    MkwPut32(b, (uint32_t)rate * 2);
    MkwPut16(b, 2);
    MkwPut16(b, 16);
    MkwPutBytes(b, "data", 4);
    MkwPut32(b, len);
    for (int32_t v : w)
        MkwPut16(b, (uint32_t)(uint16_t)(int16_t)std::clamp<int32_t>(v, -32768, 32767));
    return b;
}

int Ms(int ms) { return ms * FS / 1000; }

// ---- effects --------------------------------------------------------------------------

// Explosion: a noise burst whose low-pass closes as it dies, a falling low boom and crackle.
Wave Explosion(int ms, uint32_t start, int brightHz, int boomHz)
{
    int n = Ms(ms);
    Wave w(n);
    Rng r(start);
    Lp a, b;
    Decay body(ms / 4), bright(ms / 10), boom(ms / 6);
    uint32_t ph = 0;
    int crackle = 0;
    for (int i = 0; i < n; i++) {
        int32_t e = body.Q15(), eb = bright.Q15(), ebo = boom.Q15();
        if ((i & 63) == 0) {
            int fc = 150 + (int)((int64_t)brightHz * eb >> 15);
            a.Cut(fc);
            b.Cut(fc);
        }
        int32_t x = b.Run(a.Run(r.Noise()));
        if (crackle > 0)
            crackle--;
        else if (i < n / 2 && r.Below(900) == 0)
            crackle = 40 + r.Below(120);
        int32_t c = crackle > 0 ? Mul15(r.Noise(), e) / 3 : 0;
        int hz = boomHz / 2 + (int)((int64_t)boomHz * ebo >> 16);
        ph += Step(hz);
        int32_t attack = i < Ms(6) ? (int32_t)((int64_t)32768 * i / Ms(6)) : 32768;
        w[i] = Mul15(Mul15(x * 3, e) + Mul15(Sin(ph), ebo) * 2 / 3 + c, attack);
    }
    Fade(w, 0, 40);
    Normalize(w, 30000);
    return w;
}

// M61 burst loop: 100 rounds a second, each a sharp crack over a short thump.
Wave GunLoop(void)
{
    const int period = 220, rounds = 50;
    Wave w = LoopNoise(period * rounds, 0x61A1u, {300});
    for (int32_t &v : w)
        v /= 2;
    Rng r(0x6161u);
    for (int k = 0; k < rounds; k++) {
        Svf crack;
        crack.Tune(1300 + r.Below(500), 20);
        uint32_t ph = 0;
        for (int i = 0; i < period; i++) {
            int32_t env = (int32_t)(32768 - (int64_t)32768 * i / period);
            env = Mul15(env, env);
            ph += Step(95);
            int32_t n1 = i < 30 ? r.Noise() : 0;  // one draw a statement: the order is fixed
            int32_t n2 = r.Noise();
            int32_t s = crack.Band(n1) + Mul15(Sin(ph), env) / 2 + Mul15(n2, env) / 3;
            w[k * period + i] += Mul15(s, env);
        }
    }
    Normalize(w, 28000);
    return w;
}

// Engine loops, one second long with whole-hertz partials so they wrap without a seam.
Wave EngineLoop(bool inside)
{
    int n = FS;
    Wave w = inside ? LoopNoise(n, 0xE1u, {500, 700}) : LoopNoise(n, 0xE0u, {1400, 2400});
    Normalize(w, 16000);
    uint32_t p1 = 0, p2 = 0, p3 = 0, p4 = 0;
    for (int i = 0; i < n; i++) {
        p1 += Step(1470);
        p2 += Step(2940);
        p3 += Step(110);
        p4 += Step(7);  // slow beat of the whine
        int32_t whine = Sin(p1) / 5 + Sin(p2) / 14;
        int32_t beat = 24576 + Sin(p4) / 4;
        w[i] += Mul15(whine, beat) * (inside ? 1 : 2) / 2 + Sin(p3) / 10;
    }
    Normalize(w, inside ? 22000 : 26000);
    return w;
}

Wave RumbleLoop(void)
{
    int n = FS;
    Wave w = LoopNoise(n, 0x4B1Du, {140, 140, 200});
    Normalize(w, 20000);
    uint32_t p = 0, m = 0;
    for (int i = 0; i < n; i++) {
        p += Step(45);
        m += Step(3);
        w[i] = Mul15(w[i] + Sin(p) / 4, 24576 + Sin(m) / 4);
    }
    Normalize(w, 24000);
    return w;
}

// Fire loop: a low roar with random crackles, wrapped like the other loops.
Wave FireLoop(void)
{
    int n = FS;
    Wave w = LoopNoise(n, 0xF12Eu, {500, 900});
    Normalize(w, 9000);
    Rng r(0xF1u);
    for (int k = 0; k < 40; k++) {
        int at = r.Below(n), len = 60 + r.Below(300);
        Svf s;
        s.Tune(1500 + r.Below(2000), 15);
        for (int i = 0; i < len; i++) {
            int32_t env = (int32_t)(32768 - (int64_t)32768 * i / len);
            w[(at + i) % n] += Mul15(s.Band(i < 8 ? r.Noise() : 0), env) * 2;
        }
    }
    Normalize(w, 22000);
    return w;
}

// Pop and hiss of a dispenser: chaff short and papery, flare longer with a fizz.
Wave Dispense(bool flare)
{
    int n = Ms(flare ? 900 : 450);
    Wave w(n);
    Rng r(flare ? 0xF1A2u : 0xC4AFu);
    Lp hp;
    hp.Cut(2500);
    Decay pop(12), hiss(flare ? 260 : 110);
    uint32_t ph = 0;
    for (int i = 0; i < n; i++) {
        int32_t x = r.Noise();
        int32_t high = x - hp.Run(x);
        ph += Step(140);
        int32_t fizz = flare && r.Below(40) == 0 ? r.Noise() : 0;
        w[i] = Mul15(Sin(ph) + x / 2, pop.Q15()) + Mul15(high / 2 + fizz, hiss.Q15());
    }
    Fade(w, 1, 30);
    Normalize(w, 26000);
    return w;
}

Wave Click(void)
{
    int n = Ms(45);
    Wave w(n);
    Rng r(0xC11Cu);
    Decay d(4);
    uint32_t ph = 0;
    for (int i = 0; i < n; i++) {
        ph += Step(3200);
        w[i] = Mul15(Sin(ph) + r.Noise() / 2, d.Q15());
    }
    Normalize(w, 24000);
    return w;
}

// Missile launch: an ignition thump, then a roaring whoosh that fades as it leaves.
Wave Missile(int ms, uint32_t start, int centreHz)
{
    int n = Ms(ms);
    Wave w(n);
    Rng r(start);
    Svf s;
    Lp lp;
    lp.Cut(1800);
    Decay thump(60), body(ms / 3);
    uint32_t ph = 0;
    for (int i = 0; i < n; i++) {
        if ((i & 63) == 0)
            s.Tune(centreHz - (int)((int64_t)centreHz * i / (2 * n)), 8);
        ph += Step(70);
        int32_t n1 = r.Noise();
        int32_t n2 = r.Noise();
        int32_t roar = s.Band(n1) + lp.Run(n2) / 2;
        int32_t attack = i < Ms(80) ? (int32_t)((int64_t)32768 * i / Ms(80)) : 32768;
        w[i] = Mul15(Sin(ph), thump.Q15()) + Mul15(Mul15(roar, body.Q15()), attack);
    }
    Fade(w, 2, 80);
    Normalize(w, 28000);
    return w;
}

// Tones of exactly 220 cycles of 440 Hz (half a second), so a looped tone has no seam.
Wave Tone440(int shape)
{
    int n = FS / 2;
    Wave w(n);
    for (int i = 0; i < n; i++) {
        uint32_t ph = (uint32_t)(((uint64_t)440 * (uint64_t)i << 32) / FS);
        int32_t v;
        switch (shape) {
        case 0: v = Sin(ph); break;                                         // sine
        case 1: v = ph < 0x80000000u ? 16384 : -16384; break;               // square
        case 2: v = ph < 0x80000000u ? (int32_t)(ph >> 15) - 32768 : 98303 - (int32_t)(ph >> 15); break;  // triangle
        default: v = ((int32_t)(ph >> 16) - 32768) * 2 / 3; break;          // saw
        }
        w[i] = v;
    }
    Normalize(w, shape == 0 || shape == 2 ? 26000 : 18000);
    return w;
}

// A beep and its gap, so a beep played n times beeps n times. Two frequencies alternate
// every `swapMs` for a warble (swapMs 0: one frequency).
Wave Beep(int hz1, int hz2, int swapMs, int onMs, int offMs)
{
    int on = Ms(onMs), n = on + Ms(offMs);
    Wave w(n, 0);
    uint32_t ph = 0;
    for (int i = 0; i < on; i++) {
        bool second = swapMs && (i / Ms(swapMs)) % 2 == 1;
        ph += Step(second ? hz2 : hz1);
        int32_t s = Sin(ph);
        w[i] = s + Sin(ph * 3) / 4;  // a little edge, like a panel buzzer
    }
    Wave head(w.begin(), w.begin() + on);
    Fade(head, 3, 6);
    std::copy(head.begin(), head.end(), w.begin());
    Normalize(w, 24000);
    return w;
}

// A motor that runs up (or down) in pitch and ends in a clunk: gear, bay doors, canopy.
Wave Motor(int ms, int hzFrom, int hzTo, int clunkMs, uint32_t start)
{
    int run = Ms(ms), n = run + Ms(clunkMs);
    Wave w(n, 0);
    Rng r(start);
    Lp lp;
    lp.Cut(1200);
    uint32_t ph = 0;
    for (int i = 0; i < run; i++) {
        int hz = hzFrom + (int)((int64_t)(hzTo - hzFrom) * i / run);
        ph += Step(hz);
        int32_t env = i < Ms(120) ? (int32_t)((int64_t)32768 * i / Ms(120)) : 32768;
        int32_t s = Sin(ph) / 3 + Sin(ph * 2) / 5 + Sin(ph * 3) / 8 + lp.Run(r.Noise()) / 4;
        w[i] = Mul15(s, env) * 2 / 3;
    }
    Wave tail(w.begin(), w.begin() + run);
    Fade(tail, 0, 60);
    std::copy(tail.begin(), tail.end(), w.begin());
    Decay d(clunkMs / 3);
    Svf ring;
    ring.Tune(620, 30);
    uint32_t pc = 0;
    for (int i = run; i < n; i++) {
        pc += Step(55);
        int32_t e = d.Q15();
        int32_t n1 = i < run + 60 ? r.Noise() : 0;
        int32_t n2 = i < run + 200 ? r.Noise() / 2 : 0;
        w[i] += Mul15(Sin(pc) + ring.Band(n1) / 2 + n2, e);
    }
    Fade(w, 2, 20);
    Normalize(w, 26000);
    return w;
}

// Pneumatic hiss: rising (brake on, with a squeak) or falling (release).
Wave Hiss(bool on)
{
    int n = Ms(on ? 420 : 320);
    Wave w(n);
    Rng r(on ? 0xB4A0u : 0xB4AFu);
    Lp lp;
    lp.Cut(3000);
    uint32_t ph = 0;
    for (int i = 0; i < n; i++) {
        int32_t x = r.Noise();
        int32_t high = x - lp.Run(x);
        int32_t env = on ? (int32_t)((int64_t)32768 * i / n) : (int32_t)(32768 - (int64_t)32768 * i / n);
        ph += Step(2100 + (i % 512));
        int32_t squeak = on && i > n / 2 ? Sin(ph) / 6 : 0;
        w[i] = Mul15(high + squeak, env);
    }
    Fade(w, 5, 20);
    Normalize(w, 22000);
    return w;
}

Wave Screech(void)
{
    int n = Ms(900);
    Wave w(n);
    Rng r(0x5C4Eu);
    Svf s;
    s.Tune(1500, 40);
    Decay d(420);
    uint32_t ph = 0, vib = 0;
    for (int i = 0; i < n; i++) {
        vib += Step(23);
        ph += StepMilli(1350000 + (int64_t)Sin(vib) * 60000 / 32768);
        w[i] = Mul15(s.Band(r.Noise()) + Sin(ph) / 2, d.Q15());
    }
    Fade(w, 10, 60);
    Normalize(w, 24000);
    return w;
}

// Parachute: a fluttering whump of low noise.
Wave Chute(void)
{
    int n = Ms(1000);
    Wave w(n);
    Rng r(0xC407u);
    Lp a, b;
    a.Cut(400);
    b.Cut(400);
    Decay d(350);
    uint32_t flut = 0;
    for (int i = 0; i < n; i++) {
        flut += Step(16);
        int32_t am = 16384 + Sin(flut) / 2;
        int32_t attack = i < Ms(60) ? (int32_t)((int64_t)32768 * i / Ms(60)) : 32768;
        w[i] = Mul15(Mul15(b.Run(a.Run(r.Noise())), am), Mul15(d.Q15(), attack));
    }
    Fade(w, 0, 60);
    Normalize(w, 26000);
    return w;
}

// Hit: a thud with the inharmonic ring of struck metal.
Wave Hit(void)
{
    int n = Ms(650);
    Wave w(n);
    Rng r(0x417u);
    Decay thud(60), ring(180);
    uint32_t p0 = 0, p1 = 0, p2 = 0, p3 = 0;
    for (int i = 0; i < n; i++) {
        p0 += Step(80);
        p1 += Step(523);
        p2 += Step(1307);
        p3 += Step(2011);
        int32_t t = thud.Q15(), g = ring.Q15();
        w[i] = Mul15(Sin(p0) + r.Noise() / 2, t) + Mul15(Sin(p1) / 2 + Sin(p2) / 3 + Sin(p3) / 4, g);
    }
    Fade(w, 0, 40);
    Normalize(w, 28000);
    return w;
}

// ---- the formant voice ----------------------------------------------------------------

// One sound of the voice: three formants, voiced and noise parts and a length.
struct Phone {
    int f1, f2, f3;
    int voice;  // 0..256 of the buzz
    int noise;  // 0..256 of the hiss; negative: high-passed (s, sh)
    int ms;
};

bool IsVowel(char c) { return strchr("aeiouy", c) != nullptr; }

Phone VowelOf(char c)
{
    switch (c) {
    case 'a': return {730, 1090, 2440, 256, 0, 120};
    case 'e': return {530, 1840, 2480, 256, 0, 110};
    case 'i': case 'y': return {300, 2200, 2900, 256, 0, 100};
    case 'o': return {570, 840, 2410, 256, 0, 120};
    default: return {320, 870, 2240, 256, 0, 110};  // u
    }
}

// Letters to phones; a few letter pairs first. Crude, but it has the rhythm of speech.
std::vector<Phone> Phones(const std::string &text)
{
    std::vector<Phone> out;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i], d = i + 1 < text.size() ? text[i + 1] : ' ';
        Phone next = VowelOf(IsVowel(d) ? d : 'a');
        if ((c == 's' || c == 'c') && d == 'h') {
            out.push_back({next.f1, 1800, 2600, 0, -200, 110});
            i++;
            continue;
        }
        if (c == 'e' && d == 'e') {
            Phone p = VowelOf('i');
            p.ms = 160;
            out.push_back(p);
            i++;
            continue;
        }
        if (c == 'o' && d == 'o') {
            Phone p = VowelOf('u');
            p.ms = 160;
            out.push_back(p);
            i++;
            continue;
        }
        if (IsVowel(c)) {
            out.push_back(VowelOf(c));
            continue;
        }
        switch (c) {
        case ' ': out.push_back({500, 1500, 2500, 0, 0, 70}); break;
        case 'm': out.push_back({250, 1100, 2400, 140, 0, 70}); break;
        case 'n': out.push_back({250, 1500, 2500, 140, 0, 65}); break;
        case 'l': out.push_back({360, 1300, 2700, 180, 0, 60}); break;
        case 'r': out.push_back({420, 1200, 1600, 180, 0, 60}); break;
        case 'w': out.push_back({300, 610, 2200, 180, 0, 55}); break;
        case 'v': out.push_back({300, 1400, 2400, 120, 60, 60}); break;
        case 'z': out.push_back({300, 1600, 2500, 100, -120, 70}); break;
        case 's': out.push_back({next.f1, next.f2, 2800, 0, -220, 100}); break;
        case 'f': out.push_back({next.f1, next.f2, 2600, 0, 90, 90}); break;
        case 'h': out.push_back({next.f1, next.f2, next.f3, 0, 130, 55}); break;
        case 'b': case 'd': case 'g': case 'j':
            out.push_back({250, 1000, 2300, 60, 0, 30});
            out.push_back({next.f1, c == 'b' ? 900 : 1700, 2500, 160, 40, 25});
            break;
        default:  // p t k c q x: a closure, then a burst
            out.push_back({500, 1500, 2500, 0, 0, 45});
            out.push_back({next.f1, c == 'p' ? 900 : c == 't' ? 2400 : 1800, 2800, 0, 220, c == 'x' ? 90 : 30});
            break;
        }
    }
    return out;
}

// Speaks the text at base pitch f0; radio adds the band limits, hiss and squelch of a radio.
Wave Speak(const std::string &text, int f0, bool radio, uint32_t start)
{
    std::vector<Phone> ph = Phones(text);
    int total = Ms(60);
    for (const Phone &p : ph)
        total += Ms(p.ms);
    total += Ms(120);
    Wave w(total, 0);
    Rng r(start);
    Svf s1, s2, s3;
    Lp hpNoise;
    hpNoise.Cut(3500);
    int64_t c1 = 500 << 8, c2 = 1500 << 8, c3 = 2500 << 8, cv = 0, cn = 0;  // smoothed, Q8
    uint32_t gp = 0;
    int32_t lastPulse = 0;
    int at = Ms(60);
    int smooth = Ms(18);
    for (size_t k = 0; k <= ph.size(); k++) {
        Phone p = k < ph.size() ? ph[k] : Phone{500, 1500, 2500, 0, 0, 120};
        int len = Ms(p.ms);
        for (int i = 0; i < len && at < total; i++, at++) {
            c1 += ((int64_t)(p.f1 << 8) - c1) / smooth;
            c2 += ((int64_t)(p.f2 << 8) - c2) / smooth;
            c3 += ((int64_t)(p.f3 << 8) - c3) / smooth;
            cv += ((int64_t)(p.voice << 8) - cv) / Ms(8);
            cn += ((int64_t)(std::abs(p.noise) << 8) - cn) / Ms(8);
            if ((at & 15) == 0) {
                s1.Tune((int)(c1 >> 8), 60);
                s2.Tune((int)(c2 >> 8), 80);
                s3.Tune((int)(c3 >> 8), 100);
            }
            // Pitch falls through the phrase, with a little jitter per sample.
            int hz = f0 + f0 / 8 - (int)((int64_t)f0 / 4 * at / total);
            gp += Step(hz) + (uint32_t)(r.Below(400) * 1000);
            // Glottal pulse: a raised-cosine opening and a quick close; its slope excites.
            uint32_t frac = gp >> 16;  // 0..65535 over one period
            int32_t pulse;
            if (frac < 39321)
                pulse = 16384 - Sin((uint32_t)((uint64_t)frac * 0x80000000u / 39321) + 0x40000000u) / 2;
            else if (frac < 52428)
                pulse = Sin((uint32_t)((uint64_t)(frac - 39321) * 0x40000000u / 13107) + 0x40000000u);
            else
                pulse = 0;
            int32_t buzz = (pulse - lastPulse) * 24;
            lastPulse = pulse;
            int32_t nz = r.Noise();
            if (p.noise < 0)
                nz = nz - hpNoise.Run(nz);
            int32_t src = (int32_t)((buzz * cv) >> 16) + (int32_t)((nz / 2 * cn) >> 16);
            int32_t v = s1.Band(src) + s2.Band(src) / 2 + s3.Band(src) / 4;
            // The hiss of s and sh passes mostly beside the formants.
            if (p.noise < 0)
                v += (int32_t)((nz * cn) >> 17);
            w[at] = v;
        }
    }
    Normalize(w, 20000);
    if (radio) {
        Lp lo, a, b;
        lo.Cut(300);
        a.Cut(2800);
        b.Cut(2800);
        for (int32_t &v : w) {
            int32_t x = v - lo.Run(v);
            x = b.Run(a.Run(x)) * 2;
            v = std::clamp(x, -22000, 22000) + r.Noise() / 40;  // a hard radio and its hiss
        }
        // Squelch: a click in, a burst of noise out.
        for (int i = 0; i < Ms(8); i++)
            w[i] += r.Noise() / 3;
        Decay d(40);
        for (int i = total - Ms(110); i < total; i++)
            w[i] += Mul15(r.Noise() / 2, d.Q15());
    }
    Fade(w, 2, 10);
    Normalize(w, 26000);
    return w;
}

struct Said {
    const char *name;
    const char *text;
};

// The cockpit voice's warnings and states.
const Said kVoices[] = {
    {"mpullup", "pull up pull up"}, {"meject", "eject eject"}, {"mcmpstal", "compressor stall"},
    {"mstrcdmg", "structural damage"}, {"mnoord", "no ordnance"}, {"maplton", "autopilot on"},
    {"mapltoff", "autopilot off"}, {"mjameron", "jammer on"}, {"mjamroff", "jammer off"},
    {"mchafout", "chaff out"}, {"mflarout", "flares out"}, {"matorgon", "auto range on"},
    {"matorgof", "auto range off"}, {"mhookdwn", "hook down"}, {"mhookup", "hook up"},
    {"mltravon", "traverse on"}, {"mltravof", "traverse off"}, {"mtimcmp0", "time normal"},
    {"mtimcmp1", "time two"}, {"mtimcmp3", "time four"}, {"mtimcmp4", "time eight"},
    {"mrearmed", "rearmed"}, {"mstall", "stall stall"}, {"mgearup", "gear up"},
    {"mgeardwn", "gear down"}, {"memiting", "emitting"}, {"mbayopen", "bay open"},
    {"mbayclse", "bay closed"}, {"mlowfuel", "low fuel"}, {"mbgofuel", "bingo fuel"},
    {"mfuelout", "fuel out"}, {"mhostile", "hostile"}, {"milsactv", "ils active"},
    {"mengfail", "engine failure"}, {"mlftfail", "left engine failure"}, {"mhydfail", "hydraulic failure"},
    {"melcfail", "electrical failure"}, {"mweapmlf", "weapon malfunction"}, {"mgerfail", "gear failure"},
    {"menylock", "enemy lock"}, {"mchaff", "chaff"}, {"mflare", "flare"},
    {"mcolisin", "collision"}, {"mirmisl", "ir missile"}, {"mrdrmisl", "radar missile"},
    {"mirsam", "ir sam"}, {"mradsam", "radar sam"}, {"mfox1", "fox one"},
    {"mfox2", "fox two"}, {"mfox3", "fox three"}, {"mmaverik", "maverick"},
    {"mbomb", "bomb"}, {"mgun", "guns"}, {"mwrncrsm", "warning cruise missile"},
    {"mminrdmg", "minor damage"}, {"mfueleak", "fuel leak"}, {"mbrkinop", "brakes out"},
    {"mmaxalti", "max altitude"}, {"mtgtorng", "target out of range"}, {"mmach1", "mach one"},
    {"mrdylnch", "ready to launch"}, {"mrdrrng1", "range one"}, {"mrdrrng2", "range two"},
    {"mrdrrng5", "range five"}, {"mrdrng10", "range ten"}, {"mrdrng20", "range twenty"},
    {"mrdrng40", "range forty"}, {"mrdrng80", "range eighty"}, {"mrdrg160", "range one sixty"},
    {"mcrashon", "crashes on"}, {"mcrashof", "crashes off"}, {"minvulnr", "invulnerable"},
    {"mvulnera", "vulnerable"}, {"mlimfuel", "limited fuel"}, {"munlmful", "unlimited fuel"},
};

// The wingman's and the flight's radio calls.
const Said kRadio[] = {
    {"wgotlock", "got lock"}, {"wfox1", "fox one"}, {"wfox2", "fox two"},
    {"wmaverik", "maverick away"}, {"wbomb", "bombs away"}, {"wnicesht", "nice shot"},
    {"wsplashd", "splash one"}, {"wimhit", "im hit"}, {"wtkngfre", "taking fire"},
    {"wgoingdn", "im going down"}, {"wejectng", "ejecting"}, {"wlstfrnd", "lost a friendly"},
    {"wigothim", "i got him"}, {"wikiltrg", "target killed"}, {"wtrgdest", "target destroyed"},
    {"wnoord", "no ordnance"}, {"wimlockd", "im locked"}, {"wsamsair", "sams in the air"},
    {"wnowing", "negative"}, {"watakair", "attacking air"}, {"watakgnd", "attacking ground"},
    {"wholding", "holding"}, {"wforming", "forming up"}, {"wformed", "formed up"},
    {"wcatchup", "catching up"}, {"wnotargt", "no target"}, {"wtgtngme", "target engaged"},
    {"wimonit", "im on it"}, {"wtgtdest", "target down"}, {"wbdtdest", "bandit destroyed"},
    {"wtgtfrnd", "target friendly"}, {"wtgthit", "target hit"}, {"wbndthit", "bandit hit"},
    {"wbndtdet", "bandit detected"}, {"wtargdet", "target detected"}, {"wshipdet", "ship detected"},
    {"wkilfrnd", "killed a friendly"}, {"wfirfrnd", "fire on friendly"}, {"wlokfrnd", "locked on friendly"},
};

uint32_t NameValue(const char *s)
{
    uint32_t h = 2166136261u;
    for (; *s; s++)
        h = (h ^ (uint8_t)*s) * 16777619u;
    return h;
}

// ---- music ----------------------------------------------------------------------------

// Semitone ratios in Q16 (2^(k/12)).
const int32_t kSemitone[12] = {65536, 69433, 73562, 77936, 82570, 87480, 92682, 98193, 104032, 110218, 116772, 123715};

// Frequency of a note (69 = A 440 Hz) in milli-hertz.
int64_t NoteMilli(int note)
{
    int d = note - 69;
    int oct = d >= 0 ? d / 12 : -((11 - d) / 12);
    int k = d - oct * 12;
    int64_t m = (int64_t)440000 * kSemitone[k] >> 16;
    return oct >= 0 ? m << oct : m >> -oct;
}

// Eight bars in A minor at 100 beats a minute: bass, pad, an arpeggio and drums.
Wave Music(void)
{
    const int beat = FS * 60 / 100, bar = beat * 4, bars = 8;
    const int roots[8] = {57, 53, 48, 55, 57, 53, 50, 52};  // Am F C G Am F Dm E
    const int minor[8] = {1, 0, 0, 0, 1, 0, 1, 0};
    int n = bar * bars;
    Wave w(n, 0);
    Rng r(0x3A71u);
    Lp bassLp, padLp;
    bassLp.Cut(500);
    padLp.Cut(1400);
    uint32_t pb = 0, pp[3] = {0, 0, 0}, pa = 0, pk = 0;
    for (int i = 0; i < n; i++) {
        int b = i / bar, inBar = i % bar, bt = inBar / beat, inBeat = inBar % beat;
        int root = roots[b];
        int third = root + (minor[b] ? 3 : 4);
        // Bass: the root in eighths, an octave jump on the off-beats.
        int eighth = inBar / (beat / 2);
        pb += StepMilli(NoteMilli(root - 24 + ((eighth & 1) ? 12 : 0)));
        int32_t bassEnv = 32768 - (int32_t)((int64_t)24000 * (inBar % (beat / 2)) / (beat / 2));
        int32_t bass = Mul15(bassLp.Run(((int32_t)(pb >> 16) - 32768)), bassEnv);
        // Pad: root, third and fifth, slightly detuned saws.
        const int chord[3] = {root, third, root + 7};
        int32_t pad = 0;
        for (int v = 0; v < 3; v++) {
            pp[v] += StepMilli(NoteMilli(chord[v]) + v * 700);
            pad += ((int32_t)(pp[v] >> 16) - 32768) / 3;
        }
        pad = padLp.Run(pad);
        // Arpeggio in sixteenths over the chord, plucked.
        int six = inBar / (beat / 4), inSix = inBar % (beat / 4);
        const int arp[4] = {0, 1, 2, 1};
        pa += StepMilli(NoteMilli(chord[arp[six % 4]] + 12));
        int32_t pluck = 32768 - (int32_t)((int64_t)30000 * inSix / (beat / 4));
        int32_t lead = Mul15(pa < 0x80000000u ? 12000 : -12000, Mul15(pluck, pluck));
        // Drums: kick on 1 and 3, snare on 2 and 4, hats on the eighths.
        int32_t drum = 0;
        if (bt == 0 || bt == 2) {
            int32_t e = inBeat < Ms(180) ? 32768 - (int32_t)((int64_t)32768 * inBeat / Ms(180)) : 0;
            pk += Step(45 + 90 * e / 32768);
            drum += Mul15(Sin(pk), e);
        } else if (inBeat < Ms(140)) {
            int32_t e = 32768 - (int32_t)((int64_t)32768 * inBeat / Ms(140));
            drum += Mul15(r.Noise() / 2, Mul15(e, e));
        }
        int inEighth = inBar % (beat / 2);
        if (inEighth < Ms(25))
            drum += Mul15(r.Noise() / 8, 32768 - (int32_t)((int64_t)32768 * inEighth / Ms(25)));
        w[i] = bass / 2 + pad / 4 + lead / 3 + drum / 2;
    }
    Fade(w, 5, 5);
    Normalize(w, 24000);
    return w;
}

}  // namespace

std::vector<MkwPackMember> MkwSoundMembers(void)
{
    std::vector<MkwPackMember> m;
    auto add = [&](const char *name, const Wave &w, int rate) { m.push_back({name, WavBytes(w, rate)}); };
    // Resident samples (22050 Hz).
    add("xexplod1.wav", Explosion(2600, 0xE1u, 4200, 60), FS);
    add("xexplod2.wav", Explosion(1900, 0xE2u, 3400, 70), FS);
    add("xexplod3.wav", Explosion(2300, 0xE3u, 2600, 50), FS);
    add("xm61a1.wav", GunLoop(), FS);
    add("xengine1.wav", EngineLoop(false), FS);
    add("xengint1.wav", EngineLoop(true), FS);
    add("xrumint1.wav", RumbleLoop(), FS);
    add("xchaff.wav", Dispense(false), FS);
    add("xflare.wav", Dispense(true), FS);
    add("xsin0440.wav", Tone440(0), FS);
    add("xsqu0440.wav", Tone440(1), FS);
    add("xtri0440.wav", Tone440(2), FS);
    add("xsaw0440.wav", Tone440(3), FS);
    add("xclick1.wav", Click(), FS);
    add("xbeep1.wav", Beep(1000, 1000, 0, 120, 130), FS);
    add("xbeep2.wav", Beep(700, 1000, 50, 200, 100), FS);
    add("xbeep3.wav", Beep(1600, 1600, 0, 60, 90), FS);
    add("xbeep4.wav", Beep(400, 400, 0, 150, 100), FS);
    add("xmisile1.wav", Missile(2600, 0x3151u, 900), FS);
    add("xmisile2.wav", Missile(2200, 0x3152u, 1300), FS);
    add("xfire1.wav", FireLoop(), FS);
    // Waves played by name go through the buffer slots (51200 bytes the smallest), so they
    // are kept at 11025 Hz.
    add("xgearup.wav", Halve(Motor(1700, 150, 210, 350, 0x6E0u)), FS / 2);
    add("xgeardwn.wav", Halve(Motor(1500, 210, 160, 450, 0x6E1u)), FS / 2);
    add("xbrakeon.wav", Halve(Hiss(true)), FS / 2);
    add("xbrakeof.wav", Halve(Hiss(false)), FS / 2);
    add("xbayopen.wav", Halve(Motor(1100, 260, 320, 250, 0xBA0u)), FS / 2);
    add("xbayclse.wav", Halve(Motor(1100, 320, 260, 400, 0xBA1u)), FS / 2);
    add("xscreech.wav", Halve(Screech()), FS / 2);
    add("xcanopy.wav", Halve(Motor(1400, 420, 460, 300, 0xCA0u)), FS / 2);
    add("xrocket.wav", Halve(Missile(1300, 0x40C7u, 1600)), FS / 2);
    add("xpchute.wav", Halve(Chute()), FS / 2);
    add("xhit1.wav", Halve(Hit()), FS / 2);
    for (const Said &s : kVoices)
        add((std::string(s.name) + ".wav").c_str(), Halve(Speak(s.text, 200, false, NameValue(s.name))), FS / 2);
    for (const Said &s : kRadio)
        add((std::string(s.name) + ".wav").c_str(), Halve(Speak(s.text, 115, true, NameValue(s.name))), FS / 2);
    return m;
}

std::vector<uint8_t> MkwSoundMusic(void) { return WavBytes(Music(), FS); }

int MkwSoundWrite(const std::string &root)
{
    std::vector<MkwPackMember> members = MkwSoundMembers();
    if (MkwPackWrite(root, "simdata/simsound.lib", members) != 0)
        return -1;
    // The eject warning is played as a file of the application folder, not from the pack.
    for (const MkwPackMember &m : members)
        if (m.name == "meject.wav" && MkwWriteFile(root, "meject.wav", m.bytes) != 0)
            return -1;
    return MkwWriteFile(root, "MdData/mission.mp3", MkwSoundMusic());
}

MKW_WRITER("sound", MkwSoundWrite);
