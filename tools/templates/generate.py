#!/usr/bin/env python3
"""Writes the default state templates that document upgrades insert (resources/templates/*.xml).

Each template is one line of ASCII XML: single-quoted attributes with "id" before "value", self-closing leaves,
2 x depth spaces before every tag but the first (the root's closing tag follows its last child directly), and no line breaks. Run from the repository root:
    python3 tools/templates/generate.py
"""
import os
import sys

STD_SMOOTHING = "0.4000000059604645"
STD_ATTACK = "0.1000000014901161"
STD_RELEASE = "0.2000000029802322"


def leaf(kind, ident, value):
    return (kind, ident, value, [])


def node(kind, ident, children):
    return (kind, ident, None, children)


def lfo(group, local_index, smoothing, points=(), pitch_offset=True):
    point_nodes = [node("Point", None, [leaf("int", "x", x), leaf("float", "y", y), leaf("int", "factor", f)])
                   for (x, y, f) in points]
    children = [
        node("WaveStateModel", "wave", [node("enumeration", "points", point_nodes)]),
        node("SelectedWaveId", "selectedWaveButton", [leaf("int", "group", group), leaf("int", "localIndex", local_index)]),
        leaf("int", "timingMode", "0"),
        leaf("int", "triggerMode", "0"),
        leaf("int", "triggerSource", "0"),
        leaf("int", "length", "15"),
        leaf("float", "speed", "0.5"),
    ]
    if pitch_offset:
        children.append(leaf("float", "pitchOffset", "0.0"))
    children += [leaf("float", "smoothing", smoothing), leaf("float", "oneShotEndPhase", "0.984375")]
    return node("LfoState", "lfo", children)


def follower(amount="0.5", attack=STD_ATTACK, release=STD_RELEASE, knee="0.5"):
    return node("KestrelonEnvelopeFollowerState", "envelopeFollower", [
        leaf("bool", "active", "0"),
        leaf("int", "mode", "0"),
        leaf("bool", "useSidechain", "0"),
        leaf("bool", "filterSetupIsFree", "0"),
        leaf("float", "hpCutoff", "0.0"),
        leaf("float", "lpCutoff", "1.0"),
        leaf("float", "threshold", "0.0"),
        leaf("float", "amount", amount),
        leaf("int", "depth", "0"),
        leaf("float", "attack", attack),
        leaf("float", "hold", "0.0"),
        leaf("float", "release", release),
        leaf("bool", "autoRelease", "0"),
        leaf("float", "knee", knee),
        leaf("float", "offset", "0.5"),
        leaf("float", "makeup", "0.0"),
        leaf("bool", "autoMakeup", "0"),
    ])


def env_section(ident, lfo_node, follower_node):
    return node("SectionEnvState", ident, [lfo_node, follower_node])


def section(ident, lfo_node):
    return node("SectionState", ident, [lfo_node])


def module_head(links):
    return [
        leaf("bool", "VISIBLE", "0"),
        leaf("bool", "on", "0"),
        node("BandSplitState", "split", [
            leaf("float", "lowFrequencyParameter", "0.0"),
            leaf("int", "lowSlope", "0"),
            leaf("float", "highFrequencyParameter", "1.0"),
            leaf("int", "highSlope", "0"),
            leaf("int", "selectedBand", "1"),
            leaf("bool", "soloSelectedBand", "0"),
        ]),
        leaf("int", "selectedWaveGroup", "0"),
        node("enumeration", "linkLfosInSections", [leaf("bool", None, "1") for _ in range(links)]),
    ]


def send_volume():
    return [env_section("send", lfo("1", "1", STD_SMOOTHING), follower()),
            env_section("volume", lfo("1", "1", STD_SMOOTHING), follower())]


