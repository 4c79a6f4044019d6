// The colours of an initial avatar follow from the name, so a person looks the same on every
// screen; the foreground is darkened or lightened until it reads on its background (4.5:1).

export interface ColorPair {
  background: string;
  foreground: string;
}

const PAIR_COUNT = 676; // 26 × 26 letter pairs
const pairs = new Map<number, ColorPair>();

function latinLetters(name: string): number[] {
  const folded = name
    .normalize("NFKD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase();
  return [...folded].filter((c) => c >= "a" && c <= "z").map((c) => c.charCodeAt(0) - 97);
}

function fnv1a(text: string): number {
  let hash = 2166136261;
  for (const char of text) {
    hash ^= char.codePointAt(0) as number;
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash >>> 0;
}

export function colorIndex(name: string): number {
  const trimmed = name.trim();
  const [first, second] = latinLetters(trimmed);
  if (first === undefined) return fnv1a(trimmed) % PAIR_COUNT;
  return 26 * first + (second ?? first);
}

type Rgb = [number, number, number];

export function hslToRgb(hue: number, saturation: number, lightness: number): Rgb {
  const s = saturation / 100;
  const l = lightness / 100;
  const a = s * Math.min(l, 1 - l);
  const channel = (n: number) => {
    const k = (n + hue / 30) % 12;
    return Math.round(255 * (l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1))));
  };
  return [channel(0), channel(8), channel(4)];
}

export function relativeLuminance([r, g, b]: Rgb): number {
  const linear = (c: number) => {
    const v = c / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export function contrastRatio(a: Rgb, b: Rgb): number {
  const [high, low] = [relativeLuminance(a), relativeLuminance(b)].sort((x, y) => y - x);
  return ((high as number) + 0.05) / ((low as number) + 0.05);
}

function hex(rgb: Rgb): string {
  return `#${rgb.map((c) => c.toString(16).padStart(2, "0")).join("")}`;
}

function computePair(index: number): ColorPair {
  const hue = (index * 137.508) % 360;
  const even = index % 2 === 0;
  const step = Math.floor(index / 2) % 3;
  const saturation = (even ? 52 : 68) + step * 8;
  let lightness = even ? 34 + step * 2 : 80 - step * 2;
  let background = hslToRgb(hue, saturation, lightness);
  if (even) {
    while (relativeLuminance(background) > 0.1 && lightness > 12) {
      background = hslToRgb(hue, saturation, --lightness);
    }
  } else {
    while (relativeLuminance(background) < 0.45 && lightness < 94) {
      background = hslToRgb(hue, saturation, ++lightness);
    }
  }

  const light = relativeLuminance(background) > 0.18;
  const fgSaturation = light ? 70 : 85;
  let fgLightness = light ? 24 : 92;
  let foreground = hslToRgb(hue, fgSaturation, fgLightness);
  while (contrastRatio(background, foreground) < 4.5 && fgLightness > 6 && fgLightness < 98) {
    fgLightness += light ? -2 : 1;
    foreground = hslToRgb(hue, fgSaturation, fgLightness);
  }
  return { background: hex(background), foreground: hex(foreground) };
}

export function avatarColors(name: string): ColorPair {
  const index = colorIndex(name);
  let pair = pairs.get(index);
  if (!pair) {
    pair = computePair(index);
    pairs.set(index, pair);
  }
  return pair;
}
