// Growing a session through the screens: a recorded take, then "Import Video…"
// of a short generated clip from the Project menu (the session, the timeline,
// the preview and an export grow by the clip), then "Append Recording" of a
// second take, whose tracked input follows the first take's.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { exportThroughDialog } from './frames.mjs';
import { isRecording, sleep, startProgram, userFolders, waitFor, xdotool } from './harness.mjs';

function probeSeconds(file, entry = 'format=duration') {
  return Number(execFileSync('ffprobe', ['-v', 'error', '-show_entries', entry, '-of', 'default=nw=1:nk=1', file], { encoding: 'utf8' }).trim().split('\n')[0]);
}

// The mean colour of a 16 x 16 patch at (x, y) of the frame shown at `seconds`, as [r, g, b].
function patchColour(file, seconds, x, y) {
  const bytes = execFileSync('ffmpeg', ['-v', 'error', '-ss', String(seconds), '-i', file, '-frames:v', '1', '-vf', `crop=16:16:${x}:${y},scale=1:1:flags=area,format=rgb24`, '-f', 'rawvideo', '-']);
  return [bytes[0], bytes[1], bytes[2]];
}

const readJson = (file) => JSON.parse(readFileSync(file, 'utf8'));
const eventTimes = (dir) => readJson(join(dir, 'tracking_events.json')).map((e) => e.timestamp_ms);

