// Measurements the long-recording bench takes inside the editor page. Times
// are the page's own clock; "repaint" is the end of the first rendering
// (style, layout, paint) that shows the change.

/**
 * Presses `key` with Ctrl (the page's key handler) and resolves the
 * milliseconds until the rendering of the first frame whose cut markers
 * differ in number from before the press; NaN when none comes within 30 s.
 */
export function keyToRepaint(page, key) {
  return page.evaluate(
    (letter) =>
      new Promise((resolve) => {
        const markers = () => document.querySelectorAll('[data-testid^="cut-"]').length;
        const before = markers();
        const start = performance.now();
        window.dispatchEvent(new KeyboardEvent('keydown', { key: letter, ctrlKey: true, bubbles: true }));
        const check = () => {
          if (markers() === before) {
            if (performance.now() - start > 30_000) resolve(NaN);
            else requestAnimationFrame(check);
            return;
          }
          // A task queued from the frame's callbacks runs after its rendering.
          setTimeout(() => resolve(performance.now() - start), 0);
        };
        requestAnimationFrame(check);
      }),
    key,
  );
}

export const pressCtrl = (page, key) =>
  page.evaluate((letter) => window.dispatchEvent(new KeyboardEvent('keydown', { key: letter, ctrlKey: true, bubbles: true })), key);

/** Moves the playhead to a fraction of the visible ruler with a press on it. */
export async function pressRuler(page, fraction) {
  const box = await page.locator('[data-testid=timeline-ruler]').boundingBox();
  await page.mouse.click(box.x + Math.max(6, Math.min(box.width - 6, box.width * fraction)), box.y + box.height / 2);
  await page.evaluate(() => document.activeElement instanceof HTMLElement && document.activeElement.blur());
}

/**
 * A cut at the playhead (Ctrl+X opens the selection, Ctrl+X confirms it)
 * then its undo (Ctrl+Z), each timed to the repaint that shows it.
 */
export async function cutThenUndo(page) {
  await pressCtrl(page, 'x');
  await page.waitForTimeout(150);
  const cutMs = await keyToRepaint(page, 'x');
  await page.waitForTimeout(300);
  const undoMs = await keyToRepaint(page, 'z');
  return { cutMs, undoMs };
}

/** A cut at the playhead, kept; timed to its repaint. */
export async function cut(page) {
  await pressCtrl(page, 'x');
  await page.waitForTimeout(150);
  return keyToRepaint(page, 'x');
}

/** Resolves Date.now() once the preview's video has a picture and a frame has been drawn since. */
export function firstFrameAt(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const check = () => {
          const video = document.querySelector('video[data-scene-id]');
          if (video && video.readyState >= 2 && document.querySelector('[data-testid=timeline-ruler]')) {
            requestAnimationFrame(() => resolve(Date.now()));
            return;
          }
          requestAnimationFrame(check);
        };
        check();
      }),
  );
}
