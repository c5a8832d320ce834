import { useEffect, useRef, useState, type KeyboardEvent } from 'react';

export interface ProjectNameFieldProps {
  projectName: string;
  onRenameProject(name: string): void;
}

/** The project's name; a click edits it in place, Enter or leaving commits, Escape cancels. */
export function ProjectNameField({ projectName, onRenameProject }: ProjectNameFieldProps) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(projectName);
  const input = useRef<HTMLInputElement>(null);
  // Escape ends editing; the blur that follows must not commit.
  const cancelled = useRef(false);

  useEffect(() => {
    if (!editing) setText(projectName);
  }, [projectName, editing]);

  useEffect(() => {
    if (!editing) return;
    input.current?.focus();
    input.current?.select();
  }, [editing]);

  const commit = () => {
    if (cancelled.current) {
      cancelled.current = false;
      return;
    }
    const name = text.trim();
    if (name && name !== projectName) onRenameProject(name);
    else setText(projectName);
    setEditing(false);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      input.current?.blur();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      cancelled.current = true;
      setText(projectName);
      setEditing(false);
    }
  };

  if (editing) {
    return (
      <input
        ref={input}
        value={text}
        aria-label="Project name"
        onChange={(event) => setText(event.target.value)}
        onBlur={commit}
        onKeyDown={onKeyDown}
        className="titlebar-no-drag h-7 w-44 rounded-md border border-violet-500/60 bg-surface-100 px-2 text-sm text-text-primary outline-none"
      />
    );
  }
  return (
    <button
      type="button"
      title="Click to rename project"
      onClick={() => {
        cancelled.current = false;
        setEditing(true);
      }}
      className="max-w-[200px] truncate rounded-md px-2 py-1 text-sm font-semibold text-text-primary hover:bg-surface-200"
    >
      {projectName || 'Untitled Project'}
    </button>
  );
}
