// What the flow's state shows and reads: the view the editor draws, and the
// small questions the transition asks of a phase.
import type { FinishingStatus, MixingStatus, RecordingConfig } from '../../api/types';
import type { FlowPhase, MissingMicrophone, RecordingFlowView } from './flowDeps';
import type { Close, FlowState, Phase, Take } from './flowMachine';

/** One key per folder however it is written. */
export const folderKey = (folder: string) => folder.replace(/\\/g, '/').replace(/\/+$/, '');

/** The phase the editor sees. */
export function shownPhase(phase: Phase<unknown>): FlowPhase {
  switch (phase.name) {
    case 'cancelling':
      return phase.shownAs;
    case 'stopping':
      return phase.from;
    case 'finishing':
    case 'opening':
    case 'wrapping':
      return 'processing';
    default:
      return phase.name;
  }
}

/** The window's close the phase has taken over, if any. */
export function closeOf(phase: Phase<unknown>): Close | null {
  return 'close' in phase ? phase.close : null;
}

/** A close that ends the program once the recording is finished (not one that only cancels before the start). */
export function quitCloseOf(phase: Phase<unknown>): Close | null {
  return phase.name === 'cancelling' ? null : closeOf(phase);
}

export function takeOf(phase: Phase<unknown>): Take {
  if ('take' in phase) return { appendTo: phase.take.appendTo, sessionDir: phase.take.sessionDir };
  return { appendTo: null, sessionDir: null };
}

/** The native finishing's report the veil shows. */
export function shownOf(phase: Phase<unknown>): FinishingStatus | null {
  return 'shown' in phase ? phase.shown : null;
}

/** What the veil shows for the mixes a close waits for: the least advanced of them. */
export function mixFinishing(mixes: Iterable<MixingStatus>): FinishingStatus | null {
  let shown: FinishingStatus | null = null;
  for (const mix of mixes) {
    const progress = typeof mix.progress === 'number' && Number.isFinite(mix.progress) ? mix.progress : null;
    const elapsed = Number.isFinite(mix.elapsed_secs) ? mix.elapsed_secs : 0;
    if (!shown) {
      shown = { step: 'mix', elapsed_secs: elapsed, progress };
      continue;
    }
    shown.elapsed_secs = Math.max(shown.elapsed_secs, elapsed);
    if (progress === null || (shown.progress !== null && progress < shown.progress)) shown.progress = progress;
  }
  return shown;
}

/** Whether the chosen microphone must be looked for in the native list before preparing. */
export function needsMicrophoneCheck(config: RecordingConfig): boolean {
  return Boolean(config.mic_device_id) && config.mic_device_id !== 'default_mic';
}

/** The chosen microphone when the native list no longer has it; null when it is there or cannot be told. */
export function missingMicrophone(config: RecordingConfig, devices: unknown): MissingMicrophone | null {
  const wanted = config.mic_device_id;
  if (!wanted || !Array.isArray(devices)) return null;
  // The native side finds the microphone by its name (or one occurring within it), or by its listed id.
  const real = devices.filter((d) => d && typeof d.name === 'string' && d.id !== 'default_mic');
  const present = real.some((d) => d.id === wanted || d.name === wanted || (d.name !== '' && wanted.includes(d.name)));
  if (present) return null;
  return { chosen: wanted, fallback: real.find((d) => d.is_default)?.name ?? null };
}

export function viewOf(state: FlowState<unknown>): RecordingFlowView {
  const { phase } = state;
  const shown = shownPhase(phase);
  const close = closeOf(phase);
  return {
    phase: shown,
    countdown: phase.name === 'countdown' && phase.remaining > 0 ? phase.remaining : null,
    isProcessing: shown === 'processing' || shown === 'quitting',
    isStopping: phase.name === 'cancelling' || phase.name === 'stopping',
    missingMic: phase.name === 'preparing' && phase.step.at === 'question' ? phase.step.missing : null,
    finishing: shownOf(phase),
    quitWhenFinished: quitCloseOf(phase) !== null,
    confirmQuit: close?.asking ?? false,
  };
}

/** Whether two views show the same. */
export function sameView(a: RecordingFlowView, b: RecordingFlowView): boolean {
  return (Object.keys(a) as (keyof RecordingFlowView)[]).every((key) => a[key] === b[key]);
}