describe('appending to a recorded session through the Project menu', { timeout: 420_000 }, () => {
  let program;
  const { home, videos, env, remove } = userFolders('append');
  const clip = join(home, 'magenta clip.mp4');
  const output = join(home, 'grown export.mp4');
  const pageErrors = [];
  let main;

  const projectMenuItem = async (label) => {
    await main.click('#file-menu-btn');
    return main.getByRole('menuitem', { name: label });
  };
  const sessionsOnDisk = () => (existsSync(join(videos, 'Tavlet')) ? readdirSync(join(videos, 'Tavlet')).map((d) => join(videos, 'Tavlet', d)) : []);
  const timelineTotal = () => main.locator('[data-testid="timeline-readout"] + span').textContent();
  const recording = () => isRecording(main);
  // Pointer moves while a take records give it tracked input.
  const recordFor = async (seconds) => {
    await waitFor('the recording to start', recording, 30_000);
    for (let i = 0; i < seconds * 4; i += 1) {
      xdotool('mousemove', 200 + i * 20, 300 + (i % 5) * 30);
      await sleep(250);
    }
    xdotool('key', 'F10');
    await waitFor('the recording to end', async () => !(await recording()), 30_000);
  };

  before(async () => {
    // A 2 s clip of one colour fills the whole frame once it is fitted to 1920 x 1080.
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'color=c=0xff00ff:s=320x180:r=30:d=2', '-c:v', 'libx264', '-pix_fmt', 'yuv420p', clip]);
    program = await startProgram({ env });
    main = program.pages.main;
    main.on('pageerror', (error) => pageErrors.push(error.message));
  });
  after(async () => {
    await program?.stop();
    remove();
  });

  let session;
  let firstSecs;
  let projectId;

  it('offers neither append before a recorded session is open', async () => {
    assert.equal(await (await projectMenuItem('Import Video…')).isDisabled(), true);
    assert.equal(await main.getByRole('menuitem', { name: 'Append Recording' }).isDisabled(), true);
    await main.keyboard.press('Escape');
  });

  it('imports a video into the recorded session: the session, timeline, preview and export grow by it', async () => {
    await main.click('#record-stop-btn');
    await main.getByText('Start Recording (Enter)').click();
    await recordFor(3);
    session = await waitFor('the first session', () => sessionsOnDisk().find((d) => existsSync(join(d, 'project.tavletproj'))), 60_000);
    await waitFor('the mixed video', () => existsSync(join(session, 'muxed_screen.mp4')), 60_000);
    firstSecs = probeSeconds(join(session, 'raw_screen.mp4'));
    projectId = readJson(join(session, 'project.tavletproj')).id;
    const totalBefore = await timelineTotal();

    await (await projectMenuItem('Import Video…')).click();
    await waitFor('the open dialog', async () => xdotool('search', '--onlyvisible', '--name', '^Import Video$').trim(), 20_000);
    await sleep(500);
    xdotool('type', '--delay', '20', clip);
    xdotool('key', 'Return');
    await waitFor('the import to finish', () => main.$('text=Video imported successfully!'), 120_000);

    const grownSecs = probeSeconds(join(session, 'raw_screen.mp4'));
    assert.ok(Math.abs(grownSecs - (firstSecs + 2)) < 0.3, `${firstSecs} s + 2 s gave ${grownSecs} s`);
    // The project is the same project, written with the grown scene, and its mixed video is made again.
    const doc = await waitFor('the grown project written', () => {
      const d = readJson(join(session, 'project.tavletproj'));
      return d.scenes?.[0]?.durationMs > firstSecs * 1000 + 1500 ? d : null;
    }, 20_000);
    assert.equal(doc.id, projectId);
    assert.equal(doc.scenes.length, 1);
    assert.equal(doc.scenes[0].type, 'import');
    await waitFor('the mixed video made again', () => existsSync(join(session, 'muxed_screen.mp4')) && probeSeconds(join(session, 'muxed_screen.mp4')) > grownSecs - 0.3, 60_000);

    // The timeline's length and the preview's video grew.
    await waitFor('the timeline length', async () => (await timelineTotal()) !== totalBefore, 10_000);
    const [, minutes, seconds] = (await timelineTotal()).match(/(\d+):(\d+\.\d)/);
    assert.ok(Math.abs(Number(minutes) * 60 + Number(seconds) - grownSecs) < 0.5, `timeline shows ${await timelineTotal()}`);
    const previewSecs = await waitFor('the preview video', () => main.evaluate(() => {
      const video = [...document.querySelectorAll('video')].find((v) => /raw_screen|muxed_screen/.test(v.currentSrc));
      return video && Number.isFinite(video.duration) ? video.duration : null;
    }), 20_000);
    assert.ok(Math.abs(previewSecs - grownSecs) < 0.3, `the preview plays ${previewSecs} s`);

    // The export holds the whole grown session, the clip's colour in its last second.
    await exportThroughDialog(main, output, { timeoutMs: 180_000 });
    const exportedSecs = probeSeconds(output);
    assert.ok(Math.abs(exportedSecs - grownSecs) < 0.4, `exported ${exportedSecs} s of ${grownSecs} s`);
    const [r, g, b] = patchColour(output, grownSecs - 0.5, 952, 532);
    assert.ok(r > 180 && b > 180 && g < 90, `the card's middle near the end is rgb(${r}, ${g}, ${b})`);
    await main.getByRole('button', { name: 'Close' }).first().click();
    await waitFor('the export dialog to close', async () => !(await main.$('text=Export Complete')), 10_000);
  });

  it('appends a second take: its tracked input follows the first take\'s in the one session', async () => {
    const before = readJson(join(session, 'project.tavletproj'));
    const eventsBefore = eventTimes(session);
    const grownSecs = probeSeconds(join(session, 'raw_screen.mp4'));

    await (await projectMenuItem('Append Recording')).click();
    await waitFor('the warning', () => main.$('text=Appending cannot be undone'), 10_000);
    // No save-changes question and no setup: the countdown starts at once.
    await recordFor(3);
    const take = await waitFor('the second take\'s folder', () => sessionsOnDisk().find((d) => d !== session && existsSync(join(d, 'raw_screen.mp4'))), 30_000);
    const joinedSecs = await waitFor('the take joined', () => {
      const secs = probeSeconds(join(session, 'raw_screen.mp4'));
      return secs > grownSecs + 1.5 ? secs : null;
    }, 60_000);
    const takeSecs = probeSeconds(join(take, 'raw_screen.mp4'));
    assert.ok(Math.abs(joinedSecs - (grownSecs + takeSecs)) < 0.3, `${grownSecs} s + ${takeSecs} s gave ${joinedSecs} s`);

    const takeEvents = eventTimes(take);
    assert.ok(takeEvents.length > 0, 'the second take tracked the pointer');
    const joined = eventTimes(session);
    assert.equal(joined.length, eventsBefore.length + takeEvents.length);
    const shifted = joined.slice(eventsBefore.length);
    // Moved behind the screen video the take was joined onto.
    const offset = Math.trunc(grownSecs * 1000);
    assert.deepEqual(shifted, takeEvents.map((t) => t + offset));
    assert.ok(shifted[0] >= Math.max(0, ...eventsBefore), 'the second take\'s events come after the first\'s');

    const doc = await waitFor('the project written with the joined session', () => {
      const d = readJson(join(session, 'project.tavletproj'));
      return d.scenes?.[0]?.durationMs > joinedSecs * 1000 - 300 ? d : null;
    }, 30_000);
    assert.equal(doc.id, before.id);
    assert.equal(doc.name, before.name);
    assert.equal(doc.scenes.length, 1);
    assert.equal(doc.sessionDir, before.sessionDir);
    await waitFor('the mixed video made again', () => existsSync(join(session, 'muxed_screen.mp4')) && probeSeconds(join(session, 'muxed_screen.mp4')) > joinedSecs - 0.3, 60_000);
    assert.deepEqual(pageErrors, []);
  });
});
