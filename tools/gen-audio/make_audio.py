#!/usr/bin/env python3
"""Writes the game's sound effects and music loops as Ogg Vorbis.

    /usr/bin/python3 tools/gen-audio/make_audio.py [--out resources]

Everything is synthesised here (additive tones, shaped noise, simple drum voices), so the same
command writes the same files: the noise comes from fixed seeds and oggenc gets a fixed serial.
Each music track is rendered on a circular buffer, so what rings past the last bar lands at the
start and the loop has no seam.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import wave

import numpy as np

SR = 44100
TWO_PI = 2.0 * np.pi
# Effects peak near -2 dBFS; music sits lower (its loudness set by RMS, its peaks held under
# -3 dBFS), so effects sit over it. The run bands get a little louder as they climb.
SFX_PEAK = 0.80
MUSIC_PEAK_CAP = 0.70
MUSIC_RMS_DB = {"titlescreen": -22.0, "1-8": -21.5, "9-14": -20.5, "15-20": -19.5}


def midi_hz(n):
    return 440.0 * 2.0 ** ((n - 69) / 12.0)


def env_adsr(n, a, d, s, r, hold=None):
    """Attack, decay to sustain, hold, release (all in seconds) over n samples."""
    t = np.arange(n) / SR
    total = n / SR
    hold_end = total - r if hold is None else min(hold, total - r)
    e = np.where(t < a, t / max(a, 1e-6), 1.0)
    dec = np.clip((t - a) / max(d, 1e-6), 0.0, 1.0)
    e = np.where(t >= a, 1.0 - (1.0 - s) * dec, e)
    rel = np.clip((t - hold_end) / max(r, 1e-6), 0.0, 1.0)
    return e * (1.0 - rel)


def additive(freq, n, harmonics, detune_cents=0.0, phase=0.0):
    """Sum of harmonics with amplitudes `harmonics` (a list), below the Nyquist limit."""
    t = np.arange(n) / SR
    f = freq * 2.0 ** (detune_cents / 1200.0)
    out = np.zeros(n)
    for k, amp in enumerate(harmonics, start=1):
        if amp == 0.0 or f * k >= SR / 2 - 1000:
            continue
        out += amp * np.sin(TWO_PI * f * k * t + phase * k)
    return out


SAW = [1.0 / k for k in range(1, 13)]
SOFT_SAW = [1.0 / k ** 1.6 for k in range(1, 10)]
SQUARE = [1.0 / k if k % 2 else 0.0 for k in range(1, 12)]
TRI = [((-1) ** ((k - 1) // 2)) / k ** 2 if k % 2 else 0.0 for k in range(1, 10)]


def shaped_noise(n, rng, low, high):
    """White noise band-limited to low..high Hz through the spectrum."""
    x = rng.standard_normal(n)
    spectrum = np.fft.rfft(x)
    freqs = np.fft.rfftfreq(n, 1.0 / SR)
    spectrum[(freqs < low) | (freqs > high)] = 0.0
    y = np.fft.irfft(spectrum, n)
    return y / (np.max(np.abs(y)) + 1e-9)


# ---------------------------------------------------------------------------------------------
# Drum voices, rendered once per track and placed on the grid.

def kick(punch=1.0):
    n = int(0.32 * SR)
    t = np.arange(n) / SR
    f = 45.0 + 95.0 * np.exp(-t * 28.0)
    ph = TWO_PI * np.cumsum(f) / SR
    body = np.sin(ph) * np.exp(-t * 9.0)
    click = np.sin(TWO_PI * 1800 * t) * np.exp(-t * 300.0) * 0.15 * punch
    return (body + click) * 0.9


def snare(rng):
    n = int(0.22 * SR)
    t = np.arange(n) / SR
    tone = np.sin(TWO_PI * 185 * t) * np.exp(-t * 30.0) * 0.5
    noise = shaped_noise(n, rng, 900, 9000) * np.exp(-t * 18.0) * 0.6
    return tone + noise


def hat(rng, open_=False):
    n = int((0.16 if open_ else 0.05) * SR)
    t = np.arange(n) / SR
    return shaped_noise(n, rng, 6500, 16000) * np.exp(-t * (25.0 if open_ else 90.0)) * 0.35


# ---------------------------------------------------------------------------------------------
# A track: chord progression, bass, arpeggio, optional lead and drums on a circular buffer.

class Track:
    def __init__(self, bpm, bars):
        self.bpm = bpm
        self.beat = 60.0 / bpm
        self.bars = bars
        self.n = int(round(bars * 4 * self.beat * SR))
        self.buf = np.zeros(self.n)

    def at(self, beats):
        return int(round(beats * self.beat * SR))

    def add(self, start, sig, gain=1.0):
        start %= self.n
        sig = sig * gain
        first = min(len(sig), self.n - start)
        self.buf[start:start + first] += sig[:first]
        rest = sig[first:]
        while len(rest):  # wraps around the loop's end onto its start
            k = min(len(rest), self.n)
            self.buf[:k] += rest[:k]
            rest = rest[k:]


def render_track(track, seed):
    rng = np.random.default_rng(seed)
    tr = Track(track["bpm"], track["bars"])
    prog = track["progression"]  # one chord (list of midi notes, root first) per bar, cycled
    beat = tr.beat
    k, sn, hc, ho = kick(track.get("kick_punch", 1.0)), snare(rng), hat(rng), hat(rng, True)
    mel_rng = np.random.default_rng(seed + 1)
    for bar in range(tr.bars):
        chord = prog[bar % len(prog)]
        b0 = bar * 4
        section = (bar // len(prog)) % 4  # the arrangement builds and breathes every few rounds
        # Pad: detuned soft saws over the whole bar.
        n = int(4 * beat * SR + 0.6 * SR)
        env = env_adsr(n, 0.35, 0.5, 0.8, 0.6, hold=4 * beat)
        pad = np.zeros(n)
        for note in chord[1:] + [chord[0] + 12]:
            for det in (-7.0, 7.0):
                pad += additive(midi_hz(note), n, SOFT_SAW, det)
        tr.add(tr.at(b0), pad * env, track["pad"] / len(chord))
        # Bass on the root, with a fifth now and then.
        root = chord[0] - 12
        steps = track["bass_steps"]
        for i in range(steps):
            note = root + (7 if (i % 4 == 3 and steps >= 8) else 0)
            length = 4.0 / steps * 0.9
            n = int(length * beat * SR + 0.05 * SR)
            sig = additive(midi_hz(note), n, SAW[:6]) * env_adsr(n, 0.005, 0.15, 0.6, 0.05)
            tr.add(tr.at(b0 + i * 4.0 / steps), sig, track["bass"])
        # Arpeggio up and down the chord, an octave up.
        arp_steps = track["arp_steps"]
        arp_notes = [x + 12 for x in chord] + [chord[1] + 24]
        order = arp_notes + arp_notes[-2:0:-1]
        for i in range(arp_steps):
            note = order[i % len(order)]
            length = 4.0 / arp_steps
            n = int(length * beat * SR * 1.5)
            sig = additive(midi_hz(note), n, SQUARE if track["arp_bright"] else TRI)
            sig *= env_adsr(n, 0.004, length * beat * 0.8, 0.0, 0.02)
            tr.add(tr.at(b0 + i * length), sig, track["arp"])
        # Lead: a short phrase on chord tones, rested in the first round of each section.
        if track["lead"] > 0 and section != 0:
            t = 0.0
            while t < 4.0:
                dur = mel_rng.choice(track["lead_durs"])
                if mel_rng.random() < 0.8:
                    note = mel_rng.choice(chord) + 24 + (12 if mel_rng.random() < 0.15 else 0)
                    n = int(dur * beat * SR + 0.1 * SR)
                    tone = additive(midi_hz(note), n, SAW[:8], 4.0) + additive(midi_hz(note), n, SAW[:8], -4.0)
                    vib = 1.0 + 0.004 * np.sin(TWO_PI * 5.5 * np.arange(n) / SR)
                    sig = tone * vib * env_adsr(n, 0.02, 0.2, 0.7, 0.08, hold=dur * beat)
                    tr.add(tr.at(b0 + t), sig, track["lead"] * 0.5)
                t += dur
        # Drums: the pattern of the band, quieter in the first round of each section.
        dg = track["drums"] * (0.6 if section == 0 else 1.0)
        for pos, voice in track["drum_pattern"]:
            sig = {"k": k, "s": sn, "h": hc, "o": ho}[voice]
            tr.add(tr.at(b0 + pos), sig, dg)
    return tr.buf


def chords(names):
    # Root position triads near middle C from short names ("Am", "F", ...).
    roots = {"C": 48, "Db": 49, "D": 50, "Eb": 51, "E": 52, "F": 53, "Gb": 54, "G": 55,
             "Ab": 56, "A": 57, "Bb": 58, "B": 59}
    out = []
    for nm in names:
        minor = nm.endswith("m")
        r = roots[nm[:-1] if minor else nm]
        out.append([r, r + 12, r + 12 + (3 if minor else 4), r + 19])
    return out


def pattern(steps_per_bar, hits):
    return [(i * 4.0 / steps_per_bar, v) for i, v in hits]


def bars_for(bpm, minimum=62.0, multiple=4):
    bar = 240.0 / bpm
    n = int(np.ceil(minimum / bar))
    return n + (-n) % multiple


TRACKS = {
    # The hub: slow, no drums but a soft pulse.
    "titlescreen": dict(
        bpm=84, progression=chords(["Am", "F", "C", "G"]), pad=0.55, bass=0.30, bass_steps=2,
        arp=0.12, arp_steps=8, arp_bright=False, lead=0.0, lead_durs=[1.0], drums=0.25,
        kick_punch=0.3, drum_pattern=pattern(4, [(0, "k"), (2, "k")])),
    # Tiers 1-8: steady, kick and hats.
    "1-8": dict(
        bpm=110, progression=chords(["Dm", "Bb", "F", "C"]), pad=0.40, bass=0.40, bass_steps=4,
        arp=0.14, arp_steps=8, arp_bright=False, lead=0.10, lead_durs=[1.0, 2.0, 0.5],
        drums=0.55, drum_pattern=pattern(8, [(0, "k"), (4, "k"), (1, "h"), (3, "h"), (5, "h"),
                                             (7, "o")])),
    # Tiers 9-14: four on the floor, snare, eighth-note bass, brighter arpeggio.
    "9-14": dict(
        bpm=128, progression=chords(["Em", "C", "G", "D"]), pad=0.35, bass=0.45, bass_steps=8,
        arp=0.13, arp_steps=16, arp_bright=True, lead=0.14, lead_durs=[0.5, 1.0, 1.0, 1.5],
        drums=0.70, drum_pattern=pattern(8, [(0, "k"), (2, "k"), (4, "k"), (6, "k"), (2, "s"),
                                             (6, "s")] + [(i, "h") for i in range(1, 8, 2)])),
    # Tiers 15-20: fast, sixteenth hats and bass, extra kicks, the busiest lead.
    "15-20": dict(
        bpm=150, progression=chords(["Cm", "Ab", "Eb", "Bb", "Cm", "Ab", "Fm", "G"]), pad=0.30,
        bass=0.45, bass_steps=16, arp=0.12, arp_steps=16, arp_bright=True, lead=0.16,
        lead_durs=[0.25, 0.5, 0.5, 1.0], drums=0.85,
        drum_pattern=pattern(16, [(0, "k"), (4, "k"), (8, "k"), (10, "k"), (12, "k"), (4, "s"),
                                  (12, "s"), (15, "s")] + [(i, "h") for i in range(16) if i % 4]
                             + [(14, "o")])),
}


# ---------------------------------------------------------------------------------------------
# Effects.

def sfx_pickup():
    # Two quick rising notes: bright, short, pleasant when repeated (it is also the menu click).
    n = int(0.16 * SR)
    out = np.zeros(n)
    for start, note in ((0.0, 84), (0.05, 91)):
        s = int(start * SR)
        m = n - s
        sig = additive(midi_hz(note), m, TRI) + 0.3 * additive(midi_hz(note) * 2, m, [1.0])
        out[s:] += sig * env_adsr(m, 0.003, 0.09, 0.0, 0.01)
    return out


def sfx_dash(rng):
    # A whoosh: noise through a band that sweeps up then falls, with a low swoop underneath.
    n = int(0.32 * SR)
    t = np.arange(n) / SR
    frames = []
    hop = 512
    for i in range(0, n, hop):
        seg = min(hop * 2, n - i)
        centre = 800 + 4200 * np.sin(np.pi * min(1.0, i / n)) ** 1.5
        frames.append((i, shaped_noise(seg, rng, centre * 0.5, centre * 1.6) * np.hanning(seg)))
    noise = np.zeros(n)
    for i, f in frames:
        noise[i:i + len(f)] += f
    f = 300.0 - 180.0 * t / t[-1]
    swoop = np.sin(TWO_PI * np.cumsum(f) / SR) * 0.4
    env = np.sin(np.pi * np.clip(t / t[-1], 0, 1)) ** 0.8
    return (noise * 0.7 + swoop) * env


def sfx_enemy_mort(rng):
    # A big creature falls: a low boom, a falling growl and a crackle that fades (about 1.2 s).
    n = int(1.3 * SR)
    t = np.arange(n) / SR
    f = 30.0 + 90.0 * np.exp(-t * 6.0)
    boom = np.sin(TWO_PI * np.cumsum(f) / SR) * np.exp(-t * 3.0)
    g = 220.0 * np.exp(-t * 1.6) + 40.0
    growl = additive(1.0, n, [0.0]) + np.sign(np.sin(TWO_PI * np.cumsum(g) / SR)) * 0.25
    growl *= np.exp(-t * 2.5) * np.clip(t / 0.02, 0, 1)
    crackle = shaped_noise(n, rng, 400, 7000) * np.exp(-t * 3.5) * 0.5
    crackle *= (rng.random(n) < 0.5) * 0.8 + 0.2
    tail = np.clip((1.3 - t) / 0.15, 0, 1)
    return (boom + growl + crackle) * tail


# ---------------------------------------------------------------------------------------------

def normalise(x, peak):
    return x * (peak / (np.max(np.abs(x)) + 1e-12))


def write_ogg(path, samples, serial, quality):
    pcm = np.clip(np.round(samples * 32767.0), -32767, 32767).astype("<i2")
    with tempfile.TemporaryDirectory() as tmp:
        wav_path = os.path.join(tmp, "in.wav")
        with wave.open(wav_path, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(SR)
            w.writeframes(pcm.tobytes())
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run(["oggenc", "-Q", "-q", str(quality), "-s", str(serial), "-o", path,
                        wav_path], check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "..",
                                                  "resources"))
    args = ap.parse_args()
    if not shutil.which("oggenc"):
        sys.exit("oggenc is missing (Debian package vorbis-tools)")
    out = os.path.abspath(args.out)
    serial = 0x56454C4B  # fixed, so the files come out byte for byte the same

    sounds = {
        "pickup": sfx_pickup(),
        "Dash": sfx_dash(np.random.default_rng(11)),
        "enemyMort": sfx_enemy_mort(np.random.default_rng(12)),
    }
    for i, (name, sig) in enumerate(sounds.items()):
        path = os.path.join(out, "sound", name + ".ogg")
        write_ogg(path, normalise(sig, SFX_PEAK), serial + i, 5)
        print(f"sound/{name}.ogg  {len(sig) / SR:.2f} s")

    for i, (name, track) in enumerate(TRACKS.items()):
        track = dict(track, bars=bars_for(track["bpm"]))
        buf = render_track(track, 100 + i)
        buf *= 10 ** (MUSIC_RMS_DB[name] / 20) / np.sqrt(np.mean(buf ** 2))
        if np.max(np.abs(buf)) > MUSIC_PEAK_CAP:
            buf = normalise(buf, MUSIC_PEAK_CAP)
        rms = 20 * np.log10(np.sqrt(np.mean(buf ** 2)))
        path = os.path.join(out, "music", name + ".ogg")
        write_ogg(path, buf, serial + 16 + i, 4)
        print(f"music/{name}.ogg  {len(buf) / SR:.2f} s, {track['bars']} bars at {track['bpm']} "
              f"bpm, rms {rms:.1f} dBFS, peak {20 * np.log10(np.max(np.abs(buf))):.1f} dBFS")


if __name__ == "__main__":
    main()
