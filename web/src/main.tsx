import '@fontsource/plus-jakarta-sans/300.css';
import '@fontsource/plus-jakarta-sans/400.css';
import '@fontsource/plus-jakarta-sans/500.css';
import '@fontsource/plus-jakarta-sans/600.css';
import '@fontsource/plus-jakarta-sans/700.css';
import '@fontsource/plus-jakarta-sans/800.css';
import '@fontsource/jetbrains-mono/400.css';
import '@fontsource/jetbrains-mono/500.css';
import '@fontsource/jetbrains-mono/600.css';
import './index.css';

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { currentWindowLabel } from './api/ipc';
import { WindowRouter } from './windows/WindowRouter';
import { applyTransparentWindow, detectWindowKind, isTransparentKind } from './windows/windowKind';

let label: string | undefined;
try {
  label = currentWindowLabel();
} catch {
  label = undefined;
}
const kind = detectWindowKind(label, window.location.search, window.location.hash);
if (isTransparentKind(kind)) applyTransparentWindow(document);

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <WindowRouter kind={kind} />
  </StrictMode>,
);
