// The countdown's chimes: a short tick for 3, 2, 1 and a two-tone chime at
// the start. Each chime has its own audio context, closed once it has played.

export type ChimeKind = 'tick' | 'start';

type AudioContextCtor = new () => AudioContext;

function audioContextClass(): AudioContextCtor | undefined {
  const w = globalThis as unknown as { AudioContext?: AudioContextCtor; webkitAudioContext?: AudioContextCtor };
  return w.AudioContext ?? w.webkitAudioContext;
}

export function playCountdownChime(kind: ChimeKind): void {
  const Ctor = audioContextClass();
  if (!Ctor) return;
  try {
    const ctx = new Ctor();
    const t0 = ctx.currentTime;
    const gain = ctx.createGain();
    gain.connect(ctx.destination);
    const tick = kind === 'tick';
    const frequencies = tick ? [520] : [880, 1320];
    const peak = tick ? 0.08 : 0.12;
    const fallEnd = tick ? 0.06 : 0.14;
    const stopAt = tick ? 0.07 : 0.15;
    gain.gain.setValueAtTime(peak, t0);
    gain.gain.exponentialRampToValueAtTime(0.0001, t0 + fallEnd);
    for (const frequency of frequencies) {
      const osc = ctx.createOscillator();
      osc.type = 'sine';
      osc.frequency.setValueAtTime(frequency, t0);
      osc.connect(gain);
      osc.start(t0);
      osc.stop(t0 + stopAt);
    }
    setTimeout(
      () => {
        ctx.close().catch(() => undefined);
      },
      tick ? 200 : 250,
    );
  } catch (error) {
    console.error('[Tavlet] Failed to play countdown chime:', error);
  }
}
