// The questions the recording flow asks in the page: a chosen microphone that
// went away before the start, and quitting at once while a recording is still
// being finished.
import { LogOut, MicOff } from 'lucide-react';

import { ConfirmDialog } from '../../ui';
import type { MissingMicrophone } from './flowDeps';

export function MissingMicrophoneDialog(props: { missing: MissingMicrophone | null; onAnswer(goOn: boolean): void }) {
  const { missing } = props;
  return (
    <ConfirmDialog
      open={missing !== null}
      title="Microphone not connected"
      icon={<MicOff size={18} className="text-amber-400" aria-hidden />}
      confirmLabel={missing?.fallback ? 'Record with Default Microphone' : 'Record without Microphone'}
      cancelLabel="Go Back"
      onConfirm={() => props.onAnswer(true)}
      onCancel={() => props.onAnswer(false)}
      layerClassName="z-[105]"
    >
      <p>
        The microphone <span className="font-semibold text-text-primary">&quot;{missing?.chosen}&quot;</span> is not
        connected any more.
      </p>
      <p className="mt-2">
        {missing?.fallback ? (
          <>
            The recording would use the default microphone,{' '}
            <span className="font-semibold text-text-primary">&quot;{missing.fallback}&quot;</span>, instead.
          </>
        ) : (
          'No other microphone is connected: the recording would have no microphone sound.'
        )}{' '}
        Go back to choose another one or to reconnect it.
      </p>
    </ConfirmDialog>
  );
}

export function QuitNowDialog(props: { open: boolean; onAnswer(quitNow: boolean): void }) {
  return (
    <ConfirmDialog
      open={props.open}
      title="Quit before the recording is saved?"
      icon={<LogOut size={18} className="text-rose-400" aria-hidden />}
      confirmLabel="Quit Now"
      cancelLabel="Keep Finishing"
      danger
      onConfirm={() => props.onAnswer(true)}
      onCancel={() => props.onAnswer(false)}
      layerClassName="z-[110]"
    >
      <p>
        Tavlet is still finishing the recording and will close by itself once it is saved. If you quit now, its screen
        video and sound tracks stay in the session folder, but the mixed video and the project may be missing.
      </p>
    </ConfirmDialog>
  );
}
