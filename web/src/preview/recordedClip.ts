// Browser tests' media: a short webm recorded in the page from a canvas, so a
// test needs no media file.

/**
 * Records `durationMs` of a `width`×`height` canvas that `paint` redraws every
 * 20 ms (`step` counts the redraws, `elapsedMs` runs from the start); returns
 * the clip's object address.
 */
export async function recordCanvasClip(
  width: number,
  height: number,
  durationMs: number,
  paint: (ctx: CanvasRenderingContext2D, step: number, elapsedMs: number) => void,
): Promise<string> {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d')!;
  const recorder = new MediaRecorder(canvas.captureStream(30), { mimeType: 'video/webm;codecs=vp8' });
  const chunks: Blob[] = [];
  recorder.ondataavailable = (e) => chunks.push(e.data);
  const started = performance.now();
  let step = 0;
  const timer = setInterval(() => paint(ctx, ++step, performance.now() - started), 20);
  const stopped = new Promise((r) => (recorder.onstop = r));
  recorder.start();
  await new Promise((r) => setTimeout(r, durationMs));
  recorder.stop();
  await stopped;
  clearInterval(timer);
  return URL.createObjectURL(new Blob(chunks, { type: 'video/webm' }));
}
