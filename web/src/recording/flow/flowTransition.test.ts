// Every move of the recording flow: from a state, on an event, to the next
// state with the effects it asks for, in order.
import { describe, expect, it } from 'vitest';

import type { AppStatus, RecordingConfig } from '../../api/types';
import { PROCESSING_TIMEOUT_MS, STOP_UNDER_WAY } from './flowDeps';
import type { Close, Effect, FlowEvent, FlowState, Phase } from './flowMachine';
import { takesClose } from './flowStop';
import { transition } from './flowTransition';
import { viewOf } from './flowView';

type P = string;
const DIR = '/home/u/Videos/Tavlet/Demo_20260101_101010';
const OTHER = '/home/u/Videos/Tavlet/Other_20260101_090000';
const IDLE: AppStatus = { is_recording: false, is_paused: false, duration_secs: 0, version: 'test' };
const RECORDING: AppStatus = { ...IDLE, is_recording: true, duration_secs: 12 };
const CONFIG: RecordingConfig = { source_id: 'display_0', mic_device_id: 'USB Headset', system_audio: true, webcam_device_id: null, fps: 60, output_path: '' };
const PREVIOUS = { project: 'earlier', mode: 'edit' as const };
const PENDING = { previous: PREVIOUS, appendTo: null, sessionDir: DIR };
const TAKE = { appendTo: null, sessionDir: DIR };
const CLOSE: Close = { asking: false, mixed: [] };
const RUN = 5;
const MIX = { session_dir: DIR, elapsed_secs: 7, progress: 0.4 };

function at(phase: Phase<P>, extra: Partial<FlowState<P>> = {}): FlowState<P> {
  const running = ['preparing', 'cancelling', 'countdown', 'starting', 'recording', 'stopping'].includes(phase.name);
  return { run: RUN, status: running ? RECORDING : IDLE, mixes: {}, phase, ...extra };
}

const idle = at({ name: 'idle' });
const preparing = (step: Extract<Phase<P>, { name: 'preparing' }>['step']) => at({ name: 'preparing', take: PENDING, step });
const countdown = (remaining: number) => at({ name: 'countdown', take: PENDING, config: CONFIG, remaining });
const cancelling = (waitsFor: 'microphone' | 'prepare' | 'stop', close: Close | null = null) =>
  at({ name: 'cancelling', take: PENDING, shownAs: 'preparing', waitsFor, close });
const starting = (close: Close | null = null) => at({ name: 'starting', take: PENDING, close });
const recording = (close: Close | null = null) => at({ name: 'recording', take: TAKE, close });
const stoppingFrom = (from: 'starting' | 'recording', close: Close | null = null): FlowState<P> =>
  at(from === 'starting' ? { name: 'stopping', from, take: PENDING, close } : { name: 'stopping', from, take: TAKE, close });
const finishing = (giveUpArmed = false, close: Close | null = null) =>
  at({ name: 'finishing', take: TAKE, close, giveUpArmed, shown: null });
const opening = (close: Close | null = null) => at({ name: 'opening', folder: DIR, close, shown: null });
const wrapping = (step: Extract<Phase<P>, { name: 'wrapping' }>['step'], close = CLOSE) =>
  at({ name: 'wrapping', folder: DIR, opened: true, step, close, shown: null });
const quitting = (step: 'mixes' | 'settling' | 'saving', mixes = {}) =>
  at({ name: 'quitting', step, close: CLOSE, shown: null }, { mixes });

const published = { kind: 'publishStatus' };
const abandoned = [{ kind: 'cancelTimer', slot: 'countdown' }, { kind: 'restoreProject', project: 'earlier' }, { kind: 'setMode', mode: 'edit' }, published];
const failedStart = [
  { kind: 'log', level: 'error' },
  { kind: 'hideWindows' },
  { kind: 'restoreMainWindow' },
  { kind: 'notify', level: 'error', message: 'An error occurred with the recording process.' },
  ...abandoned,
];

type Row = [name: string, from: FlowState<P>, event: FlowEvent<P>, phase: object, effects: object[]];