TEMPLATES = {
    "liquid_band": node("LiquidBandState", None, [
        leaf("float", "mix", "1.0"),
        env_section("centre", lfo("-1", "0", STD_SMOOTHING, pitch_offset=False), follower()),
        leaf("float", "stereoOffset", "0.5"),
        env_section("feedback", lfo("-1", "0", STD_SMOOTHING, pitch_offset=False), follower()),
        leaf("int", "typeWithBypass", "0"),
    ]),
    "filter_band": node("FilterBandState", None, [
        leaf("float", "mix", "1.0"),
        env_section("cutoff", lfo("-1", "0", "0.0", [("0", "1.0", "3")], pitch_offset=False),
                    follower(amount="0.25", knee="0.0")),
        leaf("float", "stereoOffset", "0.5"),
        env_section("resonance", lfo("-1", "0", "0.0", [("0", "-1.0", "3")], pitch_offset=False),
                    follower(amount="0.75", knee="0.0")),
        leaf("int", "typeWithoutBypass", "2"),
    ]),
    "oscilloscope_band": node("OscilloscopeBandState", None, [
        leaf("float", "mix", "1.0"),
        section("oscilloscope", lfo("-1", "0", STD_SMOOTHING, pitch_offset=False)),
    ]),
    "noise_pitch_section": env_section("pitch", lfo("-1", "0", STD_SMOOTHING),
                                       follower(amount="0.55", attack="0.0", release="0.22")),
    "shift_band": node("ShiftFlexerBandState", None, [
        leaf("float", "mix", "1.0"),
        leaf("int", "numStages", "0"),
        leaf("bool", "filterNegative", "0"),
        leaf("int", "shiftRange", "2"),
        env_section("shift", lfo("-1", "0", "0.0"), follower()),
        leaf("float", "spread", "0.0"),
        section("feedback", lfo("-1", "0", STD_SMOOTHING)),
        leaf("int", "delayTime", "0"),
        leaf("float", "delaySpread", "0.5"),
    ]),
    "reverb_band": node("ReverbBandState", None, [leaf("float", "mix", "0.25")] + send_volume() + [
        leaf("string", "impulseResponseFile", ""),
        leaf("float", "stretchFactor", "0.5"),
        leaf("float", "decayTime", "1.0"),
        leaf("bool", "gatedMode", "0"),
        leaf("int", "delaySync", "0"),
        leaf("float", "delayTime", "0.0"),
        leaf("float", "width", "0.5"),
        leaf("bool", "clearTailAtZeroOutput", "0"),
    ]),
    "delay_band": node("DelayBandState", None, [leaf("float", "mix", "0.25")] + send_volume() + [
        section("time", lfo("0", "0", STD_SMOOTHING)),
        leaf("int", "delayTimeCenter", "7"),
        leaf("float", "modulationIntensity", "0.5"),
        leaf("float", "feedback", "0.5"),
        leaf("float", "feedbackLp", "1.0"),
        leaf("float", "feedbackHp", "0.0"),
        leaf("bool", "pingPong", "0"),
        leaf("float", "stereoOffset", "0.5"),
    ]),
    "envelope_follower": follower(),
    "limiter_state": node("LimiterState", "limiter", module_head(1)),
    "limiter_band": node("LimiterBandState", None, [
        leaf("float", "mix", "1.0"),
        section("limiter", lfo("-1", "0", STD_SMOOTHING)),
        leaf("float", "threshold", "1.0"),
        leaf("float", "lookahead", "0.5"),
        leaf("float", "release", "0.46415888336127788924"),
        leaf("bool", "autoRelease", "false"),
        leaf("int", "transientBoost", "1"),
        leaf("float", "transientAttack", "0.5"),
    ]),
    "pitch_state": node("PitchState", "pitch", module_head(2) + [leaf("int", "mode", "0")]),
    "pitch_band": node("PitchBandState", None, [
        leaf("float", "mix", "1.0"),
        env_section("pitch", lfo("-1", "0", STD_SMOOTHING), follower(amount="0.625")),
        env_section("formant", lfo("-1", "0", STD_SMOOTHING), follower(amount="0.625")),
        leaf("int", "grainSizeWsola", "0"),
        leaf("float", "grainSizeCyclic", "0.5"),
        leaf("bool", "linkFormant", "1"),
        leaf("float", "fillGaps", "0.0"),
    ]),
}


def write(element, depth, out):
    kind, ident, value, children = element
    if depth > 0:
        out.append("  " * depth)
    attributes = ""
    if ident is not None:
        attributes += " id='%s'" % ident
    if value is not None:
        attributes += " value='%s'" % value
    if not children:
        out.append("<%s%s/>" % (kind, attributes))
        return
    out.append("<%s%s>" % (kind, attributes))
    for child in children:
        write(child, depth + 1, out)
    if depth > 0:
        out.append("  " * depth)
    out.append("</%s>" % kind)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "templates")
    os.makedirs(root, exist_ok=True)
    for name, element in TEMPLATES.items():
        out = []
        write(element, 0, out)
        with open(os.path.join(root, name + ".xml"), "w", encoding="ascii", newline="") as f:
            f.write("".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
