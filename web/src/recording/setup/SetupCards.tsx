// The cards of the recording setup dialog: camera, microphone, system audio
// and project. Each shows one choice and reports changes; none holds state.
// A switch is named after what it switches, apart from the device's name:
// the name beside it is text, and a click on it switches nothing.
import { Camera, CameraOff, Mic, MicOff, Volume2, VolumeX } from 'lucide-react';
import { useEffect, useRef, useState, type ReactNode } from 'react';

import { Toggle } from '../../ui';
import { levelBarWidth } from './micLevel';

function Card({ icon, title, note, children }: { icon: ReactNode; title: string; note?: ReactNode; children?: ReactNode }) {
  return (
    <div className="flex items-center gap-3 rounded-xl border border-hairline bg-surface-100 p-3">
      {icon}
      <div className="min-w-0 flex-1">
        <div className="truncate text-sm font-medium text-text-primary" title={title}>
          {title}
        </div>
        {note}
      </div>
      {children}
    </div>
  );
}

function CameraPicture({ stream, onLive }: { stream: MediaStream | null; onLive: (live: boolean) => void }) {
  const videoRef = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const video = videoRef.current;
    if (!video) return;
    video.srcObject = stream;
    onLive(false);
    if (stream) video.play().catch((error) => console.warn('[PreFlight] Camera preview play refused:', error));
  }, [stream, onLive]);
  return (
    <video
      ref={videoRef}
      muted
      playsInline
      autoPlay
      data-testid="preflight-camera"
      onPlaying={() => onLive(true)}
      className="h-full w-full -scale-x-100 object-cover"
    />
  );
}

export interface CameraCardProps {
  name: string;
  enabled: boolean;
  stream: MediaStream | null;
  error: string | null;
  onToggle: (next: boolean) => void;
}

export function CameraCard({ name, enabled, stream, error, onToggle }: CameraCardProps) {
  const [playing, setPlaying] = useState(false);
  const live = enabled && stream !== null && playing;
  return (
    <Card
      icon={
        <div className="relative flex h-12 w-12 shrink-0 items-center justify-center overflow-hidden rounded-lg bg-surface-300">
          {enabled && stream && <CameraPicture stream={stream} onLive={setPlaying} />}
          {!live && <CameraOff size={18} className="absolute text-text-secondary" aria-hidden />}
          {live && <span className="absolute right-1 top-1 h-2 w-2 animate-pulse rounded-full bg-emerald-400" data-testid="camera-live" />}
        </div>
      }
      title={name}
      note={
        !enabled ? (
          <div className="text-xs text-text-secondary">Off</div>
        ) : error ? (
          <div className="truncate text-xs text-rose-400">{error}</div>
        ) : null
      }
    >
      <Toggle checked={enabled} onChange={onToggle} label="Camera" hideLabel title={enabled ? 'Disable Camera' : 'Enable Camera'} />
    </Card>
  );
}

export interface MicCardProps {
  name: string;
  enabled: boolean;
  level: number;
  onToggle: (next: boolean) => void;
}

export function MicCard({ name, enabled, level, onToggle }: MicCardProps) {
  return (
    <Card
      icon={enabled ? <Mic size={18} className="shrink-0 text-violet-300" /> : <MicOff size={18} className="shrink-0 text-text-secondary" />}
      title={name}
      note={
        enabled ? (
          <div className="mt-1.5 flex items-center gap-2">
            <div className="h-1.5 flex-1 overflow-hidden rounded-full bg-surface-300">
              <div
                data-testid="mic-level-bar"
                className="h-full rounded-full bg-gradient-to-r from-green-500 via-yellow-400 to-red-500 transition-[width] duration-75"
                style={{ width: `${levelBarWidth(level)}%` }}
              />
            </div>
            <span className="w-9 text-right font-mono text-[11px] text-text-secondary" data-testid="mic-level">
              {level}%
            </span>
          </div>
        ) : (
          <div className="text-xs text-text-secondary">Muted</div>
        )
      }
    >
      <Toggle checked={enabled} onChange={onToggle} label="Microphone" hideLabel title={enabled ? 'Mute Microphone' : 'Enable Microphone'} />
    </Card>
  );
}

export function SystemAudioCard({ enabled, onToggle }: { enabled: boolean; onToggle: (next: boolean) => void }) {
  return (
    <Card
      icon={enabled ? <Volume2 size={18} className="shrink-0 text-violet-300" /> : <VolumeX size={18} className="shrink-0 text-text-secondary" />}
      title="System Audio"
      note={enabled ? null : <div className="text-xs text-text-secondary">Off</div>}
    >
      <Toggle
        checked={enabled}
        onChange={onToggle}
        label="System Audio"
        hideLabel
        title={enabled ? 'Disable System Audio' : 'Enable System Audio'}
      />
    </Card>
  );
}

export interface ProjectCardProps {
  projectName: string;
  onProjectNameChange: (name: string) => void;
  saveLocation: string;
  onChooseSaveLocation: () => void;
}

export function ProjectCard({ projectName, onProjectNameChange, saveLocation, onChooseSaveLocation }: ProjectCardProps) {
  return (
    <div className="space-y-2 rounded-xl border border-hairline bg-surface-100 p-3">
      <label className="flex items-center gap-3 text-sm">
        <span className="shrink-0 text-text-secondary">Project:</span>
        <input
          type="text"
          value={projectName}
          placeholder="Untitled Project"
          // A name carried over is replaced by what is typed, not appended to.
          onFocus={(event) => event.currentTarget.select()}
          onChange={(event) => onProjectNameChange(event.target.value)}
          className="min-w-0 flex-1 rounded-lg border border-hairline bg-surface-200 px-3 py-1.5 text-text-primary outline-none focus:border-violet-500/60"
        />
      </label>
      <div className="flex items-center gap-2 text-xs text-text-secondary">
        <span className="min-w-0 flex-1 truncate" title={saveLocation}>
          {`📂 ${saveLocation}`}
        </span>
        <button type="button" onClick={onChooseSaveLocation} className="shrink-0 text-violet-300 hover:text-violet-200 hover:underline">
          Change...
        </button>
      </div>
    </div>
  );
}

export function Kbd({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <kbd className={`rounded border border-hairline bg-surface-300 px-1.5 py-0.5 font-mono text-[10px] text-text-primary ${className ?? ''}`}>
      {children}
    </kbd>
  );
}