const ROWS: Row[] = [
  // the Record button and the start
  ['Record with an open project asks the save guard', idle, { type: 'record', hasScenes: true }, { name: 'idle' }, [{ kind: 'saveGuard' }]],
  ['Record without scenes opens the setup', idle, { type: 'record', hasScenes: false }, { name: 'idle' }, [{ kind: 'openSetup' }]],
  ['Record behind the veil does nothing', finishing(), { type: 'record', hasScenes: false }, { name: 'finishing' }, []],
  ['Record while recording stops and shows main', recording(), { type: 'record', hasScenes: true }, { name: 'stopping', from: 'recording' }, [{ kind: 'stop', run: RUN, restoreMain: true }]],
  ['begin from idle prepares a new run', idle, { type: 'begin', appendTo: null, previous: PREVIOUS }, { name: 'preparing', step: { at: 'config' } }, [published, { kind: 'buildConfig', run: RUN + 1 }]],
  ['begin while a flow is under way does nothing', recording(), { type: 'begin', appendTo: null, previous: PREVIOUS }, { name: 'recording' }, []],
  ['a chosen microphone is looked for', preparing({ at: 'config' }), { type: 'configBuilt', run: RUN, config: CONFIG }, { step: { at: 'microphone' } }, [{ kind: 'listMicrophones', run: RUN }]],
  ['the default microphone is not', preparing({ at: 'config' }), { type: 'configBuilt', run: RUN, config: { ...CONFIG, mic_device_id: 'default_mic' } }, { step: { at: 'prepare' } }, [{ kind: 'prepare', run: RUN }]],
  ['settings that cannot be read fail the start', preparing({ at: 'config' }), { type: 'configFailed', run: RUN, error: new Error('bad') }, { name: 'idle' }, failedStart],
  ['a listed microphone goes on to prepare', preparing({ at: 'microphone', config: CONFIG }), { type: 'micListed', run: RUN, devices: [{ id: 'audio_in_1', name: 'USB Headset', is_default: false }] }, { step: { at: 'prepare' } }, [{ kind: 'prepare' }]],
  ['a missing microphone asks', preparing({ at: 'microphone', config: CONFIG }), { type: 'micListed', run: RUN, devices: [{ id: 'audio_in_0', name: 'Webcam Mic', is_default: true }] }, { step: { at: 'question', missing: { chosen: 'USB Headset', fallback: 'Webcam Mic' } } }, [{ kind: 'setAudioDevices' }]],
  ['an unreadable list asks nothing', preparing({ at: 'microphone', config: CONFIG }), { type: 'micListed', run: RUN, devices: null }, { step: { at: 'prepare' } }, [{ kind: 'prepare' }]],
  ['"go on" prepares', preparing({ at: 'question', config: CONFIG, missing: { chosen: 'x', fallback: null } }), { type: 'answerMicrophone', goOn: true }, { step: { at: 'prepare' } }, [{ kind: 'prepare' }]],
  ['"back" gives up and opens the setup', preparing({ at: 'question', config: CONFIG, missing: { chosen: 'x', fallback: null } }), { type: 'answerMicrophone', goOn: false }, { name: 'idle' }, [...abandoned, { kind: 'openSetup' }]],
  ['prepared: the countdown begins with a tick', preparing({ at: 'prepare', config: CONFIG }), { type: 'prepared', run: RUN, answer: OTHER }, { name: 'countdown', remaining: 3, take: { sessionDir: OTHER } }, [{ kind: 'setMode', mode: 'record' }, { kind: 'chime', chime: 'tick' }, { kind: 'after', slot: 'countdown', ms: 1000 }]],
  ['a failed prepare says why and gives up', preparing({ at: 'prepare', config: CONFIG }), { type: 'prepareFailed', run: RUN, error: 'FFmpeg exited' }, { name: 'idle' }, [{ kind: 'log' }, { kind: 'notify', message: 'Failed to initialize: FFmpeg exited' }, ...abandoned]],
  ['a refused prepare also reads the native status', preparing({ at: 'prepare', config: CONFIG }), { type: 'prepareFailed', run: RUN, error: 'A recording is already running' }, { name: 'idle' }, [{ kind: 'log' }, { kind: 'notify' }, ...abandoned, { kind: 'readStatus', reply: 'nativeStatus' }]],
  ['an answer to a given-up run changes nothing', preparing({ at: 'prepare', config: CONFIG }), { type: 'prepared', run: RUN - 1, answer: DIR }, { name: 'preparing' }, []],
  ['a tick counts down', countdown(3), { type: 'tick' }, { remaining: 2 }, [{ kind: 'chime', chime: 'tick' }, { kind: 'after', slot: 'countdown', ms: 1000 }]],
  ['the last tick chimes the start', countdown(1), { type: 'tick' }, { remaining: 0 }, [{ kind: 'chime', chime: 'start' }, { kind: 'after', slot: 'countdown', ms: 200, event: { type: 'startDelay' } }]],
  ['after the start chime start_recording goes out', countdown(0), { type: 'startDelay' }, { name: 'starting' }, [{ kind: 'start', run: RUN, config: CONFIG }]],
  ['started: the open project makes way', starting(), { type: 'started', run: RUN }, { name: 'recording', take: TAKE }, [{ kind: 'resetProject' }]],
  ['started to append: the open project stays', at({ name: 'starting', take: { ...PENDING, appendTo: OTHER }, close: null }), { type: 'started', run: RUN }, { name: 'recording', take: { appendTo: OTHER } }, []],
  ['started while its stop is out: still stopping', stoppingFrom('starting'), { type: 'started', run: RUN }, { name: 'stopping', from: 'recording' }, [{ kind: 'resetProject' }]],
  ['a failed start brings the editor back', starting(), { type: 'startFailed', run: RUN, error: 'encoder' }, { name: 'idle' }, failedStart],
  ['a refused start asks the native status', starting(), { type: 'startFailed', run: RUN, error: 'No recording is prepared' }, { name: 'starting' }, [{ kind: 'log', level: 'info' }, { kind: 'readStatus', reply: 'startRefused' }]],
  ['refused but recording elsewhere: it runs', starting(), { type: 'startRefused', run: RUN, status: RECORDING }, { name: 'recording' }, [published, { kind: 'resetProject' }]],
  ['refused and not recording: given up quietly', starting(), { type: 'startRefused', run: RUN, status: IDLE }, { name: 'idle' }, abandoned],

  // stopping and cancelling
  ['a stop while checking the microphone waits for the list', preparing({ at: 'microphone', config: CONFIG }), { type: 'stop', source: 'button' }, { name: 'cancelling', waitsFor: 'microphone' }, []],
  ['...then gives up without asking', cancelling('microphone'), { type: 'micListed', run: RUN, devices: [] }, { name: 'idle' }, abandoned],
  ['a stop while preparing waits for prepare', preparing({ at: 'prepare', config: CONFIG }), { type: 'stop', source: 'key' }, { name: 'cancelling', waitsFor: 'prepare' }, []],
  ['...then cancels the prepared recording', cancelling('prepare'), { type: 'prepared', run: RUN, answer: OTHER }, { waitsFor: 'stop', take: { sessionDir: OTHER } }, [{ kind: 'cancelStop', run: RUN }]],
  ['...and gives up once that is answered', cancelling('stop'), { type: 'cancelStopped', run: RUN }, { name: 'idle' }, abandoned],
  ['a cancel closed in the meantime runs the editor\'s close', cancelling('stop', CLOSE), { type: 'cancelStopped', run: RUN }, { name: 'idle' }, [...abandoned, { kind: 'closeEditor' }]],
  ['a stop during the question gives up at once', preparing({ at: 'question', config: CONFIG, missing: { chosen: 'x', fallback: null } }), { type: 'stop', source: 'key' }, { name: 'idle' }, abandoned],
  ['a stop during the countdown cancels it', countdown(2), { type: 'stop', source: 'hotkey' }, { name: 'cancelling', shownAs: 'countdown', waitsFor: 'stop' }, [{ kind: 'log', args: ['[Tavlet] stop-recording-requested received from shortcut'] }, { kind: 'cancelTimer', slot: 'countdown' }, { kind: 'cancelStop' }]],
  ['a second stop says the first is under way', stoppingFrom('recording'), { type: 'stop', source: 'button' }, { name: 'stopping' }, [{ kind: 'notify', level: 'info', message: STOP_UNDER_WAY }]],
  ['a stop hotkey under the veil is ignored, and said to be', finishing(), { type: 'stop', source: 'hotkey' }, { name: 'finishing' }, [{ kind: 'log' }, { kind: 'notify', message: STOP_UNDER_WAY }]],
  ['a stop hotkey with nothing recorded is ignored', idle, { type: 'stop', source: 'hotkey' }, { name: 'idle' }, [{ kind: 'log' }]],
  ['a stop when only the native status says recording is sent', at({ name: 'idle' }, { status: RECORDING }), { type: 'stop', source: 'hotkey' }, { name: 'stopping', from: 'idle' }, [{ kind: 'log' }, { kind: 'stop', restoreMain: false }]],
  ['a stop that cancelled a prepared recording gives up', stoppingFrom('starting'), { type: 'stopAnswered', run: RUN, answer: 'Prepared recording cancelled' }, { name: 'idle' }, abandoned],
  ['an ordinary stop answer waits for the native events', stoppingFrom('recording'), { type: 'stopAnswered', run: RUN, answer: 'Recording stopped' }, { name: 'stopping' }, []],
  ['a failed stop goes back to recording', stoppingFrom('recording', CLOSE), { type: 'stopFailed', run: RUN, error: new Error('pipe') }, { name: 'recording', close: CLOSE }, [{ kind: 'log', level: 'error' }]],
  ['"is stopping": its events follow', stoppingFrom('recording'), { type: 'stopFailed', run: RUN, error: 'The recording is stopping' }, { name: 'stopping' }, [{ kind: 'log', level: 'info' }]],
  ['another refusal reads the native status', stoppingFrom('recording'), { type: 'stopFailed', run: RUN, error: 'No recording is running' }, { name: 'stopping' }, [{ kind: 'log' }, { kind: 'readStatus', reply: 'stopRefused' }]],
  ['refused and still recording: the page follows', stoppingFrom('recording'), { type: 'stopRefused', run: RUN, status: RECORDING }, { name: 'recording' }, [published]],
  ['refused while starting: the start lost to a cancel', stoppingFrom('starting'), { type: 'stopRefused', run: RUN, status: IDLE }, { name: 'idle' }, abandoned],
  ['refused while recording: back to recording', stoppingFrom('recording'), { type: 'stopRefused', run: RUN, status: IDLE }, { name: 'recording' }, []],
  ['a refusal elsewhere adopts a native recording', idle, { type: 'nativeStatus', status: RECORDING }, { name: 'idle' }, [published]],

  // closing the window
  ['closing an idle editor is left to the editor', idle, { type: 'close' }, { name: 'idle' }, []],
  ['closing while mixes are made waits for them', at({ name: 'idle' }, { mixes: { [DIR]: MIX } }), { type: 'close' }, { name: 'quitting', step: 'mixes', shown: { step: 'mix', elapsed_secs: 7, progress: 0.4 } }, [{ kind: 'log' }]],
  ['closing during the countdown cancels for the editor\'s close', countdown(2), { type: 'close' }, { name: 'cancelling', close: CLOSE }, [{ kind: 'cancelTimer' }, { kind: 'cancelStop' }]],
  ['closing while cancelling takes the close over', cancelling('prepare'), { type: 'close' }, { name: 'cancelling', close: CLOSE }, []],
  ['closing during a recording stops it to quit', recording(), { type: 'close' }, { name: 'stopping', close: CLOSE }, [{ kind: 'stop', restoreMain: false }]],
  ['closing while stopping only marks the quit', stoppingFrom('recording'), { type: 'close' }, { name: 'stopping', close: CLOSE }, []],
  ['closing under the veil marks the quit', finishing(), { type: 'close' }, { name: 'finishing', close: CLOSE }, []],
  ['a second close asks', finishing(false, CLOSE), { type: 'close' }, { close: { asking: true } }, []],
  ['"keep finishing" takes the question away', finishing(false, { ...CLOSE, asking: true }), { type: 'answerQuit', quitNow: false }, { name: 'finishing', close: CLOSE }, []],
  ['"Quit Now" ends the program', quitting('mixes'), { type: 'answerQuit', quitNow: true }, { name: 'quitting' }, [{ kind: 'quit' }]],

  // pause
  ['the pause key toggles a running recording', at({ name: 'recording', take: TAKE, close: null }, { status: { ...RECORDING, is_paused: true } }), { type: 'togglePause', errorLine: 'F9' }, { name: 'recording' }, [{ kind: 'togglePause', paused: true }]],
  ['the pause key does nothing while stopping', stoppingFrom('recording'), { type: 'togglePause', errorLine: 'F9' }, { name: 'stopping' }, []],
  ['a pause from the tray is followed', recording(), { type: 'pausedChanged', paused: true }, { name: 'recording' }, [{ kind: 'publishStatus', status: { is_paused: true } }]],
  ['a pause report that changes nothing is dropped', recording(), { type: 'pausedChanged', paused: false }, { name: 'recording' }, []],

  // the veil
  ['"recording-stopping" raises the veil', recording(CLOSE), { type: 'stopping' }, { name: 'finishing', take: TAKE, close: CLOSE, giveUpArmed: false }, [published, { kind: 'cancelTimer', slot: 'countdown' }]],
  ['a cancel close does not become a quit', cancelling('stop', CLOSE), { type: 'stopping' }, { name: 'finishing', close: null }, [published, { kind: 'cancelTimer' }]],
  ['a poll finding the native side finishing shows its step', finishing(true), { type: 'polled', status: { ...IDLE, recording_phase: 'stopping', finishing: { step: 'mix', elapsed_secs: 3, progress: null } } }, { giveUpArmed: false, shown: { step: 'mix' } }, [{ kind: 'cancelTimer', slot: 'giveUp' }]],
  ['a poll finding nothing finished arms the give-up', finishing(), { type: 'polled', status: IDLE }, { giveUpArmed: true }, [{ kind: 'after', slot: 'giveUp', ms: PROCESSING_TIMEOUT_MS }]],
  ['...once', finishing(true), { type: 'polled', status: IDLE }, { giveUpArmed: true }, []],
  ['a poll while recording takes the duration', recording(), { type: 'polled', status: { ...RECORDING, duration_secs: 30 } }, { name: 'recording' }, [{ kind: 'publishStatus', status: { duration_secs: 30 } }]],
  ['the give-up lifts the veil and offers the session', finishing(true), { type: 'giveUp' }, { name: 'idle' }, [{ kind: 'log', level: 'error' }, { kind: 'notify', action: { label: 'Open Session', event: { type: 'openSession', folder: DIR } } }]],
  ['the give-up of a closed window quits', finishing(true, CLOSE), { type: 'giveUp' }, { name: 'wrapping', step: 'quit' }, [{ kind: 'log' }, { kind: 'quit' }]],
  ['a disarmed give-up does nothing', finishing(false), { type: 'giveUp' }, { name: 'finishing' }, []],

  // the finished session
  ['"recording-stopped" opens the session', finishing(true), { type: 'stopped', payload: { session_dir: DIR, video_path: `${DIR}/raw_screen.mp4`, duration_secs: 3 }, hasScenes: false }, { name: 'opening', folder: DIR }, [{ kind: 'cancelTimer', slot: 'giveUp' }, published, { kind: 'cancelTimer', slot: 'countdown' }, { kind: 'openSession', folder: DIR, video: `${DIR}/raw_screen.mp4`, appendTo: null }]],
  ['...and says why when the program stopped it', finishing(), { type: 'stopped', payload: { session_dir: DIR, video_path: '', duration_secs: 3, notice: 'Disk full' }, hasScenes: false }, { name: 'opening' }, [{ kind: 'cancelTimer' }, { kind: 'notify', message: 'Disk full', action: { label: 'OK' } }, published, { kind: 'cancelTimer' }, { kind: 'openSession' }]],
  ['late, over another project, it is only offered', idle, { type: 'stopped', payload: { session_dir: DIR, video_path: '', duration_secs: 3 }, hasScenes: true }, { name: 'idle' }, [{ kind: 'cancelTimer' }, { kind: 'log' }, { kind: 'notify', level: 'info', message: `The recording is ready: ${DIR}`, action: { label: 'Open' } }]],
  ['"Open" on such a notice opens it when idle', idle, { type: 'openSession', folder: DIR, video: '' }, { name: 'opening' }, [published, { kind: 'cancelTimer' }, { kind: 'openSession', folder: DIR }]],
  ['...not over a flow under way', recording(), { type: 'openSession', folder: DIR, video: '' }, { name: 'recording' }, [{ kind: 'log' }]],
  ['opened: back to editing', opening(), { type: 'sessionOpened', opened: true }, { name: 'idle' }, [{ kind: 'setMode', mode: 'edit' }]],
  ['opened after a close: saved first', opening(CLOSE), { type: 'sessionOpened', opened: true }, { name: 'wrapping', step: 'saving' }, [{ kind: 'save', what: DIR }]],
  ['not opened after a close: waits for the mix unsaved', opening(CLOSE), { type: 'sessionOpened', opened: false }, { name: 'wrapping', step: 'mix', opened: false }, [{ kind: 'log' }]],
  ['saved: waits for the mixed video', wrapping('saving'), { type: 'saved' }, { step: 'mix', shown: null }, [{ kind: 'log' }]],
  ['saved, its mix already made: settles', wrapping('saving', { asking: false, mixed: [DIR] }), { type: 'saved' }, { step: 'settling', close: { mixed: [] } }, [{ kind: 'after', slot: 'settle', ms: 0 }]],
  ['its mixed video: settles', wrapping('mix'), { type: 'sessionFinished', payload: { session_dir: DIR, video_path: '' } }, { step: 'settling' }, [{ kind: 'after', slot: 'settle' }]],
  ['another session\'s mix is remembered', wrapping('saving'), { type: 'sessionFinished', payload: { session_dir: OTHER, video_path: '' } }, { step: 'saving', close: { mixed: [OTHER] } }, []],
  ['a poll that no longer names the mix settles', wrapping('mix'), { type: 'polled', status: { ...IDLE, mixing: [] } }, { step: 'settling' }, [{ kind: 'after' }]],
  ['a poll naming it shows its progress', wrapping('mix'), { type: 'polled', status: { ...IDLE, mixing: [MIX] } }, { step: 'mix', shown: { progress: 0.4 } }, []],
  ['settled: saved again with the mixed video', wrapping('settling'), { type: 'settled' }, { step: 'saving again' }, [{ kind: 'save', what: DIR }]],
  ['saved again: the program ends', wrapping('saving again'), { type: 'saved' }, { step: 'quit' }, [{ kind: 'quit' }]],

  // mixes a close waits for
  ['"session-mixing" is remembered', idle, { type: 'sessionMixing', folder: `${DIR}/` }, { name: 'idle' }, []],
  ['the last mix made settles the close', quitting('mixes', { [DIR]: MIX }), { type: 'sessionFinished', payload: { session_dir: DIR, video_path: '' } }, { step: 'settling' }, [{ kind: 'after', slot: 'settle' }]],
  ['a mix that could not be made says why', idle, { type: 'sessionFinished', payload: { session_dir: DIR, video_path: '', notice: 'Disk full' } }, { name: 'idle' }, [{ kind: 'notify', message: 'Disk full' }]],
  ['a poll while mixes are made shows the least advanced', quitting('mixes', { [DIR]: MIX }), { type: 'polled', status: { ...IDLE, mixing: [MIX, { session_dir: OTHER, elapsed_secs: 9, progress: 0.1 }] } }, { step: 'mixes', shown: { elapsed_secs: 9, progress: 0.1 } }, []],
  ['settled: the open project is written as autosave would', quitting('settling'), { type: 'settled' }, { step: 'saving' }, [{ kind: 'save', onlyWithScenes: true }]],
  ['written: the editor\'s own close follows', quitting('saving'), { type: 'saved' }, { name: 'idle' }, [{ kind: 'closeEditor' }]],

  // the editor
  ['a status saying recording enters the recording', idle, { type: 'adopt', status: RECORDING }, { name: 'recording', take: { appendTo: null, sessionDir: null } }, []],
  ['going away cancels the timers and the run', countdown(2), { type: 'detach' }, { name: 'countdown' }, [{ kind: 'cancelTimer', slot: 'countdown' }, { kind: 'cancelTimer', slot: 'giveUp' }]],
];

