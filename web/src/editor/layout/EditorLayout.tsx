import type { ReactNode } from 'react';

export interface EditorLayoutProps {
  /** `TitleBar`, 48 px. */
  titleBar: ReactNode;
  /** `Toolbar`. */
  toolbar: ReactNode;
  /** The inspector panels; the column is 224 px wide and scrolls. */
  inspector: ReactNode;
  /** The recording stage in record mode, `EditWorkspace` in edit mode. */
  workspace: ReactNode;
  /** `StatusBar`. */
  statusBar: ReactNode;
  /** Dialogs and overlays. */
  children?: ReactNode;
}

/** The editor window's rows: title bar, toolbar, work area, status bar. */
export function EditorLayout(props: EditorLayoutProps) {
  return (
    <div id="app-shell" className="flex h-full w-full select-none flex-col overflow-hidden bg-surface text-text-primary">
      {props.titleBar}
      {props.toolbar}
      <div className="flex min-h-0 flex-1">
        <aside className="custom-scrollbar w-56 shrink-0 overflow-y-auto overflow-x-hidden border-r border-hairline bg-surface">
          {props.inspector}
        </aside>
        <main className="flex min-h-0 min-w-0 flex-1 flex-col">{props.workspace}</main>
      </div>
      {props.statusBar}
      {props.children}
    </div>
  );
}
