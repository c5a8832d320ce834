// React binding of the editor store: one store for the window's life, its
// state read with useSyncExternalStore, its actions stable across renders.
import { useEffect, useState, useSyncExternalStore } from 'react';

import type { EditorDeps } from './deps';
import { createEditorStore, type EditorStore } from './store';
import type { EditorActions, EditorState } from './types';

export interface EditorBinding {
  state: EditorState;
  actions: EditorActions;
  store: EditorStore;
}

/** The editor's state and actions; `deps` are read once, when the window starts. */
export function useEditorState(deps?: EditorDeps): EditorBinding {
  const [store] = useState(() => createEditorStore(deps));
  useEffect(() => store.attach(), [store]);
  useEffect(() => {
    void store.startUp();
  }, [store]);
  const state = useSyncExternalStore(store.subscribe, store.getState, store.getState);
  return { state, actions: store.actions, store };
}
