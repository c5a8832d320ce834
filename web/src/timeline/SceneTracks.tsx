// The screen video and webcam rows: one block per scene over its stretch of
// the axis (a stretch with cuts inside is drawn shorter by their lengths).
import { Film } from 'lucide-react';
import { memo } from 'react';
import type { Scene } from '../project/model/types';
import { filmMarks } from './filmStrip';
import { sceneSpans } from './timeMapping';
import type { TimeMap } from './timeMapping';
import { ROW_HEIGHT } from './TrackHeaders';
import { HEADER_COLUMN_PX } from './trackView';

/** Where a stretch lies, as fractions of the content, cut to the clip's end. */
function place(map: TimeMap, startMs: number, endMs: number) {
  const from = Math.min(1, Math.max(0, map.placeOf(startMs)));
  return { from, to: Math.min(1, Math.max(from, map.placeOf(endMs))) };
}

function spanStyle({ from, to }: { from: number; to: number }) {
  return { left: `calc(${from * 100}% + 1px)`, width: `calc(${(to - from) * 100}% - 2px)` };
}

/**
 * Mark `index` of `count` along its block. Placed in fractions of the block,
 * so an edit elsewhere (a cut, an undo) leaves it, and its icon, as it was.
 */
const FilmMark = memo(function FilmMark({ index, count }: { index: number; count: number }) {
  return (
    <div
      style={{ left: `${(index / count) * 100}%`, width: `${100 / count}%` }}
      className="absolute inset-y-0 flex items-center justify-center border-r border-sky-400/10 text-sky-300/40"
    >
      <Film size={14} />
    </div>
  );
});

export interface SceneTracksProps {
  scenes: Scene[];
  map: TimeMap;
  contentWidth: number;
  /** The content range [fromPx, toPx) whose marks are made. */
  fromPx: number;
  toPx: number;
}

export const SceneTracks = memo(function SceneTracks({ scenes, map, contentWidth, fromPx, toPx }: SceneTracksProps) {
  // A scene that starts at or past the clip's end is not drawn.
  const spans = sceneSpans(scenes)
    .map((span) => ({ ...span, at: place(map, span.startMs, span.endMs) }))
    .filter(({ at }) => at.from < 1);
  const hasWebcam = scenes.some((s) => !!s.webcamSrc);
  return (
    <>
      <div className="relative border-b border-hairline" style={{ height: ROW_HEIGHT.screen }}>
        {spans.map(({ scene, index, at }) => {
          const leftPx = at.from * contentWidth + 1;
          const widthPx = Math.max(0, (at.to - at.from) * contentWidth - 2);
          const marks = filmMarks(scene.durationMs, leftPx, widthPx, fromPx, toPx);
          return (
            <div
              key={scene.id ?? index}
              title={`Scene ${index + 1} (${(scene.durationMs / 1000).toFixed(1)}s)`}
              style={spanStyle(at)}
              className="absolute inset-y-1.5 flex overflow-hidden rounded-md border border-sky-400/30 bg-sky-500/15"
            >
              {Array.from({ length: marks.last - marks.first }, (_, k) => marks.first + k).map((i) => (
                <FilmMark key={i} index={i} count={marks.count} />
              ))}
              <span className="absolute bottom-1 left-1.5 rounded bg-black/50 px-1 text-[9px] font-semibold text-sky-200">
                Scene {index + 1}
              </span>
            </div>
          );
        })}
      </div>
      <div className="relative border-b border-hairline" style={{ height: ROW_HEIGHT.webcam }}>
        {hasWebcam ? (
          spans
            .filter(({ scene }) => !!scene.webcamSrc)
            .map(({ scene, index, at }) => (
              <div
                key={scene.id ?? index}
                title={`Webcam Stream ${index + 1}`}
                style={spanStyle(at)}
                className="absolute inset-y-1.5 flex items-center rounded-md border border-emerald-400/30 bg-emerald-500/15 px-2 text-[10px] font-medium text-emerald-200"
              >
                Webcam Track
              </div>
            ))
        ) : (
          <div style={{ left: HEADER_COLUMN_PX }} className="sticky flex h-full w-max items-center px-3 text-[11px] text-text-muted">
            No camera stream recorded for this session
          </div>
        )}
      </div>
    </>
  );
});
