import json
A4 = 440.0
NAMES = {'C': -9, 'C#': -8, 'D': -7, 'D#': -6, 'E': -5, 'F': -4, 'F#': -3, 'G': -2, 'G#': -1, 'A': 0, 'A#': 1, 'B': 2}
def f(n):
    name, octave = n[:-1], int(n[-1])
    return round(A4 * 2 ** ((NAMES[name] + 12 * (octave - 4)) / 12), 2)
def r(x): return round(x, 3)

def menu():
    bar = 2.0
    chords = [['A2', 'A3', 'C4', 'E4'], ['F2', 'F3', 'A3', 'C4'], ['C3', 'G3', 'C4', 'E4'], ['G2', 'G3', 'B3', 'D4']] * 2
    pad, bass, arp = [], [], []
    for i, ch in enumerate(chords):
        t = i * bar
        for n in ch[1:]: pad.append([r(t), r(bar), f(n)])
        bass.append([r(t), r(bar * 0.9), f(ch[0])])
        tones = ch[1:] + [ch[2]]
        for k in range(8):
            n = tones[k % 4]
            up = n[:-1] + str(int(n[-1]) + 1)
            arp.append([r(t + k * 0.25), 0.22, f(up), 0.9 if k % 2 == 0 else 0.6])
    melody = [('E5', 0, 1.0), ('C5', 1, 1.0), ('A4', 2, 1.5), ('C5', 3.5, 0.5), ('F5', 4, 1.0), ('E5', 5, 1.0), ('C5', 6, 2.0),
              ('G4', 8, 1.0), ('C5', 9, 1.0), ('E5', 10, 1.5), ('D5', 11.5, 0.5), ('D5', 12, 1.0), ('B4', 13, 1.0), ('G4', 14, 1.8)]
    mel = [[r(t), r(l), f(n)] for n, t, l in melody]
    return {"duration": 16.0, "volume": 0.5, "layers": [
        {"waveform": "sine", "notes": pad, "attack": 0.4, "decay": 0.8, "volume": 0.16},
        {"waveform": "sine", "notes": bass, "attack": 0.05, "decay": 0.6, "volume": 0.3},
        {"waveform": "square", "notes": arp, "attack": 0.005, "decay": 0.18, "volume": 0.035},
        {"waveform": "sine", "notes": mel, "attack": 0.03, "decay": 0.4, "volume": 0.2}]}

def battle():
    beat = 0.5  # 120 bpm
    bar = 4 * beat
    roots = ['D2', 'A#1', 'C2', 'A1'] * 2
    chords = [['D4', 'F4', 'A4'], ['A#3', 'D4', 'F4'], ['C4', 'E4', 'G4'], ['A3', 'C#4', 'E4']] * 2
    bass, kick, snare, hat, stab, lead = [], [], [], [], [], []
    for i, root in enumerate(roots):
        t = i * bar
        for k in range(8):
            octave = root if k % 2 == 0 else root[:-1] + str(int(root[-1]) + 1)
            bass.append([r(t + k * beat / 2), 0.2, f(octave)])
        for k in (0, 2):
            kick.append([r(t + k * beat), 0.18, 55.0])
        kick.append([r(t + 2.5 * beat), 0.18, 55.0])
        for k in (1, 3):
            snare.append([r(t + k * beat), 0.14, 6000.0])
        for k in range(8):
            hat.append([r(t + k * beat / 2), 0.04, 16000.0, 1.0 if k % 2 else 0.6])
        for n in chords[i]:
            stab.append([r(t), 0.35, f(n)])
            stab.append([r(t + 1.5 * beat), 0.25, f(n)])
    melody = [('D5', 0, .5), ('F5', .5, .5), ('A5', 1, 1), ('G5', 2, .5), ('F5', 2.5, .5), ('D5', 3, 1),
              ('D5', 4, .5), ('F5', 4.5, .5), ('A#5', 5, 1), ('A5', 6, .5), ('G5', 6.5, .5), ('F5', 7, 1),
              ('E5', 8, .5), ('G5', 8.5, .5), ('C6', 9, 1), ('A#5', 10, .5), ('A5', 10.5, .5), ('G5', 11, 1),
              ('A5', 12, .5), ('G5', 12.5, .5), ('F5', 13, .5), ('E5', 13.5, .5), ('C#5', 14, 1), ('E5', 15, .9)]
    # the lead plays the second half of the loop only, so the loop breathes
    lead = [[r(t * beat + 8.0), r(l * beat), f(n)] for n, t, l in melody]
    return {"duration": 16.0, "volume": 0.5, "layers": [
        {"waveform": "saw", "notes": bass, "attack": 0.005, "decay": 0.12, "volume": 0.12},
        {"waveform": "sine", "notes": kick, "attack": 0.002, "decay": 0.17, "volume": 0.5},
        {"waveform": "noise", "notes": snare, "attack": 0.001, "decay": 0.13, "volume": 0.18, "seed": 5},
        {"waveform": "noise", "notes": hat, "attack": 0.001, "decay": 0.035, "volume": 0.06, "seed": 7},
        {"waveform": "square", "notes": stab, "attack": 0.005, "decay": 0.2, "volume": 0.05},
        {"waveform": "square", "notes": lead, "attack": 0.01, "decay": 0.12, "volume": 0.06}]}

def dump(name, d):
    # one note per line keeps the file readable and its diffs small
    lines = ['{"duration": %s, "volume": %s, "layers": [' % (d["duration"], d["volume"])]
    for i, l in enumerate(d["layers"]):
        head = {k: v for k, v in l.items() if k != "notes"}
        s = json.dumps(head)[:-1] + ', "notes": [\n'
        s += ',\n'.join('    ' + json.dumps(n) for n in l["notes"]) + '\n  ]}'
        lines.append('  ' + s + (',' if i + 1 < len(d["layers"]) else ''))
    lines.append(']}')
    open(name + '.json', 'w').write('\n'.join(lines) + '\n')
    json.load(open(name + '.json'))

dump('Music Menu', menu())
dump('Music Battle', battle())
