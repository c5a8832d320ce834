// Playback timed in the editor page over the remote-debugging port.

/**
 * Presses Space and times, in the page: from the key event to the first
 * frame whose clock has moved, to the video presenting a picture of a later
 * time, and to the first frame drawn after that, with the longest task the
 * page's thread ran in that span (a long task is over 50 ms; none gives 0).
 * Then counts the frames drawn and the pictures presented during `seconds` of
 * playback, and pauses, with the longest task in the half second after the
 * pausing key.
 */
export async function playOnce(main, seconds) {
  // The listeners are in place before the key is sent: on a loaded machine a
  // key sent while the page had not yet run this script went unseen.
  await main.evaluate((playMs) => {
    window.__benchPlay = new Promise((resolvePlay) => {
      let video = document.querySelector('video[data-scene-id]');
      let startMedia = video.currentTime;
      const marks = { key: null, clock: null, picture: null, drawn: null, startMs: null };
      const drawn = [];
      let pictures = 0;
      // The page thread's long tasks (over 50 ms), to tell a stalled first frame from a late video.
      const tasks = [];
      const longTasks = typeof PerformanceObserver !== 'undefined' && PerformanceObserver.supportedEntryTypes?.includes('longtask')
        ? new PerformanceObserver((list) => tasks.push(...list.getEntries()))
        : null;
      longTasks?.observe({ type: 'longtask' });
      const onTime = (event) => {
        const now = performance.now();
        const t = Number(event.detail?.timeMs);
        if (marks.key === null) {
          marks.startMs = t;
          return;
        }
        drawn.push(now);
        if (marks.clock === null && t > (marks.startMs ?? 0) + 0.5) marks.clock = now;
        if (marks.picture !== null && marks.drawn === null) marks.drawn = now;
      };
      /** Counts the pictures `player` presents while it is the scene's player. */
      const watchPictures = (player) => {
        const onPicture = (now, meta) => {
          if (player !== video) return;
          if (marks.key !== null && marks.picture === null && meta.mediaTime > startMedia + 0.001) marks.picture = performance.now();
          pictures++;
          player.requestVideoFrameCallback(onPicture);
        };
        player.requestVideoFrameCallback(onPicture);
      };
      const onKey = (event) => {
        if (event.code !== 'Space' || marks.key !== null) return;
        marks.key = event.timeStamp;
        // A scene whose player was replaced since (its mixed video swapped in) is timed on the new player.
        const current = document.querySelector('video[data-scene-id]');
        if (current && current !== video) {
          video = current;
          startMedia = video.currentTime;
          watchPictures(video);
        }
        setTimeout(() => {
          window.removeEventListener('player-time-update', onTime);
          window.removeEventListener('keydown', onKey, true);
          longTasks?.disconnect();
          const until = marks.drawn ?? marks.key + playMs;
          const stall = tasks.filter((t) => t.startTime + t.duration >= marks.key && t.startTime <= until).reduce((m, t) => Math.max(m, t.duration), 0);
          // The first second holds the start; the frame rate is counted after it.
          const from = marks.key + 1000;
          const steady = drawn.filter((t) => t >= from);
          const span = steady.length > 1 ? (steady[steady.length - 1] - steady[0]) / 1000 : 0;
          resolvePlay({
            clockMs: marks.clock === null ? null : marks.clock - marks.key,
            pictureMs: marks.drawn === null ? null : marks.drawn - marks.key,
            presentedMs: marks.picture === null ? null : marks.picture - marks.key,
            stallMs: longTasks ? stall : null,
            fps: span > 0 ? (steady.length - 1) / span : 0,
            videoFps: pictures / (playMs / 1000),
          });
        }, playMs);
      };
      window.addEventListener('player-time-update', onTime);
      window.addEventListener('keydown', onKey, true);
      watchPictures(video);
      // A key that never arrives ends the measurement empty rather than never.
      setTimeout(() => marks.key === null && resolvePlay({ clockMs: null, pictureMs: null, presentedMs: null, stallMs: null, fps: NaN, videoFps: NaN }), playMs + 15_000);
    });
  }, seconds * 1000);
  await main.keyboard.press('Space');
  const result = await main.evaluate(() => window.__benchPlay);
  // Armed before the key is sent; collected after.
  await main.evaluate(() => {
    window.__benchPause = new Promise((resolvePause) => {
      const tasks = [];
      const longTasks = PerformanceObserver.supportedEntryTypes?.includes('longtask') ? new PerformanceObserver((list) => tasks.push(...list.getEntries())) : null;
      longTasks?.observe({ type: 'longtask' });
      const onKey = (event) => {
        if (event.code !== 'Space') return;
        window.removeEventListener('keydown', onKey, true);
        const key = event.timeStamp;
        setTimeout(() => {
          longTasks?.disconnect();
          resolvePause(longTasks ? tasks.filter((t) => t.startTime + t.duration >= key && t.startTime <= key + 500).reduce((m, t) => Math.max(m, t.duration), 0) : null);
        }, 600);
      };
      window.addEventListener('keydown', onKey, true);
      setTimeout(() => resolvePause(null), 15_000);
    });
  });
  await main.keyboard.press('Space');
  result.pauseStallMs = await main.evaluate(() => window.__benchPause);
  return result;
}