describe('flow transitions', () => {
  it.each(ROWS)('%s', (_name, from, event, phase, effects) => {
    const { state, effects: asked } = transition(from, event);
    expect(state.phase).toMatchObject(phase);
    expect(asked as Effect<P>[]).toMatchObject(effects);
  });
});

describe('what a state tells the editor', () => {
  it.each([
    ['idle', idle, { phase: 'idle', isProcessing: false, isStopping: false, quitWhenFinished: false }, false],
    ['counting', countdown(2), { phase: 'countdown', countdown: 2 }, true],
    ['before the start chime', countdown(0), { phase: 'countdown', countdown: null }, true],
    ['cancelling a countdown', at({ name: 'cancelling', take: PENDING, shownAs: 'countdown', waitsFor: 'stop', close: CLOSE }), { phase: 'countdown', isStopping: true, quitWhenFinished: false }, true],
    ['stopping a start', stoppingFrom('starting', CLOSE), { phase: 'starting', isStopping: true, quitWhenFinished: true }, true],
    ['finishing', finishing(false, { ...CLOSE, asking: true }), { phase: 'processing', isProcessing: true, confirmQuit: true }, true],
    ['waiting for mixes', quitting('mixes', { [DIR]: MIX }), { phase: 'quitting', isProcessing: true, quitWhenFinished: true }, true],
    ['asking about the microphone', preparing({ at: 'question', config: CONFIG, missing: { chosen: 'x', fallback: null } }), { phase: 'preparing', missingMic: { chosen: 'x' } }, true],
  ])('%s', (_name, state, view, taken) => {
    expect(viewOf(state)).toMatchObject(view);
    expect(takesClose(state)).toBe(taken);
  });
});
