// The cursor style buttons' glyphs, drawn on a 24 x 24 grid.
import { MousePointer2 } from 'lucide-react';
import type { ReactNode } from 'react';

import { CURSOR_STYLE_NAMES } from './inspectorModel';

const ARROW = 'M4 2 L4 19 L8.5 15 L11.8 21.6 L14.5 20.2 L11.2 13.6 L17.2 13.6 Z';
const CLASSIC = 'M4 2 L4 21 L8.5 16 L18 16 Z';

function Svg({ children }: { children: ReactNode }) {
  return (
    <svg viewBox="0 0 24 24" className="h-5 w-5" aria-hidden="true">
      {children}
    </svg>
  );
}

const arrow = (fill: string) => (
  <Svg>
    <path d={ARROW} fill={fill} stroke="#ffffff" strokeWidth={1.5} strokeLinejoin="round" />
  </Svg>
);

const GLYPHS: Record<string, ReactNode> = {
  mac: arrow('#000000'),
  windows: (
    <Svg>
      <path d={CLASSIC} fill="#ffffff" stroke="#000000" strokeWidth={1.4} strokeLinejoin="round" />
    </Svg>
  ),
  amber: arrow('#f59e0b'),
  laser: arrow('#ef4444'),
  emerald: arrow('#10b981'),
  glow: (
    <Svg>
      <circle cx={12} cy={12} r={8} fill="#22d3ee" opacity={0.25} />
      <circle cx={12} cy={12} r={5.5} fill="none" stroke="#22d3ee" strokeWidth={1.5} />
      <circle cx={12} cy={12} r={3} fill="#ffffff" />
    </Svg>
  ),
  minimal: (
    <Svg>
      <circle cx={12} cy={12} r={6} fill="none" stroke="#ffffff" strokeWidth={1.5} />
      <circle cx={12} cy={12} r={3} fill="#000000" stroke="#ffffff" strokeWidth={0.5} />
    </Svg>
  ),
  none: (
    <span className="relative flex h-5 w-5 items-center justify-center">
      <MousePointer2 className="h-4 w-4 opacity-30" />
      <span className="absolute h-px w-6 rotate-45 bg-rose-500" />
    </span>
  ),
};

export const CURSOR_STYLES: readonly { id: string; name: string; glyph: ReactNode }[] = Object.keys(GLYPHS).map(
  (id) => ({ id, name: CURSOR_STYLE_NAMES[id], glyph: GLYPHS[id] }),
);
