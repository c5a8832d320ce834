// The library's list and the three card commands (reveal, duplicate, delete).
import { useCallback, useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';

import { backendApi } from '../api/backendApi';
import { listenNative } from '../api/events';
import type { ProjectEntry } from '../api/types';
import type { ProjectCardUpdate } from '../api/types';
import { applyCardUpdates } from './libraryModel';

const CARD_UPDATE_BATCH_MS = 150;

export interface LibraryEntries {
  entries: ProjectEntry[];
  loading: boolean;
  /** When the list was last loaded, in ms (cache breaker of the thumbnails). */
  loadedAtMs: number;
  deletingDir: string | null;
  duplicatingDir: string | null;
  /** The entry whose deletion waits for the user's answer; null when none is asked. */
  pendingDelete: ProjectEntry | null;
  reveal(entry: ProjectEntry): Promise<void>;
  duplicate(entry: ProjectEntry): Promise<void>;
  /** Asks the user (in the library's own dialog) before deleting. */
  remove(entry: ProjectEntry): void;
  confirmDelete(): Promise<void>;
  cancelDelete(): void;
}

/**
 * Loads the list each time `isOpen` turns true. `activeSessionDir` is the open project's
 * folder: deleting it would leave the editor saving into a removed folder, so it is refused.
 */
export function useLibraryEntries(isOpen: boolean, activeSessionDir: string | null | undefined): LibraryEntries {
  const [entries, setEntries] = useState<ProjectEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const [loadedAtMs, setLoadedAtMs] = useState(() => Date.now());
  const [deletingDir, setDeletingDir] = useState<string | null>(null);
  const [duplicatingDir, setDuplicatingDir] = useState<string | null>(null);
  const [pendingDelete, setPendingDelete] = useState<ProjectEntry | null>(null);
  // Only the newest listing may fill the list.
  const loadSeq = useRef(0);

  const load = useCallback(async () => {
    const seq = ++loadSeq.current;
    setLoading(true);
    try {
      const list = await backendApi.listRecentProjects();
      if (seq !== loadSeq.current) return;
      setEntries(Array.isArray(list) ? list : []);
      setLoadedAtMs(Date.now());
    } catch (error) {
      if (seq !== loadSeq.current) return;
      console.error('Failed to list projects:', error);
      toast.error('Failed to load projects library');
    } finally {
      if (seq === loadSeq.current) setLoading(false);
    }
  }, []);

  // Thumbnails and lengths the native side makes after answering arrive card
  // by card, many a second; they are filled in together a few times a second.
  useEffect(() => {
    if (!isOpen) return undefined;
    let pending: ProjectCardUpdate[] = [];
    let timer: ReturnType<typeof setTimeout> | null = null;
    const flush = () => {
      timer = null;
      const updates = pending;
      pending = [];
      setEntries((list) => applyCardUpdates(list, updates));
    };
    const stopListening = listenNative('project-card-updated', (update) => {
      if (!update || typeof update.session_dir !== 'string') return;
      pending.push(update);
      timer ??= setTimeout(flush, CARD_UPDATE_BATCH_MS);
    });
    return () => {
      if (timer !== null) clearTimeout(timer);
      stopListening();
    };
  }, [isOpen]);

  useEffect(() => {
    if (isOpen) void load();
    return () => {
      // A closed library drops the answer of a listing still under way.
      loadSeq.current += 1;
    };
  }, [isOpen, load]);

  const reveal = useCallback(async (entry: ProjectEntry) => {
    try {
      await backendApi.revealProjectInExplorer(entry.session_dir);
    } catch (error) {
      console.error('Failed to reveal project:', error);
      toast.error('Could not open file explorer');
    }
  }, []);

  const duplicate = useCallback(
    async (entry: ProjectEntry) => {
      setDuplicatingDir(entry.session_dir);
      try {
        const copy = await backendApi.duplicateProject(entry.session_dir);
        toast.success(`Project duplicated as "${copy?.name ?? ''}"`);
        await load();
      } catch (error) {
        console.error('Failed to duplicate project:', error);
        toast.error('Failed to duplicate project');
      } finally {
        setDuplicatingDir(null);
      }
    },
    [load],
  );

  const remove = useCallback(
    (entry: ProjectEntry) => {
      if (activeSessionDir && entry.session_dir === activeSessionDir) return;
      setPendingDelete(entry);
    },
    [activeSessionDir],
  );

  const cancelDelete = useCallback(() => setPendingDelete(null), []);

  const confirmDelete = useCallback(async () => {
    const entry = pendingDelete;
    setPendingDelete(null);
    if (!entry) return;
    setDeletingDir(entry.session_dir);
    try {
      await backendApi.deleteProjectSession(entry.session_dir);
      toast.success('Project deleted');
      setEntries((list) => list.filter((item) => item.session_dir !== entry.session_dir));
    } catch (error) {
      console.error('Failed to delete project:', error);
      toast.error('Failed to delete project');
    } finally {
      setDeletingDir(null);
    }
  }, [pendingDelete]);

  // A closed library asks nothing.
  useEffect(() => {
    if (!isOpen) setPendingDelete(null);
  }, [isOpen]);

  return {
    entries,
    loading,
    loadedAtMs,
    deletingDir,
    duplicatingDir,
    pendingDelete,
    reveal,
    duplicate,
    remove,
    confirmDelete,
    cancelDelete,
  };
}
